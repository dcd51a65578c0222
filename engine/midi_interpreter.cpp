#include "engine/midi_interpreter.h"

#include "base/tables.h"

#include <cmath>
#include <cstring>

namespace
{

const synth_midi_mapping_t& mapping_of(const synth_engine_t* e)
{
    return e->midi_mapping != nullptr ? *e->midi_mapping : synth_midi_mapping_default;
}

// Anything but mono and MPE plays poly.
synth_poly_mode_t mode_of(const synth_engine_t* e)
{
    if (e->midi_mode == SYNTH_POLY_MODE_MONO || e->midi_mode == SYNTH_POLY_MODE_MPE)
        return e->midi_mode;
    return SYNTH_POLY_MODE_POLY;
}

int polyphony_of(const synth_engine_t* e)
{
    if (e->polyphony < 1)
        return 1;
    return e->polyphony > (uint64_t) SYNTH_VOICE_COUNT ? SYNTH_VOICE_COUNT : (int) e->polyphony;
}

// Voices a per-channel message reaches: mono voice 0, poly every voice below
// the polyphony, MPE those of them playing a note that came on the channel.
int addressed_count(const synth_engine_t* e, synth_poly_mode_t mode)
{
    return mode == SYNTH_POLY_MODE_MONO ? 1 : polyphony_of(e);
}

// A note let go (its off came; it waits for its shortest gate or the pedal)
// keeps the expression it had at its off: in MPE its channel's later messages
// belong to the channel's next note.
bool let_go(const synth_engine_t* e, int v)
{
    const int note = e->voice_notes[v];
    const synth_note_state_t& ns = e->note_states[v];
    return note >= 0 && (ns.release_due[note] || ns.sustained[note]);
}

bool addressed(const synth_engine_t* e, synth_poly_mode_t mode, int v, int channel)
{
    return mode != SYNTH_POLY_MODE_MPE || (e->voice_channels[v] == channel && !let_go(e, v));
}

// The voice loops of the global controllers (the pedal, All Sound Off, Reset
// All Controllers, All Notes Off and the mode messages) reach every voice, in
// mono too: keys left in a voice other than 0 must end with them.
constexpr int kGlobalVoices = SYNTH_VOICE_COUNT;

uint8_t clamp_count(uint8_t count, int size)
{
    return count > size ? (uint8_t) size : count;
}

int find_key(const uint8_t* notes, int count, uint8_t key)
{
    for (int i = 0; i < count; ++i)
        if (notes[i] == key)
            return i;
    return -1;
}

void remove_at(uint8_t* notes, uint8_t* velocities, uint8_t& count, int i)
{
    for (int j = i; j + 1 < count; ++j)
    {
        notes[j] = notes[j + 1];
        velocities[j] = velocities[j + 1];
    }
    --count;
    notes[count] = 0;
    velocities[count] = 0;
}

void free_voice(synth_engine_t* e, int v)
{
    e->voice_notes[v] = -1;
    e->voice_channels[v] = 0xFF;
}

// Empties every key list of a voice and forgets its key times and sustained
// keys. The voice then plays no note, so it is free.
void clear_voice_keys(synth_engine_t* e, int v)
{
    synth_voice_input_t& in = e->voice_inputs[v];
    synth_note_state_t& ns = e->note_states[v];
    in.held_count = in.latched_count = in.chord_count = 0;
    if (in.held_notes != nullptr)
    {
        std::memset(in.held_notes, 0, SYNTH_KEY_LIST_SIZE);
        std::memset(in.held_velocities, 0, SYNTH_KEY_LIST_SIZE);
        std::memset(in.latched_notes, 0, SYNTH_KEY_LIST_SIZE);
        std::memset(in.latched_velocities, 0, SYNTH_KEY_LIST_SIZE);
        std::memset(in.chord_notes, 0, SYNTH_KEY_LIST_SIZE);
        std::memset(in.chord_velocities, 0, SYNTH_KEY_LIST_SIZE);
    }
    std::memset(ns.key_times, 0, sizeof ns.key_times);
    std::memset(ns.sustained, 0, sizeof ns.sustained);
    std::memset(ns.release_due, 0, sizeof ns.release_due);
    ns.releases_waiting = 0;
    ns.young_keys[0] = ns.young_keys[1] = 0;
    free_voice(e, v);
}

// The pedal goes up for a voice: every sustained key is released (forced),
// and a release still waiting for its shortest gate ends the note when it
// comes, as the pedal now stands. A voice left with no key down becomes free;
// one that still holds keys keeps its note, so a key that is physically held
// can still be released by its note-off.
void release_sustained(synth_engine_t* e, int v)
{
    synth_note_state_t& ns = e->note_states[v];
    bool released = false;
    for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
    {
        if (ns.release_due[k] == SYNTH_RELEASE_DUE_HELD)
            ns.release_due[k] = SYNTH_RELEASE_DUE;
        if (!ns.sustained[k])
            continue;
        ns.sustained[k] = 0;
        released |= synth_note_state_release(&ns, (uint8_t) k, true);
    }
    if (released && e->voice_inputs[v].held_count == 0)
        free_voice(e, v);
}

// ---------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------
int choose_voice(const synth_engine_t* e, synth_poly_mode_t mode, uint32_t time)
{
    if (mode == SYNTH_POLY_MODE_MONO)
        return 0;
    const int poly = polyphony_of(e);
    for (int v = 0; v < poly; ++v)
        if (e->voice_notes[v] < 0 && !e->voice_active[v] && !e->voice_sounding[v])
            return v;
    // Oldest by age from now, so the choice survives the counter wrapping.
    int best = -1;
    uint32_t best_age = 0;
    for (int v = 0; v < poly; ++v)
    {
        const uint32_t age = time - e->voice_note_on_times[v];
        if (e->voice_notes[v] < 0 && (best < 0 || age > best_age))
            best = v, best_age = age;
    }
    if (best >= 0)
        return best;
    for (int v = 0; v < poly; ++v)
    {
        const uint32_t age = time - e->voice_note_on_times[v];
        if (best < 0 || age > best_age)
            best = v, best_age = age;
    }
    return best;
}

// A key just struck is judged by its age until its shortest gate has passed.
void mark_young(synth_engine_t* e, int v, uint8_t key)
{
    e->note_states[v].young_keys[key >> 6] |= 1ull << (key & 63);
    e->young_voices |= 1u << v;
}

void note_on(synth_engine_t* e, synth_poly_mode_t mode, int channel, uint8_t key, uint8_t velocity, uint32_t time)
{
    const int v = choose_voice(e, mode, time);
    synth_voice_input_t& in = e->voice_inputs[v];
    synth_note_state_t& ns = e->note_states[v];
    if (in.held_notes == nullptr)
        return; // not linked: nothing to keep keys in
    in.held_count = clamp_count(in.held_count, SYNTH_KEY_LIST_SIZE);
    in.latched_count = clamp_count(in.latched_count, SYNTH_KEY_LIST_SIZE);
    in.chord_count = clamp_count(in.chord_count, SYNTH_CHORD_SIZE);

    const int previous = e->voice_notes[v];
    e->voice_notes[v] = (int8_t) key;
    const float* cs = e->channel_state[channel];
    in.expression = cs[SYNTH_CHANNEL_EXPRESSION];
    in.bend = cs[SYNTH_CHANNEL_BEND];
    for (int c = 0; c < 4; ++c)
        in.controls[c] = cs[SYNTH_CHANNEL_CONTROL_A + c];
    in.hold = e->hold_pedal;
    if (mode != SYNTH_POLY_MODE_MONO)
        in.new_note = 1;

    if (ns.key_times[key] != 0)
    {
        synth_note_state_release(&ns, key, true);
        in.new_note = 1;
    }
    // Make room: drop the oldest keys. Every pass shortens the list, so this ends.
    while (in.held_count > SYNTH_KEY_LIST_SIZE - 1)
    {
        int oldest = 0;
        for (int i = 1; i < in.held_count; ++i)
            if (ns.key_times[in.held_notes[i]] < ns.key_times[in.held_notes[oldest]])
                oldest = i;
        const uint8_t before = in.held_count;
        synth_note_state_release(&ns, in.held_notes[oldest], true);
        if (in.held_count == before)
            remove_at(in.held_notes, in.held_velocities, in.held_count, oldest);
    }
    const bool first_key = in.held_count == 0;
    in.held_notes[in.held_count] = key;
    in.held_velocities[in.held_count] = velocity;
    ++in.held_count;

    if (in.expression_active && time - ns.last_expression_time > SYNTH_EXPRESSION_HOLD_MS)
    {
        in.expression = 0.0f;
        in.expression_active = 0;
    }
    in.key = key;
    in.velocity = (float) velocity / 127.0f;
    in.note_on_time = (int32_t) time;
    ns.key_times[key] = synth_key_stamp(time);
    const uint32_t gate = synth_key_shortest_gate(e, key);
    ns.gates[key] = (uint8_t) (gate < 255 ? gate : 255);
    ns.sustained[key] = 0;
    mark_young(e, v, key);

    // Latch: the first key of a new chord restarts the list; later keys toggle.
    if (first_key)
    {
        std::memset(in.latched_notes, 0, SYNTH_KEY_LIST_SIZE);
        std::memset(in.latched_velocities, 0, SYNTH_KEY_LIST_SIZE);
        in.latched_notes[0] = key;
        in.latched_velocities[0] = velocity;
        in.latched_count = 1;
    }
    else
    {
        const int at = find_key(in.latched_notes, in.latched_count, key);
        if (at >= 0)
            remove_at(in.latched_notes, in.latched_velocities, in.latched_count, at);
        else if (in.latched_count < SYNTH_KEY_LIST_SIZE)
        {
            in.latched_notes[in.latched_count] = key;
            in.latched_velocities[in.latched_count] = velocity;
            ++in.latched_count;
        }
    }

    // Chord: a sounding entry of this key is refreshed, else the first
    // released entry is reused, else the key is appended while there is room.
    int slot = -1;
    for (int i = 0; i < in.chord_count && slot < 0; ++i)
        if (in.chord_notes[i] == key && in.chord_velocities[i] != 0)
            slot = i;
    for (int i = 0; i < in.chord_count && slot < 0; ++i)
        if (in.chord_velocities[i] == 0)
            slot = i;
    if (slot < 0 && in.chord_count < SYNTH_CHORD_SIZE)
        slot = in.chord_count++;
    if (slot >= 0)
    {
        in.chord_notes[slot] = key;
        in.chord_velocities[slot] = velocity;
    }

    e->voice_active[v] = 1;
    e->voice_note_on_times[v] = time;
    e->voice_channels[v] = (uint8_t) channel;
    e->monitored_voice = (uint64_t) v;

    if (mode != SYNTH_POLY_MODE_MONO && previous >= 0 && previous != key)
        synth_note_state_release(&ns, (uint8_t) previous, false);
}

bool young(const synth_note_state_t& ns, uint8_t key) { return (ns.young_keys[key >> 6] >> (key & 63)) & 1; }

// Whether a key of a voice went down less than its shortest gate ago. A
// message's time may run a little ahead of its block's, so a key stamped up
// to a gate later than `time` is that young too. Ages are differences of the
// wrapping millisecond count, read only for young keys.
bool within_shortest_gate(const synth_note_state_t& ns, uint8_t key, uint32_t time)
{
    const uint32_t stamp = ns.key_times[key], gate = ns.gates[key];
    if (gate == 0 || stamp == 0 || !young(ns, key))
        return false;
    const uint32_t down = stamp - 1;
    return time - down < gate || down - time < gate;
}

// The release waits for the key's shortest gate, with the pedal as it stands
// at the note-off. Only a young key waits (within_shortest_gate), so its
// voice is among the engine's young voices, where the engine block finds it.
// A second off of a key already let go (a duplicate from a keyboard or a
// merge) changes nothing: the first off decided whether the pedal holds it.
void mark_release_due(synth_note_state_t& ns, uint8_t key, bool pedal)
{
    if (ns.release_due[key])
        return;
    ++ns.releases_waiting;
    ns.release_due[key] = pedal ? SYNTH_RELEASE_DUE_HELD : SYNTH_RELEASE_DUE;
}

// forced: the key ends whatever the pedal (its note-off came while the pedal was up).
void release_key(synth_engine_t* e, synth_poly_mode_t mode, int v, uint8_t key, bool forced = false)
{
    e->voice_inputs[v].hold = e->hold_pedal;
    const bool released = synth_note_state_release(&e->note_states[v], key, forced);
    if (released && mode != SYNTH_POLY_MODE_MONO)
        free_voice(e, v);
}

// A release that waited for its key's shortest gate, as the pedal stood at its note-off.
void apply_due_release(synth_engine_t* e, synth_poly_mode_t mode, int v, uint8_t key)
{
    release_key(e, mode, v, key, e->note_states[v].release_due[key] != SYNTH_RELEASE_DUE_HELD);
}

// Follow the held voice with the latest note-on, else the first idle voice.
void follow_latest_voice(synth_engine_t* e, uint32_t time)
{
    const int poly = polyphony_of(e);
    int best = -1;
    uint32_t best_age = 0;
    for (int v = 0; v < poly; ++v)
    {
        const uint32_t age = time - e->voice_note_on_times[v];
        if (e->voice_notes[v] >= 0 && (best < 0 || age < best_age))
            best = v, best_age = age;
    }
    for (int v = 0; v < poly && best < 0; ++v)
        if (e->voice_notes[v] < 0 && !e->voice_active[v] && !e->voice_sounding[v])
            best = v;
    if (best >= 0)
        e->monitored_voice = (uint64_t) best;
}

void note_off(synth_engine_t* e, synth_poly_mode_t mode, int channel, uint8_t key, uint32_t time)
{
    const int n = addressed_count(e, mode);
    for (int v = 0; v < n; ++v)
    {
        if (!addressed(e, mode, v, channel))
            continue;
        if (mode != SYNTH_POLY_MODE_MONO && e->voice_notes[v] != (int8_t) key)
            continue;
        // The note's own shortest gate: only this key of this voice waits.
        if (within_shortest_gate(e->note_states[v], key, time))
            mark_release_due(e->note_states[v], key, e->hold_pedal != 0);
        else
            release_key(e, mode, v, key);
    }
    if (mode != SYNTH_POLY_MODE_MONO)
        follow_latest_voice(e, time);
}

// ---------------------------------------------------------------------------
// Controllers
// ---------------------------------------------------------------------------
void set_expression(synth_engine_t* e, int v, float x, uint32_t time)
{
    e->voice_inputs[v].expression = x;
    e->voice_inputs[v].expression_active = 1;
    e->note_states[v].last_expression_time = time;
}

void expression_message(synth_engine_t* e, synth_poly_mode_t mode, int channel, float x, uint32_t time)
{
    const int n = addressed_count(e, mode);
    for (int v = 0; v < n; ++v)
        if (addressed(e, mode, v, channel))
            set_expression(e, v, x, time);
    e->channel_state[channel][SYNTH_CHANNEL_EXPRESSION] = x;
}

void control_message(synth_engine_t* e, synth_poly_mode_t mode, int channel, int control, float x)
{
    const int n = addressed_count(e, mode);
    for (int v = 0; v < n; ++v)
        if (addressed(e, mode, v, channel))
            e->voice_inputs[v].controls[control] = x;
    e->channel_state[channel][SYNTH_CHANNEL_CONTROL_A + control] = x;
}

void mpe_target(synth_engine_t* e, synth_poly_mode_t mode, int channel, int32_t target, float x, uint32_t time)
{
    if (target == SYNTH_MPE_TARGET_EXPRESSION)
        expression_message(e, mode, channel, x, time);
    else if (target >= SYNTH_MPE_TARGET_CONTROL_A && target < SYNTH_MPE_TARGET_CONTROL_A + 4)
        control_message(e, mode, channel, target - SYNTH_MPE_TARGET_CONTROL_A, x);
}

void hold_pedal(synth_engine_t* e, bool down)
{
    e->hold_pedal = down ? 1 : 0;
    for (int v = 0; v < kGlobalVoices; ++v)
    {
        e->voice_inputs[v].hold = e->hold_pedal;
        if (!down)
            release_sustained(e, v);
    }
}

// All Notes Off (and the mode messages, which begin as it): every key is let
// go as by its note-off. A voice without hold ends its notes; under the pedal
// each key still down is sustained, so that the pedal going up ends it (the
// notes do not stay down for good). A key already let go keeps its waiting
// release.
void all_notes_off(synth_engine_t* e)
{
    for (int v = 0; v < kGlobalVoices; ++v)
    {
        if (!e->voice_inputs[v].hold)
        {
            clear_voice_keys(e, v);
            continue;
        }
        synth_note_state_t& ns = e->note_states[v];
        for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
            if (ns.key_times[k] != 0 && !ns.release_due[k])
                synth_note_state_release(&ns, (uint8_t) k, false);
    }
}

// The mode the MPE-off message returns to: the processor's MIDI-selected
// mode, MPE turned into poly, 3 (none) when the processor has no override.
synth_poly_mode_t selected_mode(const synth_engine_t* e)
{
    const uint8_t s = e->midi_selected_mode;
    if (s == SYNTH_POLY_MODE_MPE)
        return SYNTH_POLY_MODE_POLY;
    return s < SYNTH_POLY_MODE_NONE ? (synth_poly_mode_t) s : SYNTH_POLY_MODE_NONE;
}

void send_mode(synth_engine_t* e, synth_poly_mode_t mode)
{
    if (e->poly_mode_callback != nullptr)
        e->poly_mode_callback(e->callback_user, mode);
}

// Data entry with RPN 0/6 selected, on the master channel: the MPE
// configuration message.
bool configures_mpe(const uint8_t* rpn, int channel)
{
    return rpn[0] == 0 && rpn[1] == 6 && channel == 0;
}

// number: controller 0..127, or 128 for channel pressure.
void control_change(synth_engine_t* e, synth_poly_mode_t mode, int channel, int number, uint8_t value, uint32_t time)
{
    const synth_midi_mapping_t& m = mapping_of(e);
    const float x = (float) value / 127.0f;
    // Global controllers: in MPE mode only on the master channel.
    const bool global_ok = mode != SYNTH_POLY_MODE_MPE || channel == 0;
    const synth_midi_control_role_t role = synth_midi_control_role(e, number);
    switch (role)
    {
        case SYNTH_CONTROL_MPE_SLIDE:
            return mpe_target(e, mode, channel, m.mpeSlide, x, time);
        case SYNTH_CONTROL_MPE_PRESSURE:
            return mpe_target(e, mode, channel, m.mpePressure, x, time);
        case SYNTH_CONTROL_EXPRESSION:
            return expression_message(e, mode, channel, x, time);
        case SYNTH_CONTROL_A:
        case SYNTH_CONTROL_B:
        case SYNTH_CONTROL_C:
        case SYNTH_CONTROL_D:
            return control_message(e, mode, channel, role - SYNTH_CONTROL_A, x);
        case SYNTH_CONTROL_VOLUME:
            if (global_ok)
                e->volume_controller = (float) value;
            break;
        case SYNTH_CONTROL_HOLD_PEDAL:
            if (global_ok)
                hold_pedal(e, value >= 64);
            break;
        case SYNTH_CONTROL_RPN_MSB:
            e->rpn_number[0] = value;
            e->rpn_data = 0xFF;
            break;
        case SYNTH_CONTROL_RPN_LSB:
            e->rpn_number[1] = value;
            e->rpn_data = 0xFF;
            break;
        case SYNTH_CONTROL_DATA_ENTRY:
        {
            const uint8_t msb = e->rpn_number[0], lsb = e->rpn_number[1];
            if (msb == 0xFF || lsb == 0xFF || (msb == 127 && lsb == 127))
                break;
            e->rpn_data = value;
            if (configures_mpe(e->rpn_number, channel))
            {
                all_notes_off(e);
                send_mode(e, value != 0 ? SYNTH_POLY_MODE_MPE : selected_mode(e));
            }
            break;
        }
        case SYNTH_CONTROL_ALL_SOUND_OFF:
            if (!global_ok)
                break;
            for (int v = 0; v < kGlobalVoices; ++v)
            {
                e->voice_inputs[v].hold = 0;
                clear_voice_keys(e, v);
            }
            e->hold_pedal = 0;
            break;
        case SYNTH_CONTROL_RESET_ALL:
            if (!global_ok)
                break;
            std::memset(e->channel_state, 0, sizeof e->channel_state);
            // The pedal is reset with the voices' view of it, so the next
            // note-on does not bring a stale hold back.
            e->hold_pedal = 0;
            for (int v = 0; v < kGlobalVoices; ++v)
            {
                synth_voice_input_t& in = e->voice_inputs[v];
                for (float& c : in.controls)
                    c = 0.0f;
                in.bend = 0.0f;
                in.hold = 0;
                release_sustained(e, v);
            }
            break;
        case SYNTH_CONTROL_ALL_NOTES_OFF:
            if (global_ok)
                all_notes_off(e);
            break;
        case SYNTH_CONTROL_MONO_ON:
        case SYNTH_CONTROL_POLY_ON:
            if (!global_ok)
                break;
            all_notes_off(e);
            send_mode(e, role == SYNTH_CONTROL_MONO_ON ? SYNTH_POLY_MODE_MONO : SYNTH_POLY_MODE_POLY);
            break;
        case SYNTH_CONTROL_NONE:
            break;
    }
}

bool voice_plays(const synth_engine_t* e, synth_poly_mode_t mode, int v, uint8_t key)
{
    if (mode == SYNTH_POLY_MODE_MONO)
        return e->note_states[v].key_times[key] != 0;
    return e->voice_notes[v] == (int8_t) key;
}

void poly_pressure(synth_engine_t* e, synth_poly_mode_t mode, int channel, uint8_t key, uint8_t value, uint32_t time)
{
    const synth_midi_mapping_t& m = mapping_of(e);
    const float x = (float) value / 127.0f;
    int target = SYNTH_MPE_TARGET_NONE;
    if (mode == SYNTH_POLY_MODE_MPE)
    {
        if (channel != 0)
            return;
        target = m.mpePressure;
    }
    else
    {
        for (uint8_t cc : m.exprCC)
            if (cc == SYNTH_MIDI_CC_PRESSURE)
                target = SYNTH_MPE_TARGET_EXPRESSION;
        for (int c = 0; c < 4 && target == SYNTH_MPE_TARGET_NONE; ++c)
            if (m.ctrlCC[c][0] == SYNTH_MIDI_CC_PRESSURE || m.ctrlCC[c][1] == SYNTH_MIDI_CC_PRESSURE)
                target = SYNTH_MPE_TARGET_CONTROL_A + c;
    }
    const int n = addressed_count(e, mode);
    for (int v = 0; v < n; ++v)
    {
        if (!voice_plays(e, mode, v, key))
            continue;
        if (target == SYNTH_MPE_TARGET_EXPRESSION)
            set_expression(e, v, x, time);
        else if (target >= SYNTH_MPE_TARGET_CONTROL_A && target < SYNTH_MPE_TARGET_CONTROL_A + 4)
            e->voice_inputs[v].controls[target - SYNTH_MPE_TARGET_CONTROL_A] = x;
    }
}

void pitch_bend(synth_engine_t* e, synth_poly_mode_t mode, int channel, uint8_t lsb, uint8_t msb)
{
    float b = (float) ((int) msb * 128 + (int) lsb - 8192) / 8191.0f;
    b = b < -1.0f ? -1.0f : b > 1.0f ? 1.0f : b;
    const int n = addressed_count(e, mode);
    for (int v = 0; v < n; ++v)
        if (addressed(e, mode, v, channel))
            e->voice_inputs[v].bend = b;
    e->channel_state[channel][SYNTH_CHANNEL_BEND] = b;
}

void channel_message(synth_engine_t* e, const uint8_t* msg, uint32_t time)
{
    const synth_poly_mode_t mode = mode_of(e);
    const int channel = msg[0] & 0x0F;
    if (!synth_midi_channel_accepted(e, msg[0]))
        return;
    switch (msg[0] & 0xF0)
    {
        case 0x80:
            note_off(e, mode, channel, msg[1], time);
            break;
        case 0x90:
            if (msg[2] == 0)
                note_off(e, mode, channel, msg[1], time);
            else
                note_on(e, mode, channel, msg[1], msg[2], time);
            break;
        case 0xA0:
            poly_pressure(e, mode, channel, msg[1], msg[2], time);
            break;
        case 0xB0:
            control_change(e, mode, channel, msg[1], msg[2], time);
            break;
        case 0xC0:
            if ((mode != SYNTH_POLY_MODE_MPE || channel == 0) && e->program_change_callback != nullptr)
                e->program_change_callback(e->callback_user, msg[1]);
            break;
        case 0xD0:
            control_change(e, mode, channel, SYNTH_MIDI_CC_PRESSURE, msg[1], time);
            break;
        case 0xE0:
            pitch_bend(e, mode, channel, msg[1], msg[2]);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// System messages
// ---------------------------------------------------------------------------
void realtime(synth_engine_t* e, uint8_t b, uint32_t time)
{
    switch (b)
    {
        case 0xF8:
            // The first byte since a reset starts the count as after a gap.
            if (e->clock_seen && time - e->last_clock_time < 1001)
            {
                if (e->clock_restart)
                {
                    e->clock_restart = 0;
                    e->clock_count = 0.0;
                }
                else
                    e->clock_count += 1.0;
                // The tick length of the running clock, timed over spans of
                // 24 bytes (the times are whole milliseconds); until the
                // first whole span, over the bytes so far.
                e->clock_span_bytes += 1;
                if (e->clock_span_bytes >= 24 || !e->clock_span_whole)
                    e->clock_tick_ms = (float) (time - e->clock_span_time) / (float) e->clock_span_bytes;
                if (e->clock_span_bytes >= 24)
                {
                    e->clock_span_time = time;
                    e->clock_span_bytes = 0;
                    e->clock_span_whole = 1;
                }
            }
            else
            {
                e->clock_count = 0.0;
                e->clock_restart = 0;
                e->clock_span_time = time;
                e->clock_span_bytes = 0;
                e->clock_span_whole = 0;
            }
            e->last_clock_time = time;
            e->clock_seen = 1;
            break;
        case 0xFA: // start
        case 0xFB: // continue
        case 0xFC: // stop
            e->clock_restart = 1;
            break;
        default:
            break;
    }
}

// A complete SysEx, F0 through F7, length bytes.
void sysex(synth_engine_t* e, const uint8_t* m, size_t length)
{
    if (length < 7 || (m[1] != 0x7E && m[1] != 0x7F) || m[3] != 0x08)
        return;
    if (m[2] != 127 && e->sysex_device_id != 127 && m[2] != e->sysex_device_id)
        return;
    if (m[4] == 0x02 && m[1] == 0x7F)
    {
        if (e->tuning_note_callback != nullptr)
            e->tuning_note_callback(e->callback_user, m[5], m + 6, length - 7);
    }
    else if (m[4] == 0x01 && m[1] == 0x7E && length >= 408)
    {
        char name[17];
        std::memcpy(name, m + 6, 16);
        name[16] = '\0';
        if (e->tuning_dump_callback != nullptr)
            e->tuning_dump_callback(e->callback_user, m[5], name, m + 22);
    }
}
} // namespace

bool synth_note_state_release(synth_note_state_t* state, uint8_t key, bool forced)
{
    if (state == nullptr || key >= SYNTH_KEY_COUNT)
        return false;
    if (state->release_due[key])
    {
        state->release_due[key] = 0;
        --state->releases_waiting;
    }
    synth_voice_input_t* in = state->input;
    if (in != nullptr && in->hold && !forced)
    {
        state->sustained[key] = 1;
        return false;
    }
    if (state->key_times[key] == 0)
        return false;
    state->key_times[key] = 0;
    state->sustained[key] = 0;
    if (in == nullptr || in->held_notes == nullptr)
        return true;

    in->held_count = clamp_count(in->held_count, SYNTH_KEY_LIST_SIZE);
    for (int i = in->held_count - 1; i >= 0; --i)
        if (in->held_notes[i] == key)
            remove_at(in->held_notes, in->held_velocities, in->held_count, i);
    // The key follows the latest remaining key; on equal times the later arrival.
    uint32_t latest = 0;
    for (int i = 0; i < in->held_count; ++i)
    {
        const uint32_t t = state->key_times[in->held_notes[i]];
        if (t != 0 && t >= latest)
        {
            latest = t;
            in->key = in->held_notes[i];
        }
    }
    in->chord_count = clamp_count(in->chord_count, SYNTH_CHORD_SIZE);
    for (int i = 0; i < in->chord_count; ++i)
        if (in->chord_notes[i] == key && in->chord_velocities[i] != 0)
        {
            in->chord_velocities[i] = 0;
            break;
        }
    return true;
}

bool synth_midi_channel_accepted(const synth_engine_t* e, uint8_t status)
{
    const uint8_t filter = mapping_of(e).channel;
    return mode_of(e) == SYNTH_POLY_MODE_MPE || filter >= 15 || (status & 0x0F) == filter;
}

synth_midi_control_role_t synth_midi_control_role(const synth_engine_t* e, int number)
{
    // The mapping's controllers first, then the fixed ones.
    const synth_midi_mapping_t& m = mapping_of(e);
    if (mode_of(e) == SYNTH_POLY_MODE_MPE)
    {
        if (number == 74)
            return SYNTH_CONTROL_MPE_SLIDE;
        if (number == SYNTH_MIDI_CC_PRESSURE)
            return SYNTH_CONTROL_MPE_PRESSURE;
    }
    for (uint8_t cc : m.exprCC)
        if (cc == number)
            return SYNTH_CONTROL_EXPRESSION;
    for (int c = 0; c < 4; ++c)
        if (m.ctrlCC[c][0] == number || m.ctrlCC[c][1] == number)
            return (synth_midi_control_role_t) (SYNTH_CONTROL_A + c);
    if (m.volumeCC == number)
        return SYNTH_CONTROL_VOLUME;
    if (m.holdPedalCC == number)
        return SYNTH_CONTROL_HOLD_PEDAL;
    switch (number)
    {
        case 101: return SYNTH_CONTROL_RPN_MSB;
        case 100: return SYNTH_CONTROL_RPN_LSB;
        case 6: return SYNTH_CONTROL_DATA_ENTRY;
        case 120: return SYNTH_CONTROL_ALL_SOUND_OFF;
        case 121: return SYNTH_CONTROL_RESET_ALL;
        case 123: return SYNTH_CONTROL_ALL_NOTES_OFF;
        case 126: return SYNTH_CONTROL_MONO_ON;
        case 127: return SYNTH_CONTROL_POLY_ON;
        default: return SYNTH_CONTROL_NONE;
    }
}

bool synth_midi_starts_change(const synth_engine_t* e, const uint8_t* msg, size_t size, const uint8_t* rpn)
{
    if (size < 2 || msg[0] < 0x80 || msg[0] >= 0xF0 || msg[1] > 127 || !synth_midi_channel_accepted(e, msg[0]))
        return false;
    const int kind = msg[0] & 0xF0, channel = msg[0] & 0x0F;
    const bool global_ok = mode_of(e) != SYNTH_POLY_MODE_MPE || channel == 0;
    if (kind == 0xC0)
        return global_ok;
    if (kind != 0xB0 || size < 3 || msg[2] > 127)
        return false;
    switch (synth_midi_control_role(e, msg[1]))
    {
        case SYNTH_CONTROL_MONO_ON:
        case SYNTH_CONTROL_POLY_ON:
            return global_ok;
        case SYNTH_CONTROL_DATA_ENTRY:
            return configures_mpe(rpn, channel);
        default:
            return false;
    }
}

void synth_midi_follow_rpn(const synth_engine_t* e, const uint8_t* msg, size_t size, uint8_t* rpn)
{
    if (size < 3 || msg[0] >= 0xF0 || (msg[0] & 0xF0) != 0xB0 || msg[1] > 127 || msg[2] > 127
        || !synth_midi_channel_accepted(e, msg[0]))
        return;
    const synth_midi_control_role_t role = synth_midi_control_role(e, msg[1]);
    if (role == SYNTH_CONTROL_RPN_MSB || role == SYNTH_CONTROL_RPN_LSB)
        rpn[role == SYNTH_CONTROL_RPN_MSB ? 0 : 1] = msg[2];
}

bool synth_midi_value_replaceable(const synth_engine_t* e, int number)
{
    // Never the pedal, the other switches (64-69), RPN and NRPN selection,
    // data entry and increments (6, 38, 96-101), nor the channel mode
    // controllers (120-127), whatever the mapping makes of them.
    switch (synth_midi_control_role(e, number))
    {
        case SYNTH_CONTROL_HOLD_PEDAL:
        case SYNTH_CONTROL_RPN_MSB:
        case SYNTH_CONTROL_RPN_LSB:
        case SYNTH_CONTROL_DATA_ENTRY:
        case SYNTH_CONTROL_ALL_SOUND_OFF:
        case SYNTH_CONTROL_RESET_ALL:
        case SYNTH_CONTROL_ALL_NOTES_OFF:
        case SYNTH_CONTROL_MONO_ON:
        case SYNTH_CONTROL_POLY_ON:
            return false;
        default:
            break;
    }
    return number >= 0 && number < 120 && number != 6 && number != 38 && !(number >= 64 && number <= 69)
           && !(number >= 96 && number <= 101);
}

void synth_midi_process(synth_engine_t* e, const uint8_t* bytes, size_t count, uint32_t time)
{
    if (e == nullptr || bytes == nullptr)
        return;
    uint8_t* buf = e->sysex_buffer;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t b = bytes[i];
        if (b >= 0xF8)
        {
            // Realtime bytes pass through whatever is being assembled.
            e->realtime_byte = b;
            realtime(e, b, time);
            e->realtime_byte = 0;
            continue;
        }
        if (b == 0xF7)
        {
            // End of SysEx. A message that outgrew the buffer is dropped
            // whole; a stray F7 only ends whatever was being assembled.
            if (e->buffer_position >= 1 && buf[0] == 0xF0 && !e->sysex_overflow &&
                e->buffer_position < SYNTH_SYSEX_BUFFER_SIZE)
            {
                buf[e->buffer_position++] = 0xF7;
                sysex(e, buf, (size_t) e->buffer_position);
            }
            e->buffer_position = 0;
            e->expected_length = 0;
            e->sysex_overflow = 0;
            continue;
        }
        if (b >= 0x80)
        {
            buf[0] = b;
            e->buffer_position = 1;
            e->expected_length = (uint64_t) synth_midi_message_length(b);
            e->sysex_overflow = 0;
            if (e->expected_length == 1)
            {
                // Tune request and undefined system common: nothing to do, and
                // data bytes after them belong to no message.
                e->buffer_position = 0;
            }
            continue;
        }
        // Data byte.
        if (e->buffer_position == 0)
            continue; // no status before it
        if (buf[0] == 0xF0)
        {
            // F0, at most 8190 data bytes and F7 fill the buffer exactly.
            if (e->buffer_position < SYNTH_SYSEX_BUFFER_SIZE - 1)
                buf[e->buffer_position++] = b;
            else
                e->sysex_overflow = 1;
            continue;
        }
        if (e->expected_length < 2 || e->buffer_position >= e->expected_length)
        {
            e->buffer_position = 0; // a stale state: wait for the next status
            continue;
        }
        buf[e->buffer_position++] = b;
        if (e->buffer_position == e->expected_length)
        {
            if (buf[0] < 0xF0)
            {
                channel_message(e, buf, time);
                e->buffer_position = 1; // running status: the next data byte starts a new message
            }
            else
                e->buffer_position = 0; // system common: song position and the like are not used
        }
    }
}

void synth_engine_reset_keys(synth_engine_t* e)
{
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        e->voice_inputs[v].hold = 0;
        clear_voice_keys(e, v);
    }
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        e->voice_notes[v] = -1;
        e->voice_channels[v] = 0xFF;
        e->voice_note_on_times[v] = 0xFFFFFFFFu;
    }
    e->monitored_voice = 0;
}

