// fuzz-link: norva_core
// Random MIDI through the spacer that gives some messages to the engine a
// block later, with random block ends, instants, modes, channel filters and
// key resets: the engine's key lists stay consistent, every message offered
// reaches the engine exactly once and in order (only a note-off may move
// later, after the note-on of its instant), empty blocks give the engine
// everything that was kept, and whatever came before (All Notes Off and the
// other messages that clear keys, unmatched note-ons, a prepare), a
// zero-length note of a key nothing sounds ends.
//
// Input: byte 0 the mode, then chunks of [header][bytes...]: header bits 0-5
// the byte count; bit 6 ends the engine block before the bytes; bit 7 takes
// the next byte a as an action: a % 16 of 0-3 a new mode, 4 reset keys,
// 5 release keys, 6 the channel filter (a / 16) % 17, 7 a later instant in
// the block, 8 a prepare (forgets what was kept, resets the keys), 9-15 a
// message that clears keys on channel a / 16 (CC120, 121, 123, 126, 127, the
// MPE configuration message, CC64 off). The last byte chooses the key of the
// closing zero-length note.
#include "engine/engine_records.h"
#include "engine/midi_mapping.h"
#include "engine/midi_interpreter.h"
#include "processor/restrike_spacer.h"
#include "fuzz/fuzz_engine_keys_check.h"

// The spacer is plain C++ with no JUCE; it is built here with the target.
#include "processor/restrike_spacer.cpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
using Message = std::vector<uint8_t>;

// Offered and not yet given to the engine, in the order offered.
std::deque<Message> waitingForEngine;

bool isNoteOff(const Message& m)
{
    return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}

// Every delivery is the first message still waiting, or a later one when
// every message it passes is a note-off (moved after its own note-on).
void checkAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    const Message m(data, data + size);
    auto it = waitingForEngine.begin();
    while (it != waitingForEngine.end() && *it != m)
    {
        if (!isNoteOff(*it))
            std::abort(); // reordered, or never offered
        ++it;
    }
    if (it == waitingForEngine.end())
        std::abort(); // delivered twice, or never offered
    waitingForEngine.erase(it);
    synth_midi_process(e, data, size, time);
}

void offer(synth_engine_t& e, RestrikeSpacer& spacer, const Message& m, uint32_t time)
{
    waitingForEngine.push_back(m);
    spacer.offer(e, m.data(), m.size(), time);
}

// The messages after which the engine holds fewer keys than the stream's
// note-ons and note-offs tell.
void offerKeyClearing(synth_engine_t& e, RestrikeSpacer& spacer, int which, int channel, uint32_t time)
{
    const uint8_t status = (uint8_t) (0xB0 | channel);
    static constexpr uint8_t kControllers[] = { 120, 121, 123, 126, 127 };
    if (which < 5)
        return offer(e, spacer, { status, kControllers[which], 0 }, time);
    if (which == 5)
    {
        // MPE configuration: RPN 0/6, data entry (the member channel count).
        offer(e, spacer, { status, 101, 0 }, time);
        offer(e, spacer, { status, 100, 6 }, time);
        return offer(e, spacer, { status, 6, (uint8_t) (channel & 1 ? 0 : 15) }, time);
    }
    offer(e, spacer, { status, 64, 0 }, time);
}

bool keyDown(const synth_engine_t* e, uint8_t key)
{
    for (const synth_note_state_t& ns : e->note_states)
        if (ns.key_times[key] != 0)
            return true;
    return false;
}

