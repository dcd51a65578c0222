#include "dsp/osc/tonewheel_organ.h"

#include "base/dsp_math.h"
#include "base/drive_gain.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/model_helpers.h"
#include "dsp/osc/osc_block.h"

#include <array>

// The eight-float values of osc_block.h live inside inlined block loops and
// never cross a call, so the note about their ABI without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

const uint8_t synth_dsp_organ_registrations[SYNTH_ORGAN_REGISTRATIONS + 1][SYNTH_ORGAN_DRAWBARS] = {
    {8, 8, 8, 0, 0, 0, 0, 0, 0}, {8, 8, 8, 0, 0, 0, 0, 0, 4}, {8, 8, 8, 0, 0, 0, 0, 0, 8}, {8, 8, 8, 0, 0, 0, 8, 0, 8},
    {8, 0, 8, 0, 8, 0, 8, 0, 8}, {8, 0, 8, 0, 0, 0, 0, 0, 8}, {8, 0, 8, 8, 0, 0, 0, 0, 8}, {8, 0, 8, 8, 0, 8, 0, 0, 8},
    {8, 0, 8, 8, 0, 8, 0, 0, 0}, {8, 3, 8, 0, 0, 0, 0, 0, 0}, {8, 3, 8, 6, 0, 0, 0, 0, 0}, {8, 8, 8, 8, 0, 0, 0, 0, 0},
    {8, 8, 8, 8, 0, 0, 0, 0, 8}, {0, 8, 8, 8, 0, 0, 8, 0, 8}, {0, 8, 8, 0, 0, 0, 8, 8, 8}, {8, 8, 0, 0, 0, 0, 8, 8, 8},
    {8, 0, 0, 0, 0, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0, 8, 8, 8}, {8, 0, 0, 0, 0, 0, 0, 0, 8}, {8, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 8, 0, 0, 0, 0, 0, 0, 0}, {8, 0, 0, 8, 0, 0, 0, 0, 0}, {8, 0, 8, 8, 8, 0, 0, 0, 0}, {8, 8, 8, 1, 1, 0, 0, 0, 0},
    {8, 8, 8, 6, 3, 0, 0, 0, 0}, {6, 8, 8, 6, 0, 0, 0, 0, 0}, {0, 8, 2, 6, 0, 0, 0, 0, 0}, {0, 0, 4, 8, 0, 0, 0, 0, 0},
    {0, 0, 4, 3, 7, 0, 0, 0, 0}, {0, 0, 5, 3, 2, 0, 0, 0, 0}, {0, 0, 4, 4, 3, 2, 0, 0, 0}, {0, 0, 5, 4, 0, 3, 0, 0, 0},
    {0, 0, 8, 0, 0, 8, 0, 0, 0}, {0, 0, 8, 8, 0, 8, 0, 0, 8}, {0, 0, 8, 8, 0, 0, 0, 0, 6}, {6, 0, 8, 8, 0, 7, 0, 0, 6},
    {8, 6, 8, 6, 0, 0, 0, 0, 6}, {8, 8, 8, 4, 0, 0, 0, 8, 0}, {8, 8, 8, 0, 4, 0, 0, 0, 0}, {0, 0, 8, 7, 4, 0, 0, 0, 0},
    {0, 0, 8, 0, 3, 0, 0, 0, 0}, {0, 0, 8, 0, 8, 0, 8, 4, 0}, {0, 8, 8, 8, 0, 0, 8, 8, 0}, {8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 4, 8, 8, 4, 8, 4, 4, 8}, {8, 8, 8, 8, 7, 7, 6, 6, 6}, {8, 8, 8, 8, 0, 4, 6, 6, 4}, {7, 6, 8, 8, 7, 8, 6, 6, 7},
    {0, 0, 8, 8, 7, 5, 4, 0, 0}, {0, 0, 4, 6, 7, 5, 3, 0, 0}, {0, 0, 4, 6, 8, 5, 3, 0, 0}, {0, 0, 5, 6, 4, 4, 3, 2, 0},
    {0, 0, 6, 6, 4, 4, 3, 2, 2}, {0, 0, 6, 5, 5, 4, 3, 2, 2}, {0, 0, 4, 5, 4, 4, 2, 2, 2}, {0, 0, 4, 5, 4, 4, 2, 2, 0},
    {0, 0, 4, 5, 4, 5, 4, 4, 0}, {0, 0, 6, 8, 4, 5, 4, 3, 3}, {0, 0, 6, 8, 7, 6, 5, 4, 0}, {0, 0, 6, 8, 8, 8, 6, 5, 4},
    {0, 0, 8, 4, 0, 8, 0, 0, 4}, {6, 0, 8, 0, 8, 8, 0, 0, 0}, {6, 3, 5, 8, 0, 0, 0, 0, 0}, {8, 5, 6, 0, 0, 0, 0, 0, 8},
    {8, 5, 0, 0, 0, 0, 0, 5, 8}, {8, 5, 8, 8, 5, 5, 5, 5, 7}, {8, 8, 4, 4, 5, 5, 6, 7, 8}, {8, 8, 5, 3, 2, 4, 5, 8, 8},
    {4, 3, 5, 4, 3, 4, 3, 3, 4}, {3, 3, 6, 8, 6, 6, 3, 3, 0}, {4, 2, 7, 8, 6, 6, 2, 4, 4}, {3, 2, 7, 6, 4, 5, 2, 2, 2},
    {0, 0, 5, 6, 4, 2, 2, 0, 0}, {0, 0, 4, 4, 2, 3, 2, 2, 0}, {0, 0, 7, 3, 7, 3, 4, 3, 0}, {0, 0, 3, 8, 0, 0, 4, 6, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const float synth_dsp_drawbar_curve_table[10] = {0.0f,        0.08912510f, 0.12589253f, 0.17782794f, 0.25118864f,
                                                 0.35481340f, 0.50118721f, 0.70794576f, 1.0f,        1.0f};

namespace
{
// The twelve wheels of the lowest octave, Hz; each octave above doubles them.
// The seven top wheels (84..90) continue the octave rather than repeat the
// octave below at 96 times the base: the whole set rises monotonically.
constexpr double wheel_base_hz[12] = {32.6923, 34.6341, 36.7123, 38.8889, 41.2,    43.6364,
                                      46.25,   49.0,    51.8919, 55.0,    58.2609, 61.7143};

constexpr std::array<float, SYNTH_ORGAN_WHEELS> make_wheel_increments()
{
    std::array<float, SYNTH_ORGAN_WHEELS> t{};
    for (int w = 0; w < SYNTH_ORGAN_WHEELS; ++w)
        t[(size_t) w] = (float) (wheel_base_hz[w % 12] * (double) (1 << (w / 12)) / 48000.0);
    return t;
}

// Wheel offsets of drawbars 0..8 from the key's fundamental wheel.
constexpr int drawbar_offset[SYNTH_ORGAN_DRAWBARS] = {-12, 7, 0, 12, 19, 24, 28, 31, 36};

constexpr std::array<synth_dsp_tonewheel_key_t, SYNTH_ORGAN_KEYS> make_key_map()
{
    std::array<synth_dsp_tonewheel_key_t, SYNTH_ORGAN_KEYS> map{};
    for (int k = SYNTH_ORGAN_FIRST_KEY; k <= SYNTH_ORGAN_LAST_KEY; ++k)
    {
        synth_dsp_tonewheel_key_t& e = map[(size_t) (k - SYNTH_ORGAN_FIRST_KEY)];
        for (int d = 0; d < SYNTH_ORGAN_DRAWBARS; ++d)
        {
            // Folded into the generator's range: the lowest octave up, the
            // top harmonics back into the top octave.
            int w = k - 24 + drawbar_offset[d];
            if (w < 0)
                w += 12;
            while (w >= SYNTH_ORGAN_WHEELS)
                w -= 12;
            int j = 0;
            while (j < e.count && e.wheel[j] != w)
                ++j;
            if (j == e.count)
            {
                e.wheel[j] = (uint8_t) w;
                ++e.count;
            }
            e.drawbars[j] = (uint16_t) (e.drawbars[j] | (1u << d));
        }
    }
    return map;
}

constexpr auto wheel_increments = make_wheel_increments();
constexpr auto key_map = make_key_map();

// Harmonic levels of the lowest wheels' richer tone (4 / pi times the
// fundamental, then 4 / (3 pi) and 4 / (5 pi)): a rounded square.
constexpr float complex_gain = 1.2732395f, third_gain = 0.42441317f, fifth_gain = 0.2546479f;
constexpr float wheel_smooth = 0.97161883f;
constexpr float click_decay = 0.75850946f;

// The thirteen sines of a block as lanes of a sine bank; then each sample
// sums its lanes in the order of the per-sample loop this replaces:
// positions 0..8, then each complex slot's third plus fifth harmonic.
constexpr int kUsedLanes = SYNTH_ORGAN_DRAWBARS + 4;
using lanes_t = synth_osc_block::sine_bank_t;

SYNTH_VECTOR_CLONES void sum_lanes(const float (*__restrict v)[SYNTH_BLOCK_SIZE], float* __restrict y)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        y[n] = 0.0f;
    for (int k = 0; k < SYNTH_ORGAN_DRAWBARS; ++k)
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            y[n] += v[k][n];
    for (int k = SYNTH_ORGAN_DRAWBARS; k < kUsedLanes; k += 2)
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            y[n] += v[k][n] + v[k + 1][n];
}

void render_lanes(lanes_t* L, float* __restrict y)
{
    alignas(32) float v[synth_osc_block::kBankLanes][SYNTH_BLOCK_SIZE];
    synth_osc_block::sine_bank(L, wheel_smooth, v);
    sum_lanes(v, y);
}

// The saturating output stage with its two gliding gains.
SYNTH_VECTOR_CLONES void drive_stage(const float* __restrict y, const float* __restrict din,
                                     const float* __restrict dout, float* __restrict out)
{
    using namespace synth_osc_block;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; n += 8)
        store8(out + n, load8(dout + n) * soft_clip8(load8(din + n) * load8(y + n)));
}
} // namespace

