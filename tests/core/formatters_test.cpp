#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tables.h"
#include "patch/default_patch.h"
#include "patch/formatters.h"

namespace {

std::string fmt(metapatch_formatter_t f, int v, const metapatch_patch_t* patch = nullptr,
                metapatch_param_coords_t coords = { 0, 0, 0 })
{
    char buffer[128];
    const int n = f(buffer, sizeof(buffer), (uint8_t) v, coords, patch);
    EXPECT_EQ(n, (int) std::strlen(buffer));
    return buffer;
}

// The number at the start of a time or frequency text, in seconds or hertz.
double seconds(const std::string& s)
{
    char* end = nullptr;
    const double x = std::strtod(s.c_str(), &end);
    return std::strstr(end, "ms") ? x / 1000.0 : x;
}

double hertz(const std::string& s)
{
    char* end = nullptr;
    const double x = std::strtod(s.c_str(), &end);
    return std::strstr(end, "kHz") ? x * 1000.0 : x;
}

} // namespace

TEST(Formatters, ValuesOfTheCatalogue)
{
    const struct
    {
        metapatch_formatter_t f;
        int v;
        const char* text;
    } cases[] = {
        { metapatch_format_default, 127, "100%" },
        { metapatch_format_default, 126, "98%" },
        { metapatch_format_default, 0, "0%" },
        { metapatch_format_volume, 64, "50%" },
        { metapatch_format_25percent, 127, "25%" },
        { metapatch_format_bidirectional, 0, "-100%" },
        { metapatch_format_bidirectional, 64, "0%" },
        { metapatch_format_mapping_amount, 127, "100%" },
        { metapatch_format_arpeggiator_gate, 127, "200%" },
        { metapatch_format_gain, 127, "400%" },
        { metapatch_format_bouncing_ball_initial_height, 0, "Current" },
        { metapatch_format_bouncing_ball_initial_height, 127, "100%" },
        { metapatch_format_pan, 64, "Center" },
        { metapatch_format_pan, 0, "L 100%" },
        { metapatch_format_pan, 127, "R 100%" },
        { metapatch_format_pan, 63, "L 2%" },
        { metapatch_format_pitch_semitone, 0, "-64 st" },
        { metapatch_format_pitch_semitone, 127, "63 st" },
        { metapatch_format_pitch_fine, 127, "100 cents" },
        { metapatch_format_pitch_octave, 0, "-12.0 st" },
        { metapatch_format_pitch_octave, 127, "12.0 st" },
        { metapatch_format_counter_steps, 1, "2" },
        { metapatch_format_counter_steps, 3, "3" },
        { metapatch_format_fm_operator_scale, 0, "1" },
        { metapatch_format_fm_operator_scale, 127, "100" },
        { metapatch_format_tonewheel_organ_drawbar, 127, "8.0" },
        { metapatch_format_arpeggiator_offset, 64, "0" },
        { metapatch_format_arpeggiator_offset, 72, "1" },
        { metapatch_format_arpeggiator_offset, 0, "-8" },
        { metapatch_format_bitcrusher_depth, 0, "16.00 bits" },
        { metapatch_format_bitcrusher_depth, 127, "1.00 bit" },
        { metapatch_format_bitcrusher_reduction, 127, "48.00x" },
        { metapatch_format_hexadecimal_sequencer_digit, 127, "0xF" },
        { metapatch_format_hexadecimal_sequencer_digit, 88, "0xB" },
        { metapatch_format_cellular_automaton_cell, 127, "31" },
        { metapatch_format_cellular_automaton_initial_state, 31, "Cell 31 only" },
        { metapatch_format_cellular_automaton_initial_state, 32, "Random (seed 0)" },
        { metapatch_format_cellular_automaton_rule, 127, "232" },
        { metapatch_format_cellular_automaton_rule, 0, "0" },
        { metapatch_format_cellular_automaton_rule, 64, "58" },
        { metapatch_format_euclidean_sequencer_steps, 127, "64" },
        { metapatch_format_euclidean_sequencer_steps, 0, "2" },
        { metapatch_format_bus_balance, 64, "Main 100 / 100 Aux" },
        { metapatch_format_bus_balance, 0, "Main 100 / 0 Aux" },
        { metapatch_format_bus_balance, 127, "Main 0 / 100 Aux" },
        { metapatch_format_compressor_threshold, 0, "-inf dB" },
        { metapatch_format_compressor_threshold, 127, "0 dB" },
        { metapatch_format_compressor_threshold, 96, "-3.75 dB" },
        { metapatch_format_compressor_ratio, 0, "1:1" },
        { metapatch_format_compressor_ratio, 127, "inf:1" },
        { metapatch_format_compressor_ratio, 64, "2.00:1" },
        { metapatch_format_compressor_knee_width, 127, "18.0 dB" },
        { metapatch_format_noise_gate_hysteresis, 127, "24.0 dB" },
        { metapatch_format_envelope_time, 0, "0 ms" },
        { metapatch_format_envelope_time, 127, "8.000 s" },
        { metapatch_format_lfo_fade, 64, "Fade-in 0 ms" },
        { metapatch_format_lfo_fade, 127, "Fade-in 8.000 s" },
        { metapatch_format_lfo_fade, 0, "Fade-out 8.000 s" },
        { metapatch_format_glide_time, 0, "0 ms" },
        { metapatch_format_glide_time, 32, "101 ms" }, // the smoothing time curve's break at a quarter
        { metapatch_format_glide_time, 127, "5.000 s" },
        { metapatch_format_pitch_shifter_time, 0, "20 ms" },
        { metapatch_format_pitch_shifter_time, 127, "1.000 s" },
        { metapatch_format_delay_time, 0, "0.00 ms" },
        { metapatch_format_delay_time, 1, "7.81 ms" }, // the delays play v / 128 seconds
        { metapatch_format_delay_time, 64, "500 ms" },
        { metapatch_format_delay_time, 127, "1.000 s" },
        { metapatch_format_chorus_time, 127, "26.5 ms" },
        { metapatch_format_chorus_time, 64, "13.2 ms" },
        { metapatch_format_compressor_attack_time, 0, "0.00 ms" },
        { metapatch_format_compressor_attack_time, 127, "1.0 s" },
        { metapatch_format_compressor_release_time, 0, "1.00 ms" },
        { metapatch_format_compressor_release_time, 127, "3.0 s" },
        { metapatch_format_noise_gate_attack_time, 127, "150 ms" },
        { metapatch_format_noise_gate_hold_time, 0, "1.00 ms" },
        { metapatch_format_noise_gate_release_time, 127, "1.0 s" },
        { metapatch_format_filter_cutoff, 0, "12.26 Hz" },
        { metapatch_format_filter_cutoff, 127, "18.82 kHz" },
        { metapatch_format_slow_lfo_period, 127, "Every day" },
        { metapatch_format_slow_lfo_period, 0, "Every second" },
        { metapatch_format_slow_lfo_period, 64, "Every 4m54s" },
        { metapatch_format_zarni_wtbl_wavetable, 0, "01. Male" },
        { metapatch_format_zarni_wtbl_wavetable, 127, "20. Bell" },
        { metapatch_format_zarni_wtbl_wavetable, 126, "20. Bell" },
        { metapatch_format_va_waveform, 0, "Sine" },
        { metapatch_format_va_waveform, 32, "Tri." },
        { metapatch_format_va_waveform, 64, "Saw" },
        { metapatch_format_va_waveform, 96, "Sqr." },
        { metapatch_format_va_waveform, 127, "Pulse" },
        { metapatch_format_va_waveform, 40, "Tri./Saw 75/25" },
        { metapatch_format_chaotic_map_equation, 0, "Duffing (b=0.00)" },
        { metapatch_format_chaotic_map_equation, 51, "Gingerbreadman" },
        { metapatch_format_chaotic_map_equation, 76, "Bernoulli" },
        { metapatch_format_chaotic_map_equation, 127, "Henon (a=1.40)" },
        { metapatch_format_chaotic_map_equation, 32, "Duff./Ggbr. 75/25" },
        { metapatch_format_logistic_map_r, 0, "2.00000" },
        { metapatch_format_logistic_map_r, 127, "3.99990" },
        { metapatch_format_logistic_map_r, 64, "3.54409" },
        { metapatch_format_tent_map_mu, 64, "1.414" },
        { metapatch_format_tent_map_mu, 127, "1.999" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt(c.f, c.v), c.text) << "v = " << c.v;
}

// Times and rates are read at the table positions the engine uses, so they rise with the byte and
// the top byte reads the last table entry.
TEST(Formatters, TimesAndRatesFollowTheEngine)
{
    // The envelope reads its table at 2v: byte 64 is entry 128.
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%.0f ms", (double) (1000.0f * (0.001f / synth_dsp_envelope_time_table[128])));
    EXPECT_EQ(fmt(metapatch_format_envelope_time, 64), expected);

    const struct
    {
        metapatch_formatter_t f;
        bool frequency;
        bool rising;
    } monotonic[] = {
        { metapatch_format_envelope_time, false, true }, { metapatch_format_glide_time, false, true },
        { metapatch_format_lfo_rate, true, true },       { metapatch_format_chorus_rate, true, true },
        { metapatch_format_filter_cutoff, true, true },  { metapatch_format_delay_time, false, true },
        { metapatch_format_compressor_attack_time, false, true },
        { metapatch_format_noise_gate_release_time, false, true },
    };
    for (const auto& m : monotonic)
    {
        double previous = -1.0;
        for (int v = 0; v <= 127; ++v)
        {
            const std::string s = fmt(m.f, v);
            const double x = m.frequency ? hertz(s) : seconds(s);
            EXPECT_GE(x, previous) << s << " at " << v;
            previous = x;
        }
    }
    // The rate at the top: 150 Hz, one block short of the last entry; no 32-bit overflow at 126.
    EXPECT_EQ(fmt(metapatch_format_lfo_rate, 127), "149.98 Hz");
    EXPECT_GT(hertz(fmt(metapatch_format_lfo_rate, 126)), 100.0);
    EXPECT_EQ(fmt(metapatch_format_chorus_rate, 127), "14.80 Hz");
}

TEST(Formatters, SlowLfoPeriodText)
{
    const struct
    {
        uint32_t n;
        const char* text;
    } cases[] = {
        { 0, "(disabled)" },
        { 4294967, "Every second" },
        { 49, "Every day" },
        { 4294967u / 30u, "Every 30.00s" },
        { 4294967u / 90u, "Every 1m30s" },
        { 4294967u / 7200u, "Every 2h0m" },
    };
    char buffer[64];
    for (const auto& c : cases)
    {
        const int n = metapatch_format_lfo_period(buffer, sizeof(buffer), c.n);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(n, (int) std::strlen(c.text));
    }
}

TEST(Formatters, EuclideanProportionReadsTheStepCount)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    uint8_t* m = p.slot(METAPATCH_SECTION_MOD, 4);
    m[0] = 8; // euclidean_sequencer
    const metapatch_param_coords_t at{ METAPATCH_SECTION_MOD, 4, 3 };
    const struct
    {
        int steps, v;
        const char* text;
    } cases[] = {
        { 127, 127, "64" }, { 127, 64, "32" }, { 200, 64, "32" }, { 14, 64, "4" }, { 14, 127, "8" }, { 0, 127, "2" },
        { 0, 63, "0" },
    };
    for (const auto& c : cases)
    {
        m[2] = (uint8_t) c.steps;
        EXPECT_EQ(fmt(metapatch_format_euclidean_sequencer_proportion, c.v, &p, at), c.text) << c.steps << " " << c.v;
    }
    // Without a patch, or with coordinates naming no slot, the step count's default stands in.
    const std::string fallback = fmt(metapatch_format_euclidean_sequencer_proportion, 127, nullptr, at);
    EXPECT_EQ(fmt(metapatch_format_euclidean_sequencer_proportion, 127, &p, { 9, 4, 3 }), fallback);
    EXPECT_EQ(fmt(metapatch_format_euclidean_sequencer_proportion, 127, &p, { 3, 40, 3 }), fallback);
}