void check(const synth_engine_t* e, const RestrikeSpacer& s)
{
    if (s.keptMessages() < 0 || s.keptMessages() > RestrikeSpacer::kMaxMessages)
        std::abort();
    fuzzCheckEngineKeys(e);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<synth_engine_t> engine = [] {
        std::unique_ptr<synth_engine_t> e(new synth_engine_t);
        synth_engine_init(e.get(), nullptr);
        return e;
    }();
    static std::unique_ptr<RestrikeSpacer> spacerStore(new RestrikeSpacer(&checkAndPlay));
    static synth_midi_mapping_t mapping;
    if (size < 1)
        return 0;
    synth_engine_t* e = engine.get();
    synth_engine_init_midi(e);
    synth_engine_reset_keys(e);
    std::memset(e->voice_active, 0, sizeof e->voice_active);
    std::memset(e->voice_sounding, 0, sizeof e->voice_sounding);
    e->program_change_callback = nullptr;
    e->poly_mode_callback = nullptr;
    e->tuning_dump_callback = nullptr;
    e->tuning_note_callback = nullptr;
    e->midi_mode = (synth_poly_mode_t) (data[0] % 4);
    e->polyphony = SYNTH_VOICE_COUNT;
    mapping = synth_midi_mapping_default;
    e->midi_mapping = &mapping;
    RestrikeSpacer& spacer = *spacerStore;
    spacer = RestrikeSpacer(&checkAndPlay); // a fresh one: nothing carried from the last input
    waitingForEngine.clear();
    uint32_t time = 1;
    spacer.beginBlock(*e, time);
    auto endMessages = [&] {
        spacer.endMessages(*e);
        synth_engine_apply_due_releases(e, time);
    };
    auto endBlock = [&] {
        endMessages();
        check(e, spacer);
        spacer.endBlock(*e);
        spacer.beginBlock(*e, ++time);
        check(e, spacer);
    };
    size_t i = 1;
    while (i < size)
    {
        const uint8_t header = data[i++];
        if (header & 0x40)
            endBlock();
        if ((header & 0x80) && i < size)
        {
            const uint8_t a = data[i++];
            const int action = a % 16;
            if (action < 4)
                e->midi_mode = (synth_poly_mode_t) action;
            else if (action == 4)
                synth_engine_reset_keys(e);
            else if (action == 5)
                synth_engine_release_keys(e);
            else if (action == 6)
                mapping.channel = (uint8_t) ((a / 16) % 17);
            else if (action == 7)
                ++time;
            else if (action == 8)
            {
                spacer.clear();
                waitingForEngine.clear();
                e->hold_pedal = 0;
                synth_engine_reset_keys(e);
                spacer.beginBlock(*e, ++time);
            }
            else
                offerKeyClearing(*e, spacer, action - 9, a / 16, time);
        }
        size_t n = header & 0x3F;
        if (n > size - i)
            n = size - i;
        if (n > 0)
            waitingForEngine.emplace_back(data + i, data + i + n);
        spacer.offer(*e, data + i, n, time);
        i += n;
        check(e, spacer);
    }
    // Empty blocks until nothing is kept (what a block holds back within it
    // goes, or is kept, by the end of its messages): each gives the engine at
    // least the first message kept; a note-off waits at most two blocks more.
    for (int b = 0; b <= 3 * RestrikeSpacer::kMaxMessages; ++b)
    {
        spacer.endMessages(*e);
        if (spacer.keptMessages() == 0)
            break;
        endBlock();
    }
    if (spacer.keptMessages() != 0 || !waitingForEngine.empty())
        std::abort();

    // Every note ends: a zero-length note (its off sorted first) of a key
    // nothing sounds, with the pedal up, leaves the key up once its shortest
    // gate and a restrike's block have passed.
    const uint8_t key = data[size - 1] & 0x7F;
    const uint8_t channel = mapping.channel < 15 ? mapping.channel : 0;
    if (e->hold_pedal == 0 && !keyDown(e, key))
    {
        endBlock();
        offer(*e, spacer, { (uint8_t) (0x80 | channel), key, 0 }, time);
        offer(*e, spacer, { (uint8_t) (0x90 | channel), key, 100 }, time);
        for (uint32_t b = 0; b < SYNTH_SHORTEST_GATE_BLOCKS + 2; ++b)
            endBlock();
        endMessages();
        if (keyDown(e, key) || spacer.keptMessages() != 0 || !waitingForEngine.empty())
            std::abort();
    }
    return 0;
}
