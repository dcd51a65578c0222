// fuzz-link: norva_core
// Random MIDI through the spacer that gives some messages to the engine a
// block later, with random block ends, instants, modes, channel filters and
// key resets: the engine's key lists stay consistent, every message offered
// reaches the engine exactly once and in order (only a note-off may move
// later, after the note-on of its instant), and empty blocks give the engine
// everything that was kept.
//
// Input: byte 0 the mode, then chunks of [header][bytes...]: header bits 0-5
// the byte count; bit 6 ends the engine block before the bytes; bit 7 takes
// the next byte a as an action: a % 8 of 0-3 a new mode, 4 reset keys,
// 5 release keys, 6 the channel filter (a / 8) % 17, 7 a later instant in the
// block (a & 8 clear: as a prepare, which forgets what was kept).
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
    auto endBlock = [&] {
        spacer.endMessages(*e);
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
            const int action = a % 8;
            if (action < 4)
                e->midi_mode = (synth_poly_mode_t) action;
            else if (action == 4)
                synth_engine_reset_keys(e);
            else if (action == 5)
                synth_engine_release_keys(e);
            else if (action == 6)
                mapping.channel = (uint8_t) ((a / 8) % 17);
            else if (a & 8)
            {
                spacer.clear();
                waitingForEngine.clear();
                spacer.beginBlock(*e, ++time);
            }
            else
                ++time;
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
    return 0;
}
