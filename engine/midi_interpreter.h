#pragma once
// The MIDI interpreter: turns the raw byte stream of one engine block into
// voice allocation, key states, control records, clock counts and the engine
// callbacks. Audio thread only; never allocates.
#include "engine/engine_records.h"
#include "base/midi_message.h"

#include <cstddef>
#include <cstdint>

// Processes count bytes in order. time is the processor's block counter in
// milliseconds: voice ages, key times, expression times and the clock gap.
void synth_midi_process(synth_engine_t* engine, const uint8_t* bytes, size_t count, uint32_t time);

// The channel filter: whether a channel message with this status byte is
// played or ignored in the engine's current mode and mapping.
bool synth_midi_channel_accepted(const synth_engine_t* engine, uint8_t status);

// What a controller number (0..127, or SYNTH_MIDI_CC_PRESSURE) does in the
// engine as it stands: the mapping's controllers first, then the fixed ones.
enum synth_midi_control_role_t : uint8_t
{
    SYNTH_CONTROL_NONE,
    SYNTH_CONTROL_MPE_SLIDE,    // CC 74 in MPE mode
    SYNTH_CONTROL_MPE_PRESSURE, // channel pressure in MPE mode
    SYNTH_CONTROL_EXPRESSION,
    SYNTH_CONTROL_A,
    SYNTH_CONTROL_B,
    SYNTH_CONTROL_C,
    SYNTH_CONTROL_D,
    SYNTH_CONTROL_VOLUME,
    SYNTH_CONTROL_HOLD_PEDAL,
    SYNTH_CONTROL_RPN_MSB,
    SYNTH_CONTROL_RPN_LSB,
    SYNTH_CONTROL_DATA_ENTRY,
    SYNTH_CONTROL_ALL_SOUND_OFF,
    SYNTH_CONTROL_RESET_ALL,
    SYNTH_CONTROL_ALL_NOTES_OFF,
    SYNTH_CONTROL_MONO_ON,
    SYNTH_CONTROL_POLY_ON,
};
synth_midi_control_role_t synth_midi_control_role(const synth_engine_t* engine, int number);

// Whether one channel message, reaching the engine now, asks for a change of
// sound or mode: a program change, Mono On, Poly On, or the MPE
// configuration (data entry on the master channel with RPN 0/6 selected).
// rpn: the RPN selection it meets (the engine's, as the messages ahead of it
// leave it; see synth_midi_follow_rpn).
bool synth_midi_starts_change(const synth_engine_t* engine, const uint8_t* msg, size_t size, const uint8_t* rpn);

// The RPN selection rpn[2] after one channel message, as the engine keeps it.
void synth_midi_follow_rpn(const synth_engine_t* engine, const uint8_t* msg, size_t size, uint8_t* rpn);

// Whether a later value of this controller replaces this one whole, so that
// a full queue may drop it: none of the pedal, the switches, the RPN, NRPN
// and data entry controllers, nor the channel mode controllers.
bool synth_midi_value_replaceable(const synth_engine_t* engine, int number);

// Releases one key of one voice. With the voice's hold set and not forced the
// key is only marked sustained. Returns true when a down key went up.
bool synth_note_state_release(synth_note_state_t* state, uint8_t key, bool forced);

// A key's shortest gate in engine blocks, as a note-on of it now would get:
// the engine's shortest_gate, or one whole period of the key's pitch in the
// active tuning where that is longer (a low note's wave passes its crest at
// full level before the release begins); 0 while shortest_gate is 0.
uint32_t synth_key_shortest_gate(const synth_engine_t* engine, uint8_t key);

// Applies the note-offs that came before their note's shortest gate had
// passed (synth_key_shortest_gate at its note-on) and whose gate has now had it, each as
// the pedal stood at its note-off; called once per engine block, after its
// MIDI, at the block's time (it also ages the keys' shortest gates).
void synth_engine_apply_due_releases(synth_engine_t* engine, uint32_t time);

// Applies a voice's waiting releases now, their shortest gates cut short,
// each as the pedal stood at its note-off (a mono strike that takes the voice
// over from notes already let go).
void synth_engine_cut_due_releases(synth_engine_t* engine, int voice);

// Key resets of the engine block. reset_keys clears every voice's keys, hold,
// key times and sustained keys, frees every voice and monitors voice 0.
// release_keys (a mode change) ends every note of every voice too, sustained
// ones included, keeps the pedal as it stands for the notes that follow and
// clears the channel state.
void synth_engine_reset_keys(synth_engine_t* engine);
void synth_engine_release_keys(synth_engine_t* engine);

// Completes the bend of a voice's control record copy for one engine block
// from the document's bend ranges: bend semitones, and in MPE mode for a voice
// not on the master channel the bend and controls combined with channel 0's.
void synth_voice_input_apply_bend(const synth_engine_t* engine, int voice, synth_voice_input_t* copy);
