#include "dsp/fx/filter_bank.h"

#include "base/dsp_math.h"
#include "base/curve_tables.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cstring>

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;
constexpr float kPitchSmooth = 0.2510759f; // per block

int32_t limit15(int32_t x)
{
    return x > 32767 ? 32767 : x < -32767 ? -32767 : x;
}

} // namespace

void synth_dsp_fx_filter_bank::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    synth_dsp_fx_guard(c);
    float* bus = synth_dsp_fx_bus(c, rec[1]);
    float g[4], K[4], H[4];
    for (int k = 0; k < 4; ++k)
    {
        band_t& b = bands[k];
        const float note = synth_dsp_fx_tuned_note(rec[2], rec[4 + k], rec[8 + k], c);
        const float increment = synth_dsp_note_increment(note);
        b.frequency = synth_dsp_fx_smooth(c, b.frequency, increment, kPitchSmooth);
        // Damping 1/10 at resonance 0 to 1/100,000 at 127.
        const float v = synth_dsp_param(rec, 12 + k, slots);
        const float D = 10.0f * synth_dsp_table_lerp(synth_dsp_decades_table, v >= 127.0f ? 256.0f : 2.0f * v);
        const float level = synth_dsp_param_unipolar(rec, 16 + k, slots);
        b.level = synth_dsp_fx_smooth(c, b.level, level, SYNTH_DSP_SMOOTH_BLOCK);
        const float f = b.frequency, f2 = f * f;
        // tan(pi f) to within a fraction of a percent up to note 127.
        g[k] = 3.14159265f * f + 10.108047f * f2 * f + 55.787395f * f2 * f2 * f;
        K[k] = 1.0f / D + g[k];
        H[k] = 1.0f / (1.0f + g[k] * K[k]);
    }
    float* wet = c->scratch;
    for (int n = 0; n < N; ++n)
    {
        const float u = bus[n] * 0.125f;
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            band_t& b = bands[k];
            const float v = (u - (K[k] * b.s1 + b.s2)) * g[k] * H[k];
            const float bp = b.s1 + v;
            b.s1 = bp + v;
            b.s2 = b.s2 + 2.0f * g[k] * bp;
            sum += b.level * bp;
        }
        wet[n] = synth_dsp_soft_clip(sum);
    }
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(rec, 3, slots), bus, wet);
}

int32_t synth_dsp_comb_feedback(float t)
{
    float x = t * 32767.0f;
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 32767.0f)
        x = 32767.0f;
    const int32_t q = (int32_t) x;
    const int16_t* C = synth_dsp_zarni_soft_clip_table;
    const int32_t i = q >> 7;
    return C[i] + ((((2 * q) & 255) * (C[i + 1] - C[i])) >> 8);
}

int32_t synth_dsp_comb_delay(float note)
{
    float x = 128.0f * note;
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 16383.0f)
        x = 16383.0f;
    const int32_t v = (int32_t) x; // 1/128 semitone units
    // Whole octaves below the top octave (which starts at note 116) shift the
    // top octave's period up.
    int32_t k = v >= 14848 ? 0 : 1 + (14848 - v - 1) / 1536;
    const int32_t s = 11 - k;
    const int32_t A = 1536 * k + v - 14848;
    const int64_t t0 = synth_dsp_zarni_delay_table[A >> 4];
    const int64_t t1 = synth_dsp_zarni_delay_table[(A >> 4) + 1];
    int64_t L = (t0 + (((int64_t) (A & 15) * (t1 - t0)) >> 4)) >> s;
    if (L > (int64_t) 1 << 29)
        L = (int64_t) 1 << 29;
    return (int32_t) L;
}

int32_t synth_dsp_comb_sample(float x)
{
    const float y = x * 32767.0f;
    if (!(y > -2147483648.0f && y < 2147483648.0f))
        return 0;
    return (int16_t) (uint16_t) (uint32_t) (int32_t) y;
}

void synth_dsp_fx_comb_filter::init(void* scratch)
{
    ring = static_cast<int16_t*>(scratch);
    std::memset(ring, 0, scratch_bytes);
    write = 0;
}

void synth_dsp_fx_comb_filter::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    synth_dsp_fx_guard(c);
    float* bus = synth_dsp_fx_bus(c, rec[1]);

    const float tuned = synth_dsp_fx_tuned_note(rec[5], rec[6], rec[7], c);
    note = synth_dsp_fx_smooth(c, note, tuned, kPitchSmooth);
    const float amount = 63.0f * synth_dsp_param_unipolar(rec, 4, slots);
    const float shaped = synth_dsp_table_lerp(synth_dsp_curve_sigmoid_table, amount);
    feedback = synth_dsp_fx_smooth(c, feedback, shaped, SYNTH_DSP_SMOOTH_BLOCK);
    feedback_q15 = (int16_t) synth_dsp_comb_feedback(feedback);
    const int32_t fb = feedback_q15;

    float* wet = c->scratch;
    synth_dsp_fx_send(c, &send, synth_dsp_param_unipolar(rec, 2, slots), bus, wet);

    const int32_t L = synth_dsp_comb_delay(note);
    const uint32_t whole = (uint32_t) (L >> 16);
    const int32_t F = (L >> 1) & 32767;
    constexpr uint32_t mask = SYNTH_COMB_RING - 1;
    uint32_t p = write;
    for (int n = 0; n < N; ++n)
    {
        const int32_t d0 = ring[(p - whole) & mask];
        const int32_t d1 = ring[(p - whole - 1) & mask];
        const int32_t d = d0 + (((d1 - d0) * F) >> 15);
        const int32_t x = synth_dsp_comb_sample(wet[n]);
        // The feedback product rounds toward zero: a shift would floor, and
        // with silence in the loop would settle on a negative limit cycle.
        ring[p] = (int16_t) limit15((d * fb) / 32768 + (x >> 1));
        wet[n] = (float) limit15((2 * d + x) >> 1) * (1.0f / 32767.0f);
        p = (p + 1) & mask;
    }
    write = p;
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(rec, 3, slots), bus, wet);
}
