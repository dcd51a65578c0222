#pragma once
// The engine's whole state: fixed-size records that live inside the processor
// object, set up once by synth_engine_init and never reallocated.
#include "engine/dsp_contract.h"
#include "engine/envelope.h"
#include "engine/midi_mapping.h"
#include "engine/reverb_core.h"
#include "tuning/tuning_slot.h"

#include <cstddef>
#include <cstdint>

constexpr int SYNTH_VOICE_COUNT = 16;
constexpr int SYNTH_MIDI_CHANNELS = 16;
constexpr int SYNTH_KEY_COUNT = 128;
constexpr int SYNTH_KEY_LIST_SIZE = 32;   // held and latched lists
constexpr int SYNTH_CHORD_SIZE = 3;       // chord notes kept
constexpr size_t SYNTH_SYSEX_BUFFER_SIZE = 8192;
constexpr size_t SYNTH_LIVE_PATCH_SIZE = 960;
constexpr uint32_t SYNTH_EXPRESSION_HOLD_MS = 1000;
// The engine keeps a note's gate open at least this many engine blocks
// (1 ms each): its note-off before then is applied when they have passed
// (synth_engine_apply_due_releases). The control layer reads the held keys
// once per block, and many immediate attacks need a few blocks of open gate
// to reach their peak. A low key's gate is longer: one period of its pitch
// (synth_key_shortest_gate), at most SYNTH_LONGEST_KEY_GATE_BLOCKS.
constexpr uint32_t SYNTH_SHORTEST_GATE_BLOCKS = 8;
constexpr uint32_t SYNTH_LONGEST_KEY_GATE_BLOCKS = 116; // a period of pitch 1, the lowest a voice plays

// MIDI modes. NONE only appears as the processor's MIDI-selected override.
enum synth_poly_mode_t : uint8_t
{
    SYNTH_POLY_MODE_MONO = 0,
    SYNTH_POLY_MODE_POLY = 1,
    SYNTH_POLY_MODE_MPE = 2,
    SYNTH_POLY_MODE_NONE = 3
};

// Per MIDI channel: the last expression, bend and controls A-D seen on it;
// a new note on the channel starts from these.
enum synth_channel_value_t : uint8_t
{
    SYNTH_CHANNEL_EXPRESSION = 0,
    SYNTH_CHANNEL_BEND = 1,
    SYNTH_CHANNEL_CONTROL_A = 2, // B, C, D: 3, 4, 5
    SYNTH_CHANNEL_VALUES = 6
};

// ---------------------------------------------------------------------------
// Control record of one voice: written by the MIDI interpreter, completed by
// the processor every engine block, read by the voice render.
// ---------------------------------------------------------------------------
struct synth_voice_input_t
{
    uint8_t* held_notes;          // held-key stack, in order of arrival
    uint8_t* held_velocities;
    uint8_t held_count;           // 0..32
    uint8_t* latched_notes;       // latch list
    uint8_t* latched_velocities;
    uint8_t latched_count;        // 0..32
    uint8_t* chord_notes;         // first three keys of the chord; a released key keeps its slot with velocity 0
    uint8_t* chord_velocities;
    uint8_t chord_count;          // 0..3
    float controls[4];            // controls A-D, 0..1
    float expression;             // 0..1
    float bend;                   // -1..1 (MPE: the combined bend, set by the processor)
    float bend_semitones;         // set by the processor from the bend ranges
    float velocity;               // latest note-on velocity / 127
    float reserved;               // always 0
    int32_t note_on_time;         // block counter of the latest note-on
    uint32_t clock_ticks;         // 24 per quarter note, set by the processor
    float tick_blocks;            // engine blocks per clock tick, set by the processor; 0 when not known
    uint8_t key;                  // most recent held key
    uint8_t transport_restart;    // one block, set by the processor
    uint8_t hold;                 // the hold pedal as this voice saw it
    uint8_t expression_active;    // expression valid for the current note
    uint8_t new_note;             // a poly/MPE note-on started this voice's note; cleared after each engine block
};