void synth_engine_release_keys(synth_engine_t* e)
{
    // Every voice is faded and rebuilt for the new mode: a key kept over the
    // swap, even one the pedal sustains, would come back with a new attack on
    // whichever voice held it. Every note ends; the pedal stays as it stands
    // for the notes that follow.
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        clear_voice_keys(e, v);
        e->voice_inputs[v].hold = e->hold_pedal;
        e->voice_note_on_times[v] = 0xFFFFFFFFu;
    }
    e->monitored_voice = 0;
    std::memset(e->channel_state, 0, sizeof e->channel_state);
}

uint32_t synth_key_shortest_gate(const synth_engine_t* e, uint8_t key)
{
    if (e->shortest_gate == 0)
        return 0;
    // The pitch as a voice plays it, kept to 1..127; a block is 1 ms.
    float pitch = synth_tuning_pitch(e->tuning_note, e->tuning_fraction, key & 127);
    pitch = pitch < 1.0f ? 1.0f : pitch > 127.0f ? 127.0f : pitch;
    const float period = 1.0f / synth_dsp_note_increment(pitch);
    const uint32_t blocks = (uint32_t) std::ceil(period / (float) SYNTH_BLOCK_SIZE);
    return blocks > e->shortest_gate ? blocks : e->shortest_gate;
}

