// A voice over random patch images and random control records: every byte
// value anywhere, bit 7 included, with test modules in the slots (some of
// which put out NaN and infinity). The output stays finite and bounded, the
// image gets its own bytes back after every block, and nothing allocates.
#include "support/alloc_counter.h"
#include "voice_fixture.h"

#include <cmath>
#include <cstring>

using namespace voicetest;

namespace
{
struct Xorshift
{
    uint64_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t) (s >> 11);
    }
    float unit() { return (float) (next() & 0xFFFFFF) / 16777216.0f; }
    bool chance(uint32_t one_in) { return next() % one_in == 0; }
};

void randomBytes(Xorshift& rng, uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = (uint8_t) rng.next();
}

// Biases some bytes toward values that make the slots and mappings do
// something, so that the random images exercise more than the skip paths.
void plausible(Xorshift& rng, uint8_t* patch)
{
    for (int k = 0; k < 3; ++k)
        if (rng.chance(2))
            patch[osc(k, 0)] = (uint8_t) (rng.next() % 55);
    for (int j = 0; j < 5; ++j)
        if (rng.chance(2))
            patch[fx(j, 0)] = (uint8_t) (rng.next() % 37);
    for (int i = 0; i < 16; ++i)
        if (rng.chance(2))
            patch[mod(i, 0)] = (uint8_t) (rng.next() % 48);
    for (int m = 0; m < 32; ++m)
        if (rng.chance(2))
        {
            patch[mapping(m, 0)] = (uint8_t) (rng.next() % 48);
            patch[mapping(m, 1)] = (uint8_t) (rng.next() % 65);
            patch[mapping(m, 2)] = (uint8_t) (rng.next() % 12);
        }
    patch[general(METAPATCH_GENERAL_ARP, 1)] = (uint8_t) (rng.next() % 16);
    patch[general(METAPATCH_GENERAL_ARP, 7)] = (uint8_t) (rng.next() % 3);
}
} // namespace

TEST(VoiceRandom, RandomImagesStayFiniteBoundedAndAllocationFree)
{
    VoiceRig rig;
    rig.metering = true;
    Xorshift rng{ 0x9E3779B97F4A7C15ull };
    synth_tuning_table_t tuning = synth_tuning_default_table;
    uint8_t before[SYNTH_LIVE_PATCH_SIZE];
    constexpr int kBlocks = 100000;

    int non_finite = 0, unbounded = 0, not_restored = 0, bad_reports = 0, bad_sources = 0;
    float peak = 0.0f;
    uint32_t clock = 0;
    norva::test::AllocationCounter allocations;
    for (int b = 0; b < kBlocks; ++b)
    {
        if (b % 64 == 0)
        {
            randomBytes(rng, rig.patch.bytes, SYNTH_LIVE_PATCH_SIZE);
            if (rng.chance(2))
                plausible(rng, rig.patch.bytes);
        }
        else
            for (int k = 0; k < 4; ++k)
                rig.patch.bytes[rng.next() % SYNTH_LIVE_PATCH_SIZE] = (uint8_t) rng.next();

        if (b % 16 == 0)
        {
            synth_voice_input_t& in = rig.input;
            randomBytes(rng, rig.keys, sizeof rig.keys);
            in.held_count = (uint8_t) (rng.next() % 40);
            in.latched_count = (uint8_t) (rng.next() % 40);
            in.chord_count = (uint8_t) (rng.next() % 5);
            for (float& c : in.controls)
                c = rng.unit();
            in.expression = rng.chance(16) ? NAN : rng.unit();
            in.bend = rng.unit() * 2.0f - 1.0f;
            in.bend_semitones = rng.chance(32) ? INFINITY : (rng.unit() * 2.0f - 1.0f) * 48.0f;
            in.velocity = rng.unit();
            in.note_on_time = (int32_t) rig.block;
            in.key = (uint8_t) rng.next();
            in.hold = (uint8_t) (rng.next() & 1);
            in.expression_active = (uint8_t) (rng.next() & 1);
            in.new_note = (uint8_t) (rng.next() & 1);
            in.transport_restart = rng.chance(8);
            rig.monitor = (uint8_t) (rng.next() % 16);
            rig.gain = rng.unit() * 2.0f;
            rig.fading = rng.chance(4);
            rig.metering = rng.chance(2);
            for (int i = 0; i < N; ++i)
            {
                rig.in_l[i] = rng.unit() * 2.0f - 1.0f;
                rig.in_r[i] = rng.chance(100) ? NAN : rng.unit() * 2.0f - 1.0f;
            }
            if (rng.chance(8))
            {
                randomBytes(rng, tuning.note, sizeof tuning.note);
                randomBytes(rng, reinterpret_cast<uint8_t*>(tuning.fraction), sizeof tuning.fraction);
                rig.tuning_note = tuning.note;
                rig.tuning_fraction = tuning.fraction;
            }
        }
        clock += rng.next() % 4;
        rig.input.clock_ticks = clock;

        std::memcpy(before, rig.patch.bytes, sizeof before);
        rig.render();

        not_restored += std::memcmp(before, rig.patch.bytes, sizeof before) != 0;
        for (int i = 0; i < N; ++i)
        {
            const float l = rig.out_l[i], r = rig.out_r[i];
            if (!std::isfinite(l) || !std::isfinite(r))
                ++non_finite;
            else
            {
                peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
                unbounded += std::fabs(l) > 1000.0f || std::fabs(r) > 1000.0f;
            }
        }
        for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
            bad_reports += rig.voice->report_offsets[i] != SYNTH_REPORT_NONE &&
                           rig.voice->report_offsets[i] >= SYNTH_LIVE_PATCH_SIZE;
        for (float s : rig.voice->sources)
            bad_sources += !std::isfinite(s);
        for (float p : rig.voice->pitches)
            bad_sources += !std::isfinite(p);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(non_finite, 0);
    EXPECT_EQ(unbounded, 0) << "peak " << peak;
    EXPECT_EQ(not_restored, 0);
    EXPECT_EQ(bad_reports, 0);
    EXPECT_EQ(bad_sources, 0);
    EXPECT_GT(peak, 0.01f) << "the random patches do make sound";
    for (float level : rig.signal_levels)
        EXPECT_TRUE(level >= 0.0f && level <= 1.0f);
    EXPECT_GT(g_log.built[0] + g_log.built[1] + g_log.built[2], 1000) << "the slots were rebuilt many times";
}
