#include "dsp/fx/snare_drum.h"

#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int SEND_BYTE = 2, DRY_WET_BYTE = 3;
constexpr float INPUT_POLE = 0.99942434f;
constexpr float FOLLOWER_POLE = 0.9857073f;
constexpr float HEAD_POLE = 0.8659238f;
constexpr float STRIKE_POLE = 0.99712497f;
constexpr float PHI1_POLE = 0.9857073f;
constexpr float PHI2_POLE = 0.9305503f;
constexpr float LOOP_POLE = 0.99712497f;
constexpr float MIN_CUTOFF = 0.000020833333f; // 1 Hz
constexpr float MAX_LINEAR_CUTOFF = 0.14791666f;
constexpr float ROTATION_C = 0.6373666f, ROTATION_S = 0.7704457f;

float clamp_delay(float d)
{
    if (!(d >= 1.0f)) // NaN too
        return 1.0f;
    return d > 2400.0f ? 2400.0f : d;
}

float read_line(const synth_dsp_snare_line_t& line, float delay)
{
    const float length = (float) line.length;
    float p = (float) line.write - delay;
    while (p < 0.0f)
        p += length;
    while (p > length)
        p -= length;
    int64_t i = (int64_t) p;
    const float f = p - (float) i;
    const int64_t i0 = i >= line.length ? 0 : i;
    const int64_t i1 = i0 + 1 >= line.length ? 0 : i0 + 1;
    return line.data[i0] + (line.data[i1] - line.data[i0]) * f;
}

void write_line(synth_dsp_snare_line_t& line, float x)
{
    line.data[line.write] = x;
    if (++line.write >= line.length)
        line.write = 0;
}

// Linear read of the 128-step sine table at 128 frac(y).
float sine_at(float y)
{
    float fr = y - std::trunc(y);
    if (fr < 0.0f)
        fr += 1.0f;
    const float x = fr * 128.0f;
    const int j = synth_dsp_index(x, 127);
    const float* t = synth_dsp_sine128_table;
    return t[j] + (t[j + 1] - t[j]) * (x - (float) j);
}

// (cos 2 pi phi, sin 2 pi phi).
void rotation(float phi, float* c, float* s)
{
    *c = sine_at(phi + 0.25f);
    *s = sine_at(phi);
}

float loop_coefficient(float f)
{
    if (!(f >= MIN_CUTOFF))
        f = MIN_CUTOFF;
    return f < MAX_LINEAR_CUTOFF ? 6.2831855f * f : 0.9293878f;
}

float clamp_cutoff(float hz)
{
    if (!(hz >= 1.0f))
        hz = 1.0f;
    if (hz > 10000.0f)
        hz = 10000.0f;
    return hz / 48000.0f;
}
} // namespace

float synth_dsp_snare_sqrt(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    int e = 0;
    const float m = std::frexp(x, &e); // x = m 2^e, m in [0.5, 1)
    const int k = e - 1;               // x = (1 + t) 2^k
    const float t = 2.0f * m - 1.0f;
    const float t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    const float p = 1.0f + 0.49959806f * t - 0.12047308f * t2 + 0.04585425f * t4 - 0.010765647f * t8;
    const int half = k >= 0 ? k / 2 : -((1 - k) / 2); // floor(k / 2)
    float s = std::ldexp(p, half);
    if (k & 1)
        s *= 1.4142135f;
    return s;
}

void synth_dsp_fx_snare_drum::init(void* scratch)
{
    float* f = static_cast<float*>(scratch);
    std::memset(f, 0, scratch_bytes);
    for (int k = 0; k < LINE_COUNT; ++k)
        lines[k] = synth_dsp_snare_line_t{f + LINE_LENGTH * k, LINE_LENGTH, 0};
}

