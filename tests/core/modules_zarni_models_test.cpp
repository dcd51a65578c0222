// The physical-model, percussion, noise and digital macro-oscillators: their
// tables, every member under hostile bytes, pitches and triggers, the pitch
// or resonance they play, and the edge cases and overflow-prone settings of
// their algorithms.
//
// The random sweep runs a short version here; NORVA_LONG_SWEEP=1 runs every
// pitch 1..127 with many more byte sets.
#include "dsp/osc/zarni_model_core.h"
#include "dsp/osc/zarni_noise.h"
#include "dsp/osc/zarni_percussion.h"
#include "dsp/osc/zarni_physical.h"
#include "base/random_table.h"
#include "support/module_harness.h"
#include "tools/common/sounding_pitch.h"
#include "tools/zarni_pitch_calibration/zarni_pitch_render.h"
#include "zarni_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using norva::test::OscHarness;
using norva::test::zarni_fundamental_hz;
using norva::test::zarni_render;

double note_hz(double p)
{
    return 440.0 * std::pow(2.0, (p - 69.0) / 12.0);
}

double cents(double f, double expected)
{
    return 1200.0 * std::log2(f / expected);
}

double rms(const std::vector<float>& y, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double) y[i] * y[i];
    return std::sqrt(s / (double) (to - from));
}

// Loads the shared random table with one value; the next 768 draws return it.
void preload_random_table(uint32_t value)
{
    uint32_t values[synth_random_table_size];
    for (uint32_t& v : values)
        v = value;
    synth_random_table_preload(values, 0);
}

// Strikes (the gate opens) in the given block.
void strike_at(OscHarness& h, int block)
{
    h.before_block = [&h, block](int b) { h.retrigger = (uint8_t) (b == block); };
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------
TEST(ZarniModelTables, GivenValues)
{
    struct Case
    {
        const char* table;
        std::vector<std::pair<int, int>> values; // index, value
    };
    const Case cases[] = {
        {"friction", {{0, 32768}, {16, 32768}, {32, 13421}, {64, 3493}, {128, 572}, {256, 64}}},
        {"body", {{0, 30}, {69, 1638}, {79, 2867}, {127, 2867}}},
        {"jet", {{0, 0}, {74, -12611}, {128, 0}, {144, 9791}, {176, 32767}, {256, 32767}}},
        {"scale", {{0, 32767}, {1, 28395}, {2, 27490}, {3, 26866}, {64, 17815}, {128, 13202}, {256, 2038}}},
        {"coefficient", {{0, 65535}, {28, 65535}, {69, 65427}, {120, 29966}, {126, 1374}, {127, 0}, {128, 0}}},
        {"gain", {{0, 1}, {20, 1}, {21, 2}, {25, 2}, {60, 58}, {64, 83}, {69, 128}, {72, 166}, {77, 255},
                  {78, 256}, {128, 256}}},
        {"rate", {{0, 2048}, {1, 2070}, {2, 2092}, {3, 2115}, {64, 4096}, {128, 8192}, {256, 32768}}},
        {"window", {{0, 0}, {1, 4}, {2, 19}, {128, 32767}, {255, 4}, {256, 0}, {257, 0}, {511, 0}}},
    };
    auto read = [](const std::string& t, int i) -> int {
        if (t == "friction") return synth_dsp_zarni_bow_friction_table[i];
        if (t == "body") return synth_dsp_zarni_body_filter_table[i];
        if (t == "jet") return synth_dsp_zarni_jet_table[i];
        if (t == "scale") return synth_dsp_zarni_svf_scale_table[i];
        if (t == "coefficient") return synth_dsp_zarni_resonator_coefficient_table[i];
        if (t == "gain") return synth_dsp_zarni_resonator_gain_table[i];
        if (t == "rate") return synth_dsp_zarni_grain_rate_table[i];
        return synth_dsp_zarni_grain_window_table[i];
    };
    for (const Case& c : cases)
        for (const auto& [i, v] : c.values)
            EXPECT_EQ(read(c.table, i), v) << c.table << "[" << i << "]";
    // Shapes between the given points: the jet's lowest entry, the ranges
    // the given values stand for.
    EXPECT_EQ(*std::min_element(std::begin(synth_dsp_zarni_jet_table), std::end(synth_dsp_zarni_jet_table)), -12611);
    for (int i = 0; i <= 28; ++i)
        EXPECT_EQ(synth_dsp_zarni_resonator_coefficient_table[i], 65535) << i;
    for (int i = 79; i < 128; ++i)
        EXPECT_EQ(synth_dsp_zarni_body_filter_table[i], 2867) << i;
    EXPECT_EQ(synth_dsp_zarni_qpsk_symbol_table[1][0], -23100);
    EXPECT_EQ(synth_dsp_zarni_qpsk_symbol_table[3][1], -23100);
}

// ---------------------------------------------------------------------------
// Every member
// ---------------------------------------------------------------------------
const uint8_t kMembers[] = {5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 22, 23, 24, 25, 26};

// The struck, plucked, bowed and blown members take the level themselves.
TEST(ZarniModelMembers, WhoHandlesTheLevel)
{
    for (uint8_t type : kMembers)
    {
        OscHarness h(type);
        ASSERT_NE(h.object(), nullptr) << (int) type;
        const bool own = type >= 16 && type != 25;
        EXPECT_EQ(h.object()->handles_amplitude(), own) << (int) type;
    }
}

TEST(ZarniModelMembers, SweepOverPitchesBytesAndTriggers)
{
    const bool long_sweep = std::getenv("NORVA_LONG_SWEEP") != nullptr;
    uint32_t seed = 7;
    for (uint8_t type : kMembers)
    {
        SCOPED_TRACE((int) type);
        OscHarness h(type);
        ASSERT_NE(h.object(), nullptr);
        const int sets = long_sweep ? 127 : 5;
        float peak = 0.0f;
        for (int k = 0; k < sets; ++k)
        {
            const float pitch = long_sweep ? (float) (k + 1) : (float) (synth_dsp_zarni_lcg_next(&seed) % 200) - 36.0f;
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            for (int b = 1; b < 20; ++b)
                h.record[b] = (uint8_t) (synth_dsp_zarni_lcg_next(&seed) >> 24);
            h.record[1] = (uint8_t) (synth_dsp_zarni_lcg_next(&seed) >> 30);
            for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
                h.slots.value[s] = (float) ((int32_t) synth_dsp_zarni_lcg_next(&seed)) * 1e-7f;
            h.slots.value[3] = NAN;
            const float levels[] = {1.0f, 0.0f, 0.37f, NAN, 3.0f};
            h.level = levels[k % 5];
            // Frequent strikes, by the gate and by the trigger source.
            h.before_block = [&h](int b) {
                h.retrigger = (uint8_t) (b % 3 == 0);
                h.triggers[h.record[6] % SYNTH_TRIGGER_COUNT] = (uint8_t) (b % 5 == 1);
            };
            std::vector<float> y;
            ASSERT_TRUE(h.render(long_sweep ? 60 : 24, &y)) << "set " << k;
            for (float v : y)
                peak = std::max(peak, std::fabs(v));
        }
        // Every value of each parameter byte, the others at their defaults,
        // across the pitches.
        h.level = 1.0f;
        for (int b = 4; b <= 6; ++b)
            for (int v = 0; v < 256; v += long_sweep ? 1 : 51)
            {
                norva::test::module_default_record(METAPATCH_SECTION_OSC, type, h.record);
                h.record[b] = (uint8_t) v;
                h.pitches[SYNTH_PITCH_CONTROLLER] = (float) (1 + (v * 7 + b) % 127);
                std::vector<float> y;
                ASSERT_TRUE(h.render(long_sweep ? 12 : 4, &y)) << "byte " << b << " = " << v;
                for (float x : y)
                    peak = std::max(peak, std::fabs(x));
            }
        EXPECT_LE(peak, 1.5f);
    }
}

// Known random values, so that the noise-driven models repeat exactly.
void seed_random_table()
{
    uint32_t values[synth_random_table_size];
    for (int i = 0; i < synth_random_table_size; ++i)
        values[i] = (uint32_t) i * 2654435761u;
    synth_random_table_preload(values, 0);
    synth_random_generator_set_state(12345);
}

// Pitch, or the partial or resonance frequency the member tunes, at
// pitches 36, 69 and 96.
TEST(ZarniModelMembers, PlayTheirPitchWithinTwoCents)
{
    struct Case
    {
        uint8_t type;
        const char* name;
        std::vector<std::pair<int, uint8_t>> bytes;
        int strike_block; // -1: none
        double semitones; // of the measured component above the pitch
    } cases[] = {
        {16, "pluk", {}, 335, 0.0},
        {23, "drum partial 0", {{4, 0}, {5, 0}}, 5, 0.0},
        {22, "bell partial 6", {{4, 0}, {5, 0}}, 5, 12.0},
        {8, "clou at randomization 0", {{4, 0}, {5, 0}}, -1, 0.0},
    };
    for (const Case& c : cases)
        for (float pitch : {36.0f, 69.0f, 96.0f})
        {
            SCOPED_TRACE(::testing::Message() << c.name << " pitch " << pitch);
            seed_random_table();
            OscHarness h(c.type);
            for (const auto& [b, v] : c.bytes)
                h.record[b] = v;
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            strike_at(h, c.strike_block);
            const std::vector<float> y = zarni_render(h, 880);
            const double expected = note_hz(pitch + c.semitones);
            EXPECT_NEAR(cents(zarni_fundamental_hz(y, 340 * SYNTH_BLOCK_SIZE, expected), expected), 0.0, 2.0);
        }
    synth_random_table_init();
}

// The kick rings at the resonance of its filter coefficient once its pulse 2
// has fired and the ring has fallen below the punch's threshold: the cutoff
// of the pitch plus the punch's constant share (zero crossings of the tail).
TEST(ZarniModelMembers, KickRingsAtItsFilterResonance)
{
    struct Case
    {
        float pitch;
        size_t from, to; // samples
    } cases[] = {{36.0f, 1000 * 48, 1800 * 48}, {69.0f, 60 * 48, 200 * 48}, {96.0f, 5 * 48 + 300, 5 * 48 + 1500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        OscHarness h(24);
        h.record[4] = 127; // the longest decay
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        strike_at(h, 5);
        std::vector<float> y = zarni_render(h, (int) (c.to / SYNTH_BLOCK_SIZE) + 1);
        y.resize(c.to);
        const double f = (synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) (c.pitch * 128)) + 8)
                         / 32768.0;
        const double d = synth_dsp_zarni_svf_damp_table[255] / 32768.0;
        // Poles of lp' = lp + f bp, bp' = bp + f (x - d bp - lp').
        const double w = std::acos((2.0 - f * f - f * d) / (2.0 * std::sqrt(1.0 - f * d)));
        const double expected = w * 48000.0 / (2.0 * M_PI);
        EXPECT_NEAR(cents(norva::test::measure_frequency_hz(y, c.from), expected), 0.0, 2.0);
    }
}

