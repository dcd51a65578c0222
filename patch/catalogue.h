#pragma once
// The module catalogue: read-only records that give every byte of a patch its meaning.
//
// Writing a module type's table (the idiom used by every catalogue_*.cpp):
//
//   namespace {
//   constexpr metapatch_param_row_t chorus_rows[] = {
//       // id, label, short label, value type, default, modulatable [, display cell, description]
//       { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
//       { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
//       { "time", "Time", "TIME", &metapatch_vt_chorus_time, 40, 1 },
//   };
//   constexpr auto chorus_params = metapatch_make_params(METAPATCH_SECTION_FX, 25, chorus_rows);
//   constexpr uint8_t chorus_dest[] = { 2, 3, 4, 5, 6, 7 };
//   }
//   constinit const metapatch_module_type_t metapatch_fx_types[36] = {
//       metapatch_make_type(METAPATCH_SECTION_FX, 25, metapatch_fx_type_codes[25], "chorus", "Chorus", "Chorus",
//                           "Thickens the input", 4.2f, nullptr, chorus_params, chorus_dest),
//       ...
//   };
//
// The display cell defaults to METAPATCH_CELL_AUTO: parameter k sits in cell k (byte order, four to a
// row; in a typed section the type selector takes cell 0). The type's 32-cell display layout is built
// from the parameters' cells. The type code of an oscillator, effect or modulator type is
// metapatch_{osc,fx,mod}_type_codes[type index]. Extra destinations and parameter groups are
// passed as further arguments (spans of static arrays); an empty list is {}.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "patch/patch.h"

struct metapatch_module_type_t;
struct metapatch_value_type_t;

// What `value_source`'s describer fills in.
struct metapatch_value_source_description_t
{
    char line1[64];
    char line2[64];
    uint8_t zero;
    uint8_t valid;
};

// Writes the display text of byte `value` like snprintf, returns what snprintf returns.
// Only the euclidean proportion formatter reads `coords` and `patch` (which may be null elsewhere).
typedef int (*metapatch_formatter_t)(char* buffer, size_t size, uint8_t value, metapatch_param_coords_t coords,
                                     const metapatch_patch_t* patch);
typedef void (*metapatch_describer_t)(metapatch_value_source_description_t* out, uint8_t source,
                                      const metapatch_patch_t* patch);
// Cost of one slot in percent of the processing budget; reads only the slot's bytes.
typedef float (*metapatch_cost_fn_t)(const uint8_t* slot_bytes, const metapatch_module_type_t* type);

enum metapatch_value_kind_t : uint8_t
{
    METAPATCH_KIND_CONTINUOUS = 0,
    METAPATCH_KIND_RANGE = 1,
    METAPATCH_KIND_LIST = 2
};

enum metapatch_value_role_t : uint8_t
{
    METAPATCH_ROLE_PLAIN = 0,
    METAPATCH_ROLE_TYPE_LIST = 1,
    METAPATCH_ROLE_MODULE_OR_BOOLEAN = 2,
    METAPATCH_ROLE_PARAM_OR_BUS = 3,
    METAPATCH_ROLE_COLOR = 4,
    METAPATCH_ROLE_BUS_WITH_BOTH = 5,
    METAPATCH_ROLE_TRIGGER_SOURCE = 10,
    METAPATCH_ROLE_VALUE_SOURCE = 11,
    METAPATCH_ROLE_PITCH_SOURCE = 12,
    METAPATCH_ROLE_GATE_SOURCE = 13,
    METAPATCH_ROLE_DRY_WET = 19,
    METAPATCH_ROLE_MACRO = 20
};

constexpr uint8_t METAPATCH_NO_GROUP = 0xFF;
constexpr uint8_t METAPATCH_NO_ENTRY = 0x80;     // decode result of an unknown code, stored code of a bad value
constexpr uint8_t METAPATCH_EMPTY_CELL = 0x20;   // display layout cell that shows nothing
constexpr uint8_t METAPATCH_CELL_AUTO = 0xFE;    // row default: cell from the byte position
constexpr uint8_t METAPATCH_EXTRA_DESTINATION = 0x20; // destination byte 0x20 + k: extra destination k
constexpr uint8_t METAPATCH_NO_TYPE_CODE = 0xFF; // type code of the general and mapping types
constexpr uint8_t METAPATCH_PRODUCER_OUTPUT = 0x10;
constexpr uint8_t METAPATCH_PRODUCER_PARAM = 0x01;