void synth_dsp_fx_snare_drum::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    float* wet = c->scratch;
    synth_dsp_fx_send(&send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, wet);

    const float tn = synth_dsp_param_unipolar(rec, TUNING_BYTE, slots);
    const float bz = synth_dsp_param_unipolar(rec, BUZZ_BYTE, slots);
    const float e = synth_dsp_param_unipolar(rec, DAMPING_BYTE, slots);
    const float an = synth_dsp_param_unipolar(rec, DISTANCE_BYTE, slots);
    const float gt = 1.0f - tn;
    const float mb = 1.0f - bz;

    // Damping below the middle closes the loop low-pass from 9 kHz toward
    // 2 kHz; above it the loop high-pass rises from 1 Hz toward 200 Hz.
    const float xl = 2.0f * std::fmin(std::fmax(e, 0.0f), 0.5f);
    const float a_lp = clamp_cutoff(xl == 0.0f ? 2000.0f : 2000.0f + 7000.0f * synth_dsp_snare_sqrt(xl));
    const float xh = 2.0f * std::fmin(std::fmax(e, 0.5f), 1.0f) - 1.0f;
    const float a_hp = clamp_cutoff(std::fmax(200.0f * xh * xh, 1.0f));

    const float q = 0.0025f * e * e * e;
    const float c2 = 0.995f + q;
    const float w2 = 0.005f - q;
    const float g = (3.0f * gt + 5.0f + 2.0f * an - 5.0f * mb) * 0.000014516f + 0.999928f;
    const float oa = an + 2.0f;
    const float ob = 10.0f * gt - 0.5f;
    const float mb2 = mb * mb;
    const float gain_target = 0.975f - 0.275f * mb2 * mb2;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float u = wet[n];
        // Input high-pass: one low-pass subtracted, then three one-pole stages.
        input_lowpass = u + INPUT_POLE * (input_lowpass - u);
        float x = input_lowpass - u;
        for (float& s : input_highpass)
        {
            const float y = INPUT_POLE * (x + s);
            s = y - x;
            x = y;
        }
        const float v = x;

        const float m = -v - u;
        low_follower = (low_follower - m) * FOLLOWER_POLE + m;

        // The activity holds at 1 while there is input and decays otherwise;
        // g can exceed 1 at some settings, so it never rises above 1.
        if (std::fabs(v) > 0.0001f)
            activity = 1.0f;
        else
            activity = std::fmin(activity * g, 1.0f);

        const uint32_t r1 = synth_random_next();
        const float strike_target = clamp_delay((5.0f * low_follower + oa) * 48.0f);
        const float head_target = clamp_delay(((float) r1 * 2.3283064e-10f + ob) * 48.0f);
        head_delay = (head_delay - head_target) * HEAD_POLE + head_target;
        strike_delay = (strike_delay - strike_target) * STRIKE_POLE + strike_target;

        const uint32_t r2 = synth_random_next();
        const float p1 = (float) r2 * 3.4924597e-10f;
        phi1 = (phi1 - p1) * PHI1_POLE + p1;
        float c1, s1;
        rotation(phi1, &c1, &s1);

        const uint32_t r3 = synth_random_next();
        const float p2 = c2 + w2 * ((float) r3 * 4.65661287e-10f - 1.0f);
        phi2 = (phi2 - p2) * PHI2_POLE + p2;
        float c2r, s2r;
        rotation(phi2, &c2r, &s2r);

        const float lp_target = activity * a_lp;
        lowpass_cutoff = (lowpass_cutoff - lp_target) * LOOP_POLE + lp_target;
        highpass_cutoff = (highpass_cutoff - a_hp) * LOOP_POLE + a_hp;
        lowpass_coefficient = loop_coefficient(lowpass_cutoff);
        highpass_coefficient = loop_coefficient(highpass_cutoff);

        const float a = read_line(lines[4], strike_delay);
        const float b = read_line(lines[0], head_delay);
        write_line(lines[0], b * c1 + a * s1);
        const float b2 = b * s1 - a * c1;
        const float cc = read_line(lines[2], 120.0f);
        write_line(lines[2], ROTATION_C * cc + ROTATION_S * b2);
        const float d = read_line(lines[3], 120.0f);
        const float xx = ROTATION_C * b2 - ROTATION_S * cc;
        write_line(lines[3], d * c2r + xx * s2r);
        loop_lowpass += lowpass_coefficient * (xx * c2r - d * s2r - loop_lowpass);
        loop_gain = (loop_gain - gain_target) * LOOP_POLE + gain_target;
        loop_highpass += highpass_coefficient * (loop_lowpass - loop_highpass);
        const float y = (loop_highpass - loop_lowpass) * loop_gain;
        // Its jittered delays can pump the loop: what returns saturates.
        write_line(lines[4], synth_dsp_fx_loop_saturate(y) - v);
        wet[n] = y;
    }
    synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, DRY_WET_BYTE, slots), bus, wet);
}
