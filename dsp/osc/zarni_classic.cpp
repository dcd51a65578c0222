#include "dsp/osc/zarni_classic.h"

#include "base/dsp_math.h"

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;

// A pulse threshold from a 16-bit width value: half a cycle at 0, narrowing
// to 768/65536 of a cycle at 32000 and above.
uint32_t pulse_threshold(int32_t width)
{
    return (uint32_t) (32768 - (width < 32000 ? width : 32000)) << 16;
}

// The second saw of a two-saw sum starts at least 1024/65536 into the cycle.
uint32_t two_saw_threshold(int32_t width)
{
    return (uint32_t) (width > 1024 ? width : 1024) << 16;
}

// Threshold of the two-saw or the pulse waveform of a set.
uint32_t waveform_threshold(bool saw, int32_t width)
{
    return saw ? two_saw_threshold(width) : pulse_threshold(width);
}

// Cross-fade of a and b by a 16-bit weight w (b at 65535).
int32_t crossfade(int32_t a, int32_t b, uint32_t w)
{
    return (int32_t) (((int64_t) b * w + (int64_t) a * (w ^ 0xFFFFu)) >> 16);
}

// Part of an edge of height j (16-bit) given to the current and next sample.
int32_t scaled_now(uint32_t t, int32_t j)
{
    return (synth_dsp_zarni_edge_now(t) * j) >> 15;
}

int32_t scaled_next(uint32_t t, int32_t j)
{
    return (-(synth_dsp_zarni_edge_next(t) * j)) >> 15;
}

} // namespace

void synth_dsp_osc_zarni_csaw::render(synth_dsp_osc_context_t* c)
{
    const float notch = synth_dsp_zarni_param(c, 4, &notch_smoother);
    const float depth = synth_dsp_zarni_param(c, 5, &depth_smoother);
    threshold = (uint32_t) synth_dsp_zarni_x16(notch) * 49152u;
    const int32_t d = synth_dsp_zarni_x16(depth);
    bias = (int16_t) ((32767 - d) >> 4);
    step_level = (int16_t) ((d >> 2) - 2048);
    const int32_t fall = synth_dsp_zarni_s16(step_level - 16383);

    const float target = synth_dsp_osc_increment(synth_dsp_zarni_pitch(c));
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const uint32_t inc = synth_dsp_zarni_increment(synth_dsp_block_ramp_at(ramp, i));
        if (inc < 65536u)
        {
            c->out[i] = 0.0f;
            continue;
        }
        // Eight increments at least; above pitch 114.5 that exceeds 32 bits.
        const uint64_t widest = 8ull * inc;
        if (threshold < widest)
            threshold = widest > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t) widest;
        const uint32_t h = inc >> 16;
        phase += inc;
        const bool wrapped = phase < inc;
        int32_t base = (int32_t) (phase >> 18);
        int32_t n = 0;
        int32_t cur = next;
        if (!high && phase >= threshold)
        {
            const uint32_t t = synth_dsp_zarni_edge_time(phase - threshold, h);
            const int32_t j = synth_dsp_zarni_s16(base - held);
            cur += scaled_now(t, j);
            n = scaled_next(t, j);
            high = true;
        }
        if (high && wrapped)
        {
            held = step_level;
            const uint32_t t = synth_dsp_zarni_edge_time(phase, h);
            cur += scaled_now(t, fall);
            n += scaled_next(t, fall);
            high = false;
            if (phase >= threshold)
            {
                high = true;
                const uint32_t u = synth_dsp_zarni_edge_time(phase - threshold, h);
                const int32_t j = base - step_level;
                cur += scaled_now(u, j);
                n += scaled_next(u, j);
            }
        }
        if (phase < threshold)
            base = held;
        const uint32_t v = (uint32_t) ((bias + 2 * cur) * 13 + 6602752) >> 3;
        c->out[i] = (float) synth_dsp_zarni_s16((int32_t) v) * kScale;
        next = base + n;
    }
    previous_increment = target;
}

