#pragma once
// One voice, one 48-sample block at 48000 Hz: the modulation matrix, the audio
// path (oscillators, buses, effects, general reverb, levels and pan, monitor
// tap, output gain, meters, fade) and the control layer that prepares the
// next block.
#include "engine/engine_records.h"
#include "engine/voice_modules.h"

#include <cstdint>

// A voice's start: the one rule for how a voice sounds the first time.
//
// A voice heard for the first time since its reset (the engine's start, a
// prepare, a patch change's swap) sounds as one that has run idle with this
// patch all along, whatever its modules are. Its first render after the reset
// is preceded by one idle block: the voice's own block with no key held and
// its input and controls as they are, rendered settled and not heard, after
// its control layer has run once alone (so that the block plays with the
// sources, pitches and gates of an idle voice). In a settled block every
// smoother (the voice's levels, fade and pans, the mapping smoothers, glide
// and bend, and every oscillator's, effect's and modulator's,
// synth_dsp_*_context_t::settle) starts at its target, and a model with a
// state of rest (a bore, a drum's loop) starts there. The idle
// block's control layer leaves the sources, pitches, gates and gate memory an
// idle voice has; its random draws are given back, so that no other voice
// hears them. A voice whose first render falls in its mute (after a prepare)
// needs none: it runs idle through its mute, unheard. In a voice's first
// block, idle or in its mute, an oscillator level found standing stood all
// along and opens no new gate.
// The fade alone keeps the mute's rise in the block the mute ends in: what
// sounds there without a key rises from silence, as after a prepare; a key's
// note is never faded in.
// It costs one voice block per voice and reset, at the voice's first render.

// A voice's control record with no key held, its controls as they are: the
// input of a voice running idle.
synth_voice_input_t synth_voice_idle_input(const synth_voice_input_t& input);

// The control layer of a voice running idle (the idle input, silence in,
// settled): the sources, pitches and gates such a voice holds. The idle
// block of a voice's start plays after it, not with what the reset left.
void synth_voice_idle_controls(synth_voice_t* voice, const synth_voice_input_t* idle, uint8_t* patch,
                               uint32_t block_counter, const uint8_t* tuning_note, const uint16_t* tuning_fraction);

// Renders one block of `voice` (a grouped oscillator renders alone) and
// returns true when its fade gain is below 0.0001 in a block where it is
// fading or still muted after a fade.
//
// - input: the voice's control record for this block (a copy the caller made).
// - input_left/right: 48 samples of audio input at 48000 Hz; null reads silence.
// - output_left/right: 48 samples each, written (not added to).
// - gain: the output gain of the block (the processor's volume curve).
// - patch: the 960-byte live patch image. Mapped bytes are rewritten during the
//   call and restored before it returns.
// - fading: true while the caller waits for the voices to fade out.
// - block_counter: the millisecond counter, one step per engine block.
// - tuning_note/tuning_fraction: the active tuning (null: 12-tone equal).
// - meter_state: 27 peak followers, for the monitored voice only (else null);
//   the levels are written through voice->signal_levels when both are set.
// - monitor_point: synth_dsp_monitor_point_t; 11 and above play the voice.
//
// The voice's mapping_levels and signal_levels pointers are set by the caller
// for the monitored voice and null otherwise.
bool synth_voice_render(synth_voice_t* voice, const synth_voice_input_t* input, const float* input_left,
                        const float* input_right, float* output_left, float* output_right, float gain,
                        uint8_t* patch, bool fading, uint32_t block_counter, const uint8_t* tuning_note,
                        const uint16_t* tuning_fraction, float* meter_state, uint8_t monitor_point);

// ---------------------------------------------------------------------------
// Staged render: several voices side by side
// ---------------------------------------------------------------------------
// An oscillator or effect class may run its serial loop for all voices'
// instances at once (synth_dsp_osc::group_render, synth_dsp_fx::group_process),
// and the general reverb's damping low-pass runs for all voices at once. The
// staged render lets every voice reach such a stop, runs each group function
// once for all of them, and then lets each voice continue:
//
//   start every voice; while any is pending: groups, then resume the pending
//   ones in voice order.
//
// What lives across the stop is kept in a frame owned by the caller
// (SYNTH_VOICE_FRAME_BYTES: allocate the frames once, not on the audio
// thread's stack per block). A voice renders on the caller's image up to its
// first stop at a module and from there on its own copy in the frame; the
// caller's image gets its bytes back at the stop, so a voice stopped halfway
// never leaves its matrix bytes there for the voices rendering meanwhile, and
// the image is as it was after every call. The monitored voice (meters on)
// never stops after its oscillators.
//
// Random draws: a voice's draws after a stop at a module come after the
// earlier stages of the voices after it, so a patch with a grouped oscillator
// or effect gives each voice fresh uniform values, but not the ones a
// one-by-one render would give. The reverb's stop comes after the voice's
// control layer, its last draw: a patch without a grouped module draws
// exactly where synth_voice_render would.
// An odd number of cache lines: frames side by side then start at different
// offsets within a page and do not crowd the same cache sets.
constexpr int SYNTH_VOICE_FRAME_BYTES = 123 * 64;

