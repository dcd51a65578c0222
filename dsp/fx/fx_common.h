#pragma once
// What several effect families share beyond the conventions: input guards,
// the settling block smoother, the mono input as a work buffer, feedback-line
// limits, ring reads and the delay-length rule.
#include "base/dsp_math.h"
#include "engine/dsp_contract.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Input guards: a bus sample that is not a number reads as silence and one
// beyond +-SYNTH_FX_GUARD_LIMIT is held there (no ordinary signal comes near),
// so that no state (detector, filter, delay line, smoother) is poisoned, no
// fixed-point conversion overflows and the dry path of a mix stays finite.
// ---------------------------------------------------------------------------

constexpr float SYNTH_FX_GUARD_LIMIT = 64.0f;
// What a feedback line may hold: loops at or near unity gain stay bounded.
constexpr float SYNTH_FX_LINE_LIMIT = 8.0f;

// x held to +-limit; NaN reads 0. Written as selects, which need no branch,
// so that the loops over blocks vectorise. T is a float or a vector of them
// (lane by lane the same selects).
#pragma GCC diagnostic push
// Always inlined: a vector T crosses no call.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class T>
[[gnu::always_inline]] inline T synth_dsp_fx_limit(T x, float limit)
{
    const T high = x < limit ? x : limit;
    const T low = x != x ? 0.0f : -limit; // also NaN
    return x > -limit ? high : low;
}
#pragma GCC diagnostic pop

inline float synth_dsp_fx_guard(float x)
{
    return synth_dsp_fx_limit(x, SYNTH_FX_GUARD_LIMIT);
}

// In place on a bus the effect overwrites anyway.
inline void synth_dsp_fx_guard_block(float* bus)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        bus[n] = synth_dsp_fx_guard(bus[n]);
}

// Guarded copy of a bus the effect only reads.
inline void synth_dsp_fx_guard_copy(const float* bus, float* out)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] = synth_dsp_fx_guard(bus[n]);
}

// Both buses in place, for the effects that read or write both.
inline void synth_dsp_fx_guard(const synth_dsp_fx_context_t* c)
{
    synth_dsp_fx_guard_block(c->main);
    synth_dsp_fx_guard_block(c->aux);
}

// ---------------------------------------------------------------------------
// Block smoother of a control, y = (y - target) * c + target, that lands on
// its target: in float the plain form stalls a few steps short of it (the
// step rounds back once (y - target)(1 - c) is below half a float step),
// which would keep the ends of a control's range out of reach (1-bit depth,
// a 48-sample hold, an infinite ratio).
// ---------------------------------------------------------------------------
inline float synth_dsp_fx_settle(float y, float target, float c)
{
    const float v = (y - target) * c + target;
    const float d = v - target;
    return d < 1e-6f && d > -1e-6f ? target : v;
}

// The same, from its target on a settled block.
inline float synth_dsp_fx_settle(const synth_dsp_fx_context_t* context, float y, float target, float c)
{
    return synth_dsp_fx_settle(context->settle ? target : y, target, c);
}

// ---------------------------------------------------------------------------
// The mono input buffer, which the noise gate, the compressor and the
// cross-modulation effects use as a work buffer (later effects that read it
// see what they left there). The voice hands out a buffer of its own stack.
inline float* synth_dsp_fx_mono_work(const synth_dsp_fx_context_t* c)
{
    return c->input_mono;
}

// ---------------------------------------------------------------------------
// Delay lines
// ---------------------------------------------------------------------------
// Linear read of a ring of `length` floats at position r (0..length): entry
// int r toward the next one by the fraction, where entry `length` reads entry
// 0 and the entry after the last is entry 0.
inline float synth_dsp_fx_ring_read(const float* ring, uint32_t length, float r)
{
    const uint32_t i = (uint32_t) r;
    const float frac = r - (float) i;
    const uint32_t i0 = i >= length ? 0 : i;
    const uint32_t i1 = i0 + 1 >= length ? 0 : i0 + 1;
    return ring[i0] + (ring[i1] - ring[i0]) * frac;
}

// Milliseconds (engine blocks at 48 kHz) that a line of `samples` can still
// bring back input it has heard: the effect memory by which a released voice
// outlives its last loud block.
inline uint32_t synth_dsp_fx_memory_of(float samples)
{
    return (uint32_t) ((samples + (float) (SYNTH_BLOCK_SIZE - 1)) / (float) SYNTH_BLOCK_SIZE);
}

// Target length in samples of a delay of `seconds`: from just above 48
// samples to `longest`.
inline float synth_dsp_fx_delay_target(float seconds, float longest)
{
    const float D = seconds * 48000.0f;
    if (!(D >= 48.0000038f))
        return 48.0000038f;
    return D > longest ? longest : D;
}

// ---------------------------------------------------------------------------
// Feedback paths of the resonant effects (phaser, chorus, snare drum)
// ---------------------------------------------------------------------------
// With loop gain k a loop passes a tone at one of its peaks 1 / (1 - k) times
// louder: +40 dB in a phaser at full feedback, +22 dB in a chorus; a loop
// whose delays move (the snare drum's) can even ring up on its own. The
// signal fed back therefore saturates softly toward +-SYNTH_FX_LOOP_HEADROOM,
// as an analog loop runs into its rails: at ordinary levels the loop is
// unchanged (-0.2 dB at 0.5, -0.6 dB at 1.0) while a resonance settles within
// a few times the input instead of tens.
//
// In the phaser and the chorus it is also AC-coupled: the DC blocker (one
// pole, corner near 7.6 Hz at 48 kHz) keeps a standing offset on the bus (a
// pulse wave, an asymmetric oscillator) from circling too: inaudible, it
// would eat the headroom and add up across voices where tones do not. DC
// still passes once.
constexpr float SYNTH_FX_LOOP_HEADROOM = 2.0f;

inline float synth_dsp_fx_loop_saturate(float x)
{
    return SYNTH_FX_LOOP_HEADROOM * synth_dsp_soft_clip(x * (1.0f / SYNTH_FX_LOOP_HEADROOM));
}

struct synth_dsp_fx_feedback_path_t
{
    float in = 0.0f, out = 0.0f; // DC blocker

    // What the loop feeds back of its output y.
    float step(float y)
    {
        out = y - in + 0.999f * out;
        in = y;
        return synth_dsp_fx_loop_saturate(out);
    }
};