// MIDI key state of one voice.
struct synth_note_state_t
{
    synth_voice_input_t* input;   // the voice's control record
    uint8_t expression_timeout_mode; // always 3: 1000 ms
    // Block counter + 1 at which each key went down, 0 when up. The offset
    // keeps a key pressed at block time 0 distinguishable from an up key.
    uint32_t key_times[SYNTH_KEY_COUNT];
    uint8_t sustained[SYNTH_KEY_COUNT]; // released while the hold pedal was down
    // Released before its shortest gate had passed: the release is applied
    // when it has (synth_engine_apply_due_releases), as the pedal stood at
    // the note-off: SYNTH_RELEASE_DUE (up, the note ends) or
    // SYNTH_RELEASE_DUE_HELD (down, the note is sustained; the pedal going up
    // before then turns it into the first).
    uint8_t release_due[SYNTH_KEY_COUNT];
    uint8_t releases_waiting;            // keys marked in release_due
    // Each key's shortest gate in blocks, judged at its note-on (0: none).
    uint8_t gates[SYNTH_KEY_COUNT];
    // Keys struck less than the shortest gate ago, one bit per key (aged by
    // synth_engine_apply_due_releases): only these are judged by age, so a key
    // held however long is never taken for a new one when the clock wraps.
    uint64_t young_keys[2];
    uint32_t last_expression_time;   // block counter of the last expression or pressure message
};

constexpr uint8_t SYNTH_RELEASE_DUE = 1;
constexpr uint8_t SYNTH_RELEASE_DUE_HELD = 2;

// Stamp kept in key_times for a key going down at block time t (never 0).
inline uint32_t synth_key_stamp(uint32_t t) { return t + 1 == 0 ? 1u : t + 1; }

// ---------------------------------------------------------------------------
// Voice
// ---------------------------------------------------------------------------
// A linear ramp toward a target over a time set by a smoothing control: the
// mapping smoothers and the constant-time glide.
struct synth_ramp_t
{
    float current;
    float smoothing;   // the smoothing reading it was set up for
    uint64_t steps;    // remaining steps
    float increment;
    float target;      // the target it was set up for
};

// A mapping's destination as the matrix last resolved it: kept while the
// mapping's module code and parameter byte and, for a typed section, the
// module's type byte are the same, since the resolution reads nothing else.
struct synth_matrix_route_t
{
    uint8_t valid;       // 0: resolve again
    uint8_t code;        // destination module code
    uint8_t param;       // destination parameter byte
    uint8_t typed;       // the type byte at module_offset takes part
    uint8_t type_byte;
    uint8_t kind;        // metapatch_destination_kind_t; NONE: the mapping does nothing
    uint8_t index;       // parameter or extra destination index
    uint16_t module_offset; // the module's first byte in the live image
};

struct synth_arp_state_t
{
    uint64_t repeat_counter;
    uint64_t step_counter;
    uint32_t last_step_tick;
    uint8_t note;
    uint8_t velocity;
    uint8_t has_notes;
    uint8_t swing_phase;
    uint8_t running;
    uint8_t gate;
};

struct synth_gate_delay_t
{
    uint32_t delay;       // 16 blocks, set when the voice is built
    uint32_t counter;
    uint8_t previous_gate;
    uint8_t delayed_gate;
};

struct synth_glide_t
{
    synth_ramp_t ramp;    // constant-time glide
    float pitch;          // constant-rate (one-pole) glide value
    float coefficient;
};

// The factories a voice builds its modules with. A voice without its own
// table (the processor's voices) uses the catalogue's factories; tests give a
// voice a table of their own to put test modules in the slots.
struct synth_voice_factories_t
{
    synth_dsp_osc* (*create_osc)(uint8_t type, void* slot, void* scratch);
    synth_dsp_fx* (*create_fx)(uint8_t type, void* slot, void* scratch);
    synth_dsp_mod* (*create_mod)(uint8_t type, void* slot, void* scratch);
};

