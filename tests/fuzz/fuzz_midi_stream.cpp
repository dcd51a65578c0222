// Random MIDI byte streams with random time stamps, modes, polyphony and
// controller mappings through the MIDI interpreter.
//
// Input: mode, polyphony, selected mode, device id, 24 mapping bytes, then
// chunks of [header][time step][bytes...]: header bits 0-5 the byte count,
// bits 6-7 an action before the bytes (1 new mode from the next byte,
// 2 reset keys, 3 release keys).
#include "engine/engine_records.h"
#include "engine/midi_interpreter.h"
#include "fuzz/fuzz_engine_keys_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
volatile uint32_t sink;

void onProgram(void*, uint64_t program) { sink = sink + (uint32_t) program; }
void onMode(void*, synth_poly_mode_t mode)
{
    if (mode > SYNTH_POLY_MODE_NONE)
        std::abort();
}
void onDump(void*, uint64_t program, const char* name, const uint8_t* data)
{
    if (std::strlen(name) > 16 || program > 127)
        std::abort();
    uint32_t s = 0;
    for (int i = 0; i < 384; ++i)
        s += data[i];
    sink = sink + s;
}
void onNote(void*, uint64_t program, const uint8_t* data, uint64_t length)
{
    if (length > SYNTH_SYSEX_BUFFER_SIZE || program > 127)
        std::abort();
    uint32_t s = 0;
    for (uint64_t i = 0; i < length; ++i)
        s += data[i];
    sink = sink + s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<synth_engine_t> engine = [] {
        std::unique_ptr<synth_engine_t> e(new synth_engine_t);
        synth_engine_init(e.get(), nullptr);
        return e;
    }();
    static synth_midi_mapping_t mapping;
    if (size < 28)
        return 0;
    synth_engine_t* e = engine.get();
    synth_engine_init_midi(e);
    std::memset(e->voice_active, 0, sizeof e->voice_active);
    std::memset(e->voice_sounding, 0, sizeof e->voice_sounding);
    e->program_change_callback = onProgram;
    e->poly_mode_callback = onMode;
    e->tuning_dump_callback = onDump;
    e->tuning_note_callback = onNote;
    e->midi_mode = (synth_poly_mode_t) (data[0] % 4);
    e->polyphony = data[1] % 20;
    e->midi_selected_mode = data[2];
    e->sysex_device_id = data[3];
    std::memcpy(&mapping, data + 4, sizeof mapping);
    e->midi_mapping = &mapping;
    size_t i = 28;
    uint32_t time = 0;
    while (i + 2 <= size)
    {
        const uint8_t header = data[i++];
        time += (uint32_t) data[i++] * 8;
        switch (header >> 6)
        {
            case 1:
                if (i < size)
                    e->midi_mode = (synth_poly_mode_t) (data[i++] % 4);
                break;
            case 2:
                synth_engine_reset_keys(e);
                break;
            case 3:
                synth_engine_release_keys(e);
                break;
            default:
                break;
        }
        size_t n = header & 0x3F;
        if (n > size - i)
            n = size - i;
        synth_midi_process(e, data + i, n, time);
        synth_engine_apply_due_releases(e, time); // the engine's shortest gate, as each engine block applies it
        i += n;
        fuzzCheckEngineKeys(e);
    }
    return 0;
}
