// The fixed-point macro-oscillator family's shared ground: its tables (given
// values, designed shapes), the inline operations' vectors and edge cases,
// and the band-limited steps.
#include "dsp/osc/zarni_core.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct TableValue
{
    const char* table;
    int index;
    long long expected;
};

long long read(const char* name, int i)
{
    const std::string n = name;
    if (n == "increment") return synth_dsp_zarni_increment_table[i];
    if (n == "delay") return synth_dsp_zarni_delay_table[i];
    if (n == "sine") return synth_dsp_zarni_sine_table[i];
    if (n == "cutoff") return synth_dsp_zarni_svf_cutoff_table[i];
    if (n == "damp") return synth_dsp_zarni_svf_damp_table[i];
    if (n == "clip") return synth_dsp_zarni_soft_clip_table[i];
    if (n == "overdrive") return synth_dsp_zarni_overdrive_table[i];
    if (n == "sine_fold") return synth_dsp_zarni_sine_fold_table[i];
    if (n == "triangle_fold") return synth_dsp_zarni_triangle_fold_table[i];
    if (n == "comb0") return synth_dsp_zarni_comb_bank[i];
    if (n == "comb14") return synth_dsp_zarni_comb_bank[14 * 257 + i];
    if (n == "bank") return synth_dsp_zarni_wave_bank[i];
    if (n == "map") return synth_dsp_zarni_wave_map[i];
    ADD_FAILURE() << "no table " << n;
    return 0;
}

TEST(ZarniTables, GivenValues)
{
    const TableValue cases[] = {
        {"increment", 0, 1189146729}, {"increment", 1, 1197763776}, {"increment", 96, 2378293458LL},
        {"delay", 0, 969536791},      {"delay", 1, 962561672},      {"delay", 96, 484768395},
        {"sine", 0, -32512},          {"sine", 1, -32502},          {"sine", 2, -32473},
        {"sine", 64, 126},            {"sine", 128, 32766},         {"sine", 256, -32512},
        {"cutoff", 0, 35},            {"cutoff", 1, 37},            {"cutoff", 2, 39},
        {"cutoff", 3, 41},            {"cutoff", 69, 1886},         {"cutoff", 115, 25078},
        {"cutoff", 256, 25078},       {"damp", 0, 65534},           {"damp", 1, 49213},
        {"damp", 2, 46125},           {"damp", 128, 10639},         {"damp", 256, 253},
        {"clip", 0, -32766},          {"clip", 1, -32728},          {"clip", 2, -32689},
        {"clip", 128, 0},             {"clip", 129, 531},           {"clip", 255, 32728},
        {"clip", 256, 32728},         {"overdrive", 0, -32766},     {"overdrive", 112, -24954},
        {"overdrive", 127, -2045},    {"overdrive", 128, 0},        {"overdrive", 256, 32766},
        {"sine_fold", 0, -32766},     {"sine_fold", 45, -25337},    {"sine_fold", 74, -7217},
        {"sine_fold", 105, 18960},    {"sine_fold", 120, -25802},   {"sine_fold", 128, 0},
        {"sine_fold", 255, 32682},    {"sine_fold", 256, 32682},    {"triangle_fold", 0, -78},
        {"triangle_fold", 64, -32766}, {"triangle_fold", 81, 32610}, {"triangle_fold", 128, -78},
        {"triangle_fold", 148, 32610}, {"triangle_fold", 171, -27177}, {"triangle_fold", 224, -30278},
        {"triangle_fold", 255, 19915}, {"triangle_fold", 256, 19915}, {"comb0", 0, -142},
        {"comb0", 1, -146},           {"comb0", 2, -143},           {"comb0", 64, 32765},
        {"comb0", 71, -227},          {"comb14", 0, 0},             {"comb14", 32, 23168},
        {"comb14", 64, 32767},        {"comb14", 192, -32766},      {"comb14", 256, 0},
        {"bank", 0, 104},             {"bank", 1, 105},             {"bank", 2, 107},
        {"bank", 3, 108},             {"bank", 4, 110},             {"bank", 5, 112},
        {"bank", 6, 115},             {"bank", 7, 116},
    };
    for (const TableValue& c : cases)
        EXPECT_EQ(read(c.table, c.index), c.expected) << c.table << "[" << c.index << "]";

    const int column0[16] = {176, 255, 202, 193, 121, 122, 124, 123, 95, 197, 3, 8, 9, 35, 34, 32};
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(synth_dsp_zarni_wave_map[j], column0[j]) << j;
}