constexpr uint16_t SYNTH_REPORT_NONE = 0xFFFF;
constexpr int SYNTH_SIGNAL_LEVELS = 27;
constexpr int SYNTH_SYNC_DIVISIONS = 14;
constexpr uint8_t SYNTH_NOTE_HISTORY_START = 64;
constexpr uint32_t SYNTH_GATE_DELAY_BLOCKS = 16;

struct alignas(SYNTH_OBJECT_ALIGN) synth_voice_t
{
    // --- Feedback image: the first 440 bytes, copied whole for the editor ---
    uint16_t report_offsets[SYNTH_MOD_SLOT_COUNT]; // patch offsets modulated in the last block, 0xFFFF none
    uint8_t report_values[SYNTH_MOD_SLOT_COUNT];   // their modulated values
    float* mapping_levels;       // 32 levels; the processor's array for the monitored voice, else null
    float* signal_levels;        // 27 levels; likewise
    float sources[SYNTH_SOURCE_COUNT];
    float cc_outs[4];
    uint32_t trigger_times[SYNTH_TRIGGER_COUNT];
    uint8_t gates[SYNTH_GATE_COUNT];
    uint8_t gate_flag;           // the control layer's effective gate of the last block
    uint32_t last_block;         // block counter of the last render
    uint32_t feedback_reserved;  // closes the 440-byte image
    // --- Module slots ---
    alignas(SYNTH_OBJECT_ALIGN) uint8_t osc_memory[SYNTH_OSC_SLOTS][SYNTH_OSC_OBJECT_BYTES];
    alignas(SYNTH_OBJECT_ALIGN) uint8_t fx_memory[SYNTH_FX_SLOTS][SYNTH_FX_OBJECT_BYTES];
    alignas(SYNTH_OBJECT_ALIGN) uint8_t mod_memory[SYNTH_MOD_SLOTS][SYNTH_MOD_OBJECT_BYTES];
    synth_dsp_osc* osc[SYNTH_OSC_SLOTS];  // null when empty
    synth_dsp_fx* fx[SYNTH_FX_SLOTS];
    synth_dsp_mod* mod[SYNTH_MOD_SLOTS];
    void* osc_scratch[SYNTH_OSC_SLOTS];   // shares of the engine's scratch pool
    void* fx_scratch[SYNTH_FX_SLOTS];
    void* mod_scratch[SYNTH_MOD_SLOTS];
    float* reverb_ring;                   // 16,384 floats of the pool
    const synth_voice_factories_t* factories; // null: the catalogue's factories
    uint8_t osc_types[SYNTH_OSC_SLOTS];   // type last built in each slot, 0 none
    uint8_t osc_type_bytes[SYNTH_OSC_SLOTS]; // the type bytes of this block, for replicants
    uint8_t fx_types[SYNTH_FX_SLOTS];
    uint8_t mod_types[SYNTH_MOD_SLOTS];
    // --- Audio path ---
    float osc_gain_smoothers[SYNTH_OSC_SLOTS][3]; // main, aux, monitor
    float input_gain_smoothers[2];                // main, aux
    synth_dsp_envelope_table_t velocity_envelope_table; // three segments, rewritten every block
    synth_dsp_envelope_state_t velocity_envelope_state;
    synth_dsp_reverb_state_t reverb_state;            // the general reverb, over reverb_ring
    synth_ramp_t mapping_smoothers[SYNTH_MOD_SLOT_COUNT];
    float pitches[SYNTH_PITCH_COUNT];
    uint8_t triggers[SYNTH_TRIGGER_COUNT];
    // Whether each oscillator's level was above 0 in the last render.
    uint8_t osc_gate_memory[SYNTH_OSC_SLOTS];
    synth_arp_state_t arp;
    float smoothed_bend;
    float smoothed_bend_semitones;
    float reverb_send_smoothers[3];   // main send, aux send, reverb send
    float dry_wet_smoothers[2];       // left, right
    float output_gain;
    float fade_gain;
    float bus_level_smoothers[2];     // main, aux
    float pan[2];                     // main, aux, per block
    synth_gate_delay_t gate_delay;
    synth_glide_t glide;
    float held_velocity;
    uint32_t sync_times[SYNTH_SYNC_DIVISIONS];
    uint32_t clock_position;          // ticks since the sync base: clock_ticks of effects and modulators
    uint32_t sync_base;
    uint32_t fade_counter;            // blocks since the last fading block
    uint8_t note_history[3];          // current, previous, penultimate
    uint8_t previous_gates[2];
    uint8_t sync_pending;
    synth_matrix_route_t matrix_routes[SYNTH_MOD_SLOT_COUNT]; // one per mapping
    uint8_t unrendered;               // not rendered since its reset: its next render is its start
};

