// A voice first rendered after its mute ran out starts as one that had run
// idle all along: its effects' first block is marked settled, and their
// smoothers (dry/wet, send, fade-in, cutoff, levels, gains) start at their
// targets. For an effect whose memory of silence is only those smoothers, the
// settled first block plays what the same effect plays after running idle on
// silence at the same settings; built afresh without the mark, it plays
// something else (a wet part or a level rising from zero).
#include "support/module_harness.h"

#include "patch/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using norva::test::FxDirectRig;
using norva::test::FxHarness;

constexpr int N = SYNTH_BLOCK_SIZE;

struct Instance
{
    explicit Instance(uint8_t type) : h(type) {}
    FxHarness h;
    FxDirectRig rig{h};
};

// Every byte of the record past the bus at 100 (a level, a mix or a cutoff
// well above zero), the bus byte kept.
void setUp(Instance& in)
{
    const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_FX, in.h.record[0]);
    for (uint64_t k = 2; k < t->param_count && k < 20; ++k)
        in.h.record[k] = 100;
}

void feed(Instance& in, int block)
{
    for (int n = 0; n < N; ++n)
    {
        const float t = (float) (block * N + n);
        in.rig.main[n] = 0.5f * std::sin(0.0287f * t);
        in.rig.aux[n] = 0.25f * std::sin(0.0431f * t);
    }
}

float largestDifference(const Instance& a, const Instance& b)
{
    float d = 0.0f;
    for (int n = 0; n < N; ++n)
        d = std::fmax(d, std::fmax(std::fabs(a.rig.main[n] - b.rig.main[n]), std::fabs(a.rig.aux[n] - b.rig.aux[n])));
    return d;
}

TEST(FxSettle, ASettledEffectPlaysAsOneThatRanIdle)
{
    // The effects whose memory of silence is only their smoothers: no running
    // LFO, delay time or random draw that an idle run moves on.
    // The folders and bit operations make the idle run's rounding (its
    // smoothers come within an ulp or so of their targets) heard, under -50 dB.
    struct Case
    {
        uint8_t type;
        float same;
    };
    const Case cases[] = { { 4, 1e-4f }, { 5, 1e-4f }, { 6, 1e-4f }, { 7, 1e-4f }, { 8, 1e-4f }, { 9, 1e-4f },
                           { 10, 1e-4f }, { 15, 1e-4f }, { 16, 1e-4f }, { 18, 1e-4f }, { 19, 1e-4f },
                           { 21, 3e-3f }, { 22, 3e-3f }, { 23, 3e-3f }, { 24, 1e-4f } };
    for (const Case& c : cases)
    {
        const uint8_t type = c.type;
        const std::string name = metapatch_type_by_index(METAPATCH_SECTION_FX, type)->id;
        Instance idle(type), settled(type), fresh(type);
        for (Instance* in : { &idle, &settled, &fresh })
            setUp(*in);
        for (int b = 0; b < 3000; ++b)
        {
            for (int n = 0; n < N; ++n)
                idle.rig.main[n] = idle.rig.aux[n] = 0.0f;
            idle.rig.process();
        }
        for (Instance* in : { &idle, &settled, &fresh })
            feed(*in, 0);
        settled.rig.context.settle = 1;
        idle.rig.process();
        settled.rig.process();
        fresh.rig.process();
        EXPECT_LT(largestDifference(settled, idle), c.same) << name;
        EXPECT_GT(largestDifference(fresh, idle), 10.0f * c.same) << name << ": the mark changes nothing here";
        // The mark holds for one block: the next goes on from there.
        settled.rig.context.settle = 0;
        feed(idle, 1);
        feed(settled, 1);
        idle.rig.process();
        settled.rig.process();
        EXPECT_LT(largestDifference(settled, idle), c.same) << name << ", the block after";
    }
}
} // namespace

namespace
{
double levelDb(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return 10.0 * std::log10(sum / (double) x.size() + 1e-20);
}
} // namespace

// A voice's start plays one idle block, settled and unheard, before the
// voice's first: every effect type of the catalogue, so started, plays a
// signal as the same effect does after running idle on silence all along:
// the level of its first 5 ms and 50 ms within 0.5 dB (the largest sample
// difference printed beside that of one built afresh).
TEST(FxSettle, EveryEffectTypeStartedByAnIdleBlockPlaysAsOneThatRanIdle)
{
    // Their sound swings with an oscillator of their own that runs free: an
    // idle run leaves it elsewhere, so their level is printed only.
    const char* const free_running[] = { "tremolo", "rotary_speaker", "rotary_speaker_stereo", "chorus",
                                         "reverb" };
    int fresh_differs = 0;
    for (int type = 1; type < METAPATCH_FX_TYPE_COUNT; ++type)
    {
        const std::string name = metapatch_type_by_index(METAPATCH_SECTION_FX, (uint8_t) type)->id;
        Instance idle((uint8_t) type), started((uint8_t) type), fresh((uint8_t) type);
        for (Instance* in : { &idle, &started, &fresh })
            setUp(*in);
        auto silent = [](Instance& in) {
            for (int n = 0; n < N; ++n)
                in.rig.main[n] = in.rig.aux[n] = 0.0f;
            in.rig.process();
        };
        for (int b = 0; b < 3000; ++b)
            silent(idle);
        started.rig.context.settle = 1;
        silent(started);
        started.rig.context.settle = 0;
        silent(fresh);
        std::vector<float> outs[3];
        float largest = 0.0f, fresh_largest = 0.0f;
        for (int b = 0; b < 50; ++b)
        {
            Instance* all[3] = { &idle, &started, &fresh };
            for (int i = 0; i < 3; ++i)
            {
                feed(*all[i], b);
                all[i]->rig.process();
                outs[i].insert(outs[i].end(), all[i]->rig.main, all[i]->rig.main + N);
                outs[i].insert(outs[i].end(), all[i]->rig.aux, all[i]->rig.aux + N);
            }
            largest = std::fmax(largest, largestDifference(started, idle));
            fresh_largest = std::fmax(fresh_largest, largestDifference(fresh, idle));
        }
        bool free = false;
        for (const char* f : free_running)
            free = free || name == f;
        for (size_t len : { (size_t) 5 * 2 * N, outs[0].size() })
        {
            if (free)
                break;
            const std::vector<float> a(outs[0].begin(), outs[0].begin() + (long) len);
            const std::vector<float> s(outs[1].begin(), outs[1].begin() + (long) len);
            EXPECT_NEAR(levelDb(s), levelDb(a), 0.5) << name << " over " << len / (2 * N) << " blocks";
        }
        if (fresh_largest > 10.0f * largest && fresh_largest > 1e-3f)
            ++fresh_differs;
        std::printf("[settle] %-26s started %.2e, built afresh %.2e from the idle run\n", name.c_str(), largest,
                    fresh_largest);
    }
    // The idle block settles what a fresh start leaves rising.
    EXPECT_GE(fresh_differs, 15);
}
