#pragma once
// What every oscillator, effect and modulator class has in common: the
// readings of its record bytes, the tuned pitch and its phase increment, the
// block ramp, the effects' bus, send, dry/wet, fade-in and oversampling, the
// modulators' input and output bytes, and the rules a class must meet to sit
// in a factory row (fits its slot, fits its scratch share).
#include "engine/dsp_contract.h"
#include "engine/oversampling.h"
#include "base/tables.h"
#include "tuning/tuning_slot.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// ---------------------------------------------------------------------------
// Parameter readings straight from a record byte (bit-7 rule applied)
// ---------------------------------------------------------------------------
inline float synth_dsp_param_unipolar(const uint8_t* record, int index, const synth_mod_slots_t* slots)
{
    return synth_dsp_unipolar(synth_dsp_param(record, index, slots));
}

inline float synth_dsp_param_bipolar(const uint8_t* record, int index, const synth_mod_slots_t* slots)
{
    return synth_dsp_bipolar(synth_dsp_param(record, index, slots));
}

// ---------------------------------------------------------------------------
// Smoothing coefficients of the modules, y = (y - target) * c + target
// ---------------------------------------------------------------------------
constexpr float SYNTH_DSP_SMOOTH_SAMPLE = 0.99856144f;    // per sample: send, dry/wet, levels, most gains
constexpr float SYNTH_DSP_SMOOTH_SAMPLE_2 = 0.99712497f;  // per sample: the ping-pong delays' sends
constexpr float SYNTH_DSP_SMOOTH_BLOCK = 0.8709245f;      // per block: continuous controls, the square's width
constexpr float SYNTH_DSP_SMOOTH_DETECTOR = 0.9857073f;   // per sample: level detectors
constexpr float SYNTH_DSP_SMOOTH_EXPRESSION = 0.9942582f; // per sample: the FM operator's expression gain
// The input fade-in g = g * SYNTH_DSP_SMOOTH_SAMPLE + this, toward 1.
constexpr float SYNTH_DSP_FADE_IN_STEP = 0.0014385581f;

// ---------------------------------------------------------------------------
// Block ramp: a per-sample quantity following a block-rate target moves in
// 48 equal steps, so that sample 47 plays the target; the target becomes the
// next block's starting value.
// ---------------------------------------------------------------------------
constexpr float SYNTH_DSP_BLOCK_RECIP = 0.020833334f; // 1/48

struct synth_dsp_block_ramp_t
{
    float previous;
    float step;
};

inline synth_dsp_block_ramp_t synth_dsp_block_ramp(float previous, float target)
{
    return synth_dsp_block_ramp_t{previous, (target - previous) * SYNTH_DSP_BLOCK_RECIP};
}

// The ramp's value at `at` (n + 1 for sample n), for floats or vectors of
// them: lanes of samples (a vector `at`) or of ramps.
#pragma GCC diagnostic push
// Always inlined: a vector T crosses no call.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class P, class A>
[[gnu::always_inline]] inline auto synth_dsp_ramp_value(P previous, P step, A at)
{
    return previous + at * step;
}
#pragma GCC diagnostic pop

// Value used by sample n = 0..47.
inline float synth_dsp_block_ramp_at(synth_dsp_block_ramp_t r, int n)
{
    return synth_dsp_ramp_value(r.previous, r.step, (float) (n + 1));
}

// ---------------------------------------------------------------------------
// Oscillator pitch: bytes 1 (pitch source), 2 (semitone) and 3 (fine)
// ---------------------------------------------------------------------------
constexpr int SYNTH_OSC_PITCH_SOURCE_BYTE = 1, SYNTH_OSC_SEMITONE_BYTE = 2, SYNTH_OSC_FINE_BYTE = 3;

// A replicant plays the copied record's sound at its own pitch bytes.
inline const uint8_t* synth_dsp_osc_pitch_record(const synth_dsp_osc_context_t* c)
{
    return c->replicant_record != nullptr ? c->replicant_record : c->record;
}

// Tuned pitch as a fractional MIDI note: pitch source (a byte of 10 or more,
// modulated bytes included, reads source 0) - 64 + semitone + bipolar fine,
// mapped through the context's tuning table when it carries one. Not clamped.
inline float synth_dsp_osc_tuned_pitch(const synth_dsp_osc_context_t* c)
{
    const uint8_t* r = synth_dsp_osc_pitch_record(c);
    const uint8_t src = r[SYNTH_OSC_PITCH_SOURCE_BYTE];
    float p = synth_dsp_read_pitch(c->pitches, src) - 64.0f
              + synth_dsp_param(r, SYNTH_OSC_SEMITONE_BYTE, c->slots)
              + synth_dsp_param_bipolar(r, SYNTH_OSC_FINE_BYTE, c->slots);
    if (c->tuning != nullptr)
    {
        // Below key 0 the first step extrapolates; from key 127 on the
        // last key's pitch holds.
        const int k = synth_dsp_index(p, 127);
        const float a = synth_tuning_pitch(c->tuning->note, c->tuning->fraction, k);
        const float b = k < 127 ? synth_tuning_pitch(c->tuning->note, c->tuning->fraction, k + 1) : a;
        p = a + (b - a) * (p - (float) k);
    }
    return p;
}