struct metapatch_value_entry_t
{
    const char* id;
    const char* label;
    const char* short_label;
    const char* description;
    uint8_t group;          // entry group index, METAPATCH_NO_GROUP for none
    uint8_t none_flag;      // the `none` entry of a module type list
    uint8_t subgroup_start; // first entry of a sub-group
    uint8_t index;
    uint8_t producer[4];    // section, slot, parameter, kind (METAPATCH_PRODUCER_*); 0 elsewhere
    uint64_t code;          // stable code stored in records and files
};

struct metapatch_entry_group_t
{
    const char* id;
    const char* label;
    const char* short_label;
    const char* description;
    uint8_t entries[128]; // entry indexes, the first `count` used
    uint64_t count;
};

struct metapatch_value_type_t
{
    const char* id;
    metapatch_formatter_t formatter;
    const metapatch_entry_group_t* groups;
    uint64_t group_count;
    metapatch_describer_t describer;
    uint8_t numeric;
    uint8_t bipolar;
    uint8_t min;
    uint8_t max;
    uint8_t role;
    uint8_t kind;
    const metapatch_value_entry_t* entries;
    uint64_t entry_count;
    const uint8_t* decode; // 128 bytes: stable code -> entry index or METAPATCH_NO_ENTRY; null for module_list
    uint8_t reference;
};

struct metapatch_param_t
{
    const char* id;
    const char* label;
    const char* short_label;
    const char* description;
    uint8_t modulatable;
    uint8_t display_cell; // METAPATCH_EMPTY_CELL when no cell shows it
    uint8_t type_index;
    uint8_t param_index;
    const metapatch_value_type_t* value_type;
    uint8_t default_value;
};

struct metapatch_param_group_t
{
    const char* label;
    uint8_t first;
    uint8_t count;
};

struct metapatch_extra_destination_t
{
    const char* id;
    const char* label;
    const char* short_label;
    const char* description;
    const metapatch_value_type_t* value_type; // always &metapatch_vt_default
};

struct metapatch_module_type_t
{
    const char* id;
    const char* label;
    const char* short_label;
    const char* description;
    const metapatch_param_group_t* groups;
    uint64_t group_count;
    uint64_t modulator; // 1 for the LFO and envelope modulators
    float cost;         // percent; 0 when cost_fn is set
    metapatch_cost_fn_t cost_fn;
    uint8_t display_layout[32]; // parameter index per cell, METAPATCH_EMPTY_CELL for an empty cell
    uint8_t section;
    uint8_t type_index;
    uint8_t type_code; // stable code in the section's type list; METAPATCH_NO_TYPE_CODE for general/mapping
    const metapatch_param_t* params;
    uint64_t param_count;
    const uint8_t* destinations;
    uint64_t destination_count;
    const metapatch_extra_destination_t* extras;
    uint64_t extra_count;
};

struct metapatch_section_t
{
    const char* id;
    const char* label;
    const metapatch_module_type_t* types;
    uint8_t type_count;
    uint8_t slot_count;
    uint8_t stride;
    uint8_t typed;
    uint8_t movable;
};

struct metapatch_page_t
{
    const char* title;
    metapatch_module_coords_t modules[8];
    uint8_t count;
};

struct metapatch_page_position_t
{
    uint8_t page, position;
};

typedef std::array<std::array<uint8_t, 32>, METAPATCH_SECTION_COUNT> metapatch_slot_table_t; // [section][slot]
typedef std::array<std::array<metapatch_page_position_t, 32>, METAPATCH_SECTION_COUNT> metapatch_page_position_table_t;
typedef std::array<metapatch_module_coords_t, METAPATCH_MODULE_COUNT> metapatch_coords_table_t;

// The addressing tables, gathered. Cells beyond a section's slot count hold 0.
struct metapatch_layout_t
{
    uint64_t version; // 1
    const metapatch_section_t* sections;
    const metapatch_coords_table_t* module_coords_by_index;
    const metapatch_slot_table_t* module_index_by_coords;
    const metapatch_page_t* pages; // 8
    const metapatch_page_position_table_t* page_position_by_coords;
    const metapatch_value_entry_t* module_list_entries; // 64
    const metapatch_coords_table_t* module_coords_by_code;
    const metapatch_slot_table_t* module_code_by_coords;
};