// Every formatter at the edge bytes and beyond 127, into buffers of every small size: the text is
// the head of the full text, always terminated, never written past the size, and the count is the
// full length.
TEST(Formatters, EveryFormatterIsSafeAtEveryEdge)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    int formatters = 0;
    for (const metapatch_value_type_t* vt : metapatch_value_types)
    {
        if (!vt->formatter)
            continue;
        ++formatters;
        const std::string top = fmt(vt->formatter, 127, &p, { 3, 0, 3 });
        for (int v : { 0, 1, 63, 64, 126, 127, 128, 200, 255 })
        {
            const std::string full = fmt(vt->formatter, v, &p, { 3, 0, 3 });
            ASSERT_FALSE(full.empty()) << vt->id << " " << v;
            if (v > 127)
            {
                EXPECT_EQ(full, top) << vt->id << " " << v;
            }
            for (size_t size = 0; size <= full.size() + 1; ++size)
            {
                char buffer[80];
                std::memset(buffer, 'Z', sizeof(buffer));
                const int n = vt->formatter(buffer + 8, size, (uint8_t) v, { 3, 0, 3 }, &p);
                ASSERT_EQ(n, (int) full.size()) << vt->id << " " << v << " size " << size;
                for (int g = 0; g < 8; ++g)
                    ASSERT_EQ(buffer[g], 'Z');
                for (size_t g = 8 + size; g < sizeof(buffer); ++g)
                    ASSERT_EQ(buffer[g], 'Z') << vt->id << " " << v << " size " << size;
                if (size > 0)
                {
                    ASSERT_EQ(std::string(buffer + 8), full.substr(0, size - 1)) << vt->id << " size " << size;
                }
            }
            EXPECT_EQ(vt->formatter(nullptr, 0, (uint8_t) v, { 3, 0, 3 }, &p), (int) full.size());
        }
    }
    EXPECT_EQ(formatters, METAPATCH_FORMATTER_COUNT);
}