// Cycles per sample at 48000 Hz of a pitch clamped to 1..127 (a pitch that
// is not a number plays pitch 1).
inline float synth_dsp_osc_increment(float pitch)
{
    float q = pitch;
    if (!(q >= 1.0f))
        q = 1.0f;
    if (q > 127.0f)
        q = 127.0f;
    return synth_dsp_note_increment(q);
}

inline float synth_dsp_osc_pitch_increment(const synth_dsp_osc_context_t* c)
{
    return synth_dsp_osc_increment(synth_dsp_osc_tuned_pitch(c));
}

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------
constexpr int SYNTH_FX_BUS_BYTE = 1;

// Bus byte 0 chooses the main bus, anything else the aux bus.
inline float* synth_dsp_fx_bus(const synth_dsp_fx_context_t* c, uint8_t bus)
{
    return bus == 0 ? c->main : c->aux;
}

inline float* synth_dsp_fx_other_bus(const synth_dsp_fx_context_t* c, uint8_t bus)
{
    return bus == 0 ? c->aux : c->main;
}

// a and b are the same float, bit for bit. When a smoother's next step is
// the same as its value, every step of the block is, and the block can use
// the value as a constant: a smoother settles there a few thousand samples
// after its target last moved, so most blocks skip the per-sample recursion.
inline bool synth_dsp_fx_same_bits(float a, float b)
{
    return __builtin_bit_cast(uint32_t, a) == __builtin_bit_cast(uint32_t, b);
}

// Send: per sample the gain follows target (a unipolar reading) through the
// given smoother, then wet[n] = bus[n] * gain. wet may equal bus.
inline void synth_dsp_fx_send(float* gain, float target, const float* bus, float* wet,
                              float coefficient = SYNTH_DSP_SMOOTH_SAMPLE)
{
    float g = *gain;
    if (synth_dsp_fx_same_bits(g, synth_dsp_smooth(g, target, coefficient)))
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            wet[n] = bus[n] * g;
        return;
    }
    // The smoother's steps one after another, then the products side by side.
    alignas(32) float gains[SYNTH_BLOCK_SIZE];
#pragma GCC unroll 8
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        g = synth_dsp_smooth(g, target, coefficient);
        gains[n] = g;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        wet[n] = bus[n] * gains[n];
    *gain = g;
}

// A smoother's state as a block starts: at its target on a settled block
// (a voice's start, dsp_contract.h), else as it stands.
inline float synth_dsp_fx_settled(const synth_dsp_fx_context_t* c, float state, float target)
{
    return c->settle ? target : state;
}
inline float synth_dsp_osc_settled(const synth_dsp_osc_context_t* c, float state, float target)
{
    return c->settle ? target : state;
}
inline float synth_dsp_mod_settled(const synth_dsp_mod_context_t* c, float state, float target)
{
    return c->settle ? target : state;
}

// One step of an oscillator's smoother, from its target on a settled block.
inline float synth_dsp_osc_smooth(const synth_dsp_osc_context_t* c, float state, float target, float coefficient)
{
    return synth_dsp_smooth(synth_dsp_osc_settled(c, state, target), target, coefficient);
}

// One step of a smoother, from its target on a block that starts settled.
inline float synth_dsp_fx_smooth(const synth_dsp_fx_context_t* c, float state, float target, float coefficient)
{
    return synth_dsp_smooth(synth_dsp_fx_settled(c, state, target), target, coefficient);
}

// The same, from the target at once on a block that starts settled.
inline void synth_dsp_fx_send(const synth_dsp_fx_context_t* c, float* gain, float target, const float* bus, float* wet,
                              float coefficient = SYNTH_DSP_SMOOTH_SAMPLE)
{
    *gain = synth_dsp_fx_settled(c, *gain, target);
    synth_dsp_fx_send(gain, target, bus, wet, coefficient);
}

// Dry/wet: per sample m follows target (a unipolar reading) through the
// per-sample smoother, then bus[n] += (wet[n] - bus[n]) * m. m starts at 0
// in a new effect, so the wet signal fades in.
inline void synth_dsp_fx_dry_wet(float* mix, float target, float* bus, const float* wet,
                                 float coefficient = SYNTH_DSP_SMOOTH_SAMPLE)
{
    float m = *mix;
    if (synth_dsp_fx_same_bits(m, synth_dsp_smooth(m, target, coefficient)))
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            bus[n] = bus[n] + (wet[n] - bus[n]) * m;
        return;
    }
    // The smoother's steps one after another, then the mix side by side.
    alignas(32) float mixes[SYNTH_BLOCK_SIZE];