// ---------------------------------------------------------------------------------------------
// Compact table writing (see the top of this file).

struct metapatch_param_row_t
{
    const char* id;
    const char* label;
    const char* short_label;
    const metapatch_value_type_t* value_type;
    uint8_t default_value;
    uint8_t modulatable;
    uint8_t display_cell = METAPATCH_CELL_AUTO;
    const char* description = "";
};

constexpr bool metapatch_section_is_typed(uint8_t section)
{
    return section == METAPATCH_SECTION_OSC || section == METAPATCH_SECTION_FX || section == METAPATCH_SECTION_MOD;
}

template <size_t N>
constexpr std::array<metapatch_param_t, N> metapatch_make_params(uint8_t section, uint8_t type_index,
                                                                 const metapatch_param_row_t (&rows)[N])
{
    std::array<metapatch_param_t, N> out{};
    (void) section;
    for (size_t k = 0; k < N; ++k)
    {
        const metapatch_param_row_t& r = rows[k];
        uint8_t cell = r.display_cell;
        if (cell == METAPATCH_CELL_AUTO)
            cell = (uint8_t) k;
        out[k] = metapatch_param_t{ r.id, r.label, r.short_label, r.description, r.modulatable, cell,
                                    type_index, (uint8_t) k, r.value_type, r.default_value };
    }
    return out;
}

template <size_t N>
constexpr metapatch_module_type_t metapatch_make_type(uint8_t section, uint8_t type_index, uint8_t type_code,
                                                      const char* id, const char* label, const char* short_label,
                                                      const char* description, float cost, metapatch_cost_fn_t cost_fn,
                                                      const std::array<metapatch_param_t, N>& params,
                                                      std::span<const uint8_t> destinations,
                                                      std::span<const metapatch_extra_destination_t> extras = {},
                                                      uint64_t modulator = 0,
                                                      std::span<const metapatch_param_group_t> groups = {})
{
    metapatch_module_type_t t{};
    t.id = id;
    t.label = label;
    t.short_label = short_label;
    t.description = description;
    t.groups = groups.empty() ? nullptr : groups.data();
    t.group_count = groups.size();
    t.modulator = modulator;
    t.cost = cost;
    t.cost_fn = cost_fn;
    for (int i = 0; i < 32; ++i)
        t.display_layout[i] = METAPATCH_EMPTY_CELL;
    for (size_t k = 0; k < N; ++k)
        if (params[k].display_cell < 32)
            t.display_layout[params[k].display_cell] = (uint8_t) k;
    t.section = section;
    t.type_index = type_index;
    t.type_code = type_code;
    t.params = params.data();
    t.param_count = N;
    t.destinations = destinations.empty() ? nullptr : destinations.data();
    t.destination_count = destinations.size();
    t.extras = extras.empty() ? nullptr : extras.data();
    t.extra_count = extras.size();
    return t;
}

// ---------------------------------------------------------------------------------------------
// Value types, one per identifier.

