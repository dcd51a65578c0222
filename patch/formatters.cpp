// Display texts of parameter bytes. Formatters compute in single precision with the engine's own
// tables and constants, and read a byte the way the engine reads it, so that the text shows the
// value that sounds. Every formatter clamps the byte to 127 first; every table read is bounded.
#include "patch/formatters.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/tables.h"

constinit const uint8_t metapatch_cellular_automaton_rules[METAPATCH_CELLULAR_AUTOMATON_RULE_COUNT] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  18,  19,  22,
    23,  24,  25,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,  37,  38,  40,  41,  42,  43,
    44,  45,  46,  50,  51,  54,  56,  57,  58,  60,  62,  72,  73,  74,  76,  77,  78,  90,  94,
    102, 104, 105, 106, 108, 110, 122, 126, 128, 130, 132, 134, 136, 138, 140, 142, 146, 150, 152,
    154, 156, 158, 160, 162, 164, 168, 170, 172, 178, 184, 188, 190, 200, 204, 220, 222, 232,
};

constinit const float metapatch_compressor_ratio_points[6] = { 1.0f, 1.5f, 2.0f, 5.0f, 64.0f, 64.0f };
constinit const float metapatch_logistic_map_r_points[10] = { 2.0f,     2.5f,     3.0f,     3.44949f, 3.54409f,
                                                              3.54409f, 3.56995f, 3.82843f, 3.9999f,  3.9999f };
constinit const float metapatch_tent_map_mu_points[4] = { 1.0f, 1.4142135f, 1.999f, 1.999f };

