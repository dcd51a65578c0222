#pragma once
// The 38 built-in tunings offered in every tuning slot's menu, in menu order.
#include "tuning/tuning_definition.h"

#include <cstdint>

constexpr int synth_builtin_tuning_count = 38;
constexpr int synth_builtin_tuning_section_count = 6;

// Section header texts, in menu order.
extern const char* const synth_builtin_tuning_sections[synth_builtin_tuning_section_count];

struct synth_builtin_tuning_t
{
    uint8_t section;            // index into synth_builtin_tuning_sections
    const char* label;          // menu item text
    const char* name;           // name stored into the slot (at most 15 characters)
    uint8_t kind;               // SYNTH_TUNING_KIND_SCALE or SYNTH_TUNING_KIND_EDO
    uint32_t divisions;         // kind 5: divisions of the octave; else 0
    synth_tuning_scale_t scale; // kind 4: the degrees, unused ones zero; else all zero
};

extern const synth_builtin_tuning_t synth_builtin_tunings[synth_builtin_tuning_count];

// The definition a menu item hands to the slot writer, with the entry's name:
// 440000 mHz on key 69, the tonic on key 60.
synth_tuning_definition_t synth_builtin_tuning_definition(const synth_builtin_tuning_t& tuning);