constexpr size_t SYNTH_FEEDBACK_BYTES = 440;
static_assert(offsetof(synth_voice_t, report_values) == 64, "feedback image layout");
static_assert(offsetof(synth_voice_t, mapping_levels) == 96, "feedback image layout");
static_assert(offsetof(synth_voice_t, signal_levels) == 104, "feedback image layout");
static_assert(offsetof(synth_voice_t, sources) == 28 * sizeof(float), "sources start at float index 28");
static_assert(offsetof(synth_voice_t, cc_outs) == 300, "feedback image layout");
static_assert(offsetof(synth_voice_t, trigger_times) == 316, "feedback image layout");
static_assert(offsetof(synth_voice_t, gates) == 420, "feedback image layout");
static_assert(offsetof(synth_voice_t, gate_flag) == 431, "feedback image layout");
static_assert(offsetof(synth_voice_t, last_block) == 432, "feedback image layout");
static_assert(offsetof(synth_voice_t, feedback_reserved) + sizeof(uint32_t) == SYNTH_FEEDBACK_BYTES,
              "the feedback image is the first 440 bytes of the voice");
static_assert(offsetof(synth_voice_t, osc_memory) >= SYNTH_FEEDBACK_BYTES, "slots follow the image");
static_assert(sizeof(synth_voice_t::osc_memory[0]) == 17408, "oscillator object memory");
static_assert(sizeof(synth_voice_t::fx_memory[0]) == 1536, "effect object memory");
static_assert(sizeof(synth_voice_t::mod_memory[0]) == 512, "modulator object memory");
static_assert(offsetof(synth_voice_t, osc_memory) % SYNTH_OBJECT_ALIGN == 0 &&
              offsetof(synth_voice_t, fx_memory) % SYNTH_OBJECT_ALIGN == 0 &&
              offsetof(synth_voice_t, mod_memory) % SYNTH_OBJECT_ALIGN == 0, "slots aligned for any module");
static_assert(alignof(synth_voice_t) >= 16, "voices aligned for any module");

// ---------------------------------------------------------------------------
// Scratch pool: one block per voice, shares in slot order, never overlapping.
// ---------------------------------------------------------------------------
struct alignas(64) synth_voice_scratch_t
{
    uint8_t osc[SYNTH_OSC_SLOTS][SYNTH_OSC_SCRATCH_BYTES];
    uint8_t fx[SYNTH_FX_SLOTS][SYNTH_FX_SCRATCH_BYTES];
    uint8_t mod[SYNTH_MOD_SLOTS][SYNTH_MOD_SCRATCH_BYTES];
    uint8_t reverb_ring[SYNTH_REVERB_RING_BYTES];
};
static_assert(sizeof(synth_voice_scratch_t::osc[0]) == 32768, "oscillator share");
static_assert(sizeof(synth_voice_scratch_t::fx[0]) == 393216, "effect share");
static_assert(sizeof(synth_voice_scratch_t::mod[0]) == 16384, "modulator share");
static_assert(sizeof(synth_voice_scratch_t::reverb_ring) == 65536, "reverb ring");
static_assert(sizeof(synth_voice_scratch_t) == 3 * 32768 + 5 * 393216 + 16 * 16384 + 65536,
              "shares follow each other without gaps");

