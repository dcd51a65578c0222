#pragma once
// The patch image shared by the whole system: 978 bytes, no header.
#include <cstddef>
#include <cstdint>

enum metapatch_section_index_t : uint8_t
{
    METAPATCH_SECTION_GENERAL = 0,
    METAPATCH_SECTION_OSC = 1,
    METAPATCH_SECTION_FX = 2,
    METAPATCH_SECTION_MOD = 3,
    METAPATCH_SECTION_MAPPINGS = 4,
    METAPATCH_SECTION_COUNT = 5
};

constexpr size_t METAPATCH_PATCH_SIZE = 978;
constexpr size_t METAPATCH_MODULE_BYTES = 960;   // bytes 0-959 hold the modules
constexpr size_t METAPATCH_RESERVED_OFFSET = 960; // never edited, never saved
constexpr size_t METAPATCH_NAME_OFFSET = 961;
constexpr size_t METAPATCH_NAME_SIZE = 17;        // at most 16 Latin-1 characters and a NUL
constexpr int METAPATCH_MODULE_COUNT = 64;

constexpr int METAPATCH_GENERAL_SLOTS = 8, METAPATCH_OSC_SLOTS = 3, METAPATCH_FX_SLOTS = 5,
              METAPATCH_MOD_SLOTS = 16, METAPATCH_MAPPING_SLOTS = 32;
constexpr int METAPATCH_GENERAL_STRIDE = 16, METAPATCH_MODULE_STRIDE = 20, METAPATCH_MAPPING_STRIDE = 11;

// Byte offsets and geometry of the five sections, in section order.
constexpr uint16_t metapatch_section_offset[METAPATCH_SECTION_COUNT] = { 0, 128, 188, 288, 608 };
constexpr uint8_t metapatch_section_slots[METAPATCH_SECTION_COUNT] = { 8, 3, 5, 16, 32 };
constexpr uint8_t metapatch_section_stride[METAPATCH_SECTION_COUNT] = { 16, 20, 20, 20, 11 };
// First module index of each section (general 0, osc 8, fx 11, mod 16, mappings 32).
constexpr uint8_t metapatch_section_first_module[METAPATCH_SECTION_COUNT] = { 0, 8, 11, 16, 32 };

// General slots, in slot order.
enum metapatch_general_slot_t : uint8_t
{
    METAPATCH_GENERAL_PATCH = 0,
    METAPATCH_GENERAL_VELOCITY_ENVELOPE = 1,
    METAPATCH_GENERAL_MIX_MAIN = 2,
    METAPATCH_GENERAL_MIX_AUX = 3,
    METAPATCH_GENERAL_REVERB = 4,
    METAPATCH_GENERAL_ARP = 5,
    METAPATCH_GENERAL_MACROS = 6,
    METAPATCH_GENERAL_MACROS2 = 7
};

// Bytes of a mapping slot.
enum metapatch_mapping_byte_t : uint8_t
{
    METAPATCH_MAPPING_SOURCE = 0,
    METAPATCH_MAPPING_DESTINATION_MODULE = 1,
    METAPATCH_MAPPING_DESTINATION_PARAM = 2,
    METAPATCH_MAPPING_AMOUNT = 3,
    METAPATCH_MAPPING_MIN = 4,
    METAPATCH_MAPPING_MAX = 5,
    METAPATCH_MAPPING_CURVE = 6,
    METAPATCH_MAPPING_SMOOTHING = 7,
    METAPATCH_MAPPING_SCALE = 8,
    METAPATCH_MAPPING_SIDECHAIN = 9,
    METAPATCH_MAPPING_SIDECHAIN_AMOUNT = 10
};

struct metapatch_patch_t
{
    uint8_t bytes[METAPATCH_PATCH_SIZE];

    uint8_t* slot(int section, int slot) { return bytes + metapatch_section_offset[section] + slot * metapatch_section_stride[section]; }
    const uint8_t* slot(int section, int slot) const { return bytes + metapatch_section_offset[section] + slot * metapatch_section_stride[section]; }
    char* name() { return reinterpret_cast<char*>(bytes + METAPATCH_NAME_OFFSET); }
    const char* name() const { return reinterpret_cast<const char*>(bytes + METAPATCH_NAME_OFFSET); }
};
static_assert(sizeof(metapatch_patch_t) == METAPATCH_PATCH_SIZE, "the patch image is 978 bytes");

// Parameter coordinates: section | slot << 8 | parameter << 16.
struct metapatch_param_coords_t
{
    uint8_t section, slot, param;

    constexpr uint32_t packed() const { return (uint32_t) section | (uint32_t) slot << 8 | (uint32_t) param << 16; }
    static constexpr metapatch_param_coords_t unpack(uint32_t v) { return { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16) }; }
    friend constexpr bool operator==(const metapatch_param_coords_t&, const metapatch_param_coords_t&) = default;
};

// Module coordinates: section | slot << 8.
struct metapatch_module_coords_t
{
    uint8_t section, slot;

    constexpr uint32_t packed() const { return (uint32_t) section | (uint32_t) slot << 8; }
    static constexpr metapatch_module_coords_t unpack(uint32_t v) { return { (uint8_t) v, (uint8_t) (v >> 8) }; }
    friend constexpr bool operator==(const metapatch_module_coords_t&, const metapatch_module_coords_t&) = default;
};

// Numeric readings of a parameter byte 0..127 (127 reads as exactly 1.0 in both).
constexpr float metapatch_unipolar(uint8_t v) { return v >= 127 ? 1.0f : (float) v / 128.0f; }
constexpr float metapatch_bipolar(uint8_t v) { return v >= 127 ? 1.0f : (float) v / 64.0f - 1.0f; }
