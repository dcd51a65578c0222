#include "dsp/osc/exciters.h"

#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/exciter_data.h"
#include "dsp/osc/osc_block.h"

namespace {

constexpr float kGainSmooth = 0.994258225f;
constexpr float kTwoPow31Recip = 4.65661287e-10f; // 2^-31
constexpr float kTwoPow32Recip = 2.32830644e-10f; // 2^-32

// The level the voice hands over, held to 0..1 (NaN reads 0).
inline float clamped_level(float level)
{
    if (!(level > 0.0f))
        return 0.0f;
    return level < 1.0f ? level : 1.0f;
}

// Reading speed 2^((y - 128) / 12) for 0 <= y < 256, scaled to `one`.
inline uint32_t reading_speed(float y, float one)
{
    const int whole = (int) y;
    const int fine = (int) ((y - (float) whole) * 256.0f);
    return (uint32_t) (synth_dsp_ratio_semitone_table[whole] * one * synth_dsp_ratio_fine_table[fine]);
}

} // namespace

void synth_dsp_exciter_lowpass_t::set(int index)
{
    g = synth_dsp_exciter_filter_table.g[index];
    r = 2.0f;
    h = synth_dsp_exciter_filter_table.h[index];
}

// ---------------------------------------------------------------------------
// Strike
// ---------------------------------------------------------------------------

void synth_dsp_osc_strike::render(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const float h = synth_dsp_param_unipolar(record, TIMBRE_BYTE, context->slots);
    const float m = synth_dsp_param_unipolar(record, MALLET_BYTE, context->slots);
    const float level = clamped_level(context->level);
    // The trigger byte is a raw index: modulation does not apply to it.
    const bool trig = context->retrigger != 0 || synth_dsp_read_trigger(context->triggers, record[TRIGGER_BYTE]);
    const int index = synth_dsp_index(h * 256.0f, 256);
    float* out = context->out;

    float target;
    bool filtered = true;
    bool fading = false;
    float tail[SYNTH_BLOCK_SIZE];
    if (m <= 0.33f)
    {
        fading = play_samples(out, tail, m, h, trig);
        target = level * 1.2f * 2.5f;
        filtered = false;
    }
    else if (m >= 0.66f)
    {
        tail_left = 0; // another mallet: the hits stop, their fade too
        if (trig)
        {
            const float q = (float) synth_random_next() * kTwoPow31Recip - 1.0f;
            period = 1.0f - 0.6f * q * q;
            wait = 0;
            envelope = 1.0f;
        }
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            out[n] = 0.0f;
        // Without breath nothing bounces: the block stays silent and the
        // gain and filter hold.
        if (level == 0.0f)
            return;
        play_particles(out, m, synth_dsp_exciter_filter_table.amplitude[index]);
        target = level * 2.5f;
    }
    else
    {
        tail_left = 0;
        play_impulse(out, m, synth_dsp_exciter_filter_table.amplitude[index], trig);
        target = level * 2.5f;
    }

    if (trig || context->settle)
        gain = target;
    float gains[SYNTH_BLOCK_SIZE];
    synth_osc_block::smooth(&gain, target, kGainSmooth, gains);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] *= gains[n];
    if (fading)
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            out[n] += tail[n] * tail_gain;

    if (filtered)
    {
        filter.set(index);
        // A local copy keeps the recursion in registers (out could alias
        // the members).
        synth_dsp_exciter_lowpass_t f = filter;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            out[n] = f.step(out[n]);
        filter = f;
    }
}

namespace {

// Two hits of the bank mixed by a weight, as the samples mode reads them.
struct strike_pair
{
    const int8_t* a;
    const int8_t* b;
    uint32_t a_end, b_end; // interpolation reads bytes i and i + 1, so a hit plays while i < length - 1
    float w;

