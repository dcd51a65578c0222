#include "dsp/fx/crossmod.h"
#include "base/drive_gain.h"
#include "base/dsp_math.h"
#include "dsp/fx/fx_common.h"
#include "dsp/fx/gain.h"

#include <cmath>

void synth_dsp_crossfade_lookup(float v, float* other_gain, float* self_gain)
{
    if (v >= 1.0f)
    {
        *other_gain = 0.70710677f;
        *self_gain = 0.0f;
        return;
    }
    const float h = 255.0f * (v > 0.0f ? v : 0.0f);
    const int i = (int) h;
    const float f = h - (float) i;
    const float* x = synth_dsp_crossfade_curves.other;
    const float* y = synth_dsp_crossfade_curves.self;
    *other_gain = x[i] + (x[i + 1] - x[i]) * f;
    *self_gain = y[i] + (y[i + 1] - y[i]) * f;
}

float synth_dsp_fold(float p)
{
    constexpr float kScale = 0.000030518509f; // 1/32767
    if (!(p > -2048.0f))
        return p != p ? synth_dsp_fold_table[2048] * kScale : synth_dsp_fold_table[0] * kScale;
    if (p >= 2048.0f)
        return synth_dsp_fold_table[4096] * kScale;
    const int i = (int) p;
    const float f = p - (float) i;
    const int16_t* t = synth_dsp_fold_table + 2048;
    return ((float) t[i] + (float) (t[i + 1] - t[i]) * f) * kScale;
}

template <class Combine>
void synth_dsp_fx_crossmod_t::run(synth_dsp_fx_context_t* c, bytes_t b, Combine&& combine)
{
    const uint8_t* r = c->record;
    float* self = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    float* work = synth_dsp_fx_mono_work(c);
    synth_dsp_fx_guard_block(self);
    synth_dsp_fx_guard_copy(synth_dsp_fx_other_bus(c, r[SYNTH_FX_BUS_BYTE]), work);

    float a_gain, a_post, b_gain, b_post;
    synth_dsp_drive_gain_lookup(synth_dsp_param_unipolar(r, b.gain, c->slots), &a_gain, &a_post);
    synth_dsp_drive_gain_lookup(synth_dsp_param_unipolar(r, b.gain2, c->slots), &b_gain, &b_post);
    pre_self = synth_dsp_fx_settled(c, pre_self, a_gain);
    post_self = synth_dsp_fx_settled(c, post_self, a_post);
    pre_other = synth_dsp_fx_settled(c, pre_other, b_gain);
    post_other = synth_dsp_fx_settled(c, post_other, b_post);

    const int factor = synth_dsp_fx_oversampling_factor(r[b.oversampling]);
    const int count = SYNTH_BLOCK_SIZE * factor;
    float high[2][SYNTH_FX_OVERSAMPLED_MAX];
    float* a = c->scratch;
    float* other = work;
    if (factor == 4)
    {
        synth_dsp_upsample_4x(&up_self_4x, self, high[0]);
        synth_dsp_upsample_4x(&up_other_4x, work, high[1]);
    }
    else if (factor == 2)
    {
        synth_dsp_upsample_2x(&up_self_2x, self, high[0]);
        synth_dsp_upsample_2x(&up_other_2x, work, high[1]);
    }
    else
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            a[n] = self[n];
    if (factor != 1)
    {
        a = high[0];
        other = high[1];
    }
    synth_dsp_fx_saturate(&pre_self, &post_self, a_gain, a_post, a, count);
    synth_dsp_fx_saturate(&pre_other, &post_other, b_gain, b_post, other, count);
    combine(a, (const float*) other, count);
    if (factor == 4)
        synth_dsp_decimate_4x(&down_4x, a, c->scratch);
    else if (factor == 2)
        synth_dsp_decimate_2x(&down_2x, a, c->scratch);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, b.dry_wet, c->slots), self, c->scratch);
}

void synth_dsp_fx_crossfader::process(synth_dsp_fx_context_t* c)
{
    const uint8_t bus = c->record[SYNTH_FX_BUS_BYTE];
    float* self = synth_dsp_fx_bus(c, bus);
    const float* other = synth_dsp_fx_other_bus(c, bus);
    float x, y;
    synth_dsp_crossfade_lookup(synth_dsp_param_unipolar(c->record, MIX_BYTE, c->slots), &x, &y);
    float gx = synth_dsp_fx_settled(c, gain_other, x), gy = synth_dsp_fx_settled(c, gain_self, y);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        gx = synth_dsp_smooth(gx, x, SYNTH_DSP_SMOOTH_SAMPLE);
        gy = synth_dsp_smooth(gy, y, SYNTH_DSP_SMOOTH_SAMPLE);
        self[n] = synth_dsp_fx_guard(other[n]) * gx + synth_dsp_fx_guard(self[n]) * gy;
    }
    gain_other = gx;
    gain_self = gy;
}