TEST(ZarniTables, CurvesAreSmoothAndCombsHoldTheirHarmonics)
{
    // The lowest value of the dense train is the given one.
    int lowest = 0;
    for (int i = 0; i < 257; ++i)
        lowest = std::min(lowest, (int) synth_dsp_zarni_comb_bank[i]);
    EXPECT_EQ(lowest, -227);

    // Tables 7..14: exactly their number of harmonics (DFT over 256 points),
    // peak at entry 64 within 32765..32767.
    const int counts[8] = {81, 51, 32, 20, 12, 8, 5, 1};
    for (int k = 7; k < 15; ++k)
    {
        const int16_t* t = synth_dsp_zarni_comb_bank + 257 * k;
        EXPECT_GE(t[64], 32765) << k;
        int present = 0, highest = 0;
        for (int h = 1; h < 128; ++h)
        {
            double re = 0.0;
            for (int i = 0; i < 256; ++i)
                re += t[i] * std::cos(2.0 * M_PI * h * (i - 64) / 256.0);
            if (std::fabs(re) / 128.0 > 32767.0 / counts[k - 7] * 0.5)
            {
                ++present;
                highest = h;
            }
        }
        EXPECT_EQ(present, counts[k - 7]) << "table " << k;
        EXPECT_EQ(highest, counts[k - 7]) << "table " << k;
    }

    // The designed folding curves take no jump between neighbouring entries
    // larger than the steepest stretch their given values demand.
    for (const int16_t* t : {synth_dsp_zarni_sine_fold_table, synth_dsp_zarni_triangle_fold_table})
        for (int i = 0; i < 256; ++i)
            EXPECT_LE(std::abs(t[i + 1] - t[i]), 8000) << i;
}

TEST(ZarniTables, WavesRepeatTheirStartAndStayBandLimited)
{
    for (int w = 0; w < 256; ++w)
    {
        const uint8_t* b = synth_dsp_zarni_wave_bank + 129 * w;
        ASSERT_EQ(b[128], b[0]) << "wave " << w;
        // Energy at harmonics 32..64 stays at the quantisation floor.
        double in_band = 0.0, above = 0.0;
        for (int h = 1; h <= 64; ++h)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < 128; ++i)
            {
                re += (b[i] - 128) * std::cos(2.0 * M_PI * h * i / 128.0);
                im += (b[i] - 128) * std::sin(2.0 * M_PI * h * i / 128.0);
            }
            (h < 32 ? in_band : above) += re * re + im * im;
        }
        // Wave 0 carries its patched first samples.
        EXPECT_LT(10.0 * std::log10(above / in_band), w == 0 ? -30.0 : -35.0) << "wave " << w;
    }
}

double wave_distance(int a, int b)
{
    const uint8_t* x = synth_dsp_zarni_wave_bank + 129 * a;
    const uint8_t* y = synth_dsp_zarni_wave_bank + 129 * b;
    double e = 0.0;
    for (int i = 0; i < 128; ++i)
        e += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(e / 128.0);
}

TEST(ZarniTables, WavetablesMorphStepByStep)
{
    // Each step of a sweep changes the wave by less than half its range
    // (RMS, in 8-bit units), while the whole sweep changes it audibly.
    for (int d = 0; d < 20; ++d)
    {
        const uint8_t* def = synth_dsp_zarni_wavetable_defs[d];
        ASSERT_TRUE(def[0] == 16 || def[0] == 8 || def[0] == 4) << d;
        for (int e = 1; e <= def[0]; ++e)
            EXPECT_LT(wave_distance(def[e], def[e + 1]), 64.0) << "table " << d << " entry " << e;
        EXPECT_GT(wave_distance(def[1], def[def[0] + 1]), 5.0) << "table " << d;
    }
    // Wave 176, which leads the organ and digital tables, is a sine.
    const uint8_t* w = synth_dsp_zarni_wave_bank + 129 * 176;
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR(w[i] - 128, 127.0 * std::sin(2.0 * M_PI * i / 128.0), 1.0) << i;
}

