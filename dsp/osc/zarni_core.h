#pragma once
// What the fixed-point macro-oscillators share: parameter smoothing, pitch to
// phase increment or delay length, the fixed-point block ramp, the table and
// wave reads, the band-limited step generators of the classic waveforms and
// the family's own random generator.
//
// Samples are signed 16-bit values, phases unsigned 32-bit accumulators that
// wrap by overflow (a wrap shows as phase < increment after the addition).
// All wrap-around arithmetic is done in uint32_t; "taken as 16-bit" is the
// conversion to int16_t, modular since C++20; right shifts of negative values
// are arithmetic.
#include "dsp/conventions.h"
#include "dsp/osc/zarni_tables.h"
#include "base/tables.h"

#include <cstdint>

// Output scale of a 16-bit sample.
constexpr float SYNTH_DSP_ZARNI_OUTPUT_SCALE = 3.0518509e-5f; // 1 / 32767

inline int16_t synth_dsp_zarni_s16(int32_t x)
{
    return (int16_t) x;
}

inline int32_t synth_dsp_zarni_clamp16(int32_t x)
{
    return x < -32767 ? -32767 : x > 32767 ? 32767 : x;
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------
// Per-block one-pole smoother of a parameter reading, from its target on a
// settled block.
inline float synth_dsp_zarni_smooth(const synth_dsp_osc_context_t* c, float* s, float target)
{
    *s = synth_dsp_osc_smooth(c, *s, target, SYNTH_DSP_SMOOTH_BLOCK);
    return *s;
}

// Unipolar reading of byte k, smoothed.
inline float synth_dsp_zarni_param(const synth_dsp_osc_context_t* c, int k, float* s)
{
    return synth_dsp_zarni_smooth(c, s, synth_dsp_param_unipolar(c->record, k, c->slots));
}

// A smoothed 0..1 value in 16 bits.
inline int32_t synth_dsp_zarni_x16(float s)
{
    const float v = s * 32767.0f;
    if (!(v > -32768.0f && v < 32768.0f))
        return 0;
    return synth_dsp_zarni_s16((int32_t) v);
}

// Tuned pitch clamped to [1, 127]; a pitch that is not a number plays 1.
inline float synth_dsp_zarni_pitch(const synth_dsp_osc_context_t* c)
{
    const float p = synth_dsp_osc_tuned_pitch(c);
    if (!(p >= 1.0f))
        return 1.0f;
    return p > 127.0f ? 127.0f : p;
}

// The clamped pitch in 1/128 semitone (128..16256).
inline int32_t synth_dsp_zarni_fixed_pitch(float p)
{
    return (int32_t) (p * 128.0f);
}

// Float increment (cycles per sample, 0..1) to a 32-bit phase increment.
inline uint32_t synth_dsp_zarni_increment(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 0xFFFFFFFFu;
    return (uint32_t) (int64_t) ((double) f * 4294967296.0);
}

// ---------------------------------------------------------------------------
// Pitch to increment and delay
// ---------------------------------------------------------------------------
// Phase increment of a pitch m in 1/128 semitone: the top octave is read from
// the increment table, each octave lower halves it.
inline uint32_t synth_dsp_zarni_pitch_increment(int32_t m)
{
    if (m > 16383)
        m = 16383;
    if (m < -32768)
        m = -32768;
    const int32_t q = (16383 - m) / 1536;
    const int32_t r = m + 1536 * q - 14848;
    const int32_t k = r >> 4;
    const uint32_t w = (uint32_t) m & 15u;
    const uint32_t* t = synth_dsp_zarni_increment_table;
    const uint32_t v = t[k] + (((t[k + 1] - t[k]) * w) >> 4);
    return q + 1 >= 32 ? 0u : v >> (q + 1);
}

// Period of a pitch m in samples, 16.16 fixed point: each octave lower
// doubles it. Periods beyond the 32-bit range (a pitch more than 16
// semitones below pitch 0) saturate; every user limits them to its line.
inline uint32_t synth_dsp_zarni_pitch_delay(int32_t m)
{
    if (m < -100000)
        return 0xFFFFFFFFu;
    int32_t r = 0, shift = 12;
    if (m < 16384)
    {
        int32_t n = 0;
        if (m < 14848)
            n = (14848 - m + 1535) / 1536;
        if (n > 11)
            return 0xFFFFFFFFu;
        r = m + 1536 * n - 14848;
        shift = 11 - n;
    }
    const int32_t k = r >> 4, w = r & 15;
    const uint32_t* d = synth_dsp_zarni_delay_table;
    const int32_t v = (int32_t) d[k] + ((((int32_t) d[k + 1] - (int32_t) d[k]) * w) >> 4);
    return (uint32_t) v >> shift;
}

// ---------------------------------------------------------------------------
// Ramps and reads
// ---------------------------------------------------------------------------
// Value before sample n of a fixed-point quantity moving from previous to
// target over the block.
inline int32_t synth_dsp_zarni_block_ramp(int32_t previous, int32_t target, int n)
{
    const int64_t d = (int64_t) (target - previous) * 682;
    return synth_dsp_zarni_s16((int32_t) (previous + (int32_t) (((int64_t) (n + 1) * d) >> 15)));
}

// A 257-entry table over one cycle at a 32-bit phase.
inline int32_t synth_dsp_zarni_lookup_phase(const int16_t* t, uint32_t p)
{
    const uint32_t k = p >> 24, w = (p >> 8) & 0xFFFFu;
    return synth_dsp_zarni_s16((int32_t) (t[k] + (((int64_t) (t[k + 1] - t[k]) * w) >> 16)));
}

// A 257-entry table at a 16-bit position (a sample s reads at s + 32768).
inline int32_t synth_dsp_zarni_lookup_88(const int16_t* t, uint32_t x)
{
    x &= 0xFFFFu;
    const uint32_t k = x >> 8;
    const int32_t w = (int32_t) (x & 0xFFu);
    return synth_dsp_zarni_s16(t[k] + (((t[k + 1] - t[k]) * w) >> 8));
}

inline int32_t synth_dsp_zarni_lookup_88(const uint16_t* t, uint32_t x)
{
    x &= 0xFFFFu;
    const uint32_t k = x >> 8;
    const int32_t w = (int32_t) (x & 0xFFu);
    return synth_dsp_zarni_s16(t[k] + (((t[k + 1] - t[k]) * w) >> 8));
}

// Wave w of the wave bank at a 32-bit phase. The difference of neighbouring
// bytes times the 24-bit fraction needs more than 32 bits.
inline int32_t synth_dsp_zarni_wave_read(uint8_t wave, uint32_t p)
{
    const uint8_t* b = synth_dsp_zarni_wave_bank + 129 * (size_t) wave;
    const uint32_t k = p >> 25;
    const int64_t w24 = (int64_t) ((p >> 1) & 0xFFFFFFu);
    const int32_t d = (int32_t) (((int64_t) (b[k + 1] - b[k]) * w24) >> 16);
    return synth_dsp_zarni_s16((d + b[k] * 256) ^ 0x8000);
}

// The family's linear congruential generator.
inline uint32_t synth_dsp_zarni_lcg_next(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state;
}

// ---------------------------------------------------------------------------
// Band-limited steps
// ---------------------------------------------------------------------------
// A step keeps a phase, the value the next sample starts from (nominally
// 0..32767) and, for two-level waves, a high flag. An edge inside a sample is
// smoothed by a two-sample quadratic: t, the time since the edge in 1/65536
// sample, gives the current sample t^2 >> 18 and the next (t ^ 0xFFFF)^2 >> 18
// of the edge's height. Every step returns 0 and changes nothing below an
// increment of 65536.
struct synth_dsp_zarni_step_t
{
    uint32_t phase = 0;
    int32_t next = 0;
    bool high = false;
};

// Part of the edge the current and the next sample receive.
inline int32_t synth_dsp_zarni_edge_now(uint32_t t)
{
    return (int32_t) ((t * t) >> 18);
}

inline int32_t synth_dsp_zarni_edge_next(uint32_t t)
{
    const uint32_t u = t ^ 0xFFFFu;
    return (int32_t) ((u * u) >> 18);
}

// Time since an edge `elapsed` phase units ago at h = increment >> 16.
inline uint32_t synth_dsp_zarni_edge_time(uint32_t elapsed, uint32_t h)
{
    const uint32_t t = elapsed / h;
    return t > 65535u ? 65535u : t;
}

inline int16_t synth_dsp_zarni_step_out(int32_t cur)
{
    return synth_dsp_zarni_s16(2 * cur - 32768);
}

// Hard-sync reset inside this sample at 1/128-sample position sync - 1.
struct synth_dsp_zarni_reset_t
{
    uint32_t time = 0;            // (sync - 1) * 512: time since the reset
    uint32_t phase_at_reset = 0;
    bool transition = false;
};

inline synth_dsp_zarni_reset_t synth_dsp_zarni_reset(const synth_dsp_zarni_step_t& s, uint8_t sync, uint32_t h,
                                                      uint32_t threshold)
{
    synth_dsp_zarni_reset_t r;
    r.time = (uint32_t) (sync - 1) * 512u;
    const int64_t p = (int64_t) s.phase + (int64_t) (66047 - 512 * (int32_t) sync) * (int64_t) h;
    r.phase_at_reset = (uint32_t) p;
    r.transition = p >= 4294967296LL || (!s.high && r.phase_at_reset >= threshold);
    return r;
}

// Sync output of an oscillator after its phase advanced: the 1/128-sample
// position of its wrap plus one, or 0 without a wrap.
inline uint8_t synth_dsp_zarni_sync_out(uint32_t phase, uint32_t inc)
{
    return phase < inc ? (uint8_t) (phase / (inc >> 7) + 1) : 0;
}

// Advances the phase by one sample; true when it wrapped. Writes the sync
// output when asked.
inline bool synth_dsp_zarni_advance(synth_dsp_zarni_step_t& s, uint32_t inc, uint8_t* sync_out)
{
    s.phase += inc;
    if (sync_out != nullptr)
        *sync_out = synth_dsp_zarni_sync_out(s.phase, inc);
    return s.phase < inc;
}

// Pulse: low below the threshold, high (32767) from it to the wrap.
inline int16_t synth_dsp_zarni_square_step(synth_dsp_zarni_step_t& s, uint8_t sync, uint8_t* sync_out, uint32_t inc,
                                           uint32_t threshold)
{
    if (inc < 65536u)
        return 0;
    const uint32_t h = inc >> 16;
    int32_t cur = s.next, n = 0;
    synth_dsp_zarni_reset_t reset;
    if (sync != 0)
    {
        reset = synth_dsp_zarni_reset(s, sync, h, threshold);
        if (reset.phase_at_reset >= threshold)
        {
            const uint32_t t = reset.time > 65535u ? 65535u : reset.time;
            cur -= synth_dsp_zarni_edge_now(t);
            n = synth_dsp_zarni_edge_next(t);
        }
    }
    const bool wrapped = synth_dsp_zarni_advance(s, inc, sync_out);
    if (sync == 0 || reset.transition)
    {
        auto rise = [&]() {
            const uint32_t t = synth_dsp_zarni_edge_time(s.phase - threshold, h);
            cur += synth_dsp_zarni_edge_now(t);
            n -= synth_dsp_zarni_edge_next(t);
            s.high = true;
        };
        bool resolve = true;
        if (!s.high)
        {
            if (s.phase < threshold)
                resolve = false;
            else
                rise();
        }
        if (resolve && s.high && wrapped)
        {
            const uint32_t t = synth_dsp_zarni_edge_time(s.phase, h);
            cur -= synth_dsp_zarni_edge_now(t);
            n += synth_dsp_zarni_edge_next(t);
            s.high = false;
            if (s.phase >= threshold)
                rise();
        }
    }
    if (sync != 0)
    {
        s.phase = reset.time * h;
        s.high = false;
    }
    s.next = n + (s.phase < threshold ? 0 : 32767);
    return synth_dsp_zarni_step_out(cur);
}

// Edge resolution of the two-saw sum (each edge half a saw high): the first
// saw falls at the wrap, the second at the threshold.
inline void synth_dsp_zarni_two_saw_edges(synth_dsp_zarni_step_t& s, bool wrapped, uint32_t h, uint32_t threshold,
                                          int32_t& cur, int32_t& n)
{
    const uint32_t e = s.phase - threshold;
    auto fall = [&](uint32_t elapsed) {
        const uint32_t t = synth_dsp_zarni_edge_time(elapsed, h);
        cur -= (int32_t) ((t * t) >> 19);
        n += (synth_dsp_zarni_edge_next(t) + 1) >> 1;
    };
    if (!s.high)
    {
        if (s.phase < threshold)
            return;
        fall(e);
        s.high = true;
        if (!wrapped)
            return;
    }
    if (wrapped)
    {
        fall(s.phase);
        s.high = false;
        if (s.phase >= threshold)
        {
            fall(e);
            s.high = true;
        }
    }
}

inline int32_t synth_dsp_zarni_two_saw_level(uint32_t phase, uint32_t threshold)
{
    return (int32_t) (phase >> 18) + (int32_t) ((phase - threshold) >> 18);
}

// Sum of two saws, phase >> 18 and (phase - threshold) >> 18.
inline int16_t synth_dsp_zarni_saw_step(synth_dsp_zarni_step_t& s, uint32_t inc, uint32_t threshold)
{
    if (inc < 65536u)
        return 0;
    const uint32_t h = inc >> 16;
    int32_t cur = s.next, n = 0;
    s.phase += inc;
    synth_dsp_zarni_two_saw_edges(s, s.phase < inc, h, threshold, cur, n);
    s.next = synth_dsp_zarni_two_saw_level(s.phase, threshold) + n;
    return synth_dsp_zarni_step_out(cur);
}

// The two-saw sum, hard-synced.
inline int16_t synth_dsp_zarni_sync_step(synth_dsp_zarni_step_t& s, uint8_t sync, uint8_t* sync_out, uint32_t inc,
                                         uint32_t threshold)
{
    if (inc < 65536u)
        return 0;
    const uint32_t h = inc >> 16;
    int32_t cur = s.next, n = 0;
    synth_dsp_zarni_reset_t reset;
    if (sync != 0)
    {
        reset = synth_dsp_zarni_reset(s, sync, h, threshold);
        // The jump from the level at the reset to the level just after it.
        const int32_t j = (int32_t) ((0u - threshold) >> 18) - synth_dsp_zarni_two_saw_level(reset.phase_at_reset,
                                                                                              threshold);
        const uint32_t t = reset.time > 65535u ? 65535u : reset.time;
        cur -= (synth_dsp_zarni_edge_now(t) * j) >> 15;
        n = -((-(synth_dsp_zarni_edge_next(t) * j)) >> 15);
    }
    const bool wrapped = synth_dsp_zarni_advance(s, inc, sync_out);
    if (sync == 0 || reset.transition)
        synth_dsp_zarni_two_saw_edges(s, wrapped, h, threshold, cur, n);
    if (sync != 0)
    {
        s.phase = reset.time * h;
        s.high = false;
    }
    s.next = n + synth_dsp_zarni_two_saw_level(s.phase, threshold);
    return synth_dsp_zarni_step_out(cur);
}

// Single falling saw, phase >> 17.
inline int16_t synth_dsp_zarni_single_saw_step(synth_dsp_zarni_step_t& s, uint32_t inc)
{
    if (inc < 65536u)
        return 0;
    int32_t cur = s.next, n = 0;
    s.phase += inc;
    if (s.phase < inc)
    {
        const uint32_t t = synth_dsp_zarni_edge_time(s.phase, inc >> 16);
        cur -= synth_dsp_zarni_edge_now(t);
        n = synth_dsp_zarni_edge_next(t);
    }
    s.next = (int32_t) (s.phase >> 17) + n;
    return synth_dsp_zarni_step_out(cur);
}

// Two-point triangle: two half steps, the sum of the triangle at both.
inline int16_t synth_dsp_zarni_triangle_step(uint32_t& phase, uint32_t inc)
{
    auto tri = [](uint32_t p) -> int32_t {
        const int32_t q = (int32_t) (p >> 16);
        return q < 32768 ? q - 16384 : 49151 - q;
    };
    const uint32_t g = inc >> 1;
    const uint32_t p1 = phase + g, p2 = p1 + g;
    phase = p2;
    return synth_dsp_zarni_s16(tri(p1) + tri(p2));
}

// Shape 0 triangle, 1 single saw, 2 pulse; any other shape is silent.
inline int16_t synth_dsp_zarni_shape_step(int32_t shape, synth_dsp_zarni_step_t& s, uint32_t inc, uint32_t threshold)
{
    switch (shape)
    {
    case 0:
        return synth_dsp_zarni_triangle_step(s.phase, inc);
    case 1:
        return synth_dsp_zarni_single_saw_step(s, inc);
    case 2:
        return synth_dsp_zarni_square_step(s, 0, nullptr, inc, threshold);
    default:
        return 0;
    }
}
