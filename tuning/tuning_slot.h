#pragma once
// One user tuning slot: the pitch every MIDI key sounds. Shared by the
// document, the engine (read only) and the tuning writers.
#include <cstdint>

struct synth_tuning_t
{
    uint8_t note[128];      // whole MIDI note each key sounds, 0..127
    uint16_t fraction[128]; // above note, in 1/16384 semitone, 0..16383
    char name[16];          // UTF-8, NUL-terminated, at most 15 bytes of text
};

static_assert(sizeof(synth_tuning_t) == 128 + 256 + 16, "tuning slot layout");

// The plain 12-tone equal-tempered table: key k sounds note k.
struct synth_tuning_table_t
{
    uint8_t note[128];
    uint16_t fraction[128];
};
static_assert(sizeof(synth_tuning_table_t) == 384, "identity table is 384 bytes");

extern const synth_tuning_table_t synth_tuning_default_table;

// Pitch of key k in MIDI note units.
inline float synth_tuning_pitch(const uint8_t* note, const uint16_t* fraction, int key)
{
    return (float) note[key] + (float) fraction[key] * (1.0f / 16384.0f);
}