namespace
{
// Calls f(key) for each young key of a voice, in key order; f may clear the
// key's own bit.
template <class F>
void each_young_key(const synth_note_state_t& ns, F&& f)
{
    for (int w = 0; w < 2; ++w)
        for (uint64_t bits = ns.young_keys[w]; bits != 0; bits &= bits - 1)
            f((uint8_t) (w * 64 + __builtin_ctzll(bits)));
}

// Whether every waiting release of a voice is of a young key, as a note-off
// marks them: then the young keys alone lead to them.
bool releases_all_young(const synth_note_state_t& ns)
{
    int found = 0;
    each_young_key(ns, [&](uint8_t k) { found += ns.release_due[k] != 0; });
    return found == ns.releases_waiting;
}

// Applies a voice's waiting releases whose keys' gates have passed (all of
// them when cut), in key order.
bool apply_voice_releases(synth_engine_t* e, synth_poly_mode_t mode, int v, uint32_t time, bool cut)
{
    synth_note_state_t& ns = e->note_states[v];
    bool any = false;
    auto apply = [&](uint8_t k) {
        if (ns.release_due[k] && (cut || !within_shortest_gate(ns, k, time)))
        {
            apply_due_release(e, mode, v, k);
            any = true;
        }
    };
    if (ns.releases_waiting == 0)
        return false;
    if (releases_all_young(ns))
        each_young_key(ns, apply);
    else
        for (int k = 0; k < SYNTH_KEY_COUNT && ns.releases_waiting != 0; ++k)
            apply((uint8_t) k);
    return any;
}
} // namespace

