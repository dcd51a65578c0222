// What every filter, delay and modulation effect shares: the random sweep
// through the module harness, dry/wet 0 leaving the bus untouched, the wet
// signal fading in from the first sample, and the bus byte.
#include "modules_fx_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using norva::test::FxHarness;
using namespace norva::test::fx;

struct Type
{
    uint8_t type;
    int dry_wet; // byte, or -1 without one
    bool one_bus; // byte 1 chooses the one bus it works on
};

const Type kTypes[] = {
    {5, 3, true}, // comb filter
    {6, 3, true}, // filter bank
    {7, 2, true}, // state-variable filter
    {8, 2, true}, // ladder
    {9, 3, true}, // simple EQ
    {11, -1, true}, // tremolo
    {17, -1, false}, // rotary speaker (stereo)
    {25, 3, true}, // chorus
    {26, 3, true}, // phaser
    {27, 3, true}, // pitch shifter
    {28, -1, true}, // rotary speaker
    {30, 3, true}, // delay
    {31, 3, true}, // delay (sync)
    {32, 2, false}, // ping-pong delay
    {33, 2, false}, // ping-pong delay (sync)
};

TEST(FxFamilies, RandomSweepOverOrdinaryInputStaysWithinEight)
{
    for (const Type& t : kTypes)
        EXPECT_TRUE(sweep_ordinary(t.type, sweep_blocks(), 1000u + t.type)) << "type " << (int) t.type;
}

TEST(FxFamilies, RandomSweepOverHostileInputStaysFinite)
{
    for (const Type& t : kTypes)
        EXPECT_TRUE(sweep_hostile(t.type, sweep_blocks(), 2000u + t.type)) << "type " << (int) t.type;
}

TEST(FxFamilies, DryWetZeroLeavesTheBusesUntouched)
{
    for (const Type& t : kTypes)
    {
        if (t.dry_wet < 0)
            continue;
        FxHarness h(t.type);
        h.record[t.dry_wet] = 0;
        std::vector<float> in_main, in_aux, out_main, out_aux;
        for (int b = 0; b < 30; ++b)
        {
            ASSERT_TRUE(h.render_block());
            out_main.insert(out_main.end(), h.main(), h.main() + SYNTH_BLOCK_SIZE);
            out_aux.insert(out_aux.end(), h.aux(), h.aux() + SYNTH_BLOCK_SIZE);
        }
        FxHarness dry(t.type);
        for (int b = 0; b < 30; ++b)
        {
            float m[SYNTH_BLOCK_SIZE], a[SYNTH_BLOCK_SIZE];
            dry.feed(b, m, a);
            in_main.insert(in_main.end(), m, m + SYNTH_BLOCK_SIZE);
            in_aux.insert(in_aux.end(), a, a + SYNTH_BLOCK_SIZE);
        }
        EXPECT_EQ(out_main, in_main) << "type " << (int) t.type;
        EXPECT_EQ(out_aux, in_aux) << "type " << (int) t.type;
    }
}

TEST(FxFamilies, WetSignalFadesInFromTheFirstSample)
{
    // The dry/wet mix m starts at 0 and rises per sample as 1 - c^(n + 1):
    // with the wet signal within +-8 and the input within +-1, sample n
    // departs from the dry input by at most (1 - c^(n + 1)) * 9.
    for (const Type& t : kTypes)
    {
        if (t.dry_wet < 0)
            continue;
        SCOPED_TRACE(::testing::Message() << "type " << (int) t.type);
        FxHarness h(t.type);
        h.record[t.dry_wet] = 127;
        std::vector<float> in_main(SYNTH_BLOCK_SIZE), in_aux(SYNTH_BLOCK_SIZE);
        h.feed(0, in_main.data(), in_aux.data());
        std::vector<float> m, a;
        ASSERT_TRUE(h.render(1, &m, &a));
        double c = 1.0;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            c *= 0.99856144;
            EXPECT_LE(std::fabs(m[n] - in_main[n]), (1.0 - c) * 9.0 + 1e-7) << n;
            EXPECT_LE(std::fabs(a[n] - in_aux[n]), (1.0 - c) * 9.0 + 1e-7) << n;
        }
    }
}

TEST(FxFamilies, BusByteChoosesTheBusAndLeavesTheOther)
{
    // 0 the main bus, any other value the aux bus.
    for (const Type& t : kTypes)
    {
        if (!t.one_bus)
            continue;
        for (uint8_t bus : {0, 1, 2, 200})
        {
            SCOPED_TRACE(::testing::Message() << "type " << (int) t.type << " bus " << (int) bus);
            FxHarness h(t.type);
            h.record[1] = bus;
            if (t.dry_wet >= 0)
                h.record[t.dry_wet] = 127;
            std::vector<float> m, a;
            ASSERT_TRUE(h.render(60, &m, &a));
            FxHarness ref(t.type);
            std::vector<float> in_m, in_a;
            for (int b = 0; b < 60; ++b)
            {
                float bm[SYNTH_BLOCK_SIZE], ba[SYNTH_BLOCK_SIZE];
                ref.feed(b, bm, ba);
                in_m.insert(in_m.end(), bm, bm + SYNTH_BLOCK_SIZE);
                in_a.insert(in_a.end(), ba, ba + SYNTH_BLOCK_SIZE);
            }
            const std::vector<float>& untouched = bus == 0 ? a : m;
            const std::vector<float>& changed = bus == 0 ? m : a;
            EXPECT_EQ(untouched, bus == 0 ? in_a : in_m);
            EXPECT_NE(changed, bus == 0 ? in_m : in_a);
        }
    }
}

} // namespace

namespace {

TEST(FxFamilies, InitClearsExactlyItsScratchShare)
{
    struct Case
    {
        uint8_t type;
        size_t bytes;
    };
    const Case cases[] = {{5, 16384},  {17, 1920},  {25, 5088},  {27, 393216}, {28, 1920},
                          {30, 192000}, {31, 192000}, {32, 384000}, {33, 384000}, {7, 0},
                          {6, 0},      {8, 0},     {9, 0},      {11, 0},     {26, 0}};
    std::vector<unsigned char> share(SYNTH_FX_SCRATCH_BYTES);
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << (int) c.type);
        synth_dsp_class_info_t info{};
        ASSERT_TRUE(synth_dsp_fx_class_info(c.type, &info));
        EXPECT_EQ(info.scratch_bytes, c.bytes);
        std::fill(share.begin(), share.end(), 0xA5);
        synth_dsp_fx* fx = synth_dsp_create_fx(c.type, slot, share.data());
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(std::count(share.begin(), share.begin() + (long) c.bytes, 0), (long) c.bytes);
        EXPECT_EQ(std::count(share.begin() + (long) c.bytes, share.end(), 0xA5), (long) (share.size() - c.bytes));
        fx->~synth_dsp_fx();
    }
}

} // namespace