#pragma GCC unroll 8
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        m = synth_dsp_smooth(m, target, coefficient);
        mixes[n] = m;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        bus[n] = bus[n] + (wet[n] - bus[n]) * mixes[n];
    *mix = m;
}

// The same, from the target at once on a block that starts settled.
inline void synth_dsp_fx_dry_wet(const synth_dsp_fx_context_t* c, float* mix, float target, float* bus,
                                 const float* wet, float coefficient = SYNTH_DSP_SMOOTH_SAMPLE)
{
    *mix = synth_dsp_fx_settled(c, *mix, target);
    synth_dsp_fx_dry_wet(mix, target, bus, wet, coefficient);
}

// Input fade-in of the effects without a send: per sample
// g = g * 0.99856144 + 0.0014385581 (from 0 toward 1), then out[n] = in[n] * g.
// out may equal in.
inline void synth_dsp_fx_fade_in(float* gain, const float* in, float* out)
{
    float g = *gain;
    if (synth_dsp_fx_same_bits(g, g * SYNTH_DSP_SMOOTH_SAMPLE + SYNTH_DSP_FADE_IN_STEP))
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            out[n] = in[n] * g;
        return;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        g = g * SYNTH_DSP_SMOOTH_SAMPLE + SYNTH_DSP_FADE_IN_STEP;
        out[n] = in[n] * g;
    }
    *gain = g;
}

// The same, risen at once on a block that starts settled.
inline void synth_dsp_fx_fade_in(const synth_dsp_fx_context_t* c, float* gain, const float* in, float* out)
{
    *gain = synth_dsp_fx_settled(c, *gain, 1.0f);
    synth_dsp_fx_fade_in(gain, in, out);
}

// Tuned note of a pitched effect: pitches[source] (a source byte of 10 or
// more reads source 0) + (semitone - 64) + bipolar fine, clamped to 1..127.
// The semitone and fine bytes follow the bit-7 rule; the source byte is raw.
inline float synth_dsp_fx_clamp_note(float note)
{
    if (!(note >= 1.0f))
        return 1.0f;
    return note > 127.0f ? 127.0f : note;
}

inline float synth_dsp_fx_tuned_note(uint8_t pitch_source, uint8_t semitone, uint8_t fine,
                                     const synth_dsp_fx_context_t* c)
{
    const float p = synth_dsp_read_pitch(c->pitches, pitch_source);
    const float s = synth_dsp_param_byte(semitone, c->slots);
    const float f = synth_dsp_bipolar(synth_dsp_param_byte(fine, c->slots));
    return synth_dsp_fx_clamp_note(p + (s - 64.0f) + f);
}

// Oversampling byte: 1 runs the core at 2x, 2 at 4x, anything else at 1x.
inline int synth_dsp_fx_oversampling_factor(uint8_t b)
{
    return b == 1 ? 2 : b == 2 ? 4 : 1;
}

// A pitched core running at factor x is given its note 12 (2x) or 24 (4x)
// semitones lower, clamped to 1..127, so its per-sample increments stay right.
inline float synth_dsp_fx_oversampled_note(float note, int factor)
{
    return synth_dsp_fx_clamp_note(factor == 4 ? note - 24.0f : factor == 2 ? note - 12.0f : note);
}

// Largest block at the high rate.
constexpr int SYNTH_FX_OVERSAMPLED_MAX = 4 * SYNTH_BLOCK_SIZE;

// The up-sampler states and the two decimator histories an oversampling
// effect carries. The history of the rate not in use keeps its contents.
struct synth_dsp_fx_oversampler_t
{
    synth_dsp_upsampler_2x_t up_2x;
    synth_dsp_upsampler_4x_t up_4x;
    synth_dsp_decimator_t down_2x;
    synth_dsp_decimator_t down_4x;
};

// Cleared histories, decimator write positions at cell 47.
inline void synth_dsp_fx_oversampler_init(synth_dsp_fx_oversampler_t* os)
{
    *os = synth_dsp_fx_oversampler_t{};
    os->down_2x.position = 47;
    os->down_4x.position = 47;
}

// in[48] -> high[48 * factor]; at factor 1 a copy. factor is 1, 2 or 4;
// in and high must not overlap.
inline void synth_dsp_fx_oversample_up(synth_dsp_fx_oversampler_t* os, int factor, const float* in, float* high)
{
    if (factor == 4)
        synth_dsp_upsample_4x(&os->up_4x, in, high);
    else if (factor == 2)
        synth_dsp_upsample_2x(&os->up_2x, in, high);
    else
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            high[n] = in[n];
}

