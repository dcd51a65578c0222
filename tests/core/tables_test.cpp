#include "base/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

struct FloatCase
{
    const char* name;
    const float* table;
    int index;
    double expected;
    double tolerance; // relative
};

void check_cases(std::initializer_list<FloatCase> cases)
{
    for (const auto& c : cases)
    {
        const double got = c.table[c.index];
        const double tol = c.expected == 0.0 ? c.tolerance : std::fabs(c.expected) * c.tolerance;
        EXPECT_NEAR(got, c.expected, tol) << c.name << "[" << c.index << "]";
    }
}

template <typename T, size_t N>
bool strictly_monotone(const T (&t)[N], size_t first, size_t last, bool rising)
{
    for (size_t i = first; i < last; ++i)
        if (rising ? !(t[i + 1] > t[i]) : !(t[i + 1] < t[i]))
            return false;
    return true;
}

} // namespace

TEST(SharedTables, StatedValues)
{
    check_cases({
        {"note_increment", synth_dsp_note_increment_table, 69, 0.0091666667, 1e-7},
        {"note_increment", synth_dsp_note_increment_table, 0, 0.00017032915, 1e-7},
        {"note_increment", synth_dsp_note_increment_table, 128, 0.2768698, 1e-6},
        {"fine_ratio", synth_dsp_fine_ratio_table, 0, 1.0, 0},
        {"fine_ratio", synth_dsp_fine_ratio_table, 255, 1.0594631, 1e-7},
        {"ratio_semitone", synth_dsp_ratio_semitone_table, 128, 1.0, 0},
        {"ratio_semitone", synth_dsp_ratio_semitone_table, 0, 0.00061520, 1e-5},
        {"ratio_semitone", synth_dsp_ratio_semitone_table, 176, 16.0, 0},
        {"ratio_semitone", synth_dsp_ratio_semitone_table, 255, 1534.2665, 1e-7},
        {"ratio_fine", synth_dsp_ratio_fine_table, 0, 1.0, 0},
        {"ratio_fine", synth_dsp_ratio_fine_table, 255, 1.0592241, 1e-7},
        {"decades", synth_dsp_decades_table, 0, 1.0, 0},
        {"decades", synth_dsp_decades_table, 64, 10.0, 1e-7},
        {"decades", synth_dsp_decades_table, 256, 10000.0, 0},
        {"decades", synth_dsp_decades_table, 257, 10000.0, 0},
        {"sine", synth_dsp_sine_table, 0, 0.0, 0},
        {"sine", synth_dsp_sine_table, 256, 1.0, 0},
        {"sine", synth_dsp_sine_table, 768, -1.0, 0},
        {"sine", synth_dsp_sine_table, 1280, 1.0, 0},
        {"sine128", synth_dsp_sine128_table, 32, 1.0, 0},
        {"sine128", synth_dsp_sine128_table, 128, 0.0, 1e-6},
        {"curve_exp", synth_dsp_curve_exp_table, 0, 0.0, 0},
        {"curve_exp", synth_dsp_curve_exp_table, 32, 0.010659, 1e-4},
        {"curve_exp", synth_dsp_curve_exp_table, 63, 1.0, 1e-7},
        {"curve_log", synth_dsp_curve_log_table, 0, 0.0, 1e-7},
        {"curve_log", synth_dsp_curve_log_table, 1, 0.136025, 1e-5},
        {"curve_log", synth_dsp_curve_log_table, 2, 0.253549, 1e-5},
        {"curve_log", synth_dsp_curve_log_table, 63, 1.0, 0},
        {"curve_linear", synth_dsp_curve_linear_table, 32, 32.0 / 63.0, 1e-7},
        {"smoothing_time", synth_dsp_smoothing_time_table, 0, 0.0, 0},
        {"smoothing_time", synth_dsp_smoothing_time_table, 31, 97.6378, 1e-6},
        {"smoothing_time", synth_dsp_smoothing_time_table, 32, 101.1811, 1e-6},
        {"smoothing_time", synth_dsp_smoothing_time_table, 127, 5000.0, 0},
        {"smoothing_time", synth_dsp_smoothing_time_table, 128, 5000.0, 0},
        {"smoothing_recip", synth_dsp_smoothing_recip_table, 0, 1.0, 0},
        {"smoothing_recip", synth_dsp_smoothing_recip_table, 127, 1.0 / 5000.0, 1e-7},
        {"glide_coef", synth_dsp_glide_coef_table, 0, 0.0, 0},
        // 0.001^(1/5000) = 0.99861938; the value quoted with the rule is 4e-7 lower.
        {"glide_coef", synth_dsp_glide_coef_table, 127, 0.99861896, 5e-7},
        {"stiffness", synth_dsp_stiffness_table, 0, -0.0625, 0},
        {"stiffness", synth_dsp_stiffness_table, 63, -0.0009765625, 0},
        {"stiffness", synth_dsp_stiffness_table, 64, 0.0, 0},
        {"stiffness", synth_dsp_stiffness_table, 76, 0.0, 0},
        {"stiffness", synth_dsp_stiffness_table, 77, 0.0000603, 1e-3},
        {"stiffness", synth_dsp_stiffness_table, 128, 0.0365944, 1e-5},
        {"stiffness", synth_dsp_stiffness_table, 192, 0.3089701, 1e-6},
        {"stiffness", synth_dsp_stiffness_table, 230, 0.9894904, 1e-6},
        {"stiffness", synth_dsp_stiffness_table, 257, 2.0, 0},
        {"string_filter_delay", synth_dsp_string_filter_delay_table, 0, 0.25, 0},
        {"string_filter_delay", synth_dsp_string_filter_delay_table, 64, 0.0078935, 1e-4},
        {"string_filter_delay", synth_dsp_string_filter_delay_table, 128, 0.00019582, 1e-4},
        {"envelope_linear", synth_dsp_envelope_linear_table, 128, 0.5, 0},
        {"envelope_convex", synth_dsp_envelope_convex_table, 256, 1.0, 0},
        {"envelope_concave", synth_dsp_envelope_concave_table, 256, 1.0, 1e-7},
        {"envelope_concave", synth_dsp_envelope_concave_table, 257, 1.0, 1e-7},
    });
}

