#include "patch/edit.h"

#include <cstring>

namespace {

constexpr uint8_t NO_DESTINATION = 127;
constexpr uint8_t FIRST_MOD_SOURCE = 12; // value sources mod1..mod16 are 12..27

int module_index_of(int section, int slot)
{
    return metapatch_module_index_by_coords[section][slot];
}

// Position of the first entry equal to d in a type's destination list, -1 when none.
int destination_position(const metapatch_module_type_t* type, uint8_t d)
{
    for (uint64_t i = 0; i < type->destination_count; ++i)
        if (type->destinations[i] == d)
            return (int) i;
    return -1;
}

uint8_t clamp_to_value_type(const metapatch_value_type_t* vt, uint8_t v)
{
    if (v > 127)
        v = 127;
    if (!vt)
        return v;
    switch (vt->kind)
    {
    case METAPATCH_KIND_LIST:
        if (vt->entry_count == 0)
            return 0;
        if (v > vt->entry_count - 1)
            v = (uint8_t) (vt->entry_count - 1);
        return v;
    case METAPATCH_KIND_RANGE:
        if (v < vt->min)
            v = vt->min;
        if (v > vt->max)
            v = vt->max;
        return v;
    default:
        return v;
    }
}

// A mapping's destination index u into the type that was O, re-aimed at the type that is now N.
uint8_t repair_destination(uint8_t u, const metapatch_module_type_t* O, const metapatch_module_type_t* N)
{
    if (u < O->destination_count)
    {
        const uint8_t d = O->destinations[u];
        if (d < METAPATCH_EXTRA_DESTINATION)
            return u < N->destination_count && N->destinations[u] < N->param_count ? u : NO_DESTINATION;
        if ((uint64_t) (d - METAPATCH_EXTRA_DESTINATION) < N->extra_count && N->destination_count > 0)
        {
            const int p = destination_position(N, d);
            return p >= 0 ? (uint8_t) p : NO_DESTINATION;
        }
        return NO_DESTINATION;
    }
    return u < N->destination_count ? u : NO_DESTINATION;
}

void repair_mappings(metapatch_patch_t* patch, int code, const metapatch_module_type_t* O,
                     const metapatch_module_type_t* N, metapatch_change_set_t* changes)
{
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        uint8_t* m = patch->slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[METAPATCH_MAPPING_SOURCE] == 0 || m[METAPATCH_MAPPING_DESTINATION_MODULE] != code)
            continue;
        metapatch_change_set_mark_module(changes, module_index_of(METAPATCH_SECTION_MAPPINGS, i));
        m[METAPATCH_MAPPING_DESTINATION_PARAM] = repair_destination(m[METAPATCH_MAPPING_DESTINATION_PARAM], O, N);
    }
}

void set_param(metapatch_patch_t* patch, metapatch_param_coords_t c, uint8_t value, metapatch_change_set_t* changes)
{
    const metapatch_module_type_t* type = metapatch_slot_type(*patch, c.section, c.slot);
    if (!type || c.param >= type->param_count)
        return;
    uint8_t* bytes = patch->slot(c.section, c.slot);
    if (bytes[c.param] == value)
        return;
    const metapatch_param_t& p = type->params[c.param];
    const uint8_t v = clamp_to_value_type(p.value_type, value);
    bytes[c.param] = v;
    const int m = module_index_of(c.section, c.slot);

    if (metapatch_section_is_typed(c.section) && c.param == 0)
    {
        const metapatch_module_type_t* N = metapatch_type_by_index(c.section, v);
        if (!N)
            return; // cannot happen: the clamp keeps v inside the type list
        for (uint64_t j = 1; j < N->param_count; ++j)
        {
            const metapatch_param_t* old = metapatch_type_param(type, (int) j);
            if (!old || old->value_type != N->params[j].value_type)
                bytes[j] = N->params[j].default_value;
        }
        metapatch_change_set_mark_module(changes, m);
        repair_mappings(patch, metapatch_module_code_by_coords[c.section][c.slot], type, N, changes);
        return;
    }

    if (c.section == METAPATCH_SECTION_MAPPINGS && c.param <= METAPATCH_MAPPING_DESTINATION_PARAM)
    {
        metapatch_change_set_mark_module(changes, m);
        if (c.param == METAPATCH_MAPPING_SOURCE)
            return;
        uint8_t& module = bytes[METAPATCH_MAPPING_DESTINATION_MODULE];
        uint8_t& dest = bytes[METAPATCH_MAPPING_DESTINATION_PARAM];
        metapatch_module_coords_t at{};
        const metapatch_module_type_t* target = nullptr;
        if (metapatch_module_coords_of_code(module, &at))
            target = metapatch_slot_type(*patch, at.section, at.slot);
        if (!target)
        {
            module = 0;
            dest = 0;
        }
        else if (target->destination_count == 0)
            dest = 0;
        else if (dest >= target->destination_count)
            dest = (uint8_t) (target->destination_count - 1);
        return;
    }

    metapatch_change_set_mark_param(changes, m, c.param);
}

