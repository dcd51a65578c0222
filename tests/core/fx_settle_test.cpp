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

#include <algorithm>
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

// A voice's start plays one idle block, settled and unheard, before the
// voice's first: every effect type of the catalogue, so started, plays a
// signal as the same effect does after running idle on silence. An effect
// with an oscillator or a delay of its own that runs free plays it otherwise
// after each length of idle time, so each is run idle for several lengths: the
// started one's level, over each 5 ms of its first 50 ms, lies within 0.5 dB
// of the range those span (the largest sample difference is printed beside
// that of one built afresh).
TEST(FxSettle, EveryEffectTypeStartedByAnIdleBlockPlaysAsOneThatRanIdle)
{
    constexpr int kWindows = 10, kWindow = 5; // blocks
    // Their sound swings with an oscillator of their own that runs free: the
    // idle lengths sample its whole cycle, 13 blocks apart.
    const char* const free_running[] = { "tremolo", "rotary_speaker", "rotary_speaker_stereo", "chorus", "phaser" };
    int fresh_differs = 0;
    for (int type = 1; type < METAPATCH_FX_TYPE_COUNT; ++type)
    {
        const std::string name = metapatch_type_by_index(METAPATCH_SECTION_FX, (uint8_t) type)->id;
        const bool free = std::find(std::begin(free_running), std::end(free_running), name) != std::end(free_running);
        const int lengths = free ? 64 : 8, step = free ? 13 : 97;
        auto silent = [](Instance& in) {
            for (int n = 0; n < N; ++n)
                in.rig.main[n] = in.rig.aux[n] = 0.0f;
            in.rig.process();
        };
        // Each window's power, and the output of the first block.
        auto play = [](Instance& in, double (&power)[kWindows], std::vector<float>& first) {
            for (double& p : power)
                p = 0.0;
            for (int b = 0; b < kWindows * kWindow; ++b)
            {
                feed(in, b);
                in.rig.process();
                for (int n = 0; n < N; ++n)
                    power[b / kWindow] += (double) in.rig.main[n] * in.rig.main[n] + (double) in.rig.aux[n] * in.rig.aux[n];
                if (b == 0)
                    first.assign(in.rig.main, in.rig.main + N);
            }
        };
        double lo[kWindows], hi[kWindows], idle_power[kWindows], started_power[kWindows], fresh_power[kWindows];
        std::fill(lo, lo + kWindows, 1e300);
        std::fill(hi, hi + kWindows, 0.0);
        std::vector<float> idle_first, started_first, fresh_first;
        for (int k = 0; k < lengths; ++k)
        {
            Instance idle((uint8_t) type);
            setUp(idle);
            for (int b = 0; b < 600 + step * k; ++b)
                silent(idle);
            play(idle, idle_power, idle_first);
            for (int w = 0; w < kWindows; ++w)
            {
                lo[w] = std::fmin(lo[w], idle_power[w]);
                hi[w] = std::fmax(hi[w], idle_power[w]);
            }
        }
        Instance started((uint8_t) type), fresh((uint8_t) type);
        setUp(started);
        setUp(fresh);
        started.rig.context.settle = 1;
        silent(started);
        started.rig.context.settle = 0;
        silent(fresh);
        play(started, started_power, started_first);
        play(fresh, fresh_power, fresh_first);
        float largest = 0.0f, fresh_largest = 0.0f;
        for (int n = 0; n < N; ++n)
        {
            largest = std::fmax(largest, std::fabs(started_first[(size_t) n] - idle_first[(size_t) n]));
            fresh_largest = std::fmax(fresh_largest, std::fabs(fresh_first[(size_t) n] - idle_first[(size_t) n]));
        }
        const auto db = [](double p) { return 10.0 * std::log10(p + 1e-20); };
        double worst = 0.0;
        for (int w = 0; w < kWindows; ++w)
        {
            const double s = db(started_power[w]), l = db(lo[w]), h = db(hi[w]);
            const double out = s < l ? s - l : s > h ? s - h : 0.0;
            worst = std::fabs(out) > std::fabs(worst) ? out : worst;
            EXPECT_LE(std::fabs(out), 0.5) << name << ", ms " << w * kWindow << "-" << (w + 1) * kWindow << ": "
                                           << s << " dB against " << l << ".." << h;
        }
        if (fresh_largest > 10.0f * largest && fresh_largest > 1e-3f)
            ++fresh_differs;
        std::printf("[settle] %-26s started %+5.2f dB beyond the idle runs, sample %.2e; built afresh %.2e\n",
                    name.c_str(), worst, largest, fresh_largest);
    }
    // The idle block settles what a fresh start leaves rising.
    EXPECT_GE(fresh_differs, 15);
}