    strike_pair(int first, float weight)
        : w(weight)
    {
        const uint64_t* offsets = synth_dsp_strike_sample_offsets;
        a = synth_dsp_strike_sample_bank + offsets[first];
        b = synth_dsp_strike_sample_bank + offsets[first + 1];
        a_end = (uint32_t) (offsets[first + 1] - offsets[first]) - 1;
        b_end = (uint32_t) (offsets[first + 2] - offsets[first + 1]) - 1;
    }

    // The pair at 16.16 position pos, and whether it has not ended.
    bool read(uint32_t pos, float& value) const
    {
        const uint32_t i = pos >> 16;
        const float f = (float) (pos & 0xFFFF) * (1.0f / 65536.0f);
        float va = 0.0f, vb = 0.0f;
        if (i < a_end)
            va = (float) a[i] + (float) (a[i + 1] - a[i]) * f;
        if (i < b_end)
            vb = (float) b[i] + (float) (b[i + 1] - b[i]) * f;
        value = (va + (vb - va) * w) * (1.0f / 128.0f);
        return i < a_end || i < b_end;
    }
};

} // namespace

// Returns true when `tail` holds the fading end of the previous hit (before
// its gain).
bool synth_dsp_osc_strike::play_samples(float* out, float* tail, float m, float h, bool trig)
{
    // Mallet 0 plays hit 8 alone; up to 0.33 the pair moves toward hits 0 and 1.
    const float x = 8.0f - 24.0f * m;
    int first = (int) x;
    float w = x - (float) first;
    if (first >= 8)
    {
        first = 7;
        w = 1.0f;
    }
    const uint32_t step = reading_speed(70.0f * h + 93.0f, 65536.0f);
    const strike_pair pair(first, w);
    if (hit_step == 0)
    {
        hit_first = first;
        hit_weight = w;
        hit_step = step;
    }

    if (trig)
    {
        // The hit playing until now fades as it was read: a new mallet or
        // timbre reads the same position elsewhere, a jump.
        float value;
        if (strike_pair(hit_first, hit_weight).read(position, value))
        {
            tail_position = position;
            tail_left = TAIL;
            tail_gain = gain;
            tail_first = hit_first;
            tail_weight = hit_weight;
            tail_step = hit_step;
        }
        position = 0;
    }
    hit_first = first;
    hit_weight = w;
    hit_step = step;
    uint32_t pos = position;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        // Once both hits have ended the position rests until the next trigger.
        if (pair.read(pos, out[n]))
            pos += step;
    }
    position = pos;

    if (tail_left == 0)
        return false;
    const strike_pair fading(tail_first, tail_weight);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        float value = 0.0f;
        if (tail_left != 0 && fading.read(tail_position, value))
            tail_position += tail_step;
        tail[n] = tail_left != 0 ? value * (float) tail_left * (1.0f / (float) TAIL) : 0.0f;
        tail_left = tail_left != 0 ? tail_left - 1 : 0;
    }
    return true;
}

void synth_dsp_osc_strike::play_impulse(float* out, float m, float a, bool trig)
{
    if (trig)
    {
        const float v = 3.0f * m - 0.99f;
        countdown = (uint32_t) (v * v * 4096.0f) + 64;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        float y = 0.0f;
        if (countdown != 0)
        {
            --countdown;
            if (countdown == 0)
                y = a;
        }
        out[n] = y;
    }
    // A small click of random height at the trigger, before the impulse.
    if (trig)
        out[0] = (0.15f - 0.4f * (float) synth_random_next() * kTwoPow32Recip) * a;
}

