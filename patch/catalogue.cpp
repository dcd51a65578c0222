// Sections, pages, the coordinate tables and the lookups on them.
#include "patch/catalogue.h"

namespace {

// Module-list code of general slot s: the general page shows patch, velocity envelope, main mix,
// aux mix, reverb, matrix, alternate matrix, arpeggiator. Every other module's code is its index.
constexpr uint8_t general_code_by_slot[8] = { 0, 1, 2, 3, 4, 7, 5, 6 };

constexpr metapatch_slot_table_t make_index_by_coords()
{
    metapatch_slot_table_t out{};
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
            out[c][s] = (uint8_t) (metapatch_section_first_module[c] + s);
    return out;
}

constexpr metapatch_slot_table_t make_code_by_coords()
{
    metapatch_slot_table_t out = make_index_by_coords();
    for (int s = 0; s < 8; ++s)
        out[METAPATCH_SECTION_GENERAL][s] = general_code_by_slot[s];
    return out;
}

constexpr metapatch_coords_table_t invert(const metapatch_slot_table_t& t)
{
    metapatch_coords_table_t out{};
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
            out[t[c][s]] = metapatch_module_coords_t{ (uint8_t) c, (uint8_t) s };
    return out;
}

// Code 8p + q sits on page p at position q.
constexpr metapatch_page_position_table_t make_page_positions()
{
    const metapatch_slot_table_t codes = make_code_by_coords();
    metapatch_page_position_table_t out{};
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
            out[c][s] = metapatch_page_position_t{ (uint8_t) (codes[c][s] / 8), (uint8_t) (codes[c][s] % 8) };
    return out;
}

constexpr metapatch_page_t make_page(const char* title, int page)
{
    const metapatch_coords_table_t by_code = invert(make_code_by_coords());
    metapatch_page_t p{ title, {}, 8 };
    for (int q = 0; q < 8; ++q)
        p.modules[q] = by_code[8 * page + q];
    return p;
}

} // namespace

constinit const metapatch_section_t metapatch_sections[METAPATCH_SECTION_COUNT] = {
    { "general", "General", metapatch_general_types, METAPATCH_GENERAL_TYPE_COUNT, metapatch_section_slots[0], metapatch_section_stride[0], 0, 0 },
    { "osc", "Oscillators", metapatch_osc_types, METAPATCH_OSC_TYPE_COUNT, metapatch_section_slots[1], metapatch_section_stride[1], 1, 1 },
    { "fx", "Effects", metapatch_fx_types, METAPATCH_FX_TYPE_COUNT, metapatch_section_slots[2], metapatch_section_stride[2], 1, 1 },
    { "mod", "Modulators", metapatch_mod_types, METAPATCH_MOD_TYPE_COUNT, metapatch_section_slots[3], metapatch_section_stride[3], 1, 1 },
    { "mappings", "Mappings", metapatch_mapping_types, METAPATCH_MAPPING_TYPE_COUNT, metapatch_section_slots[4], metapatch_section_stride[4], 0, 1 },
};

// The catalogue's 64-bit form of the patch geometry in patch.h.
constinit const uint64_t metapatch_section_offsets[METAPATCH_SECTION_COUNT] = {
    metapatch_section_offset[0], metapatch_section_offset[1], metapatch_section_offset[2],
    metapatch_section_offset[3], metapatch_section_offset[4]
};

constinit const metapatch_slot_table_t metapatch_module_index_by_coords = make_index_by_coords();
constinit const metapatch_slot_table_t metapatch_module_code_by_coords = make_code_by_coords();
constinit const metapatch_coords_table_t metapatch_module_coords_by_index = invert(make_index_by_coords());
constinit const metapatch_coords_table_t metapatch_module_coords_by_code = invert(make_code_by_coords());
constinit const metapatch_page_position_table_t metapatch_page_position_by_coords = make_page_positions();

constinit const metapatch_page_t metapatch_pages[8] = {
    make_page("General", 0),           make_page("Oscillators / Effects", 1), make_page("Modulators 1 to 8", 2),
    make_page("Modulators 9 to 16", 3), make_page("Mappings 1 to 8", 4),       make_page("Mappings 9 to 16", 5),
    make_page("Mappings 17 to 24", 6),  make_page("Mappings 25 to 32", 7),
};

constinit const metapatch_layout_t metapatch_layout = {
    1,
    metapatch_sections,
    &metapatch_module_coords_by_index,
    &metapatch_module_index_by_coords,
    metapatch_pages,
    &metapatch_page_position_by_coords,
    metapatch_module_list_entries.data(),
    &metapatch_module_coords_by_code,
    &metapatch_module_code_by_coords,
};