const float synth_dsp_tonewheel_increment_table[SYNTH_ORGAN_WHEELS] = {
#define W(i) wheel_increments[i]
#define W12(o) W(o), W(o + 1), W(o + 2), W(o + 3), W(o + 4), W(o + 5), W(o + 6), W(o + 7), W(o + 8), W(o + 9), W(o + 10), W(o + 11)
    W12(0), W12(12), W12(24), W12(36), W12(48), W12(60), W12(72), W(84), W(85), W(86), W(87), W(88), W(89), W(90),
#undef W12
#undef W
};

const synth_dsp_tonewheel_key_t synth_dsp_tonewheel_key_map[SYNTH_ORGAN_KEYS] = {
#define K(i) key_map[i]
#define K8(o) K(o), K(o + 1), K(o + 2), K(o + 3), K(o + 4), K(o + 5), K(o + 6), K(o + 7)
    K8(0), K8(8), K8(16), K8(24), K8(32), K8(40), K8(48), K8(56), K8(64), K(72),
#undef K8
#undef K
};

void synth_dsp_osc_tonewheel_organ::render(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const synth_mod_slots_t* slots = context->slots;

    float p = synth_dsp_osc_tuned_pitch(context);
    if (!(p >= 1.0f))
        p = 1.0f;
    if (p > 127.0f)
        p = 127.0f;

    constexpr float c = SYNTH_DSP_SMOOTH_BLOCK;
    const auto step = [context](float state, float target) { return synth_dsp_osc_smooth(context, state, target, c); };
    preset = step(preset, synth_dsp_param_unipolar(record, PRESET_BYTE, slots));
    mix = step(mix, synth_dsp_param_unipolar(record, MIX_BYTE, slots));
    gain = step(gain, synth_dsp_param_unipolar(record, GAIN_BYTE, slots));
    click_level = step(click_level, synth_dsp_param_unipolar(record, CLICK_BYTE, slots));
    const float perc = synth_dsp_param_bipolar(record, PERCUSSION_BYTE, slots);
    percussion_level = step(percussion_level, perc < 0.0f ? -perc : perc);
    const int percussion_drawbar = perc >= 0.0f ? 3 : 4;

    // Registration between two neighbouring rows.
    const float x = preset * 75.0f;
    const int r = synth_dsp_index(x, 75);
    const float fr = x - (float) r;
    for (int i = 0; i < SYNTH_ORGAN_DRAWBARS; ++i)
    {
        const float lo = synth_dsp_organ_registrations[r][i], hi = synth_dsp_organ_registrations[r + 1][i];
        const float reg = (lo + (hi - lo) * fr) * 0.125f;
        const float d = reg + (synth_dsp_param_unipolar(record, DRAWBAR_BYTE + i, slots) - reg) * mix;
        drawbar[i] = step(drawbar[i], d);
    }

    if (context->retrigger)
    {
        previous_key = 0;
        percussion = percussion_level * percussion_level * 3.0f;
    }

    const bool in_range = p >= (float) SYNTH_ORGAN_FIRST_KEY && p <= (float) SYNTH_ORGAN_LAST_KEY;
    const float q = p < (float) SYNTH_ORGAN_FIRST_KEY ? (float) SYNTH_ORGAN_FIRST_KEY
                    : p > (float) SYNTH_ORGAN_LAST_KEY ? (float) SYNTH_ORGAN_LAST_KEY : p;
    const int k = (int) q;
    const float ratio = synth_dsp_fine_ratio_table[synth_dsp_index((q - (float) k) * 256.0f, 255)];
    if (k != previous_key)
        click = click_level * click_level * 3.0f;
    previous_key = k;
    click *= click_decay;
    percussion *= SYNTH_DSP_SMOOTH_BLOCK;

    float a[SYNTH_ORGAN_DRAWBARS];
    bool any = false;
    for (int i = 0; i < SYNTH_ORGAN_DRAWBARS; ++i)
    {
        a[i] = in_range ? synth_dsp_table_lerp(synth_dsp_drawbar_curve_table, drawbar[i] * 8.0f) : 0.0f;
        any = any || a[i] != 0.0f;
    }
    if (any)
    {
        a[7] += click;
        a[percussion_drawbar] += percussion;
    }

    const synth_dsp_tonewheel_key_t& key = synth_dsp_tonewheel_key_map[k - SYNTH_ORGAN_FIRST_KEY];
    float target[SYNTH_ORGAN_DRAWBARS] = {};
    float complex_target[2] = {};
    int complex_count = 0;
    for (int j = 0; j < key.count; ++j)
    {
        float sum = 0.0f;
        for (int i = 0; i < SYNTH_ORGAN_DRAWBARS; ++i)
            if (key.drawbars[j] & (1u << i))
                sum += a[i];
        target[j] = sum;
        increment[j] = synth_dsp_tonewheel_increment_table[key.wheel[j]] * ratio;
        if (key.wheel[j] < 12 && complex_count < 2)
        {
            complex[complex_count].increment = increment[j];
            complex_target[complex_count++] = sum;
        }
    }

    const float g = context->level * 0.111111112f;
    const float m = complex_count > 0 ? complex_gain : 1.0f;
    float wheel_target[SYNTH_ORGAN_DRAWBARS];
    for (int j = 0; j < SYNTH_ORGAN_DRAWBARS; ++j)
        wheel_target[j] = target[j] * g * m;
    float target3[2], target5[2];
    for (int s = 0; s < 2; ++s)
    {
        target3[s] = complex_target[s] * g * third_gain;
        target5[s] = complex_target[s] * g * fifth_gain;
    }

    const float t = 0.9f - 0.9f * (1.0f - gain) * (1.0f - gain);
    float cin, cout;
    synth_dsp_drive_gain_lookup(t, &cin, &cout);

    // The thirteen sines (nine positions, then the third and fifth harmonic
    // of each complex slot) as lanes. Positions beyond the key's list glide
    // to silence.
    lanes_t L{};
    for (int j = 0; j < SYNTH_ORGAN_DRAWBARS; ++j)
    {
        L.phase[j] = phase[j];
        L.increment[j] = increment[j];
        L.amplitude[j] = amplitude[j];
        L.target[j] = wheel_target[j];
    }
    for (int s = 0; s < 2; ++s)
    {
        const int j = SYNTH_ORGAN_DRAWBARS + 2 * s;
        L.phase[j] = complex[s].phase3;
        L.phase[j + 1] = complex[s].phase5;
        L.increment[j] = 3.0f * complex[s].increment;
        L.increment[j + 1] = 5.0f * complex[s].increment;
        L.amplitude[j] = complex[s].amplitude3;
        L.amplitude[j + 1] = complex[s].amplitude5;
        L.target[j] = target3[s];
        L.target[j + 1] = target5[s];
    }
    float y[SYNTH_BLOCK_SIZE];
    render_lanes(&L, y);
    for (int j = 0; j < SYNTH_ORGAN_DRAWBARS; ++j)
    {
        phase[j] = L.phase[j];
        amplitude[j] = L.amplitude[j];
    }
    for (int s = 0; s < 2; ++s)
    {
        const int j = SYNTH_ORGAN_DRAWBARS + 2 * s;
        complex[s].phase3 = L.phase[j];
        complex[s].phase5 = L.phase[j + 1];
        complex[s].amplitude3 = L.amplitude[j];
        complex[s].amplitude5 = L.amplitude[j + 1];
    }

    float din[SYNTH_BLOCK_SIZE], dout[SYNTH_BLOCK_SIZE];
    drive_in = synth_dsp_osc_settled(context, drive_in, cin);
    drive_out = synth_dsp_osc_settled(context, drive_out, cout);
    synth_osc_block::smooth(&drive_in, cin, SYNTH_DSP_SMOOTH_SAMPLE, din);
    synth_osc_block::smooth(&drive_out, cout, SYNTH_DSP_SMOOTH_SAMPLE, dout);
    drive_stage(y, din, dout, context->out);
}