// Old position of the slot that a move from f to t puts at p.
int moved_from(int p, int f, int t)
{
    if (f < t)
        return p == t ? f : (p >= f && p < t ? p + 1 : p);
    return p == t ? f : (p > t && p <= f ? p - 1 : p);
}

// Renumbers the references to modulators after the modulator slots were permuted: `origin[p]` is
// the old slot of the modulator now at p. A reference to mod(origin[p]) becomes mod(p).
void renumber_mod_sources(metapatch_patch_t* patch, const int (&origin)[METAPATCH_MOD_SLOTS],
                          metapatch_change_set_t* changes)
{
    uint8_t renumbered[128];
    for (int r = 0; r < 128; ++r)
        renumbered[r] = (uint8_t) r;
    for (int p = 0; p < METAPATCH_MOD_SLOTS; ++p)
        renumbered[FIRST_MOD_SOURCE + origin[p]] = (uint8_t) (FIRST_MOD_SOURCE + p);

    for (int s = 0; s < METAPATCH_MOD_SLOTS; ++s)
    {
        const metapatch_module_type_t* type = metapatch_slot_type(*patch, METAPATCH_SECTION_MOD, s);
        if (!type)
            continue;
        uint8_t* bytes = patch->slot(METAPATCH_SECTION_MOD, s);
        for (uint64_t k = 0; k < type->param_count; ++k)
        {
            const metapatch_value_type_t* vt = type->params[k].value_type;
            if (!vt || vt->role != METAPATCH_ROLE_VALUE_SOURCE || bytes[k] >= 128)
                continue;
            const uint8_t r = renumbered[bytes[k]];
            if (r != bytes[k])
            {
                bytes[k] = r;
                metapatch_change_set_mark_param(changes, module_index_of(METAPATCH_SECTION_MOD, s), (int) k);
            }
        }
    }
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        uint8_t* m = patch->slot(METAPATCH_SECTION_MAPPINGS, i);
        for (int k : { (int) METAPATCH_MAPPING_SOURCE, (int) METAPATCH_MAPPING_SIDECHAIN })
        {
            if (m[k] >= 128)
                continue;
            const uint8_t r = renumbered[m[k]];
            if (r != m[k])
            {
                m[k] = r;
                metapatch_change_set_mark_module(changes, module_index_of(METAPATCH_SECTION_MAPPINGS, i));
            }
        }
    }
}

// Re-aims mapping destinations after the slots of a section were permuted: the module now at p
// was at origin[p], so a mapping aimed at code(origin[p]) now aims at code(p).
void renumber_destinations(metapatch_patch_t* patch, int section, const int* origin, metapatch_change_set_t* changes)
{
    const auto& codes = metapatch_module_code_by_coords[section];
    const int n = metapatch_section_slots[section];
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        uint8_t* m = patch->slot(METAPATCH_SECTION_MAPPINGS, i);
        const uint8_t x = m[METAPATCH_MAPPING_DESTINATION_MODULE];
        for (int p = 0; p < n; ++p)
        {
            if (codes[origin[p]] == x && codes[p] != x)
            {
                m[METAPATCH_MAPPING_DESTINATION_MODULE] = codes[p];
                metapatch_change_set_mark_module(changes, module_index_of(METAPATCH_SECTION_MAPPINGS, i));
                break;
            }
        }
    }
}

bool can_rearrange(int section, int f, int t)
{
    return section < METAPATCH_SECTION_COUNT && metapatch_sections[section].movable && f != t &&
           f < metapatch_section_slots[section] && t < metapatch_section_slots[section];
}