TEST(Formatters, RuleTableHasItsCount)
{
    int ascending = 1;
    for (int i = 1; i < METAPATCH_CELLULAR_AUTOMATON_RULE_COUNT; ++i)
        ascending &= metapatch_cellular_automaton_rules[i] > metapatch_cellular_automaton_rules[i - 1];
    EXPECT_TRUE(ascending);
    EXPECT_EQ(metapatch_cellular_automaton_rules[15], 15);
    EXPECT_EQ(metapatch_cellular_automaton_rules[16], 18);
    EXPECT_EQ(metapatch_cellular_automaton_rules[93], 232);
}

TEST(ValueSourceDescriber, NonModulatorSourcesStayValid)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    metapatch_value_source_description_t d;
    const struct
    {
        int source;
        const char* line1;
    } cases[] = {
        { 0, "None" },      { 1, "Expression/VelEnv" }, { 2, "Control A" }, { 6, "Pitch" }, { 11, "Velocity Envelope" },
        { 28, "Timbre" },   { 41, "FX 2" },              { 44, "Chord note 3 vel." },    { 45, "Constant" },
        { 46, "Random" },
    };
    for (const auto& c : cases)
    {
        for (const metapatch_patch_t* patch : { (const metapatch_patch_t*) &p, (const metapatch_patch_t*) nullptr })
        {
            std::memset(&d, 0x55, sizeof(d));
            metapatch_describe_value_source(&d, (uint8_t) c.source, patch);
            EXPECT_EQ(d.valid, 1) << c.source;
            EXPECT_STREQ(d.line1, c.line1);
            EXPECT_STREQ(d.line2, "");
            EXPECT_EQ(d.zero, 0);
        }
    }
    for (int s : { 47, 100, 255 })
    {
        metapatch_describe_value_source(&d, (uint8_t) s, &p);
        EXPECT_EQ(d.valid, 0) << s;
    }
    metapatch_describe_value_source(nullptr, 12, &p);
}