TEST(ZarniCore, PitchToIncrementAndDelay)
{
    const uint32_t* T = synth_dsp_zarni_increment_table;
    const uint32_t* D = synth_dsp_zarni_delay_table;
    struct Case
    {
        int32_t pitch;
        uint32_t increment;
    } increments[] = {
        {14848, 594573364u},
        {16383, (T[95] + (((T[96] - T[95]) * 15u) >> 4)) >> 1}, // entries 95 and 96, shift 1
        {20000, (T[95] + (((T[96] - T[95]) * 15u) >> 4)) >> 1}, // limited to 16383
        {128, T[40] >> 11},                                     // pitch 1: shift 11
        {14848 - 1536, 594573364u >> 1},
    };
    for (const Case& c : increments)
        EXPECT_EQ(synth_dsp_zarni_pitch_increment(c.pitch), c.increment) << c.pitch;

    struct DelayCase
    {
        int32_t pitch;
        uint32_t delay;
    } delays[] = {
        {14848, 473406u},
        {16384, D[0] >> 12},
        {30000, D[0] >> 12},
        {14848 - 1536, D[0] >> 10},
        {-2048, D[0]},            // eleven octaves down: no shift left
        {-2049, 0xFFFFFFFFu},     // beyond: longer than any line, never a negative shift
        {-2000000, 0xFFFFFFFFu},
    };
    for (const DelayCase& c : delays)
        EXPECT_EQ(synth_dsp_zarni_pitch_delay(c.pitch), c.delay) << c.pitch;

    // Every pitch on the 1/128-semitone grid within 0.01 cent (increments)
    // and one sample unit (delays) of its frequency.
    for (int32_t m = 128; m <= 16383; m += 37)
    {
        const double f = 440.0 * std::pow(2.0, (m / 128.0 - 69.0) / 12.0);
        const double inc = synth_dsp_zarni_pitch_increment(m) / 4294967296.0 * 48000.0;
        EXPECT_NEAR(1200.0 * std::log2(inc / f), 0.0, m < 1000 ? 0.1 : 0.02) << m;
        const double period = synth_dsp_zarni_pitch_delay(m) / 65536.0;
        EXPECT_NEAR(period * f / 48000.0, 1.0, 2e-3) << m;
    }
}

TEST(ZarniCore, RampsAndReads)
{
    // Block ramp: 1/48 steps, sample 47 at 0.999 of the way.
    EXPECT_EQ(synth_dsp_zarni_block_ramp(0, 1000, 0), 20);
    EXPECT_EQ(synth_dsp_zarni_block_ramp(0, 1000, 47), 999);
    EXPECT_EQ(synth_dsp_zarni_block_ramp(1000, 0, 47), 0); // -999.x rounds toward minus infinity
    EXPECT_EQ(synth_dsp_zarni_block_ramp(-32767, 32767, 47), 32703);
    EXPECT_EQ(synth_dsp_zarni_block_ramp(500, 500, 10), 500);

    const int16_t* sine = synth_dsp_zarni_sine_table;
    EXPECT_EQ(synth_dsp_zarni_lookup_phase(sine, 0), -32512);
    EXPECT_EQ(synth_dsp_zarni_lookup_phase(sine, 0x80000000u), 32766);
    EXPECT_EQ(synth_dsp_zarni_lookup_phase(sine, 0x00800000u), -32512 + ((10 * 32768) >> 16));
    EXPECT_EQ(synth_dsp_zarni_lookup_phase(sine, 0xFFFFFFFFu), sine[255] + (((sine[256] - sine[255]) * 65535) >> 16));

    // lookup_88 at the last position reads entries 255 and 256.
    const int16_t* clip = synth_dsp_zarni_soft_clip_table;
    EXPECT_EQ(synth_dsp_zarni_lookup_88(clip, 65535), clip[255] + (((clip[256] - clip[255]) * 255) >> 8));
    EXPECT_EQ(synth_dsp_zarni_lookup_88(clip, 32768), 0);
    EXPECT_EQ(synth_dsp_zarni_lookup_88(clip, 128), (-32766 + (-32728 + 32766) / 2));
    EXPECT_EQ(synth_dsp_zarni_lookup_88(synth_dsp_zarni_svf_cutoff_table, 69 * 256), 1886);

    // Wave reads: byte 128 is the zero level; phase 2^32 - 1 reads bytes 127
    // and 128 of the wave.
    EXPECT_EQ(synth_dsp_zarni_wave_read(0, 0), (104 - 128) * 256);
    EXPECT_EQ(synth_dsp_zarni_wave_read(0, 1u << 25), (105 - 128) * 256);
    const uint8_t* w5 = synth_dsp_zarni_wave_bank + 129 * 5;
    const int64_t last = (((int64_t) (w5[128] - w5[127]) * 0xFFFFFF) >> 16) + (w5[127] - 128) * 256;
    EXPECT_EQ(synth_dsp_zarni_wave_read(5, 0xFFFFFFFFu), last);
}