TEST(SharedTables, CurveAndSmoothingGuardsRepeatTheEnd)
{
    EXPECT_EQ(synth_dsp_curve_exp_table[64], 1.0f);
    EXPECT_EQ(synth_dsp_curve_log_table[64], 1.0f);
    EXPECT_EQ(synth_dsp_curve_linear_table[64], 1.0f);
    EXPECT_EQ(synth_dsp_smoothing_recip_table[128], synth_dsp_smoothing_recip_table[127]);
    EXPECT_EQ(synth_dsp_glide_coef_table[128], synth_dsp_glide_coef_table[127]);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ(synth_dsp_curve_log_table[i], 1.0f - synth_dsp_curve_exp_table[63 - i]) << i;
}

TEST(SharedTables, PitchTablesAgree)
{
    // One fine step of 255 is one semitone, so fine[255] = note[n+1]/note[n].
    for (int n = 0; n < 128; ++n)
        EXPECT_NEAR(synth_dsp_note_increment_table[n + 1] / synth_dsp_note_increment_table[n],
            synth_dsp_fine_ratio_table[255], 2e-7)
            << n;
    EXPECT_TRUE(strictly_monotone(synth_dsp_note_increment_table, 0, 128, true));
    EXPECT_NEAR(synth_dsp_semitone_ratio(128.0f), 1.0f, 0.0f);
    EXPECT_NEAR(synth_dsp_semitone_ratio(140.5f), std::pow(2.0, 12.5 / 12.0), 1e-5);
    // The fraction times 256 indexes the fine table, whose steps are 1/255 semitone.
    EXPECT_NEAR(synth_dsp_note_increment(69.5f), 440.0 * std::pow(2.0, 128.0 / 3060.0) / 48000.0, 1e-8);
    // Out-of-range positions clamp instead of reading past the tables.
    EXPECT_EQ(synth_dsp_note_increment(1000.0f), synth_dsp_note_increment_table[128]);
    EXPECT_EQ(synth_dsp_note_increment(-5.0f), synth_dsp_note_increment_table[0]);
    EXPECT_EQ(synth_dsp_note_increment(NAN), synth_dsp_note_increment_table[0]);
    EXPECT_GT(synth_dsp_semitone_ratio(1e9f), 1534.0f);
}