// Frequency of the strongest spectral peak within a fifth of `expected`, from
// the last 65536 samples (Blackman-Harris, parabolic interpolation of the log
// magnitudes: about 0.05 bin, a cent at pitch 36).
double peak_hz(const std::vector<float>& y, double expected)
{
    const size_t n = 65536;
    const std::vector<double> m = norva::test::magnitude_spectrum(y, y.size() - n, n);
    const size_t lo = (size_t) (0.75 * expected * n / 48000.0), hi = (size_t) (1.33 * expected * n / 48000.0);
    size_t best = lo;
    for (size_t k = lo; k <= hi; ++k)
        if (m[k] > m[best])
            best = k;
    const double a = std::log(m[best - 1]), b = std::log(m[best]), c = std::log(m[best + 1]);
    return ((double) best + 0.5 * (a - c) / (a - 2.0 * b + c)) * 48000.0 / (double) n;
}

// The reed's loop is a delay and a memoryless reed: it plays on the grid
// when its breath is steady.
TEST(ZarniModelMembers, ReedPlaysItsLoop)
{
    for (float pitch : {36.0f, 69.0f, 96.0f})
    {
        SCOPED_TRACE(pitch);
        seed_random_table();
        OscHarness h(18);
        h.record[4] = 127; // the steadiest breath
        h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
        const std::vector<float> y = zarni_render(h, 1400);
        const double expected = note_hz(pitch);
        EXPECT_NEAR(cents(peak_hz(y, expected), expected), 0.0, 2.0);
    }
    synth_random_table_init();
}

// Where the bowed string's corrections are calibrated: friction and position
// bytes and the bow speed of a held note.
constexpr uint8_t kBowFriction = 76, kBowPosition = 80;
constexpr float kBowLevel = 0.8f;

