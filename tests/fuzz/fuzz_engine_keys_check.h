#pragma once
// What the MIDI interpreter must keep true of the engine whatever it is fed:
// buffers and key lists within their room, each voice's held list exactly its
// keys that are down, every voice with a young key or a waiting release
// among the young voices. Aborts (a finding) otherwise.
#include "engine/engine_records.h"

#include <cstdlib>

inline void fuzzCheckEngineKeys(const synth_engine_t* e)
{
    if (e->buffer_position > SYNTH_SYSEX_BUFFER_SIZE || e->monitored_voice >= SYNTH_VOICE_COUNT)
        std::abort();
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const synth_voice_input_t& in = e->voice_inputs[v];
        if (in.held_count > SYNTH_KEY_LIST_SIZE || in.latched_count > SYNTH_KEY_LIST_SIZE ||
            in.chord_count > SYNTH_CHORD_SIZE)
            std::abort();
        int down = 0, due = 0;
        for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
        {
            down += e->note_states[v].key_times[k] != 0;
            due += e->note_states[v].release_due[k] != 0;
            // A release waits only for a key that is down.
            if (e->note_states[v].release_due[k] && e->note_states[v].key_times[k] == 0)
                std::abort();
        }
        if (down != in.held_count || due != e->note_states[v].releases_waiting)
            std::abort();
        // The engine block looks for waiting releases and young keys only
        // in the young voices.
        const synth_note_state_t& ns = e->note_states[v];
        if ((ns.releases_waiting != 0 || (ns.young_keys[0] | ns.young_keys[1]) != 0) &&
            !((e->young_voices >> v) & 1))
            std::abort();
        for (int i = 0; i < in.held_count; ++i)
            if (in.held_notes[i] > 127 || e->note_states[v].key_times[in.held_notes[i]] == 0)
                std::abort();
    }
}