// ---------------------------------------------------------------------------------------------
// Lookups

const metapatch_module_type_t* metapatch_module_type(const uint8_t* section_bytes, const metapatch_section_t* section,
                                                     int slot)
{
    if (!section || slot < 0 || slot >= section->slot_count)
        return nullptr;
    int type_index;
    if (section->typed)
    {
        if (!section_bytes)
            return nullptr;
        type_index = section_bytes[slot * section->stride];
    }
    else
        type_index = section->type_count >= 2 ? slot : 0;
    return type_index < section->type_count ? &section->types[type_index] : nullptr;
}

const metapatch_module_type_t* metapatch_slot_type(const metapatch_patch_t& patch, int section, int slot)
{
    if (section < 0 || section >= METAPATCH_SECTION_COUNT)
        return nullptr;
    return metapatch_module_type(patch.bytes + metapatch_section_offsets[section], &metapatch_sections[section], slot);
}

const metapatch_module_type_t* metapatch_type_by_index(int section, int type_index)
{
    if (section < 0 || section >= METAPATCH_SECTION_COUNT)
        return nullptr;
    const metapatch_section_t& s = metapatch_sections[section];
    return type_index >= 0 && type_index < s.type_count ? &s.types[type_index] : nullptr;
}

const metapatch_param_t* metapatch_type_param(const metapatch_module_type_t* type, int k)
{
    return type && k >= 0 && (uint64_t) k < type->param_count ? &type->params[k] : nullptr;
}

const metapatch_param_t* metapatch_param(const metapatch_patch_t& patch, metapatch_param_coords_t coords)
{
    return metapatch_type_param(metapatch_slot_type(patch, coords.section, coords.slot), coords.param);
}

uint8_t metapatch_list_encode(const metapatch_value_type_t* vt, uint8_t v)
{
    if (!vt || vt->kind != METAPATCH_KIND_LIST)
        return v;
    return v < vt->entry_count ? (uint8_t) vt->entries[v].code : METAPATCH_NO_ENTRY;
}

uint8_t metapatch_list_decode(const metapatch_value_type_t* vt, uint8_t code)
{
    if (!vt || vt->kind != METAPATCH_KIND_LIST || !vt->decode)
        return code;
    return code < 128 ? vt->decode[code] : METAPATCH_NO_ENTRY;
}

const metapatch_value_entry_t* metapatch_list_entry(const metapatch_value_type_t* vt, int v)
{
    return vt && v >= 0 && (uint64_t) v < vt->entry_count ? &vt->entries[v] : nullptr;
}

int metapatch_module_index(int section, int slot)
{
    if (section < 0 || section >= METAPATCH_SECTION_COUNT || slot < 0 || slot >= metapatch_section_slots[section])
        return -1;
    return metapatch_module_index_by_coords[section][slot];
}

int metapatch_module_code(int section, int slot)
{
    if (section < 0 || section >= METAPATCH_SECTION_COUNT || slot < 0 || slot >= metapatch_section_slots[section])
        return -1;
    return metapatch_module_code_by_coords[section][slot];
}

bool metapatch_module_coords_of_index(int index, metapatch_module_coords_t* out)
{
    if (index < 0 || index >= METAPATCH_MODULE_COUNT)
        return false;
    if (out)
        *out = metapatch_module_coords_by_index[index];
    return true;
}

bool metapatch_module_coords_of_code(int code, metapatch_module_coords_t* out)
{
    if (code < 0 || code >= METAPATCH_MODULE_COUNT)
        return false;
    if (out)
        *out = metapatch_module_coords_by_code[code];
    return true;
}

metapatch_destination_t metapatch_resolve_destination(const metapatch_module_type_t* type, int destination_param)
{
    if (!type || destination_param < 0 || (uint64_t) destination_param >= type->destination_count)
        return { METAPATCH_DESTINATION_NONE, 0 };
    const uint8_t d = type->destinations[destination_param];
    if (d < METAPATCH_EXTRA_DESTINATION)
        return d < type->param_count ? metapatch_destination_t{ METAPATCH_DESTINATION_PARAM, d }
                                     : metapatch_destination_t{ METAPATCH_DESTINATION_NONE, 0 };
    const uint8_t k = (uint8_t) (d - METAPATCH_EXTRA_DESTINATION);
    return k < type->extra_count ? metapatch_destination_t{ METAPATCH_DESTINATION_EXTRA, k }
                                 : metapatch_destination_t{ METAPATCH_DESTINATION_NONE, 0 };
}