// The bowed string's and the flute's loops are shortened by the calibrated
// corrections of the pitch they play. Measured as the calibration measures
// them (the strongest of partials 1..4 over its number, on the steady part);
// before the corrections the bowed string played +1.7/+3.4/+33 cents and the
// flute +45/+9.9/+63 (pressure 127). The bowed string repeats exactly; the
// flute's breath is noise, so it is heard over five random sequences, each
// note played as a voice plays it (after a moment at rest, its gate opening
// at the note): now and then one wanders a few cents (pressure 0), the rest
// play within a cent or so.
TEST(ZarniModelMembers, BowedStringAndFlutePlayTheirPitch)
{
    struct Case
    {
        uint8_t type;
        uint8_t byte4; // friction / pressure
        float pitch;
        int partial; // the strongest partial the case expects (0: not checked)
    } cases[] = {
        {17, kBowFriction, 36.0f, 0},  {17, kBowFriction, 69.0f, 0},  {17, kBowFriction, 96.0f, 0},  {19, 0, 36.0f, 1},   {19, 0, 69.0f, 1},
        {19, 0, 96.0f, 1},   {19, 127, 69.0f, 1}, {19, 127, 96.0f, 1}, {19, 32, 84.0f, 1},
    };
    const int blocks = (int) ((zarni_pitch::kSettle + zarni_pitch::kWindow) / SYNTH_BLOCK_SIZE) + 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (int) c.type << " byte 4 " << (int) c.byte4 << " pitch " << c.pitch);
        const double expected = note_hz(c.pitch);
        std::vector<double> played; // cents of the sequences that play the expected partial
        const int sequences = c.type == 19 ? 5 : 1;
        for (int seed = 0; seed < sequences; ++seed)
        {
            std::vector<float> y;
            if (c.type == 19)
                y = zarni_pitch::render_note<synth_dsp_osc_zarni_flut>(
                    19, c.pitch, zarni_pitch::Setting{c.byte4, 64, 1.0f}, 0x5eed0000ull + (uint64_t) seed, nullptr,
                    nullptr, zarni_pitch::kSettle + zarni_pitch::kWindow, zarni_pitch::Preceding{0.0f, 0, 100});
            else
            {
                synth_random_generator_set_state(0x5eed0000ull + (uint64_t) seed);
                synth_random_table_init();
                OscHarness h(c.type);
                h.record[4] = c.byte4;
                h.record[5] = kBowPosition;
                h.level = kBowLevel;
                h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
                y = zarni_render(h, blocks);
            }
            const zarni_pitch::Measured m = zarni_pitch::measure(y, expected);
            if (c.partial != 0 && m.partial != c.partial)
                continue;
            played.push_back(cents(m.hz, expected));
            EXPECT_NEAR(cents(m.phase_hz, expected), played.back(), 1.0) << seed; // two methods agree
            EXPECT_NEAR(played.back(), 0.0, c.type == 19 ? 5.0 : 2.0) << seed;
        }
        ASSERT_GE(played.size(), (size_t) (sequences * 4 + 4) / 5); // all but one
        std::sort(played.begin(), played.end());
        EXPECT_NEAR(played[played.size() / 2], 0.0, c.type == 19 ? 1.0 : 2.0);
    }
    synth_random_table_init();
}

// A flute note's regime does not depend on what played before: each note
// starts from an empty jet line and a bore holding its period, so it settles
// on its fundamental, in tune, whichever note preceded it and whatever the
// breath noise drew. Before, keys 52 to 64 at full breath landed on a partial
// 2.93 to 2.96 times the key (key 60: 770.6 Hz) after some notes and on the
// fundamental after others. Measured as the calibration measures the
// sounding pitch (tools/common/sounding_pitch.h).
TEST(ZarniModelMembers, FluteNoteSettlesOnItsFundamentalWhateverCameBefore)
{
    struct Case
    {
        float pitch;
        uint8_t pressure;
    } cases[] = {{48, 0}, {52, 127}, {56, 127}, {60, 127}, {62, 127}, {64, 127}, {60, 0}, {60, 64}, {72, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " pressure " << (int) c.pressure);
        // Two different notes before, then a moment at rest (each a different
        // number of blocks, so the breath noise differs too).
        const zarni_pitch::Preceding histories[] = {{c.pitch - 5.0f, 200, 337}, {c.pitch + 7.0f, 250, 301}};
        int partial[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            const std::vector<float> y = zarni_pitch::render_note<synth_dsp_osc_zarni_flut>(
                19, c.pitch, zarni_pitch::Setting{c.pressure, 64, 1.0f}, 0x5eed0000ull, nullptr, nullptr,
                zarni_pitch::kSettle + zarni_pitch::kWindow, histories[i]);
            const double expected = note_hz(c.pitch);
            const norva::gen::SoundingPitch m =
                norva::gen::measure_sounding(y.data() + zarni_pitch::kSettle, 32768, 48000.0, expected);
            partial[i] = m.partial;
            EXPECT_EQ(m.partial, 1) << i;
            EXPECT_NEAR(cents(m.strongest_hz, expected), 0.0, 3.0) << i;
            // Cross-checked by the phase advance (the autocorrelation of the
            // noisiest breath only tells that the period is the key's).
            const double advance =
                zarni_pitch::phase_advance_hz(y, zarni_pitch::kSettle, zarni_pitch::kWindow, m.strongest_hz);
            EXPECT_NEAR(cents(advance, expected), 0.0, 3.0) << i;
            EXPECT_NEAR(cents(m.autocorrelation_hz, expected), 0.0, 100.0) << i;
        }
        EXPECT_EQ(partial[0], partial[1]);
    }
    synth_random_table_init();
}

