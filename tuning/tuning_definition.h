#pragma once
// A tuning definition and the slot writer that turns it into a 128-key table.
// Every way of filling a tuning slot (built-in tunings, the reference-tone
// dialog, "None (12edo)", Scala files, MIDI Tuning Standard dumps) describes
// the wanted tuning as a synth_tuning_definition_t and hands it to
// synth_tuning_write_slot.
#include "tuning/tuning_slot.h"

#include <cstddef>
#include <cstdint>

enum synth_tuning_kind_t : uint8_t
{
    SYNTH_TUNING_KIND_DEFAULT = 0,          // the identity table; payload ignored
    SYNTH_TUNING_KIND_EQUAL_REFERENCE = 1,  // 12-tone equal, reference key at the reference frequency
    SYNTH_TUNING_KIND_PITCH_CLASS_CENTS = 2, // 12 signed 8-bit cent offsets, C..B
    SYNTH_TUNING_KIND_TABLE = 3,            // a ready synth_tuning_table_t, taken unchanged
    SYNTH_TUNING_KIND_SCALE = 4,            // a synth_tuning_scale_t walked from the reference key
    SYNTH_TUNING_KIND_EDO = 5,              // equal division of the octave, uint32 divisions
};

// One scale degree: a 32-bit cell read either as a pitch above the tonic in
// 1/16384 semitone (cents x 163.84) or as a frequency ratio.
struct synth_tuning_degree_t
{
    union
    {
        int32_t value;
        struct
        {
            uint16_t numerator;
            uint16_t denominator;
        };
    };
    uint8_t is_ratio; // nonzero: the cell is numerator / denominator
};

constexpr int synth_tuning_max_degrees = 47;

// Degrees in ascending order; degree[count - 1] is the period.
struct synth_tuning_scale_t
{
    synth_tuning_degree_t degree[synth_tuning_max_degrees];
    uint8_t count; // 1..47 used degrees
};

struct synth_tuning_definition_t
{
    uint8_t payload[384];         // read according to kind
    uint32_t reference_frequency; // millihertz, 440000 = 440 Hz
    uint8_t reference_note;       // the key that sounds reference_frequency (69 = A4)
    uint8_t middle_note;          // the key of a scale's tonic (60 = C4), kind 4 only
    uint8_t kind;                 // a synth_tuning_kind_t; unknown values act as 0
};

static_assert(sizeof(synth_tuning_degree_t) == 8, "degree layout");
static_assert(sizeof(synth_tuning_scale_t) <= 384, "a scale fits the payload");
static_assert(sizeof(synth_tuning_table_t) == 384, "a table fills the payload");
static_assert(offsetof(synth_tuning_definition_t, reference_frequency) == 384, "definition layout");

constexpr uint32_t synth_tuning_default_reference_frequency = 440000;
constexpr uint8_t synth_tuning_default_reference_note = 69;
constexpr uint8_t synth_tuning_default_middle_note = 60;

// Degree constructors for scale data.
constexpr synth_tuning_degree_t synth_tuning_degree_value(int32_t value)
{
    synth_tuning_degree_t d{};
    d.value = value;
    d.is_ratio = 0;
    return d;
}

constexpr synth_tuning_degree_t synth_tuning_degree_ratio(uint16_t numerator, uint16_t denominator)
{
    synth_tuning_degree_t d{};
    d.numerator = numerator;
    d.denominator = denominator;
    d.is_ratio = 1;
    return d;
}

// Definitions as the program builds them: 440000 mHz, reference 69, middle 60
// unless stated. The payload of kinds 0 and 1 holds a copy of the identity table.
synth_tuning_definition_t synth_tuning_definition_default();
synth_tuning_definition_t synth_tuning_definition_equal_reference(uint32_t reference_millihertz);
synth_tuning_definition_t synth_tuning_definition_table(const synth_tuning_table_t& table);
synth_tuning_definition_t synth_tuning_definition_scale(const synth_tuning_scale_t& scale);
synth_tuning_definition_t synth_tuning_definition_edo(uint32_t divisions);
synth_tuning_definition_t synth_tuning_definition_pitch_class_cents(const int8_t cents[12]);

// Builds the 128-key table of a definition. Pure; never fails: every pitch is
// clamped into the table's range (kind 3 excepted, which is copied unchanged).
void synth_tuning_build_table(const synth_tuning_definition_t& definition, synth_tuning_table_t& out);

// The slot writer: the filtered, trimmed and shortened name (see
// tuning_name.h) and the table of the definition, both stored into the slot.
// The table is built in a temporary first. A null name leaves the slot unnamed.
void synth_tuning_write_slot(synth_tuning_t& slot, const synth_tuning_definition_t& definition, const char* name);

// Slot index rule of the writer: 0..7 as given, anything else writes slot 0.
constexpr unsigned synth_tuning_slot_index(uint64_t slot)
{
    return slot < 8 ? (unsigned) slot : 0u;
}
