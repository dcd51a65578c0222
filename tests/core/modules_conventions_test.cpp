// The shared conventions of the module classes: tuned pitch and increment,
// block ramp, the effects' bus, send, dry/wet, fade-in, tuned note and
// oversampling, and the modulators' record-byte reads.
#include "dsp/conventions.h"
#include "base/tables.h"
#include "tuning/tuning_slot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

struct OscPitchFixture
{
    uint8_t record[20] = {27, 1, 64, 64};
    uint8_t replicant[20] = {53, 1, 64, 64};
    float pitches[SYNTH_PITCH_COUNT] = {64.0f, 69.0f, 50.0f, 51.0f, 52.0f, 53.0f, 54.0f, 55.0f, 56.0f, 57.5f};
    synth_mod_slots_t slots{};
    synth_dsp_osc_context_t c{};

    OscPitchFixture()
    {
        c.record = record;
        c.pitches = pitches;
        c.slots = &slots;
    }
};

TEST(OscConventions, TunedPitch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        uint8_t source, semitone, fine;
        float slot_value; // value of modulated slot 2
        float expected;
    };
    const Case cases[] = {
        {1, 64, 64, 0.0f, 69.0f},      // unchanged: fine 64 reads 0
        {9, 64, 64, 0.0f, 57.5f},      // fractional source
        {10, 64, 64, 0.0f, 64.0f},     // source 10 and above read source 0
        {255, 64, 64, 0.0f, 64.0f},    //
        {0x81, 64, 64, 0.0f, 64.0f},   // a modulated source byte reads source 0
        {1, 76, 64, 0.0f, 81.0f},      // semitones
        {1, 0, 64, 0.0f, 5.0f},        //
        {1, 64, 127, 0.0f, 70.0f},     // fine 127: exactly +1
        {1, 64, 0, 0.0f, 68.0f},       // fine 0: exactly -1
        {1, 64, 96, 0.0f, 69.5f},      // fine 96: +0.5
        {1, 0x82, 64, 70.5f, 75.5f},   // semitone through slot 2
        {1, 0x82, 64, 300.0f, 132.0f}, // clamped to 127
        {1, 0x82, 64, -5.0f, 5.0f},    // clamped to 0
        {1, 0x82, 64, nan, 5.0f},      // not a number reads 0
        {1, 64, 0x82, 126.5f, 69.0f + 126.5f / 64.0f - 1.0f}, // bipolar of the read value
    };
    for (const Case& k : cases)
    {
        OscPitchFixture f;
        f.record[1] = k.source;
        f.record[2] = k.semitone;
        f.record[3] = k.fine;
        f.slots.value[2] = k.slot_value;
        EXPECT_FLOAT_EQ(synth_dsp_osc_tuned_pitch(&f.c), k.expected)
            << (int) k.source << " " << (int) k.semitone << " " << (int) k.fine;
    }
}

TEST(OscConventions, ReplicantRecordGivesOnlyThePitchBytes)
{
    OscPitchFixture f;
    f.record[2] = 70;
    f.replicant[1] = 2;  // pitch 50
    f.replicant[2] = 66; // +2
    f.replicant[3] = 127;
    f.c.replicant_record = f.replicant;
    EXPECT_FLOAT_EQ(synth_dsp_osc_tuned_pitch(&f.c), 53.0f);
    EXPECT_EQ(synth_dsp_osc_pitch_record(&f.c), f.replicant);
    f.c.replicant_record = nullptr;
    EXPECT_EQ(synth_dsp_osc_pitch_record(&f.c), f.record);
}

TEST(OscConventions, TuningTableInterpolatesBetweenKeys)
{
    synth_tuning_t t{};
    for (int k = 0; k < 128; ++k)
    {
        t.note[k] = (uint8_t) (k < 127 ? k + 1 : 127); // every key a semitone and a quarter up
        t.fraction[k] = 4096;
    }
    OscPitchFixture f;
    f.c.tuning = &t;
    f.pitches[1] = 60.5f;
    EXPECT_FLOAT_EQ(synth_dsp_osc_tuned_pitch(&f.c), 61.75f);
    f.pitches[1] = 127.0f;
    EXPECT_FLOAT_EQ(synth_dsp_osc_tuned_pitch(&f.c), 127.25f);
    f.pitches[1] = 130.0f; // beyond the table: the last key
    EXPECT_FLOAT_EQ(synth_dsp_osc_tuned_pitch(&f.c), 127.25f);
    f.pitches[1] = -2.0f; // below: extrapolated along the first step
    EXPECT_FLOAT_EQ(synth_dsp_osc_tuned_pitch(&f.c), -0.75f);
    f.pitches[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(synth_dsp_osc_tuned_pitch(&f.c)));
    EXPECT_EQ(synth_dsp_osc_increment(synth_dsp_osc_tuned_pitch(&f.c)), synth_dsp_note_increment_table[1]);
}