void synth_dsp_fx_crossfader_drive::process(synth_dsp_fx_context_t* c)
{
    float x, y;
    synth_dsp_crossfade_lookup(synth_dsp_param_unipolar(c->record, MIX_BYTE, c->slots), &x, &y);
    gain_other = synth_dsp_fx_settled(c, gain_other, x);
    gain_self = synth_dsp_fx_settled(c, gain_self, y);
    core.run(c, {2, 3, 4, 6}, [&](float* a, const float* b, int count) {
        float gx = gain_other, gy = gain_self;
        for (int n = 0; n < count; ++n)
        {
            gx = synth_dsp_smooth(gx, x, SYNTH_DSP_SMOOTH_SAMPLE);
            gy = synth_dsp_smooth(gy, y, SYNTH_DSP_SMOOTH_SAMPLE);
            a[n] = a[n] * gy + b[n] * gx;
        }
        gain_other = gx;
        gain_self = gy;
    });
}

void synth_dsp_fx_crossfolder::process(synth_dsp_fx_context_t* c)
{
    const float f = synth_dsp_param_unipolar(c->record, FOLD_BYTE, c->slots);
    const float target = f * f;
    const float rest = synth_dsp_fold(0.0f);
    fold = synth_dsp_fx_settled(c, fold, target);
    core.run(c, {3, 4, 2, 6}, [&](float* a, const float* b, int count) {
        float s = fold;
        const bool moving = !synth_dsp_fx_same_bits(s, synth_dsp_smooth(s, target, SYNTH_DSP_SMOOTH_SAMPLE));
        for (int n = 0; n < count; ++n)
        {
            if (moving)
                s = synth_dsp_smooth(s, target, SYNTH_DSP_SMOOTH_SAMPLE);
            const float p = (892.3747f * s + 17.847494f) * (a[n] + b[n] + a[n] * b[n] * 0.25f);
            // The fold curve passes 156/32767 above 0 at rest; without its
            // offset, silence in gives silence out.
            a[n] = synth_dsp_fold(p) - rest;
        }
        fold = s;
    });
}

float synth_dsp_fx_ringmod::diode(float v)
{
    const float m = std::fabs(v) - 0.667f;
    if (!(m > 0.0f))
        return 0.0f;
    const float d = 0.04324766f * (2.0f * m) * (2.0f * m);
    return v < 0.0f ? -d : d;
}

void synth_dsp_fx_ringmod::process(synth_dsp_fx_context_t* c)
{
    const float x = synth_dsp_param_unipolar(c->record, BOOST_BYTE, c->slots);
    const bool analog = c->record[ANALOG_BYTE] != 0;
    const float target = analog ? (2.0f * x - 1.0f) * x : (3.0f * x - 2.0f) * x;
    boost = synth_dsp_fx_settled(c, boost, target);
    core.run(c, {3, 4, 2, 7}, [&](float* a, const float* b, int count) {
        float s = boost;
        for (int n = 0; n < count; ++n)
        {
            s = synth_dsp_smooth(s, target, SYNTH_DSP_SMOOTH_SAMPLE);
            if (analog)
            {
                const float d = diode(b[n] + 2.0f * a[n]) + diode(b[n] - 2.0f * a[n]);
                a[n] = synth_dsp_soft_clip((24.0f * s + 4.0f) * d);
            }
            else
            {
                const float l = (8.0f * s + 1.0f) * 4.0f * a[n] * b[n];
                a[n] = l / (std::fabs(l) + 1.0f);
            }
        }
        boost = s;
    });
}

namespace {
// 15-bit code of the positive part of a shaped sample (range-checked before
// the conversion).
inline uint32_t xor_code(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 1.0f ? 32767u : (uint32_t) (v * 32767.0f);
}
} // namespace

void synth_dsp_fx_xormod::process(synth_dsp_fx_context_t* c)
{
    const float x = synth_dsp_param_unipolar(c->record, BITS_BYTE, c->slots);
    const float target = (4.0f * x - 3.0f) * x;
    blend = synth_dsp_fx_settled(c, blend, target);
    core.run(c, {3, 4, 2, 6}, [&](float* a, const float* b, int count) {
        float s = blend;
        for (int n = 0; n < count; ++n)
        {
            s = synth_dsp_smooth(s, target, SYNTH_DSP_SMOOTH_SAMPLE);
            const float l = 0.7f * (a[n] + b[n]);
            const float q = (float) (xor_code(a[n]) ^ xor_code(b[n])) * 0.000030518509f;
            a[n] = l + (q - l) * s;
        }
        blend = s;
    });
}

void synth_dsp_fx_cmpmod::process(synth_dsp_fx_context_t* c)
{
    const float target = synth_dsp_param_unipolar(c->record, OPERATOR_BYTE, c->slots);
    op = synth_dsp_fx_settled(c, op, target);
    core.run(c, {3, 4, 2, 6}, [&](float* a, const float* b, int count) {
        float s = op;
        for (int n = 0; n < count; ++n)
        {
            s = synth_dsp_smooth(s, target, SYNTH_DSP_SMOOTH_SAMPLE);
            const float x = a[n], y = b[n];
            const float ax = std::fabs(x), ay = std::fabs(y);
            const float k[4] = {x < y ? x : y, ax > ay ? ax : ay, ax < ay ? ay : -ax, ax > 0.05f ? ax : ay};
            const float q = 2.995f * s;
            const int j = synth_dsp_index(q, 2);
            a[n] = k[j] + (k[j + 1] - k[j]) * (q - (float) j);
        }
        op = s;
    });
}