extern const metapatch_value_type_t metapatch_vt_default;
extern const metapatch_value_type_t metapatch_vt_macro;
extern const metapatch_value_type_t metapatch_vt_osc_type;
extern const metapatch_value_type_t metapatch_vt_fx_type;
extern const metapatch_value_type_t metapatch_vt_mod_type;
extern const metapatch_value_type_t metapatch_vt_param;
extern const metapatch_value_type_t metapatch_vt_module_list;
extern const metapatch_value_type_t metapatch_vt_pitch_source;
extern const metapatch_value_type_t metapatch_vt_gate_source;
extern const metapatch_value_type_t metapatch_vt_trigger_source;
extern const metapatch_value_type_t metapatch_vt_value_source;
extern const metapatch_value_type_t metapatch_vt_volume;
extern const metapatch_value_type_t metapatch_vt_25percent;
extern const metapatch_value_type_t metapatch_vt_bidirectional;
extern const metapatch_value_type_t metapatch_vt_pan;
extern const metapatch_value_type_t metapatch_vt_pitch_semitone;
extern const metapatch_value_type_t metapatch_vt_pitch_fine;
extern const metapatch_value_type_t metapatch_vt_pitch_octave;
extern const metapatch_value_type_t metapatch_vt_filter_cutoff;
extern const metapatch_value_type_t metapatch_vt_counter_steps;
extern const metapatch_value_type_t metapatch_vt_boolean;
extern const metapatch_value_type_t metapatch_vt_envelope_time;
extern const metapatch_value_type_t metapatch_vt_delay_time;
extern const metapatch_value_type_t metapatch_vt_chorus_time;
extern const metapatch_value_type_t metapatch_vt_chorus_rate;
extern const metapatch_value_type_t metapatch_vt_pitch_shifter_time;
extern const metapatch_value_type_t metapatch_vt_glide_type;
extern const metapatch_value_type_t metapatch_vt_smooth_shape;
extern const metapatch_value_type_t metapatch_vt_glide_time;
extern const metapatch_value_type_t metapatch_vt_gain;
extern const metapatch_value_type_t metapatch_vt_keyfollow;
extern const metapatch_value_type_t metapatch_vt_curve_type;
extern const metapatch_value_type_t metapatch_vt_lfo_shape;
extern const metapatch_value_type_t metapatch_vt_lfo_rate;
extern const metapatch_value_type_t metapatch_vt_slow_lfo_period;
extern const metapatch_value_type_t metapatch_vt_mapping_amount;
extern const metapatch_value_type_t metapatch_vt_bus;
extern const metapatch_value_type_t metapatch_vt_bus_with_both;
extern const metapatch_value_type_t metapatch_vt_filter_svf_mode;
extern const metapatch_value_type_t metapatch_vt_filter_ladder_mode;
extern const metapatch_value_type_t metapatch_vt_color;
extern const metapatch_value_type_t metapatch_vt_modal_resonator_voice_count;
extern const metapatch_value_type_t metapatch_vt_string_resonator_voice_count;
extern const metapatch_value_type_t metapatch_vt_modal_resonator_quality;
extern const metapatch_value_type_t metapatch_vt_zarni_sub_waveform;
extern const metapatch_value_type_t metapatch_vt_zarni_sync_waveform;
extern const metapatch_value_type_t metapatch_vt_zarni_x3_waveform;
extern const metapatch_value_type_t metapatch_vt_zarni_zpdf_mode;
extern const metapatch_value_type_t metapatch_vt_zarni_fm_topology;
extern const metapatch_value_type_t metapatch_vt_envelope_shape;
extern const metapatch_value_type_t metapatch_vt_lfo_fade;
extern const metapatch_value_type_t metapatch_vt_curve_amount;
extern const metapatch_value_type_t metapatch_vt_calculate_operation;
extern const metapatch_value_type_t metapatch_vt_trigger_operation;
extern const metapatch_value_type_t metapatch_vt_logical_operation;
extern const metapatch_value_type_t metapatch_vt_zarni_wtbl_wavetable;
extern const metapatch_value_type_t metapatch_vt_ventalo_preset;
extern const metapatch_value_type_t metapatch_vt_audio_source;
extern const metapatch_value_type_t metapatch_vt_overflow_behavior;
extern const metapatch_value_type_t metapatch_vt_noise_source;
extern const metapatch_value_type_t metapatch_vt_velenv_follow;
extern const metapatch_value_type_t metapatch_vt_trigger_output;
extern const metapatch_value_type_t metapatch_vt_gate_output;
extern const metapatch_value_type_t metapatch_vt_tuning;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_mode;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_offset;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_repeats;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_swing;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_gate;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_time;
extern const metapatch_value_type_t metapatch_vt_time_sync;
extern const metapatch_value_type_t metapatch_vt_arpeggiator_enabled;
extern const metapatch_value_type_t metapatch_vt_va_waveform;
extern const metapatch_value_type_t metapatch_vt_fm_operator_scale;
extern const metapatch_value_type_t metapatch_vt_oversampling;
extern const metapatch_value_type_t metapatch_vt_booster_amount;
extern const metapatch_value_type_t metapatch_vt_compressor_threshold;
extern const metapatch_value_type_t metapatch_vt_compressor_ratio;
extern const metapatch_value_type_t metapatch_vt_compressor_knee_width;
extern const metapatch_value_type_t metapatch_vt_compressor_makeup_gain;
extern const metapatch_value_type_t metapatch_vt_compressor_lookahead;
extern const metapatch_value_type_t metapatch_vt_compressor_attack_time;
extern const metapatch_value_type_t metapatch_vt_compressor_release_time;
extern const metapatch_value_type_t metapatch_vt_noise_gate_hysteresis;
extern const metapatch_value_type_t metapatch_vt_noise_gate_attack_time;
extern const metapatch_value_type_t metapatch_vt_noise_gate_hold_time;
extern const metapatch_value_type_t metapatch_vt_noise_gate_release_time;
extern const metapatch_value_type_t metapatch_vt_noise_gate_lookahead;
extern const metapatch_value_type_t metapatch_vt_tonewheel_organ_drawbar;
extern const metapatch_value_type_t metapatch_vt_sequencer_steps;
extern const metapatch_value_type_t metapatch_vt_fx_dry_wet;
extern const metapatch_value_type_t metapatch_vt_logistic_map_r;
extern const metapatch_value_type_t metapatch_vt_polarity_change;
extern const metapatch_value_type_t metapatch_vt_tent_map_mu;
extern const metapatch_value_type_t metapatch_vt_chaotic_map_equation;
extern const metapatch_value_type_t metapatch_vt_cellular_automaton_rule;
extern const metapatch_value_type_t metapatch_vt_cellular_automaton_initial_state;
extern const metapatch_value_type_t metapatch_vt_cellular_automaton_cell;
extern const metapatch_value_type_t metapatch_vt_euclidean_sequencer_steps;
extern const metapatch_value_type_t metapatch_vt_euclidean_sequencer_proportion;
extern const metapatch_value_type_t metapatch_vt_hexadecimal_sequencer_digit;
extern const metapatch_value_type_t metapatch_vt_bouncing_ball_initial_height;
extern const metapatch_value_type_t metapatch_vt_bitcrusher_depth;
extern const metapatch_value_type_t metapatch_vt_bitcrusher_reduction;
extern const metapatch_value_type_t metapatch_vt_bus_balance;