void move_slot(metapatch_patch_t* patch, int c, int f, int t, metapatch_change_set_t* changes)
{
    if (!can_rearrange(c, f, t))
        return;
    const int stride = metapatch_section_stride[c];
    uint8_t saved[METAPATCH_MODULE_STRIDE];
    std::memcpy(saved, patch->slot(c, f), (size_t) stride);
    const int step = t > f ? 1 : -1;
    for (int p = f; p != t; p += step)
    {
        std::memcpy(patch->slot(c, p), patch->slot(c, p + step), (size_t) stride);
        metapatch_change_set_mark_module(changes, module_index_of(c, p));
    }
    std::memcpy(patch->slot(c, t), saved, (size_t) stride);
    metapatch_change_set_mark_module(changes, module_index_of(c, t));

    int origin[32];
    for (int p = 0; p < 32; ++p)
        origin[p] = p < metapatch_section_slots[c] ? moved_from(p, f, t) : p;
    renumber_destinations(patch, c, origin, changes);
    if (c == METAPATCH_SECTION_MOD)
    {
        int mod_origin[METAPATCH_MOD_SLOTS];
        std::memcpy(mod_origin, origin, sizeof(mod_origin));
        renumber_mod_sources(patch, mod_origin, changes);
    }
}

void swap_slots(metapatch_patch_t* patch, int c, int f, int t, metapatch_change_set_t* changes)
{
    if (!can_rearrange(c, f, t))
        return;
    const int stride = metapatch_section_stride[c];
    uint8_t saved[METAPATCH_MODULE_STRIDE];
    std::memcpy(saved, patch->slot(c, f), (size_t) stride);
    std::memcpy(patch->slot(c, f), patch->slot(c, t), (size_t) stride);
    std::memcpy(patch->slot(c, t), saved, (size_t) stride);
    metapatch_change_set_mark_module(changes, module_index_of(c, f));
    metapatch_change_set_mark_module(changes, module_index_of(c, t));

    int origin[32];
    for (int p = 0; p < 32; ++p)
        origin[p] = p == f ? t : p == t ? f : p;
    renumber_destinations(patch, c, origin, changes);
    if (c == METAPATCH_SECTION_MOD)
    {
        int mod_origin[METAPATCH_MOD_SLOTS];
        std::memcpy(mod_origin, origin, sizeof(mod_origin));
        renumber_mod_sources(patch, mod_origin, changes);
    }
}

} // namespace

void metapatch_change_set_clear(metapatch_change_set_t* changes)
{
    if (changes)
        std::memset(changes->modules, METAPATCH_CHANGE_NONE, sizeof(changes->modules));
}

void metapatch_change_set_mark_param(metapatch_change_set_t* changes, int module, int k)
{
    if (!changes || module < 0 || module >= METAPATCH_MODULE_COUNT)
        return;
    uint8_t& e = changes->modules[module];
    if (e == METAPATCH_CHANGE_NONE)
        e = (uint8_t) k;
    else if (e != k)
        e = METAPATCH_CHANGE_ALL;
}

void metapatch_change_set_mark_module(metapatch_change_set_t* changes, int module)
{
    if (changes && module >= 0 && module < METAPATCH_MODULE_COUNT)
        changes->modules[module] = METAPATCH_CHANGE_ALL;
}

bool metapatch_change_set_any(const metapatch_change_set_t* changes)
{
    if (!changes)
        return false;
    for (uint8_t e : changes->modules)
        if (e != METAPATCH_CHANGE_NONE)
            return true;
    return false;
}

void metapatch_set_param(metapatch_patch_t* patch, uint32_t coords, uint8_t value, metapatch_change_set_t* changes)
{
    if (!patch)
        return;
    set_param(patch, metapatch_param_coords_t::unpack(coords), value, changes);
}

void metapatch_apply_edit(metapatch_patch_t* patch, const metapatch_edit_t* edit, metapatch_change_set_t* changes)
{
    if (!patch || !edit)
        return;
    switch (edit->op)
    {
    case METAPATCH_EDIT_LOAD:
        if (!edit->bytes)
            return;
        std::memmove(patch->bytes, edit->bytes, METAPATCH_MODULE_BYTES);
        if (changes)
            std::memset(changes->modules, METAPATCH_CHANGE_ALL, sizeof(changes->modules));
        return;
    case METAPATCH_EDIT_SET:
        set_param(patch, { edit->section, edit->slot, edit->param }, edit->value, changes);
        return;
    case METAPATCH_EDIT_RESET:
    {
        const metapatch_param_t* p = metapatch_param(*patch, { edit->section, edit->slot, edit->param });
        if (p)
            set_param(patch, { edit->section, edit->slot, edit->param }, p->default_value, changes);
        return;
    }
    case METAPATCH_EDIT_MOVE:
        move_slot(patch, edit->section, edit->slot, edit->to, changes);
        return;
    case METAPATCH_EDIT_SWAP:
        swap_slots(patch, edit->section, edit->slot, edit->to, changes);
        return;
    default:
        return;
    }
}