TEST(OscConventions, IncrementClampsToPitches1To127)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float pitch, expected;
    };
    const Case cases[] = {
        {69.0f, synth_dsp_note_increment_table[69]},
        {1.0f, synth_dsp_note_increment_table[1]},
        {0.5f, synth_dsp_note_increment_table[1]},
        {-50.0f, synth_dsp_note_increment_table[1]},
        {nan, synth_dsp_note_increment_table[1]},
        {-inf, synth_dsp_note_increment_table[1]},
        {127.0f, synth_dsp_note_increment_table[127]},
        {127.9f, synth_dsp_note_increment_table[127]},
        {inf, synth_dsp_note_increment_table[127]},
        {60.5f, synth_dsp_note_increment_table[60] * synth_dsp_fine_ratio_table[128]},
        {60.999f, synth_dsp_note_increment_table[60] * synth_dsp_fine_ratio_table[255]},
    };
    for (const Case& k : cases)
        EXPECT_EQ(synth_dsp_osc_increment(k.pitch), k.expected) << k.pitch;
    EXPECT_NEAR(synth_dsp_osc_increment(69.0f) * 48000.0f, 440.0f, 0.01f);
}

TEST(BlockRamp, StepsFromPreviousToTarget)
{
    const synth_dsp_block_ramp_t r = synth_dsp_block_ramp(0.001f, 0.049f);
    EXPECT_FLOAT_EQ(r.step, 0.001f);
    EXPECT_FLOAT_EQ(synth_dsp_block_ramp_at(r, 0), 0.002f);
    EXPECT_FLOAT_EQ(synth_dsp_block_ramp_at(r, 23), 0.025f);
    EXPECT_FLOAT_EQ(synth_dsp_block_ramp_at(r, 47), 0.049f);
    const synth_dsp_block_ramp_t flat = synth_dsp_block_ramp(0.3f, 0.3f);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        EXPECT_EQ(synth_dsp_block_ramp_at(flat, n), 0.3f);
}

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------
struct FxFixture
{
    float main[SYNTH_BLOCK_SIZE], aux[SYNTH_BLOCK_SIZE];
    float pitches[SYNTH_PITCH_COUNT] = {64.0f, 69.0f, 50.0f, 51.0f, 52.0f, 53.0f, 54.0f, 55.0f, 56.0f, 57.25f};
    synth_mod_slots_t slots{};
    synth_dsp_fx_context_t c{};

    FxFixture()
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = (float) n;
            aux[n] = -(float) n;
        }
        c.main = main;
        c.aux = aux;
        c.pitches = pitches;
        c.slots = &slots;
    }
};

TEST(FxConventions, BusByteChoosesMainOnlyForZero)
{
    FxFixture f;
    EXPECT_EQ(synth_dsp_fx_bus(&f.c, 0), f.main);
    EXPECT_EQ(synth_dsp_fx_other_bus(&f.c, 0), f.aux);
    for (int b : {1, 2, 127, 128, 255})
    {
        EXPECT_EQ(synth_dsp_fx_bus(&f.c, (uint8_t) b), f.aux) << b;
        EXPECT_EQ(synth_dsp_fx_other_bus(&f.c, (uint8_t) b), f.main) << b;
    }
}

TEST(FxConventions, SendRampsItsGainPerSample)
{
    float bus[SYNTH_BLOCK_SIZE], wet[SYNTH_BLOCK_SIZE];
    for (float& x : bus)
        x = 2.0f;
    float gain = 0.0f;
    synth_dsp_fx_send(&gain, 1.0f, bus, wet);
    float g = 0.0f;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        g = (g - 1.0f) * 0.99856144f + 1.0f;
        EXPECT_EQ(wet[n], 2.0f * g) << n;
    }
    EXPECT_EQ(gain, g);
    // The ping-pong delays' coefficient, in place.
    float gain2 = 0.0f;
    synth_dsp_fx_send(&gain2, 0.5f, bus, bus, SYNTH_DSP_SMOOTH_SAMPLE_2);
    EXPECT_EQ(bus[0], 2.0f * ((0.0f - 0.5f) * 0.99712497f + 0.5f));
}