// ---------------------------------------------------------------------------
// Engine
// ---------------------------------------------------------------------------
// Engine callbacks run synchronously on the audio thread, inside
// synth_midi_process. `callback_user` is handed to each of them.
typedef void (*synth_program_change_callback_t)(void* user, uint64_t program);
// name: NUL-terminated, at most 16 characters; data: 128 groups of three bytes.
typedef void (*synth_tuning_dump_callback_t)(void* user, uint64_t program, const char* name, const uint8_t* data);
// data: from the message's change-count byte on, length bytes.
typedef void (*synth_tuning_note_callback_t)(void* user, uint64_t program, const uint8_t* data, uint64_t length);
typedef void (*synth_poly_mode_callback_t)(void* user, synth_poly_mode_t mode);

struct synth_engine_t
{
    synth_program_change_callback_t program_change_callback;
    synth_tuning_dump_callback_t tuning_dump_callback;
    synth_tuning_note_callback_t tuning_note_callback;
    synth_poly_mode_callback_t poly_mode_callback;
    void* callback_user;

    // Active tuning, set by the processor every audio block; never null. Two
    // arrays so that both a user slot and the identity table can be named.
    const uint8_t* tuning_note;
    const uint16_t* tuning_fraction;
    synth_poly_mode_t midi_mode;       // effective mode: 0 mono, 1 poly, 2 MPE
    uint32_t shortest_gate;            // blocks a note's gate stays open at least (SYNTH_SHORTEST_GATE_BLOCKS
                                       // from synth_engine_init); 0: a note-off releases at once
    // The output gain the engine block uses: the processor sets it from the
    // master volume (value / 255) at the start of every audio block.
    float midi_volume;
    // The MIDI volume controller, 0..127 as received, 127 until one arrives.
    // It is a separate factor so that neither writer overwrites the other:
    // the engine gain is midi_volume * volume_controller / 127 (synth_engine_gain).
    float volume_controller;
    uint8_t sysex_device_id;           // 127 answers every device identifier
    uint8_t midi_selected_mode;        // the processor's override, 3 for none

    synth_voice_scratch_t scratch_pool[SYNTH_VOICE_COUNT];
    synth_voice_t voices[SYNTH_VOICE_COUNT];
    uint8_t live_patch[SYNTH_LIVE_PATCH_SIZE];
    uint8_t voice_active[SYNTH_VOICE_COUNT];   // set by a note-on, cleared by the silence release
    uint8_t voice_sounding[SYNTH_VOICE_COUNT]; // the processor's silence detection
    uint64_t monitored_voice;

    // Message assembly.
    uint8_t sysex_buffer[SYNTH_SYSEX_BUFFER_SIZE]; // status byte first
    uint64_t buffer_position;
    uint64_t expected_length;
    uint8_t realtime_byte;             // while a realtime byte is dispatched, else 0
    uint8_t sysex_overflow;            // the SysEx being assembled outgrew the buffer: dropped at its end