namespace {

uint8_t clamp127(uint8_t v)
{
    return v > 127 ? 127 : v;
}

// The formatters' u(v): v / 128, exactly 1 at 127 (the engine's unipolar reading).
float unipolar(uint8_t v)
{
    return metapatch_unipolar(v);
}

int print(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int print(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = buffer ? std::vsnprintf(buffer, size, format, args) : std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return n;
}

// Builds a text from several pieces as one snprintf of the whole text would: each piece is written
// only where it still fits, and the count is the length of the whole text.
struct text_builder
{
    char* buffer;
    size_t size;
    int total = 0;

    text_builder(char* b, size_t s) : buffer(b), size(s)
    {
        if (size && buffer)
            buffer[0] = 0;
    }

    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (total < 0)
            return;
        va_list args;
        va_start(args, format);
        int n;
        if (buffer && (size_t) total < size)
            n = std::vsnprintf(buffer + total, size - (size_t) total, format, args);
        else
            n = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        total = n < 0 ? n : total + n;
    }
};

int percent(char* buffer, size_t size, float value)
{
    return print(buffer, size, "%.0f%%", (double) value);
}

// P(i) + (P(i + 1) - P(i)) w at x; the last point is repeated once after the list.
template <size_t N>
float read_points(const float (&points)[N], float x)
{
    if (!(x > 0.0f))
        return points[0];
    if (x >= (float) (N - 1))
        return points[N - 1];
    const int i = (int) x;
    const float w = x - (float) i;
    return points[i] + (points[i + 1] - points[i]) * w;
}

// Rule R1: seconds from 1 s, else whole milliseconds.
int time_r1(char* buffer, size_t size, float t)
{
    if (t >= 1.0f)
        return print(buffer, size, "%.3f s", (double) t);
    return print(buffer, size, "%.0f ms", (double) (1000.0f * t));
}

// Rule R2: one decimal of seconds from 1 s, else milliseconds with 2, 1 or 0 decimals.
int time_r2(char* buffer, size_t size, float t)
{
    if (t >= 1.0f)
        return print(buffer, size, "%.1f s", (double) t);
    const float m = 1000.0f * t;
    if (m < 10.0f)
        return print(buffer, size, "%.2f ms", (double) m);
    if (m < 100.0f)
        return print(buffer, size, "%.1f ms", (double) m);
    return print(buffer, size, "%.0f ms", (double) m);
}

// Rule F: kHz from 1000 Hz.
int frequency(char* buffer, size_t size, float hz, float khz)
{
    if (hz >= 1000.0f)
        return print(buffer, size, "%.2f kHz", (double) khz);
    return print(buffer, size, "%.2f Hz", (double) hz);
}

// The envelope segment time at table position y (0..256), as the envelope formatter prints it.
void envelope_time_at(text_builder& out, float y)
{
    const float e = synth_dsp_table_lerp(synth_dsp_envelope_time_table, y);
    const float t = 0.001f / e;
    if (t >= 1.0f)
        out.add("%.3f s", (double) t);
    else
        out.add("%.0f ms", (double) (t > 0.002f ? 1000.0f * t : 0.0f));
}

// An LFO increment per 1 ms block of a 32-bit phase, as a frequency.
int lfo_frequency(char* buffer, size_t size, int32_t n)
{
    const float f = (float) n * 2.3283064e-07f;
    return frequency(buffer, size, f, (float) n * 2.3283064e-10f);
}

int rate_table_position(float rate)
{
    if (!(rate > 0.0f))
        return 0;
    if (rate > 1.0f)
        rate = 1.0f;
    return (int) (rate * 65535.0f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Percentages

int metapatch_format_default(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return percent(buffer, size, v == 127 ? 100.0f : (float) v * 0.78125f);
}

int metapatch_format_macro(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_default(buffer, size, v, c, p);
}

int metapatch_format_volume(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_default(buffer, size, v, c, p);
}

int metapatch_format_fx_dry_wet(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_default(buffer, size, v, c, p);
}

int metapatch_format_arpeggiator_swing(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_default(buffer, size, v, c, p);
}

int metapatch_format_compressor_makeup_gain(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_default(buffer, size, v, c, p);
}

int metapatch_format_25percent(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return percent(buffer, size, v == 127 ? 25.0f : (float) v * 0.1953125f);
}

int metapatch_format_bidirectional(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return percent(buffer, size, v == 127 ? 100.0f : (float) v * 1.5625f - 100.0f);
}

int metapatch_format_keyfollow(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_bidirectional(buffer, size, v, c, p);
}

int metapatch_format_mapping_amount(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_bidirectional(buffer, size, v, c, p);
}

int metapatch_format_envelope_shape(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_bidirectional(buffer, size, v, c, p);
}

int metapatch_format_curve_amount(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_bidirectional(buffer, size, v, c, p);
}

int metapatch_format_booster_amount(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c, const metapatch_patch_t* p)
{
    return metapatch_format_bidirectional(buffer, size, v, c, p);
}

int metapatch_format_arpeggiator_gate(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return percent(buffer, size, v == 127 ? 200.0f : (float) v * 1.5625f);
}

int metapatch_format_gain(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return percent(buffer, size, v == 127 ? 400.0f : (float) v * 3.125f);
}

int metapatch_format_bouncing_ball_initial_height(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t c,
                                                  const metapatch_patch_t* p)
{
    if (v == 0)
        return print(buffer, size, "Current");
    return metapatch_format_default(buffer, size, v, c, p);
}

// ---------------------------------------------------------------------------------------------
// Pitch and steps

int metapatch_format_pitch_semitone(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%d st", (int) (int8_t) (v - 64));
}

int metapatch_format_pitch_fine(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%.0f cents", (double) (v == 127 ? 100.0f : (float) v * 1.5625f - 100.0f));
}

int metapatch_format_pitch_octave(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%.1f st", (double) (v == 127 ? 12.0f : (float) v * 0.1875f - 12.0f));
}

int metapatch_format_counter_steps(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%d", v < 3 ? 2 : (int) v);
}

int metapatch_format_fm_operator_scale(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%.0f", (double) (v == 127 ? 100.0f : 1.0f + (float) v * 0.7734375f));
}

int metapatch_format_tonewheel_organ_drawbar(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                             const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%.1f", (double) (v == 127 ? 8.0f : (float) v * 0.0625f));
}

int metapatch_format_arpeggiator_offset(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float x = v == 127 ? 8.0f : (float) v * 0.125f - 8.0f;
    if (x > -1.0f && x < 1.0f)
        return print(buffer, size, "0");
    return print(buffer, size, "%.0f", (double) x);
}

int metapatch_format_bitcrusher_depth(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float x = v == 127 ? 1.0f : 16.0f - (float) v * 0.1171875f;
    return print(buffer, size, "%.2f bit%s", (double) x, x >= 2.0f ? "s" : "");
}

int metapatch_format_bitcrusher_reduction(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%.2fx", (double) (v == 127 ? 48.0f : 1.0f + (float) v * 0.3671875f));
}

int metapatch_format_hexadecimal_sequencer_digit(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                                 const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "0x%X", (unsigned) (v >> 3));
}

int metapatch_format_cellular_automaton_cell(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                             const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%.0f", (double) (v == 127 ? 31.0f : (float) v * 0.2421875f));
}

int metapatch_format_cellular_automaton_initial_state(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                                      const metapatch_patch_t*)
{
    v = clamp127(v);
    if (v <= 31)
        return print(buffer, size, "Cell %u only", (unsigned) v);
    return print(buffer, size, "Random (seed %u)", (unsigned) (v - 32));
}

int metapatch_format_cellular_automaton_rule(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                             const metapatch_patch_t*)
{
    v = clamp127(v);
    int i = v == 127 ? 93 : (int) ((float) v * 0.7265625f);
    if (i > METAPATCH_CELLULAR_AUTOMATON_RULE_COUNT - 1)
        i = METAPATCH_CELLULAR_AUTOMATON_RULE_COUNT - 1;
    return print(buffer, size, "%u", (unsigned) metapatch_cellular_automaton_rules[i]);
}

int metapatch_format_euclidean_sequencer_steps(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                               const metapatch_patch_t*)
{
    v = clamp127(v);
    return print(buffer, size, "%u", v == 127 ? 64u : (unsigned) ((float) v * 0.484375f + 2.0f));
}

// The pulse count is a proportion of the module's step count (its byte 2); without a patch or with
// coordinates that name no slot the step parameter's default stands in.
int metapatch_format_euclidean_sequencer_proportion(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords,
                                                    const metapatch_patch_t* patch)
{
    v = clamp127(v);
    constexpr int STEPS_BYTE = 2;
    uint8_t s = 0;
    bool found = false;
    if (patch && coords.section < METAPATCH_SECTION_COUNT && coords.slot < metapatch_section_slots[coords.section])
    {
        s = patch->slot(coords.section, coords.slot)[STEPS_BYTE];
        found = true;
    }
    if (!found)
    {
        const metapatch_param_t* p = metapatch_type_param(metapatch_type_by_index(METAPATCH_SECTION_MOD, 8), STEPS_BYTE);
        s = p ? p->default_value : 0;
    }
    const float n = s >= 127 ? 64.0f : (float) s * 0.484375f + 2.0f;
    return print(buffer, size, "%u", (unsigned) (unipolar(v) * n));
}

// ---------------------------------------------------------------------------------------------
// Levels

int metapatch_format_pan(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float b = v == 127 ? 100.0f : (float) v * 1.5625f - 100.0f;
    if (b < 0.0f)
        return print(buffer, size, "L %.0f%%", (double) -b);
    if (b > 0.0f)
        return print(buffer, size, "R %.0f%%", (double) b);
    return print(buffer, size, "Center");
}

int metapatch_format_bus_balance(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float b = v == 127 ? 1.0f : (float) v * 0.015625f - 1.0f;
    auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; };
    const float main = 100.0f - 100.0f * clamp01(b);
    const float aux = 100.0f * clamp01(b + 1.0f);
    return print(buffer, size, "Main %.0f / %.0f Aux", (double) main, (double) aux);
}

int metapatch_format_compressor_threshold(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                          const metapatch_patch_t*)
{
    v = clamp127(v);
    const float x = v == 127 ? 0.0f : 1.0f - (float) v * 0.0078125f;
    const float y = 60.0f * x * x;
    if (y == 0.0f)
        return print(buffer, size, "0 dB");
    if (y >= 60.0f)
        return print(buffer, size, "-inf dB");
    if (y < 10.0f)
        return print(buffer, size, "-%.2f dB", (double) y);
    return print(buffer, size, "-%.0f dB", (double) y);
}

int metapatch_format_compressor_knee_width(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                           const metapatch_patch_t*)
{
    const float u = unipolar(clamp127(v));
    return print(buffer, size, "%.1f dB", (double) (18.0f * u * u));
}

int metapatch_format_noise_gate_hysteresis(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                           const metapatch_patch_t*)
{
    const float u = unipolar(clamp127(v));
    return print(buffer, size, "%.1f dB", (double) (24.0f * u * u));
}

int metapatch_format_compressor_ratio(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float x = v == 127 ? 4.0f : (float) v * 0.03125f;
    float r = read_points(metapatch_compressor_ratio_points, x);
    if (r == 64.0f)
        r = 0.0f;
    if (r == 0.0f)
        return print(buffer, size, "inf:1");
    if (r < 1.01f)
        return print(buffer, size, "1:1");
    if (r < 10.0f)
        return print(buffer, size, "%.2f:1", (double) r);
    return print(buffer, size, "%.0f:1", (double) r);
}

// ---------------------------------------------------------------------------------------------
// Times

// The envelope reads its time table at the unipolar value times 256 (2v, and 256 at 127).
int metapatch_format_envelope_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    text_builder out(buffer, size);
    envelope_time_at(out, unipolar(clamp127(v)) * 256.0f);
    return out.total;
}