void synth_dsp_osc_zarni_morph::render(synth_dsp_osc_context_t* c)
{
    const int32_t w = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &waveform_smoother));
    if (w <= 10922)
    {
        shape1 = 0;
        shape2 = 1;
        balance = (uint16_t) (6 * w);
    }
    else
    {
        shape1 = 2;
        shape2 = 1;
        if (w <= 21845)
            balance = (uint16_t) (1 - 6 * w);
        else
        {
            balance = 0;
            const int32_t v = synth_dsp_zarni_s16(3 * w);
            threshold = 0x80020000u - ((uint32_t) (v < 32002 ? v : 32002) << 16);
        }
    }
    const int32_t a = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &tone_smoother));
    tone_level = 16384 - (a >> 1);
    tone_gain = 2 * a;
    const int32_t m = synth_dsp_zarni_s16(synth_dsp_zarni_fixed_pitch(synth_dsp_zarni_pitch(c)));
    int32_t x = tone_level + m;
    x = x < 0 ? 0 : x > 32767 ? 32767 : x;
    const int32_t cutoff = synth_dsp_zarni_lookup_88(synth_dsp_zarni_svf_cutoff_table, (uint32_t) x * 2u);
    int32_t drive = tone_gain;
    if (m >= 10241)
    {
        drive = tone_gain - 16 * m + 163840; // the overdrive fades out above pitch 80
        drive = drive < 0 ? 0 : drive;
    }
    int32_t y = lowpass;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const uint32_t inc = synth_dsp_zarni_pitch_increment(synth_dsp_zarni_block_ramp(previous_pitch, m, i));
        const int32_t o1 = synth_dsp_zarni_shape_step(shape1, osc1, inc, threshold);
        const int32_t o2 = synth_dsp_zarni_shape_step(shape2, osc2, inc, threshold);
        const int32_t mix = crossfade(o1, o2, balance);
        y = synth_dsp_zarni_clamp16((((mix - y) * cutoff) >> 15) + y);
        const int32_t shaped = synth_dsp_zarni_lookup_88(synth_dsp_zarni_overdrive_table, (uint32_t) (y + 32768));
        c->out[i] = (float) crossfade(mix, shaped, (uint32_t) drive) * kScale;
    }
    lowpass = (int16_t) y;
    previous_pitch = m;
}

void synth_dsp_osc_zarni_sawsqr::render(synth_dsp_osc_context_t* c)
{
    const int32_t t = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &timbre_smoother));
    const float waveform = synth_dsp_zarni_param(c, 5, &waveform_smoother);
    const uint32_t saw_threshold = two_saw_threshold(t);
    const uint32_t pulse_at = pulse_threshold(t);
    const float target = synth_dsp_osc_increment(synth_dsp_zarni_pitch(c));
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    const synth_dsp_block_ramp_t fade = synth_dsp_block_ramp(previous_waveform, waveform);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const uint32_t inc = synth_dsp_zarni_increment(synth_dsp_block_ramp_at(ramp, i));
        const int32_t s = synth_dsp_zarni_saw_step(saw, inc, saw_threshold);
        const int32_t q = synth_dsp_zarni_square_step(pulse, 0, nullptr, inc, pulse_at);
        const uint32_t m = (uint16_t) (int32_t) (synth_dsp_block_ramp_at(fade, i) * 65535.0f);
        c->out[i] = (float) crossfade(s, (q * 37888) >> 16, m) * kScale;
    }
    previous_increment = target;
    previous_waveform = waveform;
}

void synth_dsp_osc_zarni_sub::render(synth_dsp_osc_context_t* c)
{
    const int32_t width = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &width_smoother));
    const int32_t k = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &sub_smoother));
    // The sub is loudest at both ends and silent in the middle.
    const int shift = k < 16384 ? 2 : 1;
    const uint32_t mix = k < 16384 ? (uint32_t) ((2 * k) ^ 0x7FFE) : (uint16_t) (2 * k - 32768);
    const bool saw = c->record[WAVEFORM_BYTE] == 1;
    set_t& s = saw ? saw_set : square_set;
    const uint32_t threshold = waveform_threshold(saw, width);

    const float target = synth_dsp_osc_increment(synth_dsp_zarni_pitch(c));
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(s.previous_increment, target);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const uint32_t inc = synth_dsp_zarni_increment(synth_dsp_block_ramp_at(ramp, i));
        const int32_t main = saw ? synth_dsp_zarni_saw_step(s.main, inc, threshold)
                                 : synth_dsp_zarni_square_step(s.main, 0, nullptr, inc, threshold);
        const int32_t sub = synth_dsp_zarni_square_step(s.sub, 0, nullptr, inc >> shift, 0x80000000u);
        c->out[i] = (float) crossfade(main, sub, mix) * kScale;
    }
    s.previous_increment = target;
}