// The corrections: interpolated between pitches and between the flute's
// pressure columns, and a loop never shorter than a sample.
TEST(ZarniPhysical, LoopCorrections)
{
    int32_t column[SYNTH_DSP_ZARNI_TUNING_ENTRIES];
    for (int k = 0; k < SYNTH_DSP_ZARNI_TUNING_ENTRIES; ++k)
        column[k] = 1000 * k;
    EXPECT_EQ(synth_dsp_zarni_loop_correction(column, 69 * 128), 69000);
    EXPECT_EQ(synth_dsp_zarni_loop_correction(column, 69 * 128 + 64), 69500);
    EXPECT_EQ(synth_dsp_zarni_loop_correction(column, -5), 0);
    EXPECT_EQ(synth_dsp_zarni_loop_correction(column, 20000), 127000); // beyond the top: the last entry

    int32_t table[SYNTH_DSP_ZARNI_FLUTE_PRESSURES * SYNTH_DSP_ZARNI_TUNING_ENTRIES];
    for (int i = 0; i < SYNTH_DSP_ZARNI_FLUTE_PRESSURES; ++i)
        for (int k = 0; k < SYNTH_DSP_ZARNI_TUNING_ENTRIES; ++k)
            table[i * SYNTH_DSP_ZARNI_TUNING_ENTRIES + k] = 100000 * (i + 1) + k;
    const int32_t p32 = 32 * 32767 / 127;
    EXPECT_EQ(synth_dsp_zarni_flute_correction(table, 60 * 128, 0), 100060);
    EXPECT_EQ(synth_dsp_zarni_flute_correction(table, 60 * 128, p32), 200060);
    EXPECT_EQ(synth_dsp_zarni_flute_correction(table, 60 * 128, p32 / 2), 150060);
    EXPECT_EQ(synth_dsp_zarni_flute_correction(table, 60 * 128, 32767), 300060);
    EXPECT_NEAR(synth_dsp_zarni_flute_correction(table, 60 * 128, (p32 + 32767) / 2), 250060, 5);

    EXPECT_EQ(synth_dsp_zarni_tuned_loop(0x50000u, 0x18000), 0x38000u);
    EXPECT_EQ(synth_dsp_zarni_tuned_loop(0x50000u, -0x18000), 0x68000u);
    EXPECT_EQ(synth_dsp_zarni_tuned_loop(0x20000u, 0x30000), 0x10000u);

    // The committed corrections are small beside the loops they shorten
    // (a few samples, tens at the flute's lowest pitches).
    for (int k = 20; k <= 127; ++k)
    {
        const double period = 48000.0 / note_hz(k) * 65536.0;
        EXPECT_LT(std::abs(synth_dsp_zarni_bow_tuning_table[k]), std::min(0.3 * period, 2.0 * 65536)) << k;
        for (int i = 0; i < SYNTH_DSP_ZARNI_FLUTE_PRESSURES; ++i)
            EXPECT_LT(std::abs(synth_dsp_zarni_flute_tuning_table[i * SYNTH_DSP_ZARNI_TUNING_ENTRIES + k]),
                      0.1 * 2.0 * period)
                << k;
    }
}

// The split: halvings counted on the untuned loop; the tuned loop split by
// its share; a tuned loop too long for its lines stays untuned instead of
// halving into the octave above.
TEST(ZarniPhysical, TunedSplit)
{
    const uint32_t jet_max = 0x3FF0000u, bore_max = 0xFFF0000u;
    EXPECT_EQ(synth_dsp_zarni_split_octaves(3292u << 16, 64, jet_max, bore_max), 0);
    EXPECT_EQ(synth_dsp_zarni_split_octaves(5534u << 16, 64, jet_max, bore_max), 1); // the jet needs 1383
    EXPECT_EQ(synth_dsp_zarni_split_octaves(20000u << 16, 64, jet_max, bore_max), 3);

    uint32_t a = 0, b = 0;
    synth_dsp_zarni_tuned_split(200u << 16, 0x10000, 65536, 64, &a, jet_max, &b, bore_max);
    EXPECT_EQ(a, 199u << 14); // a quarter of the loop one sample shorter
    EXPECT_EQ(a + b, 199u << 16);
    synth_dsp_zarni_tuned_split(200u << 16, 0, 65536 + 655, 64, &a, jet_max, &b, bore_max);
    EXPECT_EQ(a + b, (uint32_t) (((uint64_t) 200 << 16) * (65536 + 655) >> 16)); // scaled by about 1 percent
    // Pitch 22 at the largest jet share: 3295 samples, 1017 in the jet line;
    // lengthened by 2 samples and 3.3 percent it would need 1051.
    synth_dsp_zarni_tuned_split(3295u << 16, -0x20000, 67700, 79, &a, jet_max, &b, bore_max);
    EXPECT_EQ(a + b, 3295u << 16);
    EXPECT_LE(a, jet_max);
}

// A bowed string too low for its lines halves them and plays an octave up,
// tuned with the correction of the pitch it plays.
TEST(ZarniPhysical, HalvedBowedStringPlaysTheOctaveInTune)
{
    OscHarness h(17);
    h.record[4] = kBowFriction;
    h.record[5] = kBowPosition;
    h.level = kBowLevel;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 1.0f; // a period of 5543 samples: the nut part needs a halving
    const int blocks = (int) ((zarni_pitch::kSettle + zarni_pitch::kWindow) / SYNTH_BLOCK_SIZE) + 1;
    const std::vector<float> y = zarni_render(h, blocks);
    const zarni_pitch::Measured m = zarni_pitch::measure(y, note_hz(13.0));
    EXPECT_NEAR(cents(m.hz, note_hz(13.0)), 0.0, 2.0);
}

