// fuzz-link: norva_core
// Random MIDI through the spacer that keeps a mono restrike for the next
// engine block, with random block ends, modes and key resets: the engine's
// key lists stay consistent, the spacer never keeps more than its room, and
// empty blocks give the engine everything that was kept.
//
// Input: byte 0 the mode, then chunks of [header][bytes...]: header bits 0-5
// the byte count; bit 6 ends the engine block before the bytes; bit 7 takes
// the next byte as an action (0-3 a new mode, 4 reset keys, 5 release keys).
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
#include <memory>

namespace
{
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
    static RestrikeSpacer spacer;
    static synth_midi_mapping_t mapping = synth_midi_mapping_default;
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
    e->midi_mapping = &mapping;
    spacer.clear();
    uint32_t time = 1;
    spacer.beginBlock(*e, time);
    size_t i = 1;
    while (i < size)
    {
        const uint8_t header = data[i++];
        if (header & 0x40)
        {
            spacer.endBlock(*e);
            spacer.beginBlock(*e, ++time);
        }
        if ((header & 0x80) && i < size)
        {
            const uint8_t action = data[i++] % 6;
            if (action < 4)
                e->midi_mode = (synth_poly_mode_t) action;
            else if (action == 4)
                synth_engine_reset_keys(e);
            else
                synth_engine_release_keys(e);
        }
        size_t n = header & 0x3F;
        if (n > size - i)
            n = size - i;
        spacer.offer(*e, data + i, n, time);
        i += n;
        check(e, spacer);
    }
    // Empty blocks: each gives the engine at least the first message kept.
    for (int b = 0; b <= RestrikeSpacer::kMaxMessages && spacer.keptMessages() > 0; ++b)
    {
        spacer.endBlock(*e);
        spacer.beginBlock(*e, ++time);
        check(e, spacer);
    }
    if (spacer.keptMessages() != 0)
        std::abort();
    return 0;
}