TEST(FxConventions, DryWetMixesWithASmoothedAmount)
{
    float bus[SYNTH_BLOCK_SIZE], wet[SYNTH_BLOCK_SIZE];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        bus[n] = 1.0f + (float) n;
        wet[n] = -3.0f;
    }
    // At 0 from a new effect, the bus is untouched.
    float mix = 0.0f;
    float copy[SYNTH_BLOCK_SIZE];
    std::memcpy(copy, bus, sizeof bus);
    synth_dsp_fx_dry_wet(&mix, 0.0f, bus, wet);
    EXPECT_EQ(std::memcmp(copy, bus, sizeof bus), 0);
    // At 1 it fades in with the smoother.
    synth_dsp_fx_dry_wet(&mix, 1.0f, bus, wet);
    float m = 0.0f;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        m = (m - 1.0f) * 0.99856144f + 1.0f;
        EXPECT_EQ(bus[n], copy[n] + (-3.0f - copy[n]) * m) << n;
    }
    // Settled at 1, the bus carries the wet signal alone.
    for (int b = 0; b < 20000; ++b)
        synth_dsp_fx_dry_wet(&mix, 1.0f, bus, wet);
    for (float x : bus)
        EXPECT_NEAR(x, -3.0f, 1e-5f);
}

TEST(FxConventions, InputFadeInRisesFromZero)
{
    float in[SYNTH_BLOCK_SIZE], out[SYNTH_BLOCK_SIZE];
    for (float& x : in)
        x = 1.0f;
    float g = 0.0f;
    synth_dsp_fx_fade_in(&g, in, out);
    EXPECT_EQ(out[0], 0.0014385581f);
    EXPECT_GT(out[47], out[0]);
    for (int b = 0; b < 100; ++b)
        synth_dsp_fx_fade_in(&g, in, out);
    EXPECT_NEAR(g, 1.0f, 1e-3f);
    EXPECT_LE(g, 1.0001f);
}

TEST(FxConventions, TunedNote)
{
    struct Case
    {
        uint8_t source, semitone, fine;
        float slot_value;
        float expected;
    };
    const Case cases[] = {
        {1, 64, 64, 0.0f, 69.0f},   {9, 64, 64, 0.0f, 57.25f},  {10, 64, 64, 0.0f, 64.0f},
        {200, 64, 64, 0.0f, 64.0f}, {1, 70, 127, 0.0f, 76.0f},  {1, 64, 0, 0.0f, 68.0f},
        {1, 0, 64, 0.0f, 5.0f},     {1, 127, 127, 0.0f, 127.0f}, // 133 clamped
        {2, 0, 0, 0.0f, 1.0f},      // -15 clamped to 1
        {1, 0x84, 64, 66.0f, 71.0f}, // modulated semitone
        {1, 0x84, 64, std::numeric_limits<float>::quiet_NaN(), 5.0f},
    };
    for (const Case& k : cases)
    {
        FxFixture f;
        f.slots.value[4] = k.slot_value;
        EXPECT_FLOAT_EQ(synth_dsp_fx_tuned_note(k.source, k.semitone, k.fine, &f.c), k.expected)
            << (int) k.source << " " << (int) k.semitone << " " << (int) k.fine;
    }
    FxFixture f;
    f.pitches[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(synth_dsp_fx_tuned_note(1, 64, 64, &f.c), 1.0f);
}

TEST(FxConventions, OversamplingByteAndNote)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(synth_dsp_fx_oversampling_factor((uint8_t) b), b == 1 ? 2 : b == 2 ? 4 : 1) << b;
    EXPECT_EQ(synth_dsp_fx_oversampled_note(69.0f, 1), 69.0f);
    EXPECT_EQ(synth_dsp_fx_oversampled_note(69.0f, 2), 57.0f);
    EXPECT_EQ(synth_dsp_fx_oversampled_note(69.0f, 4), 45.0f);
    EXPECT_EQ(synth_dsp_fx_oversampled_note(20.0f, 4), 1.0f);
    EXPECT_EQ(synth_dsp_fx_oversampled_note(12.5f, 2), 1.0f);
}

