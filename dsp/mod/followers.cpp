#include "dsp/mod/followers.h"

#include "base/dsp_math.h"
#include "base/tables.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

std::array<float, 129> sample_coefs()
{
    std::array<float, 129> t{};
    for (int i = 0; i < 129; ++i)
        t[(size_t) i] = (float) std::pow((double) synth_dsp_glide_coef_table[i], 1.0 / 48.0);
    return t;
}

const std::array<float, 129> sample_coef_values = sample_coefs();

// The audio buffer of byte 1, or null for a byte of 5 or more.
const float* follower_input(const synth_dsp_mod_context_t* c)
{
    const uint8_t a = c->record[1];
    return a < SYNTH_AUDIO_COUNT ? c->audio[a] : nullptr;
}

// Position 0..127 of a time byte in the coefficient tables.
float time_position(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_mod_unipolar(c, k) * 127.0f;
}

// Gain byte: v / 32 below 127, 4.0 at 127.
float gain_of(float v)
{
    return v >= 127.0f ? 4.0f : v / 32.0f;
}

// Whether every sample of the block is 0 (either sign).
bool silent(const float* in)
{
    int loud = 0;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        loud |= (int) (in[n] != 0.0f);
    return loud == 0;
}

// Whether every value is +0, bit for bit: a follower whose state is all +0
// stays there through a silent block (each step then adds and scales only
// zeros, and x - +0 and +0 + +-0 keep no minus sign), so such a block can
// be skipped.
template <class... T>
bool at_rest(T... values)
{
    return ((std::bit_cast<uint32_t>(values) == 0u) && ...);
}

} // namespace

float synth_dsp_mod_follower_sample_coef(float x)
{
    return synth_dsp_table_lerp(sample_coef_values.data(), sample_coef_values.size(), x);
}

void synth_dsp_mod_envelope_follower::process(synth_dsp_mod_context_t* c)
{
    const float* in = follower_input(c);
    if (in == nullptr)
    {
        synth_dsp_mod_output(c, 0.0f);
        return;
    }
    const float rise = synth_dsp_mod_follower_sample_coef(time_position(c, 2));
    const float fall = synth_dsp_mod_follower_sample_coef(time_position(c, 3));
    float m = value;
    if (!(at_rest(m) && silent(in)))
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const float a = std::sqrt(std::fabs(synth_dsp_mod_sample(in[n])));
            m = synth_dsp_smooth(m, a, m <= a ? rise : fall);
        }
    value = m;
    const float v = synth_dsp_mod_param(c, 4);
    const float floor = v >= 127.0f ? 0.999f : 0.0078046876f * v;
    const float g = gain_of(synth_dsp_mod_param(c, 5));
    const float above = m - floor > 0.0f ? m - floor : 0.0f;
    synth_dsp_mod_output(c, synth_dsp_mod_limit(above * g / (1.0f - floor), 0.0f, 1.0f));
}

float synth_dsp_mod_timbre_stage_coef(float w)
{
    const auto t = [](float y) { const float y2 = y * y; return y * (1.0f + y2 * (0.31755f + 0.2033f * y2)); };
    constexpr float half_pi = 1.5707964f;
    float b;
    if (w < 0.5f)
        b = 1.0f / (1.0f + t(w * half_pi));
    else if (w < 1.0f)
        b = 1.0f - 1.0f / (1.0f + t(half_pi - w * half_pi));
    else
        b = 0.0f;
    return 1.0f - b;
}

void synth_dsp_mod_timbre_follower::process(synth_dsp_mod_context_t* c)
{
    const float* in = follower_input(c);
    if (in == nullptr)
    {
        synth_dsp_mod_output(c, 0.0f);
        return;
    }
    const float s = synth_dsp_mod_param(c, 6);
    const float note = s >= 127.0f ? 44.449997f : 120.65f - 0.59531254f * s;
    const float g = synth_dsp_mod_timbre_stage_coef(1.5f * synth_dsp_note_increment(note));
    const float floor = synth_dsp_mod_unipolar(c, 4);
    float e = energy, hi = high_energy;
    const bool skip = at_rest(e, hi, stage[0], stage[1], stage[2], stage[3]) && silent(in);
    // The stages in locals: the compiler would otherwise keep them in
    // memory, as stores to them might change the input for all it knows.
    float st[4] = {stage[0], stage[1], stage[2], stage[3]};
    for (int n = 0; n < SYNTH_BLOCK_SIZE && !skip; ++n)
    {
        float x = synth_dsp_mod_sample(in[n]);
        if (std::fabs(x) < floor)
            x = 0.0f;
        const float y = synth_dsp_soft_clip(x);
        float l[4];
        float stage_in = y;
        for (int k = 0; k < 4; ++k)
        {
            const float v = (stage_in - st[k]) * g;
            const float o = st[k] + v;
            st[k] = o + v;
            l[k] = o;
            stage_in = o;
        }
        const float h = y - 4.0f * l[0] + 6.0f * l[1] - 4.0f * l[2] + l[3];
        e = synth_dsp_smooth(e, x * x, SYNTH_DSP_SMOOTH_SAMPLE);
        hi = synth_dsp_smooth(hi, h * h, SYNTH_DSP_SMOOTH_SAMPLE);
    }
    for (int k = 0; k < 4; ++k)
        stage[k] = st[k];
    energy = e;
    high_energy = hi;
    const float b = 1000.0f * hi / (e + 1.0f);
    const float rise = synth_dsp_table_lerp(synth_dsp_glide_coef_table, time_position(c, 2));
    const float fall = synth_dsp_table_lerp(synth_dsp_glide_coef_table, time_position(c, 3));
    value = synth_dsp_smooth(value, b, value <= b ? rise : fall);
    synth_dsp_mod_output(c, synth_dsp_mod_limit(value * gain_of(synth_dsp_mod_param(c, 5)), 0.0f, 1.0f));
}