// The fade is an envelope segment whose time is the bipolar value: fade-in above the centre,
// fade-out below, read at |f| times 256 like any envelope time.
int metapatch_format_lfo_fade(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    const float f = metapatch_bipolar(clamp127(v));
    text_builder out(buffer, size);
    if (f >= 0.0f)
    {
        out.add("Fade-in ");
        envelope_time_at(out, f * 256.0f);
    }
    else
    {
        out.add("Fade-out ");
        envelope_time_at(out, -f * 256.0f);
    }
    return out.total;
}

// The smoothing time table holds milliseconds; the engine reads entry v (127 at 127).
int metapatch_format_glide_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    const float t = synth_dsp_smoothing_time_table[clamp127(v)] / 1000.0f;
    if (t < 1.0f)
        return print(buffer, size, "%.0f ms", (double) (1000.0f * t));
    return print(buffer, size, "%.3f s", (double) t);
}

int metapatch_format_pitch_shifter_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                        const metapatch_patch_t*)
{
    return time_r1(buffer, size, (float) clamp127(v) * 0.0077165356f + 0.02f);
}

namespace {
int delay_like(char* buffer, size_t size, float t, float m)
{
    if (t < 0.01f)
        return print(buffer, size, "%.2f ms", (double) m);
    if (t < 0.1f)
        return print(buffer, size, "%.1f ms", (double) m);
    if (t < 1.0f)
        return print(buffer, size, "%.0f ms", (double) m);
    return print(buffer, size, "%.3f s", (double) t);
}

const float compressor_attack_points[5] = { 0.00001f, 0.001f, 0.01f, 1.0f, 1.0f };
const float compressor_release_points[5] = { 0.001f, 0.1f, 1.0f, 3.0f, 3.0f };
const float noise_gate_attack_points[5] = { 0.0001f, 0.05f, 0.1f, 0.15f, 0.15f };
const float noise_gate_hold_points[5] = { 0.001f, 0.01f, 0.1f, 1.0f, 1.0f };
const float noise_gate_release_points[5] = { 0.0001f, 0.005f, 0.1f, 1.0f, 1.0f };

float three_segments(uint8_t v)
{
    return v == 127 ? 3.0f : (float) v * 0.0234375f;
}
} // namespace