// high[48 * factor] -> out[48]; at factor 1 a copy. Must not overlap.
inline void synth_dsp_fx_oversample_down(synth_dsp_fx_oversampler_t* os, int factor, const float* high, float* out)
{
    if (factor == 4)
        synth_dsp_decimate_4x(&os->down_4x, high, out);
    else if (factor == 2)
        synth_dsp_decimate_2x(&os->down_2x, high, out);
    else
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            out[n] = high[n];
}

// ---------------------------------------------------------------------------
// Modulators: value, trigger, gate and audio bytes of the record
// ---------------------------------------------------------------------------
// value_source byte k: sources[v] for v = 0..46, else 0.
inline float synth_dsp_mod_source(const synth_dsp_mod_context_t* c, int k)
{
    const uint8_t v = c->record[k];
    return v < SYNTH_SOURCE_COUNT ? c->sources[v] : 0.0f;
}

// trigger_source byte k: fired in this block (0..25), never for a larger byte.
inline bool synth_dsp_mod_trigger(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_read_trigger(c->triggers, c->record[k]);
}

// gate_source byte k: open (0..10), never for a larger byte.
inline bool synth_dsp_mod_gate(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_read_gate(c->gates, c->record[k]);
}

// trigger_output byte k: raises trigger channel 1..6; 0 and above 6 nothing.
inline void synth_dsp_mod_fire(synth_dsp_mod_context_t* c, int k)
{
    synth_dsp_fire_trigger_output(c->triggers, c->record[k]);
}

// gate_output byte k: writes gate channel 1..4; 0 and above 4 nothing.
inline void synth_dsp_mod_write_gate(synth_dsp_mod_context_t* c, int k, bool open)
{
    synth_dsp_write_gate_output(c->gates, c->record[k], open);
}

// audio_source byte k: one of the five buffers; a larger byte reads silence.
inline const float* synth_dsp_mod_audio(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_read_audio(c->audio, c->record[k]);
}

inline float synth_dsp_mod_param(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_param(c->record, k, c->slots);
}

// ---------------------------------------------------------------------------
// Factory rows
// ---------------------------------------------------------------------------
// A class that uses its scratch share states how much with
//     static constexpr size_t scratch_bytes = ...;
// and clears that much in init; a class without it never touches the share.
template <class T>
constexpr size_t synth_dsp_scratch_bytes_of()
{
    if constexpr (requires { T::scratch_bytes; })
        return T::scratch_bytes;
    else
        return 0;
}

// Object and scratch extent of the class of a type id, for checks and tests.
struct synth_dsp_class_info_t
{
    size_t object_bytes;
    size_t scratch_bytes;
};

// False (and *info untouched) for a type id without a class.
bool synth_dsp_osc_class_info(uint8_t type, synth_dsp_class_info_t* info);
bool synth_dsp_fx_class_info(uint8_t type, synth_dsp_class_info_t* info);
bool synth_dsp_mod_class_info(uint8_t type, synth_dsp_class_info_t* info);

// One row of a factory table: how to build the class in place and its extent.
template <class Base>
struct synth_dsp_factory_row_t
{
    Base* (*build)(void* slot);
    size_t object_bytes;
    size_t scratch_bytes;
    // How long, in ms, the class can still bring back input it has heard,
    // from its record's bytes; null for a class without such memory.
    uint32_t (*memory_ms)(const uint8_t* record);
};

template <class T>
constexpr auto synth_dsp_memory_fn_of() -> uint32_t (*)(const uint8_t*)
{
    if constexpr (requires(const uint8_t* r) { T::memory_ms(r); })
        return &T::memory_ms;
    else
        return nullptr;
}

// The row of class T in a table whose slots hold ObjectBytes and whose
// scratch shares hold ScratchBytes. Value-initialised construction: every
// field the class does not set starts at zero.
template <class Base, class T, size_t ObjectBytes, size_t ScratchBytes>
constexpr synth_dsp_factory_row_t<Base> synth_dsp_factory_row()
{
    static_assert(std::is_base_of_v<Base, T>, "the class derives from the slot's base");
    static_assert(sizeof(T) <= ObjectBytes, "the class fits its slot");
    static_assert(alignof(T) <= SYNTH_OBJECT_ALIGN, "the slot's alignment suffices");
    static_assert(synth_dsp_scratch_bytes_of<T>() <= ScratchBytes, "the class fits its scratch share");
    return synth_dsp_factory_row_t<Base>{[](void* slot) -> Base* { return ::new (slot) T(); }, sizeof(T),
                                         synth_dsp_scratch_bytes_of<T>(), synth_dsp_memory_fn_of<T>()};
}