TEST(ValueSourceDescriber, ModulatorsNeedATypeInTheirSlot)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p); // modulator 1 is a simple LFO
    auto slot = [&](int m) { return p.slot(METAPATCH_SECTION_MOD, m); };
    slot(1)[0] = 13; // xform
    slot(1)[1] = 2;
    slot(2)[0] = 2; // lfo, trigger byte 2
    slot(2)[2] = 2;
    slot(2)[3] = 4;
    slot(3)[0] = 34; // count
    slot(3)[1] = 6;
    slot(4)[0] = 44; // lerp
    slot(4)[1] = 3;
    slot(4)[2] = 90;
    slot(5)[0] = 45; // morph, input at byte 3
    slot(5)[3] = 46;
    slot(6)[0] = 47; // names no type
    slot(7)[0] = 13; // xform with a bad input byte
    slot(7)[1] = 47;
    slot(8)[0] = 44; // lerp with two bad inputs
    slot(8)[1] = 50;
    slot(8)[2] = 99;
    slot(9)[0] = 2; // lfo whose trigger byte names no early trigger
    slot(9)[2] = 5;
    const struct
    {
        int m;
        int valid;
        const char* line1;
        const char* line2;
    } cases[] = {
        { 0, 1, "MOD1 (Simple LFO)", "" },
        { 1, 1, "MOD2 (Xform)", "Using Control A" },
        { 2, 1, "MOD3 (Advanced LFO)", "Legato" },
        { 3, 1, "MOD4 (Count)", "On Sync (4/1)" },
        { 4, 1, "MOD5 (Interpolate)", "Control B <> 0" },
        { 5, 1, "MOD6 (Interpolate (4-point))", "Using Random" },
        { 6, 0, "", "" },
        { 7, 1, "MOD8 (Xform)", "" },
        { 8, 1, "MOD9 (Interpolate)", "" },
        { 9, 1, "MOD10 (Advanced LFO)", "" },
        { 10, 0, "", "" }, // empty slot
        { 15, 0, "", "" },
    };
    for (const auto& c : cases)
    {
        metapatch_value_source_description_t d;
        metapatch_describe_value_source(&d, (uint8_t) (12 + c.m), &p);
        EXPECT_EQ(d.valid, c.valid) << c.m;
        EXPECT_STREQ(d.line1, c.line1) << c.m;
        EXPECT_STREQ(d.line2, c.line2) << c.m;
    }
    metapatch_value_source_description_t d;
    metapatch_describe_value_source(&d, 12, nullptr);
    EXPECT_EQ(d.valid, 0);
}