void synth_dsp_osc_strike::play_particles(float* out, float m, float a)
{
    const float d = 2.98f - 3.0f * m;
    const float decay = 1.0f - 0.5f * d * d;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        if (wait != 0)
        {
            --wait;
            continue;
        }
        const float r1 = (float) synth_random_next() * kTwoPow31Recip - 1.0f;
        const float s = 0.5f * r1 * r1 + 1.05f;
        if (synth_random_next() >= 0xB3333301u)
        {
            // 30 percent: a longer bounce, never much beyond what is left.
            period *= s;
            const float limit = envelope + 0.25f;
            if (period > limit)
                period = limit;
        }
        else if (synth_random_next() <= 0x4CCCCCFFu)
        {
            period /= s;
            if (!(period > 0.02f))
                period = 0.02f;
        }
        wait = (uint32_t) (period * 7200.00049f);
        const float e = 1.0f - envelope;
        out[n] = (1.0f - e * e) * period * a;
        envelope *= decay;
    }
}

// ---------------------------------------------------------------------------
// Wind
// ---------------------------------------------------------------------------

void synth_dsp_osc_wind::render(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const float timbre = synth_dsp_param(record, TIMBRE_BYTE, context->slots);
    const float color = synth_dsp_param(record, COLOR_BYTE, context->slots);
    const float flow = synth_dsp_param(record, FLOW_BYTE, context->slots);
    const float level = clamped_level(context->level);

    // 1/32 to 2 table bytes per sample.
    const uint32_t speed = reading_speed(timbre < 127.0f ? 0.5625f * timbre + 68.0f : 140.0f, 131072.0f);
    // The window spans 32,768 bytes (the 15.17 position wraps there) and
    // starts 64 bytes further into the brighter part per step of color.
    const int8_t* t = synth_dsp_wind_noise_table + (uint32_t) (color < 127.0f ? 64.0f * color : 8192.0f);
    const uint32_t jump = (uint32_t) (flow < 127.0f ? 255.992188f * flow : 32767.0f) << 17;

    // All-pass stages: write offset, read offset (delays 125, 179, 268, 443).
    static constexpr uint32_t kStages[4][2] = {{0, 125}, {127, 306}, {308, 576}, {578, 1021}};
    constexpr float c = 0.625f;

    float* out = context->out;
    uint32_t pos = position, k = index;
    float gn = synth_dsp_osc_settled(context, gain, level);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const uint32_t i = pos >> 17;
        const float f = (float) (pos & 0x1FFFF) * (1.0f / 131072.0f);
        float x = ((float) t[i] + (float) (t[i + 1] - t[i]) * f) * 0.00787401572f;
        pos += speed;
        if (synth_random_next() <= 0x28F5C27u) // 1 percent
            pos = jump;

        gn = synth_dsp_smooth(gn, level, kGainSmooth);
        x *= gn;

        k = (k - 1) & (RING - 1);
        for (const auto& stage : kStages)
        {
            const float a = ring[(k + stage[1]) & (RING - 1)];
            const float v = a * c + x;
            ring[(k + stage[0]) & (RING - 1)] = v;
            x = a - c * v;
        }
        out[n] = x;
    }
    position = pos;
    index = k;
    gain = gn;
}

// ---------------------------------------------------------------------------
// Bow
// ---------------------------------------------------------------------------

void synth_dsp_osc_bow::render(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const float p = synth_dsp_param_unipolar(record, PRESSURE_BYTE, context->slots);
    const float l = p * p * p * p;
    const float threshold = l / 8.0f + 0.0001f;
    const float timbre = synth_dsp_param(record, TIMBRE_BYTE, context->slots);
    if (context->retrigger)
        sign = 0.5f;
    filter.set(timbre < 127.0f ? (int) (2.0f * timbre) : 256);

    float* out = context->out;
    float w = sign;
    synth_dsp_exciter_lowpass_t f = filter; // in registers: out could alias it
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float u = (float) synth_random_next() * kTwoPow31Recip; // 0..2
        // Flips with probability threshold / 2 per sample: rare, and more
        // frequent under more pressure.
        if (u < threshold)
            w = -w;
        const float v = u - 1.0f;
        out[n] = f.step(w + l * (v - 0.5f - w));
    }
    filter = f;
    sign = w;
}