void synth_engine_apply_due_releases(synth_engine_t* e, uint32_t time)
{
    // Most blocks have no young key anywhere: then nothing is due.
    if (e->young_voices == 0)
        return;
    const synth_poly_mode_t mode = mode_of(e);
    bool any = false;
    for (uint32_t voices = e->young_voices; voices != 0; voices &= voices - 1)
    {
        const int v = __builtin_ctz(voices);
        synth_note_state_t& ns = e->note_states[v];
        any |= apply_voice_releases(e, mode, v, time, false);
        // Keys past their shortest gate are no longer judged by age.
        each_young_key(ns, [&](uint8_t k) {
            if (!within_shortest_gate(ns, k, time))
                ns.young_keys[k >> 6] &= ~(1ull << (k & 63));
        });
        if ((ns.young_keys[0] | ns.young_keys[1]) == 0 && ns.releases_waiting == 0)
            e->young_voices &= ~(1u << v);
    }
    if (any && mode != SYNTH_POLY_MODE_MONO)
        follow_latest_voice(e, time);
}

void synth_engine_cut_due_releases(synth_engine_t* e, int voice)
{
    if (voice >= 0 && voice < SYNTH_VOICE_COUNT)
        apply_voice_releases(e, mode_of(e), voice, 0, true);
}