struct alignas(64) synth_voice_frame_t
{
    unsigned char bytes[SYNTH_VOICE_FRAME_BYTES];
};

// Renders like synth_voice_render (same arguments) up to the first stop,
// when may_group is set: an oscillator or effect slot whose object has a
// group function (its begin_block has then run), or the reverb's low-pass;
// the call then returns true (pending). Otherwise renders the whole block and
// returns false. All
// pointers handed in must stay valid until the frame is done.
bool synth_voice_render_start(synth_voice_frame_t* frame, synth_voice_t* voice, const synth_voice_input_t* input,
                              const float* input_left, const float* input_right, float* output_left,
                              float* output_right, float gain, uint8_t* patch, bool fading, uint32_t block_counter,
                              const uint8_t* tuning_note, const uint16_t* tuning_fraction, float* meter_state,
                              uint8_t monitor_point, bool may_group);

// Runs the group functions of the pending frames among frames[0..count)
// (each of them started since its last use):
// each distinct function once (per 16 frames), with its oscillators or
// effects and contexts in the order the frames are given, and the waiting
// reverbs' low-pass recursions together.
void synth_voice_render_groups(synth_voice_frame_t* const* frames, int count);

// Continues a pending frame after its group ran (runs it alone if it did
// not): the rest of that stage, the later ones, which may stop again, then
// the rest of the block. Returns true when pending again.
bool synth_voice_render_resume(synth_voice_frame_t* frame);

// The result of a finished frame: what synth_voice_render would return.
bool synth_voice_frame_faded(const synth_voice_frame_t* frame);

// One voice of a staged block. `faded` is written when it finishes.
struct synth_voice_job_t
{
    synth_voice_t* voice;
    const synth_voice_input_t* input;
    const float* input_left;
    const float* input_right;
    float* output_left;
    float* output_right;
    float* meter_state;
    bool faded;
};

// Renders jobs[0..count) through the staged render with groups, using
// frames[0..min(count, 16)) (a voice that does not stop hands its frame to
// the next). `prepare`, when set, runs just before a voice starts (the
// processor builds a voice's modules there). The other arguments are
// synth_voice_render's, shared by all voices.
void synth_voices_render(synth_voice_job_t* jobs, int count, synth_voice_frame_t* frames, float gain,
                         uint8_t* patch, bool fading, uint32_t block_counter, const uint8_t* tuning_note,
                         const uint16_t* tuning_fraction, uint8_t monitor_point,
                         void (*prepare)(void* user, int index) = nullptr, void* user = nullptr);

// Test seam: every built oscillator and effect stops its voice and runs
// through a group function that calls its render or process, so that the
// staging is exercised with all classes.
void synth_voice_render_group_all_for_tests(bool on);

// The meters' display of a peak follower: 0 below 0.02, 1.0 above 0.92, else
// steps of 0.1 of 10 - 10 (1 - e)^8.
float synth_voice_meter_level(float e);

// Indices of the 27 signal levels.
enum synth_signal_level_t : uint8_t
{
    SYNTH_LEVEL_OSC_MAIN_1 = 0,  // 0-2
    SYNTH_LEVEL_MAIN = 3,
    SYNTH_LEVEL_MAIN_FX_1 = 4,   // 4-8
    SYNTH_LEVEL_MAIN_OUT = 9,
    SYNTH_LEVEL_MAIN_SEND = 10,
    SYNTH_LEVEL_OSC_AUX_1 = 11,  // 11-13
    SYNTH_LEVEL_AUX = 14,
    SYNTH_LEVEL_AUX_FX_1 = 15,   // 15-19
    SYNTH_LEVEL_AUX_OUT = 20,
    SYNTH_LEVEL_AUX_SEND = 21,
    SYNTH_LEVEL_REVERB = 22,
    SYNTH_LEVEL_PAN_LEFT = 23,
    SYNTH_LEVEL_PAN_RIGHT = 24,
    SYNTH_LEVEL_OUT_LEFT = 25,
    SYNTH_LEVEL_OUT_RIGHT = 26
};

// One engine block of a voice's fade counter (blocks since the last fading
// block), for a block the voice is not rendered in as for one it is.
void synth_voice_count_fade_block(synth_voice_t* voice, bool fading);