constexpr int METAPATCH_VALUE_TYPE_COUNT = 105;
// All value types in catalogue order.
extern const metapatch_value_type_t* const metapatch_value_types[METAPATCH_VALUE_TYPE_COUNT];

// ---------------------------------------------------------------------------------------------
// Module types and sections.

constexpr int METAPATCH_GENERAL_TYPE_COUNT = 8, METAPATCH_OSC_TYPE_COUNT = 54, METAPATCH_FX_TYPE_COUNT = 36,
              METAPATCH_MOD_TYPE_COUNT = 47, METAPATCH_MAPPING_TYPE_COUNT = 1;
constexpr uint8_t METAPATCH_OSC_REPLICANT = 53;

// Stable file codes of the module types, by type index (the codes of the type lists' entries).
constexpr uint8_t metapatch_osc_type_codes[54] = { 0,  30, 31, 32, 23, 24, 25, 26, 27, 28, 29, 36, 1,  2,
                                                   4,  52, 5,  6,  7,  8,  34, 53, 9,  10, 11, 12, 13, 14,
                                                   15, 16, 17, 33, 3,  45, 46, 47, 37, 38, 39, 40, 48, 18,
                                                   19, 20, 21, 22, 49, 50, 51, 41, 42, 43, 44, 35 };
constexpr uint8_t metapatch_fx_type_codes[36] = { 0,  1,  2,  21, 30, 34, 35, 3, 4,  5,  17, 26,
                                                  29, 28, 27, 15, 16, 24, 18, 19, 31, 11, 12, 13,
                                                  14, 6,  7,  8,  25, 23, 9,  22, 32, 33, 10, 20 };
constexpr uint8_t metapatch_mod_type_codes[47] = { 0,  3,  4,  24, 26, 1,  2,  27, 41, 42, 8,  28,
                                                   29, 5,  6,  7,  36, 15, 16, 46, 43, 44, 45, 35,
                                                   38, 37, 39, 40, 30, 31, 32, 33, 34, 17, 18, 19,
                                                   23, 20, 21, 22, 25, 9,  10, 11, 12, 13, 14 };

extern const metapatch_module_type_t metapatch_general_types[8];
extern const metapatch_module_type_t metapatch_osc_types[54];
extern const metapatch_module_type_t metapatch_fx_types[36];
extern const metapatch_module_type_t metapatch_mod_types[47];
extern const metapatch_module_type_t metapatch_mapping_types[1];