void synth_voice_input_apply_bend(const synth_engine_t* e, int v, synth_voice_input_t* copy)
{
    const synth_midi_mapping_t& m = mapping_of(e);
    const float range = (float) m.bendRange;
    if (mode_of(e) == SYNTH_POLY_MODE_MPE && e->voice_channels[v] != 0)
    {
        int widest = m.bendRange > m.mpeBendRange ? m.bendRange : m.mpeBendRange;
        widest = widest < 1 ? 1 : widest > 127 ? 127 : widest;
        const float max_range = (float) widest;
        const float* master = e->channel_state[0];
        float bs = (float) m.mpeBendRange * copy->bend + range * master[SYNTH_CHANNEL_BEND];
        bs = bs < -max_range ? -max_range : bs > max_range ? max_range : bs;
        copy->bend_semitones = bs;
        const float b = bs / max_range;
        copy->bend = b < -1.0f ? -1.0f : b > 1.0f ? 1.0f : b;
        for (int c = 0; c < 4; ++c)
        {
            const float x = copy->controls[c] + master[SYNTH_CHANNEL_CONTROL_A + c];
            copy->controls[c] = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
        }
        return;
    }
    const float bs = copy->bend * range;
    copy->bend_semitones = bs < -range ? -range : bs > range ? range : bs;
}