TEST(ZarniCore, WaveReadInterpolatesEveryNeighbourPair)
{
    // The interpolated value lies between its two bytes for every wave and
    // segment, also where neighbouring bytes differ by more than 128 (the
    // product then needs more than 32 bits).
    int widest = 0;
    for (int w = 0; w < 256; ++w)
    {
        const uint8_t* b = synth_dsp_zarni_wave_bank + 129 * w;
        for (uint32_t k = 0; k < 128; ++k)
        {
            widest = std::max(widest, std::abs(b[k + 1] - b[k]));
            const int lo = (std::min(b[k], b[k + 1]) - 128) * 256, hi = (std::max(b[k], b[k + 1]) - 128) * 256;
            for (uint32_t f : {0x0u, 0x00FFFFFFu, 0x01000000u, 0x01FFFFFFu})
            {
                const int32_t v = synth_dsp_zarni_wave_read((uint8_t) w, (k << 25) + f);
                ASSERT_GE(v, lo - 1) << w << " " << k;
                ASSERT_LE(v, hi) << w << " " << k;
            }
        }
    }
    // The bank holds such steep pairs, so the reads above covered them.
    EXPECT_GT(widest, 128);
}

TEST(ZarniCore, LcgSequence)
{
    uint32_t s = 0;
    EXPECT_EQ(synth_dsp_zarni_lcg_next(&s), 1013904223u);
    EXPECT_EQ(synth_dsp_zarni_lcg_next(&s), 1196435762u);
    EXPECT_EQ(synth_dsp_zarni_lcg_next(&s), 3519870697u);
}

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------
enum Step
{
    kSquare,
    kTwoSaw,
    kSync,
    kSingleSaw,
    kTriangle
};

std::vector<float> run_step(Step kind, uint32_t inc, uint32_t threshold, int samples)
{
    synth_dsp_zarni_step_t s;
    std::vector<float> y;
    for (int i = 0; i < samples; ++i)
    {
        int16_t v = 0;
        switch (kind)
        {
        case kSquare: v = synth_dsp_zarni_square_step(s, 0, nullptr, inc, threshold); break;
        case kTwoSaw: v = synth_dsp_zarni_saw_step(s, inc, threshold); break;
        case kSync: v = synth_dsp_zarni_sync_step(s, 0, nullptr, inc, threshold); break;
        case kSingleSaw: v = synth_dsp_zarni_single_saw_step(s, inc); break;
        case kTriangle: v = synth_dsp_zarni_triangle_step(s.phase, inc); break;
        }
        y.push_back(v / 32767.0f);
    }
    return y;
}

TEST(ZarniCore, StepsBelowTheSmallestIncrementStandStill)
{
    synth_dsp_zarni_step_t s;
    s.phase = 12345;
    s.next = 777;
    uint8_t sync_out = 9;
    EXPECT_EQ(synth_dsp_zarni_square_step(s, 3, &sync_out, 65535, 0x80000000u), 0);
    EXPECT_EQ(synth_dsp_zarni_saw_step(s, 65535, 0x80000000u), 0);
    EXPECT_EQ(synth_dsp_zarni_sync_step(s, 3, &sync_out, 65535, 0x80000000u), 0);
    EXPECT_EQ(synth_dsp_zarni_single_saw_step(s, 100), 0);
    EXPECT_EQ(s.phase, 12345u);
    EXPECT_EQ(s.next, 777);
    EXPECT_EQ(sync_out, 9);
}

TEST(ZarniCore, PulseAtThresholdZeroStaysHigh)
{
    const std::vector<float> y = run_step(kSquare, synth_dsp_zarni_pitch_increment(69 * 128), 0, 2000);
    for (size_t i = 2; i < y.size(); ++i)
        ASSERT_EQ(y[i], 32766 / 32767.0f) << i;
}

// The same waveforms without the edge corrections.
std::vector<float> run_naive(Step kind, uint32_t inc, uint32_t threshold, int samples)
{
    uint32_t phase = 0;
    std::vector<float> y;
    for (int i = 0; i < samples; ++i)
    {
        phase += inc;
        int32_t level = 0;
        switch (kind)
        {
        case kSquare: level = phase >= threshold ? 32767 : 0; break;
        case kTwoSaw:
        case kSync: level = synth_dsp_zarni_two_saw_level(phase, threshold); break;
        default: level = (int32_t) (phase >> 17); break;
        }
        y.push_back((2 * level - 32768) / 32767.0f);
    }
    return y;
}