namespace {

// The climb of the detection value within one block that counts as an onset.
constexpr float kOnsetRise = 1.0f / 64.0f;

// Attack and release coefficients for 1, 50, 100 and 150 ms: exp(-1 / (t 48000)).
constexpr float drum_coefs[5] = {0.97938216f, 0.99958342f, 0.99979168f, 0.99986112f, 0.99986112f};

float drum_coef(float v)
{
    return synth_dsp_table_lerp(drum_coefs, v >= 127.0f ? 3.0f : 3.0f * v / 128.0f);
}

struct svf_t
{
    float g, k, h;
};
constexpr svf_t filter_a = {0.011306921f, 2.011306921f, 0.977764f};
constexpr svf_t filter_b = {0.12120319f, 2.12120319f, 0.79548389f};

// One trapezoidal state-variable filter sample: low-pass and high-pass.
inline void svf(const svf_t& f, float x, float& s1, float& s2, float& lp, float& hp)
{
    hp = (x - (f.k * s1 + s2)) * f.h;
    const float v1 = f.g * hp;
    const float bp = s1 + v1;
    const float v2 = f.g * bp;
    lp = s2 + v2;
    s1 = bp + v1;
    s2 = lp + v2;
}

} // namespace

void synth_dsp_mod_drum_trigger::process(synth_dsp_mod_context_t* c)
{
    const float* in = follower_input(c);
    if (in == nullptr)
    {
        synth_dsp_mod_output(c, 0.0f);
        return;
    }
    const float attack = drum_coef(synth_dsp_mod_param(c, 2));
    const float release = drum_coef(synth_dsp_mod_param(c, 3));
    float sum = 0.0f;
    bool skip = at_rest(low_s1, low_s2, high_s1, high_s2) && silent(in);
    for (const band_t& b : bands)
        skip = skip && at_rest(b.e1, b.e2, b.peak, b.envelope);
    for (int n = 0; n < SYNTH_BLOCK_SIZE && !skip; ++n)
    {
        const float x = synth_dsp_mod_sample(in[n]);
        float lp_a, hp_a, lp_b, hp_b;
        svf(filter_a, x, low_s1, low_s2, lp_a, hp_a);
        svf(filter_b, x, high_s1, high_s2, lp_b, hp_b);
        const float e[3] = {lp_a * lp_a, lp_b * lp_b, hp_b * hp_b};
        float total = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            band_t& b = bands[k];
            const float e0 = e[k];
            if (b.e2 < b.e1 && b.e1 < e0 && b.peak < e0)
                b.peak = e0;
            float d;
            if (b.e1 >= b.e2 && b.e1 >= e0)
            {
                b.peak = b.e1;
                d = b.e1;
            }
            else
                d = b.peak;
            b.e2 = b.e1;
            b.e1 = e0;
            b.envelope = synth_dsp_smooth(b.envelope, d, b.envelope < d ? attack : release);
            total += b.envelope;
        }
        sum += std::sqrt(total > 0.0f ? total : 0.0f);
    }
    const float gain = gain_of(synth_dsp_mod_param(c, 5));
    const float v = synth_dsp_mod_limit(gain * sum / 48.0f - synth_dsp_mod_unipolar(c, 4), 0.0f, 1.0f);
    // An onset is a climb of more than kOnsetRise within one block: a steady
    // tone, whose value wanders by float steps, and a slow swell never climb
    // that fast. A hit fires once: after firing, the trigger waits until the
    // value has fallen by as much from its peak before it can fire again.
    const bool rising = v - previous > kOnsetRise;
    previous = v;
    const bool fire = rising && armed;
    if (fire)
    {
        armed = false;
        peak = v;
    }
    else if (!armed)
    {
        peak = v > peak ? v : peak;
        armed = v < peak - kOnsetRise;
    }
    if (fire)
        synth_dsp_mod_fire(c, 6);
    synth_dsp_mod_output(c, rising ? 0.0f : v);
}