// ---------------------------------------------------------------------------
// Physical models
// ---------------------------------------------------------------------------
TEST(ZarniPhysical, PluckBufferHalvesPerOctaveAbove93Hz)
{
    struct Case
    {
        float pitch;
        uint32_t size;
    } cases[] = {{1.0f, 1024}, {42.0f, 1024}, {43.0f, 512}, {54.0f, 512}, {55.0f, 256},
                 {69.0f, 128}, {96.0f, 32},  {127.0f, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        OscHarness h(16);
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        h.retrigger = 1;
        ASSERT_TRUE(h.render(1));
        auto* o = h.as<synth_dsp_osc_zarni_pluk>();
        EXPECT_EQ(o->strings[1].size, c.size);
        EXPECT_EQ(o->strings[1].mask, c.size - 1);
    }
    // The boundary itself: 93.75 Hz is the increment 0x800000.
    EXPECT_EQ(synth_dsp_zarni_pluck_shift(0x800000u), 0u);
    EXPECT_EQ(synth_dsp_zarni_pluck_shift(0x800002u), 1u);
    EXPECT_EQ(synth_dsp_zarni_pluck_shift(0x1000001u), 1u);
    EXPECT_EQ(synth_dsp_zarni_pluck_shift(0x1000002u), 2u);
}

TEST(ZarniPhysical, PluckNeedsALevelAndStringsRingOn)
{
    seed_random_table();
    OscHarness h(16);
    h.level = 0.0f;
    h.retrigger = 1;
    std::vector<float> y;
    ASSERT_TRUE(h.render(20, &y));
    EXPECT_EQ(h.as<synth_dsp_osc_zarni_pluk>()->active, 0);
    EXPECT_EQ(rms(y, 0, y.size()), 0.0);

    // Three plucks at three pitches: the first string still sounds after
    // the third pluck took the third string.
    OscHarness g(16);
    g.before_block = [&g](int b) {
        g.retrigger = (uint8_t) (b == 0 || b == 20 || b == 40);
        g.pitches[SYNTH_PITCH_CONTROLLER] = b < 20 ? 57.0f : b < 40 ? 64.0f : 71.0f;
    };
    y.clear();
    ASSERT_TRUE(g.render(400, &y));
    const std::vector<double> m = norva::test::magnitude_spectrum(y, 60 * SYNTH_BLOCK_SIZE, 16384);
    auto at = [&](double hz) {
        const size_t k = (size_t) std::lround(hz * 16384.0 / 48000.0);
        return std::max({m[k - 1], m[k], m[k + 1]});
    };
    const double noise_floor = at(note_hz(60.5));
    for (float p : {57.0f, 64.0f, 71.0f})
        EXPECT_GT(at(note_hz(p)), 30.0 * noise_floor) << p;
}

// Every pluck of one note sounds the same whatever the random state: the
// fundamental and the next harmonics at the same levels (a pluck of noise
// gave them a share of chance, at times the fundamental 30 dB under a higher
// harmonic) and the string decaying alike (random skips of the averaging let
// one note ring on as an offset while another died in half a second). At
// the top of the range the string is quiet by 1.5 s; its level is not judged.
TEST(ZarniPhysical, EveryPluckOfANoteSoundsTheSame)
{
    for (float pitch : {28.0f, 40.0f, 64.0f, 88.0f})
        for (uint8_t damping : {30, 127})
        {
            SCOPED_TRACE(::testing::Message() << "pitch " << pitch << " damping " << (int) damping);
            const double f0 = note_hz(pitch);
            std::vector<std::vector<double>> levels; // per state: partials 1..4 over 0.1..0.6 s, RMS 0.6..1.5 s
            for (uint64_t state : {1ull, 0x5eedull, 0x2F6A5C3D1Bull, 0x0C3B9A8F6E17ull, 0x51D2C4E5A7B3ull})
            {
                synth_random_generator_set_state(state);
                synth_random_table_init();
                OscHarness h(16);
                h.record[4] = damping;
                h.record[5] = 40;
                h.level = 0.8f;
                h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
                strike_at(h, 0);
                std::vector<float> y;
                ASSERT_TRUE(h.render(1500, &y));
                std::vector<double> l;
                for (int k = 1; k <= 4; ++k)
                {
                    double re = 0.0, im = 0.0;
                    for (size_t i = 4800; i < 28800; ++i)
                    {
                        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * (double) (i - 4800) / 24000.0);
                        re += w * y[i] * std::cos(2.0 * M_PI * k * f0 * (double) i / 48000.0);
                        im += w * y[i] * std::sin(2.0 * M_PI * k * f0 * (double) i / 48000.0);
                    }
                    l.push_back(10.0 * std::log10(re * re + im * im + 1e-30));
                }
                l.push_back(pitch < 80.0f ? 20.0 * std::log10(rms(y, 28800, 72000) + 1e-15) : 0.0);
                levels.push_back(l);
            }
            for (size_t j = 0; j < levels[0].size(); ++j)
            {
                double lo = 1e9, hi = -1e9;
                for (const auto& l : levels)
                    lo = std::min(lo, l[j]), hi = std::max(hi, l[j]);
                // A partial the damping took 40 dB under the fundamental is noise.
                if (j > 0 && j < 4 && hi < levels[0][0] - 40.0)
                    continue;
                EXPECT_LT(hi - lo, 1.5) << (j < 4 ? "partial " : "late level ") << j + 1;
            }
            // The fundamental never falls far under the next harmonics.
            for (const auto& l : levels)
                for (int k = 1; k < 4; ++k)
                    EXPECT_GT(l[0] - l[(size_t) k], -6.0) << "partial " << k + 1;
        }
    synth_random_table_init();
}

// A held string dies away in tune and ends in exact silence. The averaging
// passes a constant on unchanged, and an offset a pluck or a change of the
// damping left in a high string used to outlast its note: the level stopped
// falling 20 to 35 dB under its start and the pitch was read from nothing.
TEST(ZarniPhysical, AHeldHighPluckDiesAwayInTune)
{
    struct Case
    {
        float pitch, level;
        uint8_t damping, damping_later; // the latter from block 100 on
    } cases[] = {{91.0f, 1.0f, 30, 30}, {96.0f, 0.5f, 30, 30}, {102.0f, 1.0f, 30, 30}, {96.0f, 1.0f, 20, 45}};
    constexpr size_t window = 4800, n = 4096, lag = 256;
    for (const Case& c : cases)
        for (uint64_t state : {1ull, 0x2F6A5C3D1Bull, 0x51D2C4E5A7B3ull})
        {
            SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " level " << c.level << " damping "
                                              << (int) c.damping << " then " << (int) c.damping_later << " state "
                                              << state);
            synth_random_generator_set_state(state);
            synth_random_table_init();
            OscHarness h(16);
            h.record[5] = 40;
            h.level = c.level;
            h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
            h.before_block = [&h, &c](int b) {
                h.retrigger = (uint8_t) (b == 0);
                h.record[4] = b < 100 ? c.damping : c.damping_later;
            };
            std::vector<float> y;
            ASSERT_TRUE(h.render(2000, &y));
            const double f0 = note_hz(c.pitch);
            double previous = rms(y, window, 2 * window);
            int judged = 0;
            for (size_t from = 2 * window; from + window <= y.size(); from += window)
            {
                const double level = rms(y, from, from + window);
                if (previous == 0.0)
                {
                    EXPECT_EQ(level, 0.0) << "at " << (double) from / 48000.0 << " s";
                    continue;
                }
                // Falling all the way (the 16-bit output ends it at exactly 0).
                EXPECT_LT(20.0 * std::log10(level / previous + 1e-300), -1.0) << "at " << (double) from / 48000.0 << " s";
                if (level > 1e-4 && from + lag + n <= y.size())
                {
                    const double hz = zarni_fundamental_hz(y, from, f0, n, lag);
                    EXPECT_NEAR(cents(hz, f0), 0.0, 1.0) << "at " << (double) from / 48000.0 << " s";
                    ++judged;
                }
                previous = level;
            }
            EXPECT_GE(judged, 3);
            EXPECT_EQ(rms(y, y.size() - window, y.size()), 0.0) << "the string rests";
        }
    synth_random_table_init();
}

