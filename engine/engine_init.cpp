#include "engine/engine_records.h"

#include <cstring>

namespace
{
// The velocity envelope as a voice is built: rise from 0 to segment 1's level,
// fall to the sustain level of segment 2, hold there while the gate is open
// and fall to 0 when it closes. The control layer rewrites times, levels and
// shapes every block.
void build_velocity_envelope_table(synth_dsp_envelope_table_t* t)
{
    *t = synth_dsp_envelope_table_t{};
    t->segments[0] = { 0.0f, 0.0f, 0.5f };
    t->segments[1] = { 1.0f, 0.0f, 0.5f };
    t->segments[2] = { 0.0f, 0.0f, 0.5f };
    t->segment_count = 3;
    t->final_level = 0.0f;
    t->sustain_index = 2;
}

// The running states of the embedded DSP cores: an idle envelope, and the
// reverb's start values over a cleared ring.
void start_core_states(synth_voice_t* v)
{
    v->velocity_envelope_state = synth_dsp_envelope_state_t{};
    v->velocity_envelope_state.table = &v->velocity_envelope_table;
    if (v->reverb_ring != nullptr)
        synth_dsp_reverb_init(&v->reverb_state, v->reverb_ring);
    else
        v->reverb_state = synth_dsp_reverb_state_t{};
}

void set_built_values(synth_voice_t* v)
{
    for (uint8_t& n : v->note_history)
        n = SYNTH_NOTE_HISTORY_START;
    v->sync_pending = 1;
    v->gate_delay.delay = SYNTH_GATE_DELAY_BLOCKS;
    // A voice rendered for the first time plays as one that had run idle
    // since the reset: a level its oscillators find without a key is no new gate.
    std::memset(v->osc_gate_memory, SYNTH_GATE_MEMORY_UNSET, sizeof v->osc_gate_memory);
    v->unrendered = 1;
}
} // namespace

void synth_voice_init(synth_voice_t* voice, synth_voice_scratch_t* scratch)
{
    std::memset(voice, 0, sizeof *voice);
    if (scratch != nullptr)
    {
        for (int i = 0; i < SYNTH_OSC_SLOTS; ++i)
            voice->osc_scratch[i] = scratch->osc[i];
        for (int i = 0; i < SYNTH_FX_SLOTS; ++i)
            voice->fx_scratch[i] = scratch->fx[i];
        for (int i = 0; i < SYNTH_MOD_SLOTS; ++i)
            voice->mod_scratch[i] = scratch->mod[i];
        voice->reverb_ring = reinterpret_cast<float*>(scratch->reverb_ring);
    }
    for (uint16_t& o : voice->report_offsets)
        o = SYNTH_REPORT_NONE;
    build_velocity_envelope_table(&voice->velocity_envelope_table);
    start_core_states(voice);
    set_built_values(voice);
}

void synth_voice_reset(synth_voice_t* v)
{
    std::memset(v->sources, 0, sizeof v->sources);
    std::memset(v->gates, 0, sizeof v->gates);
    v->gate_flag = 0;
    std::memset(v->triggers, 0, sizeof v->triggers);
    v->arp = synth_arp_state_t{};
    std::memset(v->osc_types, 0, sizeof v->osc_types);
    std::memset(v->osc_type_bytes, 0, sizeof v->osc_type_bytes);
    std::memset(v->fx_types, 0, sizeof v->fx_types);
    std::memset(v->mod_types, 0, sizeof v->mod_types);
    std::memset(v->osc_gain_smoothers, 0, sizeof v->osc_gain_smoothers);
    std::memset(v->input_gain_smoothers, 0, sizeof v->input_gain_smoothers);
    std::memset(v->reverb_send_smoothers, 0, sizeof v->reverb_send_smoothers);
    v->output_gain = 0.0f;
    v->fade_gain = 0.0f;
    v->levels_from_targets = 0;
    std::memset(v->bus_level_smoothers, 0, sizeof v->bus_level_smoothers);
    v->smoothed_bend = 0.0f;
    v->gate_delay.counter = 0;
    v->gate_delay.previous_gate = 0;
    v->gate_delay.delayed_gate = 0;
    v->held_velocity = 0.0f;
    std::memset(v->sync_times, 0, sizeof v->sync_times);
    std::memset(v->previous_gates, 0, sizeof v->previous_gates);
    start_core_states(v);
    set_built_values(v);
}

void synth_engine_init_midi(synth_engine_t* e)
{
    std::memset(e->sysex_buffer, 0, sizeof e->sysex_buffer);
    e->buffer_position = 0;
    e->expected_length = 0;
    e->realtime_byte = 0;
    e->sysex_overflow = 0;
    std::memset(e->key_storage, 0, sizeof e->key_storage);
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        uint8_t* k = e->key_storage[v];
        synth_voice_input_t& in = e->voice_inputs[v];
        in = synth_voice_input_t{};
        in.held_notes = k;
        in.held_velocities = k + SYNTH_KEY_LIST_SIZE;
        in.latched_notes = k + 2 * SYNTH_KEY_LIST_SIZE;
        in.latched_velocities = k + 3 * SYNTH_KEY_LIST_SIZE;
        in.chord_notes = k + 4 * SYNTH_KEY_LIST_SIZE;
        in.chord_velocities = k + 5 * SYNTH_KEY_LIST_SIZE;
        synth_note_state_t& ns = e->note_states[v];
        ns = synth_note_state_t{};
        ns.input = &in;
        ns.expression_timeout_mode = 3;
        e->voice_notes[v] = -1;
        e->voice_channels[v] = 0xFF;
        e->voice_note_on_times[v] = 0xFFFFFFFFu;
    }
    std::memset(e->channel_state, 0, sizeof e->channel_state);
    e->rpn_number[0] = e->rpn_number[1] = 0xFF;
    e->rpn_data = 0xFF;
    synth_engine_reset_clock(e);
    e->hold_pedal = 0;
    e->monitored_voice = 0;
}

void synth_engine_init(synth_engine_t* e, const synth_midi_mapping_t* mapping)
{
    // One pass clears everything, the scratch pool included.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    synth_engine_set_tuning(e, synth_tuning_default_table);
    e->midi_mode = SYNTH_POLY_MODE_POLY;
    e->shortest_gate = SYNTH_SHORTEST_GATE_BLOCKS;
    e->midi_volume = 1.0f;
    e->volume_controller = 127.0f;
    e->sysex_device_id = 127;
    e->midi_selected_mode = SYNTH_POLY_MODE_NONE;
    e->tempo_word = 120;
    e->polyphony = SYNTH_VOICE_COUNT;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        synth_voice_init(&e->voices[v], &e->scratch_pool[v]);
    e->monitor_point = SYNTH_MONITOR_NONE;
    // The state a voice swap leaves: voice 0 active, nothing sounding.
    e->voice_active[0] = 1;
    e->midi_mapping = mapping != nullptr ? mapping : &synth_midi_mapping_default;
    e->polyphony_in_use = 0;
    e->last_applied_mode = SYNTH_POLY_MODE_NONE;
    e->soft_clip_envelope = 0.5f;
    e->tick_period = 208333;
    synth_engine_init_midi(e);
}

void synth_engine_reset_clock(synth_engine_t* e)
{
    e->clock_count = 0.0;
    e->last_clock_time = 0;
    e->clock_restart = 0;
    e->clock_seen = 0;
    e->previous_clock_time = -1.0;
}
