// A test voice's key lists, held, latched and chord, each notes then
// velocities, 32 bytes apiece in one array of 6 * 32.
#pragma once

#include "engine/engine_records.h"

#include <cstdint>

namespace norva::test
{
inline void pointKeyLists(synth_voice_input_t& input, uint8_t* keys)
{
    input.held_notes = keys;
    input.held_velocities = keys + 32;
    input.latched_notes = keys + 64;
    input.latched_velocities = keys + 96;
    input.chord_notes = keys + 128;
    input.chord_velocities = keys + 160;
}
} // namespace norva::test
