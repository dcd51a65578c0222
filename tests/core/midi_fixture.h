#pragma once
// A whole engine driven by byte streams, with the four engine callbacks
// captured into fixed arrays (so capturing never allocates).
#include "engine/engine_records.h"
#include "engine/midi_interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

struct MidiCalls
{
    static constexpr int N = 16;
    uint64_t programs[N];
    int program_count = 0;
    int modes[N];
    int mode_count = 0;
    struct Dump
    {
        uint64_t program;
        char name[17];
        uint8_t data[384];
    } dumps[2];
    int dump_count = 0;
    struct Note
    {
        uint64_t program;
        uint64_t length;
        uint8_t data[16];
    } notes[4];
    int note_count = 0;

    static void onProgram(void* user, uint64_t program)
    {
        auto* c = static_cast<MidiCalls*>(user);
        if (c->program_count < N)
            c->programs[c->program_count] = program;
        ++c->program_count;
    }
    static void onMode(void* user, synth_poly_mode_t mode)
    {
        auto* c = static_cast<MidiCalls*>(user);
        if (c->mode_count < N)
            c->modes[c->mode_count] = mode;
        ++c->mode_count;
    }
    static void onDump(void* user, uint64_t program, const char* name, const uint8_t* data)
    {
        auto* c = static_cast<MidiCalls*>(user);
        if (c->dump_count < 2)
        {
            Dump& d = c->dumps[c->dump_count];
            d.program = program;
            std::memset(d.name, 0, sizeof d.name);
            std::strncpy(d.name, name, 16);
            std::memcpy(d.data, data, 384);
        }
        ++c->dump_count;
    }
    static void onNote(void* user, uint64_t program, const uint8_t* data, uint64_t length)
    {
        auto* c = static_cast<MidiCalls*>(user);
        if (c->note_count < 4)
        {
            Note& n = c->notes[c->note_count];
            n.program = program;
            n.length = length;
            std::memcpy(n.data, data, length < 16 ? length : 16);
        }
        ++c->note_count;
    }
};

class MidiTest : public ::testing::Test
{
protected:
    static synth_engine_t* engine()
    {
        // One engine for the whole run: the record holds the scratch pool.
        static std::unique_ptr<synth_engine_t> e(new synth_engine_t);
        return e.get();
    }

    void SetUp() override
    {
        e = engine();
        mapping = synth_midi_mapping_default;
        synth_engine_init(e, &mapping);
        // An idle engine: no voice rendering yet.
        std::memset(e->voice_active, 0, sizeof e->voice_active);
        // The interpreter alone, with no engine blocks to apply releases that
        // wait for a note's shortest gate: a note-off releases at once.
        e->shortest_gate = 0;
        calls = MidiCalls{};
        e->callback_user = &calls;
        e->program_change_callback = &MidiCalls::onProgram;
        e->poly_mode_callback = &MidiCalls::onMode;
        e->tuning_dump_callback = &MidiCalls::onDump;
        e->tuning_note_callback = &MidiCalls::onNote;
    }

    void send(std::initializer_list<int> bytes, uint32_t time = 10)
    {
        std::vector<uint8_t> b;
        for (int x : bytes)
            b.push_back((uint8_t) x);
        synth_midi_process(e, b.data(), b.size(), time);
    }
    void sendBytes(const std::vector<uint8_t>& b, uint32_t time = 10) { synth_midi_process(e, b.data(), b.size(), time); }

    void setMode(synth_poly_mode_t m) { e->midi_mode = m; }

    static std::vector<int> list(const uint8_t* notes, int count)
    {
        return std::vector<int>(notes, notes + count);
    }
    std::vector<int> held(int v) const { return list(e->voice_inputs[v].held_notes, e->voice_inputs[v].held_count); }
    std::vector<int> latched(int v) const { return list(e->voice_inputs[v].latched_notes, e->voice_inputs[v].latched_count); }
    std::vector<int> chordNotes(int v) const { return list(e->voice_inputs[v].chord_notes, e->voice_inputs[v].chord_count); }
    std::vector<int> chordVelocities(int v) const
    {
        return list(e->voice_inputs[v].chord_velocities, e->voice_inputs[v].chord_count);
    }
    // Notes of voices 0..n-1, -1 for free.
    std::vector<int> voiceNotes(int n = 4) const { return std::vector<int>(e->voice_notes, e->voice_notes + n); }

    synth_engine_t* e = nullptr;
    synth_midi_mapping_t mapping{};
    MidiCalls calls;
};