void synth_dsp_osc_zarni_fold::render(synth_dsp_osc_context_t* c)
{
    const int32_t a = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &fold_smoother));
    const uint32_t balance = (uint16_t) (2 * synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &waveform_smoother)));
    const float p = synth_dsp_zarni_pitch(c);
    const int32_t m = synth_dsp_zarni_s16(synth_dsp_zarni_fixed_pitch(p));
    // Anti-aliasing: less gain (fewer folds) toward the top of the range.
    int32_t sine_limit = 0, triangle_limit = 0;
    if (m <= 17237)
    {
        sine_limit = 103423 - 6 * m;
        sine_limit = sine_limit < 32767 ? sine_limit : 32767;
        if (m <= 14921)
        {
            triangle_limit = 104447 - 7 * m;
            triangle_limit = triangle_limit < 32767 ? triangle_limit : 32767;
        }
    }
    const int32_t sine_gain = (a * sine_limit) >> 15;
    const int32_t triangle_gain = (a * triangle_limit) >> 15;

    const float target = synth_dsp_osc_increment(p);
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    auto gain = [](int32_t g) { return (int32_t) (((uint32_t) g * 61440u + 134217728u) >> 16); };
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const uint32_t half = synth_dsp_zarni_increment(synth_dsp_block_ramp_at(ramp, i)) >> 1;
        const int32_t gs = gain(synth_dsp_zarni_block_ramp(previous_sine_gain, sine_gain, i));
        const int32_t gt = gain(synth_dsp_zarni_block_ramp(previous_triangle_gain, triangle_gain, i));
        int32_t sine = 0, triangle = 0;
        for (int k = 0; k < 2; ++k)
        {
            sine_phase += half;
            const int32_t s = synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, sine_phase);
            const int32_t ys = synth_dsp_zarni_s16((s * gs) >> 15);
            sine += synth_dsp_zarni_lookup_88(synth_dsp_zarni_sine_fold_table, (uint32_t) (ys + 32768)) >> 1;

            triangle_phase += half;
            const int32_t q = (int32_t) (triangle_phase >> 16);
            const int32_t tri = synth_dsp_zarni_s16(q < 32768 ? 2 * q - 32768 : 98303 - 2 * q);
            const int32_t yt = synth_dsp_zarni_s16((tri * gt) >> 15);
            triangle += synth_dsp_zarni_lookup_88(synth_dsp_zarni_triangle_fold_table, (uint32_t) (yt + 32768)) >> 1;
        }
        c->out[i] = (float) crossfade(synth_dsp_zarni_s16(sine), synth_dsp_zarni_s16(triangle), balance) * kScale;
    }
    previous_increment = target;
    previous_sine_gain = sine_gain;
    previous_triangle_gain = triangle_gain;
}

float synth_dsp_zarni_sync_ratio(float s)
{
    return synth_dsp_fast_pow2(5.3333335f * s);
}

void synth_dsp_osc_zarni_sync::render(synth_dsp_osc_context_t* c)
{
    const float ratio = synth_dsp_zarni_sync_ratio(synth_dsp_zarni_param(c, 4, &sync_smoother));
    const float b = synth_dsp_zarni_param(c, 5, &balance_smoother);
    const int32_t width = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 7, &width_smoother));
    const bool saw = c->record[WAVEFORM_BYTE] == 1;
    set_t& s = saw ? saw_set : square_set;
    const uint32_t threshold = waveform_threshold(saw, width);

    const float target = synth_dsp_osc_increment(synth_dsp_zarni_pitch(c));
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(s.previous_increment, target);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const float f = synth_dsp_block_ramp_at(ramp, i);
        float g = ratio * f;
        g = g < 0.95f ? g : 0.95f; // the slave never passes 0.95 cycle per sample
        const uint32_t inc = synth_dsp_zarni_increment(f), slave_inc = synth_dsp_zarni_increment(g);
        uint8_t sync = 0;
        int32_t m, l;
        if (saw)
        {
            m = synth_dsp_zarni_sync_step(s.master, 0, &sync, inc, threshold);
            l = synth_dsp_zarni_sync_step(s.slave, sync, nullptr, slave_inc, threshold);
        }
        else
        {
            m = synth_dsp_zarni_square_step(s.master, 0, &sync, inc, threshold);
            l = synth_dsp_zarni_square_step(s.slave, sync, nullptr, slave_inc, threshold);
        }
        const float mf = (float) m / 32767.0f, lf = (float) l / 32767.0f;
        c->out[i] = ((lf - mf) * b + mf) * 0.75f;
    }
    s.previous_increment = target;
}
