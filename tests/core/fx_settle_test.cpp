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
#include <memory>
#include <string>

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
