#pragma once
// The edit interpreter: every change to the current patch goes through one edit message, which keeps
// the patch consistent (values clamped to their value types, parameters reset on a type change,
// mappings repaired and renumbered) and reports the touched modules in a change set.
// Message thread only; no allocation, no failure: invalid edits change nothing.
#include "patch/catalogue.h"

enum metapatch_edit_op_t : uint8_t
{
    METAPATCH_EDIT_LOAD = 1,
    METAPATCH_EDIT_SET = 2,
    METAPATCH_EDIT_RESET = 3,
    METAPATCH_EDIT_MOVE = 4,
    METAPATCH_EDIT_SWAP = 5
};

// One edit message. By operation:
//   load: `bytes` points to 960 module bytes;
//   set, reset: section, slot, param and (set only) value;
//   move, swap: section, slot (the first slot, "from") and to (the second slot).
struct metapatch_edit_t
{
    uint8_t op; // metapatch_edit_op_t; any other value is ignored
    uint8_t section;
    uint8_t slot;
    uint8_t param;
    uint8_t value;
    uint8_t to;
    const uint8_t* bytes;
};

inline metapatch_edit_t metapatch_edit_load(const uint8_t* module_bytes)
{
    return { METAPATCH_EDIT_LOAD, 0, 0, 0, 0, 0, module_bytes };
}
inline metapatch_edit_t metapatch_edit_set(metapatch_param_coords_t c, uint8_t value)
{
    return { METAPATCH_EDIT_SET, c.section, c.slot, c.param, value, 0, nullptr };
}
inline metapatch_edit_t metapatch_edit_reset(metapatch_param_coords_t c)
{
    return { METAPATCH_EDIT_RESET, c.section, c.slot, c.param, 0, 0, nullptr };
}
inline metapatch_edit_t metapatch_edit_move(uint8_t section, uint8_t from, uint8_t to)
{
    return { METAPATCH_EDIT_MOVE, section, from, 0, 0, to, nullptr };
}
inline metapatch_edit_t metapatch_edit_swap(uint8_t section, uint8_t first, uint8_t second)
{
    return { METAPATCH_EDIT_SWAP, section, first, 0, 0, second, nullptr };
}

// What an edit touched, by module index (0-63): ' ' unchanged, a parameter index k when only
// parameter k changed, '!' when several parameters, the type or the whole module changed.
// The caller clears it once and may merge many edits into it; edits only upgrade entries.
constexpr uint8_t METAPATCH_CHANGE_NONE = ' ';
constexpr uint8_t METAPATCH_CHANGE_ALL = '!';

struct metapatch_change_set_t
{
    uint8_t modules[METAPATCH_MODULE_COUNT];
};

void metapatch_change_set_clear(metapatch_change_set_t* changes);
// Marks parameter k of module m: ' ' becomes k, another index becomes '!'.
void metapatch_change_set_mark_param(metapatch_change_set_t* changes, int module, int k);
void metapatch_change_set_mark_module(metapatch_change_set_t* changes, int module);
// True when any module is marked.
bool metapatch_change_set_any(const metapatch_change_set_t* changes);

// Applies one edit to the patch. A null change set is allowed (nothing is reported).
void metapatch_apply_edit(metapatch_patch_t* patch, const metapatch_edit_t* edit, metapatch_change_set_t* changes);

// The set operation on its own: parameter at `coords` (packed section | slot << 8 | param << 16)
// takes `value`, clamped to the parameter's value type.
void metapatch_set_param(metapatch_patch_t* patch, uint32_t coords, uint8_t value, metapatch_change_set_t* changes);
