#pragma once
// What the physical-model, percussion, noise and digital macro-oscillators
// share beyond the family's own operations: trigger reading, the level taken
// as a strike or breath strength, interpolated reads of the unsigned tables
// and of the models' delay lines, and the decaying pulses of the drums.
#include "dsp/osc/zarni_core.h"
#include "dsp/osc/zarni_model_tables.h"

#include <cstdint>

// Trigger byte k fires: the gate opened in this block, or trigger source
// record[k] (0..25) fired.
inline bool synth_dsp_zarni_triggered(const synth_dsp_osc_context_t* c, int k)
{
    return c->retrigger != 0 || synth_dsp_read_trigger(c->triggers, c->record[k]);
}

// The context's level limited to 0..1 (anything not a number reads 0).
inline float synth_dsp_zarni_level(const synth_dsp_osc_context_t* c)
{
    const float l = c->level;
    if (!(l > 0.0f))
        return 0.0f;
    return l > 1.0f ? 1.0f : l;
}

// Integer part of 32767 - 32767 s for a smoothed 0..1 value s, taken as 16-bit.
inline int32_t synth_dsp_zarni_inverse16(float s)
{
    const float v = 32767.0f - 32767.0f * s;
    if (!(v > -32768.0f && v < 32768.0f))
        return 0;
    return synth_dsp_zarni_s16((int32_t) v);
}

// Interpolation between entries k and k + 1 of an unsigned table, w in
// 1/65536 (the difference times w needs more than 32 bits).
inline int32_t synth_dsp_zarni_lerp_u16(const uint16_t* t, uint32_t k, uint32_t w)
{
    return (uint16_t) (t[k] + (((int64_t) t[k + 1] - t[k]) * (int64_t) w >> 16));
}

// Unsigned table at a non-negative 16-bit position: entry x >> 7, fraction
// (x & 127) / 128. The cutoff and damping tables are read by pitch or
// resonance this way.
inline int32_t synth_dsp_zarni_lookup_u16(const uint16_t* t, uint32_t x)
{
    return synth_dsp_zarni_lerp_u16(t, x >> 7, (x & 127u) << 9);
}

// Unsigned 257-entry table at a 32-bit position: entry p >> 24, fraction
// (p >> 8) & 0xFFFF.
inline int32_t synth_dsp_zarni_lookup_u32(const uint16_t* t, uint32_t p)
{
    return synth_dsp_zarni_lerp_u16(t, p >> 24, (p >> 8) & 0xFFFFu);
}

// A wide intermediate saturated to -32767..32767.
inline int32_t synth_dsp_zarni_sat16(int64_t x)
{
    return (int32_t) (x < -32767 ? -32767 : x > 32767 ? 32767 : x);
}

// The upper half of a 32-bit random value read as signed: -32768..32767.
inline int32_t synth_dsp_zarni_random_high(uint32_t r)
{
    return (int32_t) r >> 16;
}

// The two line samples at a 16.16 delay d behind write position w, weighted
// by the fraction: line[j - 1] e + line[j] (e ^ 0xFFFF), before the shift.
// Mask is the line length minus one.
template <class T>
inline int64_t synth_dsp_zarni_line_weighted(const T* line, uint32_t mask, uint32_t w, uint32_t d)
{
    const uint32_t j = (w - (d >> 16)) & mask;
    const uint32_t e = d & 0xFFFFu;
    return (int64_t) line[(j - 1) & mask] * e + (int64_t) line[j] * (e ^ 0xFFFFu);
}

template <class T>
inline int32_t synth_dsp_zarni_line_read(const T* line, uint32_t mask, uint32_t w, uint32_t d)
{
    return (int32_t) (synth_dsp_zarni_line_weighted(line, mask, w, d) >> 16);
}

// Halves both parts of a delay until each fits its line (16.16 samples).
inline void synth_dsp_zarni_split_fit(uint32_t* a, uint32_t a_max, uint32_t* b, uint32_t b_max)
{
    while (*a > a_max || *b > b_max)
    {
        *a >>= 1;
        *b >>= 1;
    }
}

// A decaying pulse of the drums: it waits `delay` samples after a strike,
// then adds the magnitude of its amplitude to a value that decays by
// decay / 4096 per sample; it contributes the value with the amplitude's sign.
struct synth_dsp_zarni_pulse_t
{
    uint32_t delay = 0;
    int32_t decay = 0;
    uint32_t countdown = 0;
    int32_t value = 0;
    int32_t amplitude = 0;

    void strike(int32_t a)
    {
        amplitude = a;
        countdown = delay + 1;
    }

    int32_t step()
    {
        value = (int32_t) (((int64_t) value * decay) >> 12);
        if (countdown != 0 && --countdown == 0)
            value += amplitude < 0 ? -amplitude : amplitude;
        return amplitude < 0 ? -value : value;
    }
};

// A filter state frozen by its own rounding (silent input, nothing moved
// over a block) sits on a level the recursion can no longer leave: the
// per-sample change rounds to 0. Moves it toward 0, one step per block of
// 1/16 of it or at least 1, so that a rest fades out to exactly 0.
inline void synth_dsp_zarni_bleed(int32_t* v)
{
    const int32_t m = *v < 0 ? -*v : *v;
    const int32_t step = m >> 4 > 1 ? m >> 4 : 1;
    if (*v != 0)
        *v += *v < 0 ? step : -step;
}

// True while a pulse has nothing left to give: no strike pending, value 0.
inline bool synth_dsp_zarni_pulse_idle(const synth_dsp_zarni_pulse_t& p)
{
    return p.countdown == 0 && p.value == 0;
}

// One step of the drums' state-variable filters: low-pass then band-pass,
// each saturated to 16 bits; x the input, f the cutoff and d the damping
// coefficient (over 32768). 64-bit products: pulses exceed 16 bits.
inline void synth_dsp_zarni_svf_step(int32_t* lp, int32_t* bp, int64_t x, int64_t f, int64_t d)
{
    *lp = synth_dsp_zarni_sat16(*lp + ((f * *bp) >> 15));
    *bp = synth_dsp_zarni_sat16(*bp + (((x - (((d * *bp) >> 15) + *lp)) * f) >> 15));
}