int metapatch_format_delay_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    // The delays read the byte as u(v) seconds: show what plays.
    const float t = unipolar(v);
    return delay_like(buffer, size, t, t * 1000.0f);
}

int metapatch_format_chorus_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    // The chorus reads 0.0265 u(v) seconds.
    const float t = 0.0265f * unipolar(v);
    return delay_like(buffer, size, t, t * 1000.0f);
}

int metapatch_format_compressor_attack_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                            const metapatch_patch_t*)
{
    v = clamp127(v);
    if (v == 0)
        return print(buffer, size, "%.2f ms", 0.0);
    const float x = v == 127 ? 3.0f : 3.0f * unipolar(v);
    return time_r2(buffer, size, read_points(compressor_attack_points, x));
}

int metapatch_format_compressor_release_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                             const metapatch_patch_t*)
{
    return time_r2(buffer, size, read_points(compressor_release_points, three_segments(clamp127(v))));
}

int metapatch_format_noise_gate_attack_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                            const metapatch_patch_t*)
{
    return time_r2(buffer, size, read_points(noise_gate_attack_points, three_segments(clamp127(v))));
}

int metapatch_format_noise_gate_hold_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                          const metapatch_patch_t*)
{
    return time_r2(buffer, size, read_points(noise_gate_hold_points, three_segments(clamp127(v))));
}

int metapatch_format_noise_gate_release_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                             const metapatch_patch_t*)
{
    return time_r2(buffer, size, read_points(noise_gate_release_points, three_segments(clamp127(v))));
}