TEST(SharedTables, EnvelopeTimeAnchorsAreExact)
{
    const struct
    {
        int index;
        float value;
    } anchors[] = {{0, 0.5f}, {32, 0.0705726f}, {64, 0.0164621f}, {96, 0.0051655f}, {127, 0.0020271f},
        {200, 0.0003564f}, {255, 0.0001272f}, {256, 0.000125f}};
    for (const auto& a : anchors)
        EXPECT_EQ(synth_dsp_envelope_time_table[a.index], a.value) << a.index;
    EXPECT_TRUE(strictly_monotone(synth_dsp_envelope_time_table, 0, 256, false));
    // Guard: the read at the maximum time (position 256) touches entry 257.
    EXPECT_EQ(synth_dsp_envelope_time_table[257], synth_dsp_envelope_time_table[256]);
    EXPECT_EQ(synth_dsp_table_lerp(synth_dsp_envelope_time_table, 256.0f), 0.000125f);
}

TEST(SharedTables, RateTables)
{
    EXPECT_EQ(synth_dsp_lfo_rate_table[0], 286331);
    EXPECT_EQ(synth_dsp_lfo_rate_table[256], 644245094);
    EXPECT_TRUE(strictly_monotone(synth_dsp_lfo_rate_table, 0, 256, true));
    EXPECT_EQ(synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, 0), 286331);
    EXPECT_EQ(synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, 65535), 644170347);
    // The geometric rule: the ratio between neighbours is 2250^(1/256).
    for (int i = 0; i < 255; ++i)
        EXPECT_NEAR((double) synth_dsp_lfo_rate_table[i + 1] / synth_dsp_lfo_rate_table[i], std::pow(2250.0, 1.0 / 256),
            1e-5);

    EXPECT_EQ(synth_dsp_slow_lfo_rate_table[0], 49u);
    EXPECT_EQ(synth_dsp_slow_lfo_rate_table[128], 14611u);
    EXPECT_EQ(synth_dsp_slow_lfo_rate_table[256], 4294967u);
    EXPECT_TRUE(strictly_monotone(synth_dsp_slow_lfo_rate_table, 0, 256, true));
}