    uint8_t key_storage[SYNTH_VOICE_COUNT][6 * SYNTH_KEY_LIST_SIZE]; // held, latched, chord: notes and velocities
    synth_voice_input_t voice_inputs[SYNTH_VOICE_COUNT];
    float channel_state[SYNTH_MIDI_CHANNELS][SYNTH_CHANNEL_VALUES];
    synth_note_state_t note_states[SYNTH_VOICE_COUNT];
    // Voices that may have a young key or a waiting release, one bit each
    // (set when a key is struck, cleared by synth_engine_apply_due_releases
    // once the voice has neither): the engine block looks at no other voice.
    uint32_t young_voices;
    int8_t voice_notes[SYNTH_VOICE_COUNT];         // negative when free
    uint8_t voice_channels[SYNTH_VOICE_COUNT];     // 0xFF when free
    uint32_t voice_note_on_times[SYNTH_VOICE_COUNT]; // 0xFFFFFFFF after a key reset
    uint8_t rpn_number[2];             // last CC 101, CC 100; 0xFF none
    uint8_t rpn_data;                  // 0xFF after an RPN select
    uint64_t polyphony;                // voices in use, 1..16
    const synth_midi_mapping_t* midi_mapping; // the document's mapping
    double clock_count;                // MIDI clock ticks since the last start or gap
    uint32_t last_clock_time;          // block counter of the last clock byte
    uint8_t clock_restart;             // set by start, continue, stop
    uint8_t clock_seen;                // set by every clock byte: MIDI clock running
    uint32_t clock_span_time;          // time of the clock byte that began the span being timed
    uint32_t clock_span_bytes;         // clock bytes since, up to 24
    uint8_t clock_span_whole;          // a span of 24 bytes has been timed since the clock started
    float clock_tick_ms;               // ms between clock bytes (the last whole span); 0 never timed
    uint8_t hold_pedal;                // shared by all voices

    // Settings and state of the processor's engine block.
    uint8_t monitor_point;             // synth_dsp_monitor_point_t, written by the editor
    uint8_t standalone;                // the output soft clipper runs
    uint32_t tempo_word;               // bits 0-15 BPM
    uint64_t polyphony_in_use;         // 0 until the first engine block
    uint8_t last_applied_mode;         // 3 until the first engine block
    float soft_clip_envelope;
    uint32_t last_engine_time;
    uint32_t last_loud_times[SYNTH_VOICE_COUNT];
    double previous_clock_time;        // ms, -1 before the first block
    uint32_t tick_period;              // 0.1 us per MIDI clock tick; 208,333 at 120 BPM
    uint32_t tempo_seen;
    uint32_t interpreter_tempo;
    uint8_t host_clock;
};

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------
// Builds a whole engine in place: zeroes the record, carves the scratch pool
// into every voice's shares, builds the sixteen voices, links the control
// records to the key storage and starts the MIDI state. No callback is set.
// mapping may be null (then the default mapping is read).
void synth_engine_init(synth_engine_t* engine, const synth_midi_mapping_t* mapping);

// Returns the MIDI interpreter's state (message assembly, key lists, note
// states, voice tables, channel state, RPN, clock and hold pedal) to its
// start, without touching the voices or the scratch pool.
void synth_engine_init_midi(synth_engine_t* engine);

// The clock's start state, as after construction and after every prepare:
// count 0, no MIDI clock seen (so the internal clock runs from the first
// engine block), no restart pending, no previous block time.
void synth_engine_reset_clock(synth_engine_t* engine);

// Builds one voice: every field zero except its built state, scratch pointers
// into its pool block and no module object.
void synth_voice_init(synth_voice_t* voice, synth_voice_scratch_t* scratch);

// The patch-swap reset: clears exactly the running state, keeps the modules,
// mapping smoothers, pitches, glide, pan, dry/wet, clock and fade counter.
// Type caches become 0, so the modules are rebuilt afterwards.
void synth_voice_reset(synth_voice_t* voice);

// Points the engine at a tuning; both arrays live as long as they are used.
inline void synth_engine_set_tuning(synth_engine_t* engine, const synth_tuning_t& t)
{
    engine->tuning_note = t.note;
    engine->tuning_fraction = t.fraction;
}
inline void synth_engine_set_tuning(synth_engine_t* engine, const synth_tuning_table_t& t)
{
    engine->tuning_note = t.note;
    engine->tuning_fraction = t.fraction;
}

// The gain the engine block reads: master volume times the MIDI volume controller.
inline float synth_engine_gain(const synth_engine_t* engine)
{
    return engine->midi_volume * (engine->volume_controller / 127.0f);
}