TEST(ZarniPhysical, PluckLossKeepsTheStringRinging)
{
    seed_random_table();
    // At the most damping the loss factor is 7/8 per pass: the string
    // decays over many periods (of 1038 samples here) rather than dying at
    // the first.
    OscHarness g(16);
    g.record[4] = 127;
    g.pitches[SYNTH_PITCH_CONTROLLER] = 30.0f;
    strike_at(g, 0);
    std::vector<float> y;
    ASSERT_TRUE(g.render(500, &y));
    const double second = rms(y, 1038, 2 * 1038), twentieth = rms(y, 19 * 1038, 20 * 1038);
    EXPECT_GT(twentieth, 0.01 * second);
    EXPECT_LT(twentieth, 0.5 * second);
    synth_random_table_init();
}

TEST(ZarniPhysical, DelaySplitsFitTheirLines)
{
    struct Case
    {
        uint32_t a, b, a_max, b_max, a_out, b_out;
    };
    const Case cases[] = {
        {0x3FF0000u, 0xFFF0000u, 0x3FF0000u, 0xFFF0000u, 0x3FF0000u, 0xFFF0000u}, // fits
        {0x3FF0001u, 0x100000u, 0x3FF0000u, 0xFFF0000u, 0x1FF8000u, 0x80000u},    // the first part halves both
        {0x100000u, 0x10000000u, 0x3FF0000u, 0xFFF0000u, 0x80000u, 0x8000000u},   // the second part halves both
        {0x8000000u, 0x40000000u, 0x3FF0000u, 0xFFF0000u, 0x1000000u, 0x8000000u}, // three octaves up
    };
    for (const Case& c : cases)
    {
        uint32_t a = c.a, b = c.b;
        synth_dsp_zarni_split_fit(&a, c.a_max, &b, c.b_max);
        EXPECT_EQ(a, c.a_out);
        EXPECT_EQ(b, c.b_out);
    }
    // The bowed string at the lowest pitch still oscillates.
    OscHarness h(17);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 1.0f;
    std::vector<float> y;
    ASSERT_TRUE(h.render(400, &y));
    EXPECT_GT(rms(y, 9600, y.size()), 0.01);
}

TEST(ZarniPhysical, ReedGainAndFluteNoise)
{
    EXPECT_FLOAT_EQ(synth_dsp_zarni_blow_gain(0.0f), 0.25f / 32767.0f);
    EXPECT_FLOAT_EQ(synth_dsp_zarni_blow_gain(0.2499f), 0.25f / 32767.0f);
    // Continuous at a quarter, rising with the level above it.
    EXPECT_NEAR(synth_dsp_zarni_blow_gain(0.25f), 0.25f / 32767.0f, 1e-10f);
    EXPECT_GT(synth_dsp_zarni_blow_gain(1.0f), 4.9f * synth_dsp_zarni_blow_gain(0.25f));
    EXPECT_EQ(synth_dsp_zarni_flute_noise(0), 2100);
    EXPECT_EQ(synth_dsp_zarni_flute_noise(32767), 53);

    // The models fall silent through their lines when the level drops.
    for (uint8_t type : {17, 18, 19})
    {
        SCOPED_TRACE((int) type);
        OscHarness h(type);
        h.before_block = [&h](int b) { h.level = b < 200 ? 1.0f : 0.0f; };
        std::vector<float> y;
        ASSERT_TRUE(h.render(600, &y));
        EXPECT_GT(rms(y, 150 * 48, 200 * 48), 0.01);
        // What stays is the rounding of the arithmetic shifts, a few units.
        EXPECT_LT(rms(y, 550 * 48, 600 * 48), 0.003);
    }
}

// ---------------------------------------------------------------------------
// Percussion
// ---------------------------------------------------------------------------
TEST(ZarniPercussion, SilentUntilStruckAndLevelZeroStrikes)
{
    seed_random_table();
    for (uint8_t type : {22, 23, 24, 26})
    {
        SCOPED_TRACE((int) type);
        OscHarness h(type);
        std::vector<float> y;
        ASSERT_TRUE(h.render(20, &y));
        EXPECT_EQ(rms(y, 0, y.size()), 0.0);
        h.retrigger = 1;
        y.clear();
        ASSERT_TRUE(h.render(1, &y));
        h.retrigger = 0;
        ASSERT_TRUE(h.render(10, &y));
        EXPECT_GT(rms(y, 0, y.size()), 0.01);
        // A strike at level 0.
        h.level = 0.0f;
        h.retrigger = 1;
        ASSERT_TRUE(h.render(1));
        h.retrigger = 0;
        y.clear();
        ASSERT_TRUE(h.render(400, &y));
        const double tail = rms(y, y.size() - 4800, y.size());
        switch (type)
        {
        case 22: // the bell and the drum load zero amplitudes
        case 23:
            EXPECT_EQ(tail, 0.0);
            break;
        case 24: // the kick restarts its countdowns and punch, no new pulses
        {
            auto* k = h.as<synth_dsp_osc_zarni_kick>();
            EXPECT_EQ(k->pulse[0].amplitude, 0);
            EXPECT_EQ(k->pulse[1].amplitude, 0);
            EXPECT_EQ(k->punch, 34);
            break;
        }
        case 26: // the snare ignores it: its pulses keep the last strike's amplitudes
            EXPECT_EQ(h.as<synth_dsp_osc_zarni_snar>()->pulse[0].amplitude, 491520);
            break;
        }
    }
}