// ---------------------------------------------------------------------------------------------
// Frequencies

// The filters read the note table at 127 times the unipolar cutoff, the fraction through the fine
// ratio table; their normalised cutoff is three times the note's increment, so 72000 Hz per unit.
int metapatch_format_filter_cutoff(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    const float m = 127.0f * unipolar(clamp127(v));
    const int i = (int) m;
    int j = (int) ((m - (float) i) * 256.0f);
    if (j > 255)
        j = 255;
    const float inc = synth_dsp_note_increment_table[i] * synth_dsp_fine_ratio_table[j];
    return frequency(buffer, size, 72000.0f * inc, inc * 72.0000076f);
}

// The LFO reads its rate table at the unipolar rate times 65535.
int metapatch_format_lfo_rate(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    const int c = rate_table_position(unipolar(clamp127(v)));
    return lfo_frequency(buffer, size, synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, (uint32_t) c));
}

// The chorus and phaser LFOs run at 0.7 times the unipolar rate.
int metapatch_format_chorus_rate(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float rate = v == 127 ? 0.7f : (float) v * 0.00546875f;
    return lfo_frequency(buffer, size, synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, (uint32_t) rate_table_position(rate)));
}

int metapatch_format_lfo_period(char* buffer, size_t size, uint32_t n)
{
    text_builder out(buffer, size);
    const float f = (float) n * 2.3283064e-07f;
    if (!(f > 0.0f))
    {
        out.add("(disabled)");
        return out.total;
    }
    if (f >= 0.992126f)
    {
        out.add("Every second");
        return out.total;
    }
    out.add("Every ");
    const float s = 4294967.5f / (float) n;
    const int h = (int) (s * 0.00027777778f);
    const int m = (int) (s * 0.016666668f) % 60;
    const float r = s - 3600.0f * (float) h - 60.0f * (float) m;
    if (h == 24)
        out.add("day");
    else if (h != 0)
    {
        out.add("%dh", h);
        out.add("%dm", m);
    }
    else if (m == 0)
        out.add("%.2fs", (double) r);
    else
    {
        out.add("%dm", m);
        out.add("%ds", (int) r);
    }
    return out.total;
}