extern const metapatch_section_t metapatch_sections[METAPATCH_SECTION_COUNT];
extern const uint64_t metapatch_section_offsets[METAPATCH_SECTION_COUNT];
extern const metapatch_page_t metapatch_pages[8];
extern const metapatch_coords_table_t metapatch_module_coords_by_index;
extern const metapatch_slot_table_t metapatch_module_index_by_coords;
extern const metapatch_page_position_table_t metapatch_page_position_by_coords;
extern const metapatch_coords_table_t metapatch_module_coords_by_code;
extern const metapatch_slot_table_t metapatch_module_code_by_coords;
extern const std::array<metapatch_value_entry_t, METAPATCH_MODULE_COUNT> metapatch_module_list_entries;
extern const metapatch_layout_t metapatch_layout;

// ---------------------------------------------------------------------------------------------
// Lookups: constant time, no allocation, no lock; any index is safe (out of range gives null / false).

// Type of slot `slot` of `section`, whose first slot starts at `section_bytes`; null when none.
const metapatch_module_type_t* metapatch_module_type(const uint8_t* section_bytes, const metapatch_section_t* section,
                                                     int slot);
// The same on a whole patch, by section number.
const metapatch_module_type_t* metapatch_slot_type(const metapatch_patch_t& patch, int section, int slot);
// Type `type_index` of `section`, null when out of range.
const metapatch_module_type_t* metapatch_type_by_index(int section, int type_index);
// Parameter k of a type (null type or k out of range: null).
const metapatch_param_t* metapatch_type_param(const metapatch_module_type_t* type, int k);
// Parameter record at coordinates in a patch (uses the slot's current type).
const metapatch_param_t* metapatch_param(const metapatch_patch_t& patch, metapatch_param_coords_t coords);
inline const metapatch_value_type_t* metapatch_param_value_type(const metapatch_param_t* p)
{
    return p ? p->value_type : nullptr;
}

// Stored code of list value v (METAPATCH_NO_ENTRY when v is not an entry); a non-list keeps v.
uint8_t metapatch_list_encode(const metapatch_value_type_t* vt, uint8_t v);
// List value of stored code c; METAPATCH_NO_ENTRY for an unknown code; module_list and non-lists keep c.
uint8_t metapatch_list_decode(const metapatch_value_type_t* vt, uint8_t code);
// Entry v of a list, null when out of range.
const metapatch_value_entry_t* metapatch_list_entry(const metapatch_value_type_t* vt, int v);

// Module index (0-63) and module-list code (0-63) of (section, slot); -1 when out of range.
int metapatch_module_index(int section, int slot);
int metapatch_module_code(int section, int slot);
// (section, slot) of a module index / module-list code; false when out of range.
bool metapatch_module_coords_of_index(int index, metapatch_module_coords_t* out);
bool metapatch_module_coords_of_code(int code, metapatch_module_coords_t* out);

// A mapping's destination_param byte resolved against the destination type's destination list.
enum metapatch_destination_kind_t : uint8_t
{
    METAPATCH_DESTINATION_NONE = 0,
    METAPATCH_DESTINATION_PARAM = 1,
    METAPATCH_DESTINATION_EXTRA = 2
};
struct metapatch_destination_t
{
    uint8_t kind;  // metapatch_destination_kind_t
    uint8_t index; // parameter index or extra destination index
};
metapatch_destination_t metapatch_resolve_destination(const metapatch_module_type_t* type, int destination_param);

// ---------------------------------------------------------------------------------------------
// Cost functions (percent of the processing budget, from the slot's bytes).

float metapatch_cost_general_reverb(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_mapping(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_osc_zarni_x3(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_osc_modal_resonator(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_osc_string_resonator(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_osc_melodica(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_modal_resonator(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_string_resonator(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_granular_processor(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_fm_operator(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_crossfolder(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_ringmod(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_xormod(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_cmpmod(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_crossfader_drive(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_saturating_amplifier(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_drive(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_compressor(const uint8_t* b, const metapatch_module_type_t* type);
float metapatch_cost_fx_noise_gate(const uint8_t* b, const metapatch_module_type_t* type);