TEST(ZarniPercussion, DampingTwoOrLessNeverDecays)
{
    for (uint8_t damping : {0, 2, 3})
    {
        SCOPED_TRACE((int) damping);
        OscHarness drum(23), bell(22);
        drum.record[4] = bell.record[4] = damping;
        drum.retrigger = bell.retrigger = 1;
        ASSERT_TRUE(drum.render(1));
        ASSERT_TRUE(bell.render(1));
        drum.retrigger = bell.retrigger = 0;
        // Once the smoothers have settled.
        ASSERT_TRUE(drum.render(100));
        ASSERT_TRUE(bell.render(100));
        const int32_t d0 = drum.as<synth_dsp_osc_zarni_drum>()->amplitude[0];
        const int32_t b4 = bell.as<synth_dsp_osc_zarni_bell>()->amplitude[4];
        ASSERT_TRUE(drum.render(300));
        ASSERT_TRUE(bell.render(300));
        if (damping <= 2)
        {
            EXPECT_EQ(drum.as<synth_dsp_osc_zarni_drum>()->amplitude[0], d0);
            EXPECT_EQ(bell.as<synth_dsp_osc_zarni_bell>()->amplitude[4], b4);
        }
        else
        {
            EXPECT_LT(drum.as<synth_dsp_osc_zarni_drum>()->amplitude[0], d0);
            EXPECT_LT(bell.as<synth_dsp_osc_zarni_bell>()->amplitude[4], b4);
        }
    }
}

// A bell struck again while it rings does not jump: a partial still
// sounding keeps its phase and every partial moves to its new amplitude
// across the block of the strike, so that block steps no further than the
// bell rings after it (restarting the phases jumped by up to the sum of the
// amplitudes). A bell struck from silence starts as it always did.
TEST(ZarniPercussion, ABellStruckWhileRingingDoesNotJump)
{
    for (int again : {17, 23, 40, 61})
    {
        SCOPED_TRACE(again);
        OscHarness h(22);
        h.record[4] = 40; // damping
        h.before_block = [&h, again](int block) {
            h.retrigger = block == 0 || block == again;
            h.level = block < again ? 1.0f : 0.7f;
        };
        std::vector<float> y;
        ASSERT_TRUE(h.render(again + 20, &y));
        const size_t at = (size_t) again * SYNTH_BLOCK_SIZE;
        float strike = 0.0f, after = 0.0f;
        for (size_t n = at; n < y.size(); ++n)
        {
            float& largest = n <= at + SYNTH_BLOCK_SIZE ? strike : after;
            largest = std::max(largest, std::fabs(y[n] - y[n - 1]));
        }
        EXPECT_LE(strike, 1.1f * after);
    }

    // From silence: the phases start at the top of the cosine, the amplitudes at once.
    OscHarness h(22);
    h.retrigger = 1;
    std::vector<float> y;
    ASSERT_TRUE(h.render(1, &y));
    int64_t sum = 0;
    for (int32_t a : h.as<synth_dsp_osc_zarni_bell>()->amplitude)
        sum += a;
    EXPECT_GT(y[0], 0.5f * (float) (sum >> 17) / 32767.0f);
}

TEST(ZarniPercussion, KickPulseTwoFiresAfter193Samples)
{
    OscHarness h(24);
    h.retrigger = 1;
    ASSERT_TRUE(h.render(1));
    h.retrigger = 0;
    auto* k = h.as<synth_dsp_osc_zarni_kick>();
    EXPECT_EQ(k->pulse[2].countdown, 193u - 48u);
    ASSERT_TRUE(h.render(3));
    EXPECT_EQ(k->pulse[2].countdown, 1u); // 192 samples: one to go
    ASSERT_TRUE(h.render(1));
    EXPECT_EQ(k->pulse[2].countdown, 0u);
}

// Loud strikes at the pitches where the pulses times the cutoff, the output
// smoother and the cymbal's square ratios pass 32 bits: no sign flip, no
// full-scale click.
TEST(ZarniPercussion, HighPitchStrikesStayInRange)
{
    for (uint8_t type : {24, 26, 25})
        for (float pitch : {60.0f, 76.0f, 90.0f, 110.0f, 127.0f})
        {
            SCOPED_TRACE(::testing::Message() << (int) type << " pitch " << pitch);
            OscHarness h(type);
            h.record[4] = h.record[5] = 127;
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            strike_at(h, 2);
            std::vector<float> y;
            ASSERT_TRUE(h.render(40, &y));
            float peak = 0.0f, jump = 0.0f;
            for (size_t i = 2 * SYNTH_BLOCK_SIZE; i < y.size(); ++i)
            {
                peak = std::max(peak, std::fabs(y[i]));
                jump = std::max(jump, std::fabs(y[i] - y[i - 1]));
            }
            EXPECT_LE(peak, 1.0f);
            // The strike starts upward; the kick's smoothed output moves
            // less than full scale per sample.
            if (type != 25)
            {
                EXPECT_GT(y[2 * SYNTH_BLOCK_SIZE + 2], 0.0f);
            }
            if (type == 24)
            {
                EXPECT_LT(jump, 1.0f);
            }
        }
    uint32_t inc[6];
    const uint32_t base = synth_dsp_zarni_pitch_increment(11263 + 5120);
    synth_dsp_zarni_cymbal_increments(base, inc);
    const double ratio[6] = {1.0, 1.4815, 0.7667, 1.1241, 1.3704, 1.9445};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR((double) inc[k] / base, ratio[k], 0.0005) << k;
}

TEST(ZarniPercussion, CymbalSoundsContinuouslyAndToneCrossFades)
{
    // Tone 0: the metal band-pass alone, deterministic; tone 127 adds the
    // noise high-pass.
    OscHarness metal(25), noise(25);
    metal.record[5] = 0;
    noise.record[5] = 127;
    std::vector<float> a, b;
    ASSERT_TRUE(metal.render(400, &a));
    ASSERT_TRUE(noise.render(400, &b));
    for (int w = 1; w < 40; ++w)
        EXPECT_GT(rms(b, w * 480, (w + 1) * 480), 0.01) << w;
    EXPECT_GT(rms(a, 9600, a.size()), 0.001);
    EXPECT_EQ(metal.as<synth_dsp_osc_zarni_cymb>()->tone, 0);
}

// ---------------------------------------------------------------------------
// Noise and digital sources
// ---------------------------------------------------------------------------
// Mean power per spectral bin between lo and hi Hz.
double band_power(const std::vector<float>& y, double lo, double hi)
{
    const std::vector<double> m = norva::test::magnitude_spectrum(y, y.size() - 8192, 8192);
    double s = 0.0;
    const size_t a = (size_t) (lo * 8192 / 48000), b = (size_t) (hi * 8192 / 48000);
    for (size_t k = a; k <= b; ++k)
        s += m[k] * m[k];
    return s / (double) (b - a + 1);
}