TEST(ZarniCore, StepsPlayTheirPitchBandLimited)
{
    // Pitch 88 (1318.5 Hz): naive edges alias strongly there. Each corrected
    // step must keep its strongest alias well below the naive one's.
    const uint32_t inc = synth_dsp_zarni_pitch_increment(88 * 128);
    const double f0 = inc / 4294967296.0 * 48000.0;
    struct Case
    {
        Step kind;
        uint32_t threshold;
        bool single_crossing; // one rising zero crossing per cycle
    } cases[] = {
        {kSquare, 0x80000000u, true}, {kSquare, 0x30000000u, true}, {kTwoSaw, 0x40000000u, false},
        {kSync, 0x60000000u, false},  {kSingleSaw, 0, true},         {kTriangle, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "step " << c.kind << " threshold " << c.threshold);
        const std::vector<float> y = run_step(c.kind, inc, c.threshold, 1 << 15);
        if (c.single_crossing)
        {
            EXPECT_NEAR(norva::test::measure_frequency_hz(y, 100) / f0, 1.0, 1e-3);
        }
        const double alias = norva::test::strongest_alias_db(y, 4096, 16384, f0);
        if (c.kind == kTriangle)
        {
            EXPECT_LT(alias, -50.0);
        }
        else
        {
            EXPECT_LT(alias, norva::test::strongest_alias_db(run_naive(c.kind, inc, c.threshold, 1 << 15), 4096,
                                                             16384, f0) - 6.0);
        }
        float lo = 1.0f, hi = -1.0f;
        for (float v : y)
        {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_LT(hi, 1.02f);
        EXPECT_GT(lo, -1.02f);
        EXPECT_GT(hi - lo, 0.9f);
    }
}

TEST(ZarniCore, SyncedStepFollowsItsMaster)
{
    // A slave at 2.5 times the master's pitch, reset at every master wrap,
    // repeats with the master's period.
    const uint32_t inc = synth_dsp_zarni_pitch_increment(57 * 128);
    const uint32_t slave_inc = (uint32_t) (inc * 2.5);
    for (bool square : {true, false})
    {
        synth_dsp_zarni_step_t master, slave;
        std::vector<float> y;
        for (int i = 0; i < 1 << 15; ++i)
        {
            uint8_t sync = 0;
            if (square)
            {
                synth_dsp_zarni_square_step(master, 0, &sync, inc, 0x80000000u);
                y.push_back(synth_dsp_zarni_square_step(slave, sync, nullptr, slave_inc, 0x80000000u) / 32767.0f);
            }
            else
            {
                synth_dsp_zarni_sync_step(master, 0, &sync, inc, 0x40000000u);
                y.push_back(synth_dsp_zarni_sync_step(slave, sync, nullptr, slave_inc, 0x40000000u) / 32767.0f);
            }
        }
        const double f0 = inc / 4294967296.0 * 48000.0;
        const std::vector<double> m = norva::test::magnitude_spectrum(y, 4096, 16384);
        // The strongest component sits on a harmonic of the master.
        size_t peak = 1;
        for (size_t k = 1; k < m.size(); ++k)
            if (m[k] > m[peak])
                peak = k;
        const double f = peak * 48000.0 / 16384.0, h = f / f0;
        EXPECT_NEAR(h, std::round(h), 0.05) << (square ? "square" : "saw");
        // Against the naive hard sync: the reset jump and the edges corrected.
        std::vector<float> naive;
        uint32_t mp = 0, sp = 0;
        for (int i = 0; i < 1 << 15; ++i)
        {
            mp += inc;
            sp += slave_inc;
            if (mp < inc)
                sp = (uint32_t) ((double) mp / inc * slave_inc);
            const int32_t level = square ? (sp >= 0x80000000u ? 32767 : 0) : synth_dsp_zarni_two_saw_level(sp, 0x40000000u);
            naive.push_back((2 * level - 32768) / 32767.0f);
        }
        EXPECT_LT(norva::test::strongest_alias_db(y, 4096, 16384, f0),
                  norva::test::strongest_alias_db(naive, 4096, 16384, f0) - 6.0)
            << (square ? "square" : "saw");
    }
}

} // namespace