TEST(SharedTables, TempoDivisions)
{
    const uint64_t expected[] = {384, 288, 192, 96, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
    static_assert(sizeof synth_dsp_tempo_division_table / sizeof synth_dsp_tempo_division_table[0] == 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(synth_dsp_tempo_division_table[i], expected[i]) << i;
    EXPECT_EQ(synth_dsp_tempo_division_table[6], 24u); // "1/4" is one quarter note
}

TEST(SharedTables, StiffnessTopValues)
{
    const float top[] = {1.0000007f, 1.0000377f, 1.0002625f, 1.0009646f, 1.0025700f, 1.0056392f, 1.0108612f,
        1.0190440f, 1.0310971f, 1.0480053f, 1.0707910f, 1.1004618f, 1.1379426f, 1.1839906f, 1.2390941f,
        1.3033565f, 1.3763721f, 1.4571013f, 1.5437583f, 1.6337260f, 1.7235202f, 1.8088237f, 1.8846129f,
        1.9453988f, 2.0f, 2.0f};
    static_assert(sizeof top / sizeof top[0] == 26);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(synth_dsp_stiffness_table[231 + i], top[i]) << 231 + i;
    for (int i = 0; i < 257; ++i)
        EXPECT_LE(synth_dsp_stiffness_table[i], synth_dsp_stiffness_table[i + 1]) << i;
}

TEST(SharedTables, LfoWaveTables)
{
    EXPECT_EQ(synth_dsp_lfo_sine_table[0], 0);
    EXPECT_EQ(synth_dsp_lfo_sine_table[256], 32767);
    EXPECT_EQ(synth_dsp_lfo_sine_table[768], -32767);
    EXPECT_EQ(synth_dsp_lfo_sine_table[1024], 0);
    EXPECT_EQ(synth_dsp_lfo_sine_table[1], 201); // truncated 201.06

    const int16_t* sh = synth_dsp_lfo_shaping_table;
    EXPECT_EQ(sh[0], -32767);
    EXPECT_EQ(sh[1], -32322);
    EXPECT_EQ(sh[255], -256);
    EXPECT_EQ(sh[512], 0);
    EXPECT_EQ(sh[1023], 32322);
    EXPECT_EQ(sh[1024], 32322);
    for (int k = 1; k < 512; ++k)
        EXPECT_EQ(sh[512 + k], -sh[512 - k]) << k;
    for (int i = 0; i < 1024; ++i)
        EXPECT_LE(sh[i], sh[i + 1]) << i;
    // Close to 32767 x^7.
    for (int i = 0; i <= 1024; i += 64)
        EXPECT_NEAR(sh[i], 32767.0 * std::pow((i - 512) / 512.0, 7.0), 600.0) << i;

    const int16_t* fo = synth_dsp_lfo_folding_table;
    const struct
    {
        int index, value;
    } fold[] = {{0, -32767}, {256, -20079}, {384, -5292}, {448, -844}, {480, -25803}, {504, -10051}, {511, -1290},
        {512, 0}, {1024, 32746}};
    for (const auto& f : fold)
        EXPECT_EQ(fo[f.index], f.value) << f.index;
    for (int k = 1; k < 512; ++k)
        EXPECT_EQ(fo[512 + k], -fo[512 - k]) << k;
}

TEST(SharedTables, MacroOscillatorTables)
{
    const uint16_t* c = synth_dsp_zarni_svf_cutoff_table;
    EXPECT_EQ(c[0], 35);
    EXPECT_EQ(c[1], 37);
    EXPECT_EQ(c[2], 39);
    EXPECT_EQ(c[3], 41);
    EXPECT_EQ(c[69], 1886);
    for (int i = 115; i <= 256; ++i)
        EXPECT_EQ(c[i], 25078) << i;
    // The formant step's increment table is this table.
    const struct
    {
        int n, value;
    } formant[] = {{0, 35}, {12, 70}, {24, 140}, {36, 280}, {48, 561}, {60, 1122}, {66, 1586}, {69, 1886},
        {72, 2243}, {75, 2668}, {78, 3172}, {81, 3772}, {84, 4485}, {87, 5332}, {90, 6337}, {93, 7532}, {96, 8949},
        {99, 10628}, {102, 12616}, {105, 14964}, {108, 17730}, {111, 20975}, {114, 24761}};
    for (const auto& f : formant)
        EXPECT_EQ(c[f.n], f.value) << f.n;

    EXPECT_EQ(synth_dsp_zarni_delay_table[0], 969536791u);
    EXPECT_EQ(synth_dsp_zarni_delay_table[1], 962561672u);
    EXPECT_EQ(synth_dsp_zarni_delay_table[96], 484768395u);

    const int16_t* s = synth_dsp_zarni_soft_clip_table;
    EXPECT_EQ(s[0], -32766);
    EXPECT_EQ(s[1], -32728);
    EXPECT_EQ(s[2], -32689);
    EXPECT_EQ(s[128], 0);
    EXPECT_EQ(s[129], 531);
    EXPECT_EQ(s[255], 32728);
    EXPECT_EQ(s[256], 32728);
}

TEST(SharedTables, InterpolatedReadStaysInside)
{
    EXPECT_EQ(synth_dsp_table_lerp(synth_dsp_curve_exp_table, 64.0f), 1.0f);
    EXPECT_EQ(synth_dsp_table_lerp(synth_dsp_curve_exp_table, 1e30f), 1.0f);
    EXPECT_EQ(synth_dsp_table_lerp(synth_dsp_curve_exp_table, -3.0f), 0.0f);
    EXPECT_EQ(synth_dsp_table_lerp(synth_dsp_curve_exp_table, NAN), 0.0f);
    EXPECT_FLOAT_EQ(synth_dsp_table_lerp(synth_dsp_curve_linear_table, 31.5f), 31.5f / 63.0f);
    EXPECT_FLOAT_EQ(synth_dsp_table_lerp(synth_dsp_decades_table, 96.0f), 10.0f * std::sqrt(10.0f));
}