// A tone through the up-sampler and back through the decimator: unity gain
// at a low frequency at every factor, and the factor-1 path is a copy.
TEST(FxConventions, OversamplerRoundTrip)
{
    for (int factor : {1, 2, 4})
    {
        synth_dsp_fx_oversampler_t os;
        std::memset(&os, 0xAB, sizeof os);
        synth_dsp_fx_oversampler_init(&os);
        EXPECT_EQ(os.down_2x.position, 47u);
        EXPECT_EQ(os.down_4x.position, 47u);
        EXPECT_EQ(os.up_4x.history[5], 0.0f);

        std::vector<float> y;
        float in[SYNTH_BLOCK_SIZE], high[SYNTH_FX_OVERSAMPLED_MAX], out[SYNTH_BLOCK_SIZE];
        for (int b = 0; b < 100; ++b)
        {
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                in[n] = (float) std::sin(2 * std::numbers::pi * 1000.0 * (b * 48 + n) / 48000.0);
            synth_dsp_fx_oversample_up(&os, factor, in, high);
            synth_dsp_fx_oversample_down(&os, factor, high, out);
            if (factor == 1)
            {
                EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
            }
            y.insert(y.end(), out, out + SYNTH_BLOCK_SIZE);
        }
        float peak = 0.0f;
        for (size_t i = 20 * 48; i < y.size(); ++i)
            peak = std::max(peak, std::fabs(y[i]));
        EXPECT_NEAR(peak, 1.0f, 0.01f) << factor;
    }
}

TEST(FxConventions, HistoryOfTheRateNotInUseIsKept)
{
    synth_dsp_fx_oversampler_t os;
    synth_dsp_fx_oversampler_init(&os);
    float in[SYNTH_BLOCK_SIZE], high[SYNTH_FX_OVERSAMPLED_MAX], out[SYNTH_BLOCK_SIZE];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        in[n] = 0.01f * (float) n;
    synth_dsp_fx_oversample_up(&os, 2, in, high);
    synth_dsp_fx_oversample_down(&os, 2, high, out);
    const synth_dsp_decimator_t kept = os.down_2x;
    const synth_dsp_upsampler_2x_t kept_up = os.up_2x;
    synth_dsp_fx_oversample_up(&os, 4, in, high);
    synth_dsp_fx_oversample_down(&os, 4, high, out);
    EXPECT_EQ(std::memcmp(&kept, &os.down_2x, sizeof kept), 0);
    EXPECT_EQ(std::memcmp(&kept_up, &os.up_2x, sizeof kept_up), 0);
}

// ---------------------------------------------------------------------------
// Modulators
// ---------------------------------------------------------------------------
TEST(ModConventions, RecordBytesReadAndWriteTheVoiceArrays)
{
    uint8_t record[20] = {1};
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    uint8_t gates[SYNTH_GATE_COUNT] = {};
    const float zero[SYNTH_BLOCK_SIZE] = {}, left[SYNTH_BLOCK_SIZE] = {1.0f};
    for (int i = 0; i < SYNTH_SOURCE_COUNT; ++i)
        sources[i] = (float) i * 0.5f + 1.0f;
    sources[0] = 0.0f;
    synth_dsp_mod_context_t c{};
    c.record = record;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.audio[0] = zero;
    c.audio[1] = left;

    // Value sources: 0..46, anything larger reads 0.
    for (int v : {0, 12, 46, 47, 200, 255})
    {
        record[2] = (uint8_t) v;
        EXPECT_EQ(synth_dsp_mod_source(&c, 2), v < 47 ? sources[v] : 0.0f) << v;
    }
    // Trigger outputs 1..6 raise sources 20..25; 0 and 7 and above nothing.
    for (int t : {0, 7, 128, 255})
    {
        record[3] = (uint8_t) t;
        synth_dsp_mod_fire(&c, 3);
    }
    for (uint8_t f : triggers)
        EXPECT_EQ(f, 0);
    record[3] = 5;
    synth_dsp_mod_fire(&c, 3);
    EXPECT_EQ(triggers[SYNTH_TRIGGER_ARP_STEP], 1);
    record[4] = SYNTH_TRIGGER_ARP_STEP;
    EXPECT_TRUE(synth_dsp_mod_trigger(&c, 4));
    record[4] = 26;
    EXPECT_FALSE(synth_dsp_mod_trigger(&c, 4));
    // Gate outputs 1..4 write gates 7..10.
    record[5] = 2;
    synth_dsp_mod_write_gate(&c, 5, true);
    EXPECT_EQ(gates[8], 1);
    record[6] = 8;
    EXPECT_TRUE(synth_dsp_mod_gate(&c, 6));
    synth_dsp_mod_write_gate(&c, 5, false);
    EXPECT_FALSE(synth_dsp_mod_gate(&c, 6));
    record[6] = 11;
    EXPECT_FALSE(synth_dsp_mod_gate(&c, 6));
    // Audio sources beyond 4 read silence.
    record[7] = 1;
    EXPECT_EQ(synth_dsp_mod_audio(&c, 7), left);
    record[7] = 5;
    EXPECT_EQ(synth_dsp_mod_audio(&c, 7), zero);
}

} // namespace