TEST(ZarniNoise, FilterModesShapeTheNoise)
{
    seed_random_table();
    struct Case
    {
        uint8_t mode;
        double low_over_high_db; // per bin, 100-400 Hz against 4-8 kHz at a 1760 Hz cutoff
    } cases[] = {{0, 15.0}, {127, -12.0}}; // the soft clip folds some high noise down
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.mode);
        OscHarness h(5);
        h.record[4] = 0; // no resonance
        h.record[5] = c.mode;
        h.pitches[SYNTH_PITCH_CONTROLLER] = 93.0f;
        std::vector<float> y;
        ASSERT_TRUE(h.render(400, &y));
        const double ratio = 10.0 * std::log10(band_power(y, 100, 400) / band_power(y, 4000, 8000));
        if (c.low_over_high_db > 0)
            EXPECT_GT(ratio, c.low_over_high_db);
        else
            EXPECT_LT(ratio, c.low_over_high_db);
    }
    // The highest cutoff at no resonance: high-pass products of 32 bits and
    // more, output in range and alive.
    OscHarness h(5);
    h.record[4] = 0;
    h.record[5] = 127;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 127.0f;
    std::vector<float> y;
    ASSERT_TRUE(h.render(200, &y));
    EXPECT_GT(rms(y, 4800, y.size()), 0.05);
}

TEST(ZarniNoise, TwoPeaksRingAroundZero)
{
    seed_random_table();
    // A logical shift of a negative resonator output would pin it to a rail.
    for (float pitch : {40.0f, 69.0f, 100.0f})
    {
        SCOPED_TRACE(pitch);
        OscHarness h(6);
        h.record[4] = 127;
        h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
        std::vector<float> y;
        ASSERT_TRUE(h.render(400, &y));
        double mean = 0.0;
        for (size_t i = 4800; i < y.size(); ++i)
            mean += y[i];
        mean /= (double) (y.size() - 4800);
        EXPECT_LT(std::fabs(mean), 0.05);
        const double r = rms(y, 4800, y.size());
        EXPECT_GT(r, 0.01);
        EXPECT_LT(r, 0.9);
    }
}

TEST(ZarniNoise, RandomSampleLoopLengths)
{
    struct Case
    {
        uint8_t cycle_length;
        double ticks;
    } cases[] = {{0, 2936}, {121, 16}, {127, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.cycle_length);
        OscHarness h(7);
        h.record[4] = c.cycle_length;
        ASSERT_TRUE(h.render(300));
        const auto* o = h.as<synth_dsp_osc_zarni_clkn>();
        EXPECT_NEAR(4294967296.0 / o->cycle_increment, c.ticks, c.ticks * 0.05);
    }
    // The loop repeats: at 12 ticks the held values recur with that period.
    OscHarness h(7);
    h.record[4] = 127;
    h.record[5] = 127;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 30.0f; // a clock of about 370 Hz
    std::vector<float> y;
    ASSERT_TRUE(h.render(600, &y));
    std::vector<float> held;
    for (size_t i = 14400; i < y.size(); ++i)
        if (y[i] != y[i - 1])
            held.push_back(y[i]);
    ASSERT_GT(held.size(), 40u);
    int period = 0;
    for (int p = 1; p < 40 && period == 0; ++p)
    {
        bool same = true;
        for (size_t i = 0; i + p < held.size() && same; ++i)
            same = held[i] == held[i + p];
        if (same)
            period = p;
    }
    EXPECT_GE(period, 10);
    EXPECT_LE(period, 12);
}

TEST(ZarniNoise, GrainLengthsFollowDensity)
{
    seed_random_table();
    struct Case
    {
        uint8_t density;
        uint32_t samples;
    } cases[] = {{0, 1024}, {127, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int) c.density);
        OscHarness h(8);
        h.record[4] = c.density;
        ASSERT_TRUE(h.render(300)); // the density settles
        uint32_t rate = 0;
        for (int b = 0; b < 50; ++b)
        {
            ASSERT_TRUE(h.render_block());
            for (const auto& g : h.as<synth_dsp_osc_zarni_clou>()->grains)
                rate = std::max(rate, g.envelope_increment);
        }
        ASSERT_GT(rate, 0u);
        EXPECT_EQ(0x1000000u / rate, c.samples);
    }
}

TEST(ZarniNoise, ParticlesSilentUntilTheFirst)
{
    // Random values that never fall under the threshold.
    preload_random_table(0x007FFFFFu);
    OscHarness h(9);
    std::vector<float> y;
    ASSERT_TRUE(h.render(15, &y));
    EXPECT_EQ(rms(y, 0, y.size()), 0.0);
    preload_random_table(0x00000123u); // a particle at every draw
    y.clear();
    ASSERT_TRUE(h.render(2, &y));
    EXPECT_GT(rms(y, 0, y.size()), 0.0);
    synth_random_table_init();
}

TEST(ZarniNoise, DataFrameLayout)
{
    OscHarness h(10);
    h.record[4] = 0;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 100.0f; // one symbol in about 232 samples
    auto* o = h.as<synth_dsp_osc_zarni_qpsk>();
    std::vector<int> symbol(1200, -1);
    int frames = 0;
    uint16_t last = 0;
    for (int b = 0; b < 6000; ++b)
    {
        ASSERT_TRUE(h.render_block());
        if (o->symbol_counter != last)
        {
            if (o->symbol_counter < last)
                ++frames;
            last = o->symbol_counter;
            if (frames == 0 || (frames == 1 && last < 64))
                symbol[last] = o->byte & 3;
        }
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(symbol[0], 0);
    for (int s = 1; s < 32; ++s)
        EXPECT_EQ(symbol[s], 0) << s;
    for (int s = 32; s < 48; ++s)
        EXPECT_EQ(symbol[s], s % 2 == 0 ? 1 : 2) << s;
    for (int s = 48; s < 64; ++s)
        EXPECT_EQ(symbol[s], s % 2 == 0 ? 0 : 3) << s;
    EXPECT_EQ(symbol[1087] >= 0, true);
    EXPECT_EQ(symbol[1088], -1);
}

TEST(ZarniNoise, ToyStartsAtTheLowestLevel)
{
    OscHarness h(11);
    ASSERT_TRUE(h.render(1));
    EXPECT_FLOAT_EQ(h.out()[0], -28208.0f / 32767.0f);
    // Fully open: the held saw moves through its levels.
    std::vector<float> y;
    h.record[5] = 0;
    ASSERT_TRUE(h.render(200, &y));
    EXPECT_GT(rms(y, 4800, y.size()), 0.1);
}

} // namespace