// The slow LFO reads its table at (1 - period / 128) times 65535, 0 at 127.
int metapatch_format_slow_lfo_period(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float m = v == 127 ? 0.0f : 1.0f - (float) v / 128.0f;
    const uint32_t n = synth_dsp_rate_table_read(synth_dsp_slow_lfo_rate_table, (uint32_t) rate_table_position(m));
    return metapatch_format_lfo_period(buffer, size, n);
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {
const char* const wavetable_names[20] = {
    "01. Male",     "02. Female",  "03. Choir",     "04. Space voice", "05. Tampura",
    "06. Shamus",   "07. Swept string", "08. Bowed", "09. Cello",      "10. Vibes",
    "11. Slap",     "12. Piano",   "13. Organ!",    "14. Waves!",      "15. Digital",
    "16. Drone 1",  "17. Drone 2", "18. Metallic",  "19. Fantasy",     "20. Bell",
};

// "A/B 75/25": the two neighbours at x and their shares.
int blend(char* buffer, size_t size, const char* a, const char* b, float w)
{
    return print(buffer, size, "%s/%s %02.0f/%02.0f", a, b, (double) (100.0f - 100.0f * w), (double) (100.0f * w));
}
} // namespace

int metapatch_format_zarni_wtbl_wavetable(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                          const metapatch_patch_t*)
{
    v = clamp127(v);
    int i = v == 127 ? 19 : (int) ((float) v * 0.15625f - 0.007874016f);
    if (i < 0)
        i = 0;
    if (i > 19)
        i = 19;
    return print(buffer, size, "%s", wavetable_names[i]);
}

int metapatch_format_va_waveform(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    static const char* const names[5] = { "Sine", "Tri.", "Saw", "Sqr.", "Pulse" };
    v = clamp127(v);
    if (v == 127)
        return print(buffer, size, "%s", names[4]);
    if (v % 32 == 0)
        return print(buffer, size, "%s", names[v / 32]);
    const float x = (float) v * 0.03125f;
    const int i = (int) x; // 0..3
    return blend(buffer, size, names[i], names[i + 1], x - (float) i);
}

int metapatch_format_chaotic_map_equation(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t,
                                          const metapatch_patch_t*)
{
    static const char* const pairs[4][2] = { { "", "" }, { "Duff.", "Ggbr." }, { "Ggbr.", "Bern." }, { "Bern.", "Henon" } };
    v = clamp127(v);
    const float x = v == 127 ? 5.0f : (float) v * 0.0390625f;
    int i = (int) x;
    const float w = x - (float) i;
    if (v <= 25)
        return print(buffer, size, "Duffing (b=%.2f)", (double) (0.2f * w));
    if (v == 51)
        return print(buffer, size, "Gingerbreadman");
    if (v == 76)
        return print(buffer, size, "Bernoulli");
    if (v >= 102)
        return print(buffer, size, "Henon (a=%.2f)", (double) (1.4f - 0.4f * w));
    if (i < 1)
        i = 1;
    if (i > 3)
        i = 3;
    return blend(buffer, size, pairs[i][0], pairs[i][1], w);
}

int metapatch_format_logistic_map_r(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float x = v == 127 ? 8.0f : (float) v * 0.0625f;
    return print(buffer, size, "%.5f", (double) read_points(metapatch_logistic_map_r_points, x));
}

int metapatch_format_tent_map_mu(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t, const metapatch_patch_t*)
{
    v = clamp127(v);
    const float x = v == 127 ? 2.0f : (float) v * 0.015625f;
    return print(buffer, size, "%.3f", (double) read_points(metapatch_tent_map_mu_points, x));
}


// ---------------------------------------------------------------------------------------------
// Value-source describer

namespace {

bool type_is(const metapatch_module_type_t* t, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
        if (std::strcmp(t->id, id) == 0)
            return true;
    return false;
}

const char* source_label(uint8_t s)
{
    const metapatch_value_entry_t* e = metapatch_list_entry(&metapatch_vt_value_source, s);
    return e ? e->label : nullptr;
}

} // namespace

void metapatch_describe_value_source(metapatch_value_source_description_t* out, uint8_t source, const metapatch_patch_t* patch)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof(*out));
    const char* label = source_label(source);
    if (!label)
        return;
    constexpr uint8_t FIRST_MOD = 12, LAST_MOD = 27;
    if (source < FIRST_MOD || source > LAST_MOD)
    {
        // Sources that are not modulators always exist; the source menus list them by label.
        std::snprintf(out->line1, sizeof(out->line1), "%s", label);
        out->valid = 1;
        return;
    }
    if (!patch)
        return;
    const uint8_t* slot = patch->slot(METAPATCH_SECTION_MOD, source - FIRST_MOD);
    const metapatch_module_type_t* type = metapatch_type_by_index(METAPATCH_SECTION_MOD, slot[0]);
    if (!type || slot[0] == 0)
        return;
    out->zero = 0;
    out->valid = 1;
    out->line2[0] = 0;
    std::snprintf(out->line1, sizeof(out->line1), "%s (%s)", label, type->label);

    char* line2 = out->line2;
    const size_t n2 = sizeof(out->line2);
    if (type_is(type, { "xform", "curve", "quantize", "smooth", "latch", "min", "max", "clamp", "wrap", "fold" }))
    {
        if (type->param_count >= 2 && slot[1] < 47)
            std::snprintf(line2, n2, "Using %s", source_label(slot[1]));
    }
    else if (type_is(type, { "morph" }))
    {
        if (type->param_count >= 4 && slot[3] < 47)
            std::snprintf(line2, n2, "Using %s", source_label(slot[3]));
    }
    else if (type_is(type, { "count", "time" }))
    {
        const metapatch_value_entry_t* e = metapatch_list_entry(&metapatch_vt_trigger_source, slot[1]);
        if (e)
            std::snprintf(line2, n2, "On %s", e->label);
    }
    else if (type_is(type, { "lfo" }))
    {
        const metapatch_param_t* p = metapatch_type_param(type, 2);
        const metapatch_value_entry_t* e = slot[2] <= 4 && p ? metapatch_list_entry(p->value_type, slot[2]) : nullptr;
        if (e)
            std::snprintf(line2, n2, "%s", e->label);
    }
    else if (type_is(type, { "lerp" }))
    {
        const uint8_t a = slot[1], b = slot[2];
        if (a < 47 || b < 47)
            std::snprintf(line2, n2, "%s <> %s", a < 47 ? source_label(a) : "0", b < 47 ? source_label(b) : "0");
    }
}
