#pragma once
// Catalogue defaults, the default empty patch, and the bank list's name helper.
#include "patch/catalogue.h"

// Every slot with a valid type: byte 0 gets parameter 0's default, then every parameter of the type
// that byte 0 now names gets its default. Leaves bytes past a type's parameters, byte 960, the name
// and typed slots whose type byte names no type untouched.
void metapatch_init_defaults(metapatch_patch_t* patch);

// The default empty patch: "(empty)", a sine oscillator, a simple LFO and three mappings.
void metapatch_make_empty_patch(metapatch_patch_t* patch);

// True when a patch still has the layout of the default empty patch (name, colour and a few type
// and mapping bytes).
bool metapatch_is_empty_layout(const metapatch_patch_t* patch);

// out[0..16]: the name, at most 16 characters, NUL-terminated; out[17]: the patch's colour byte.
void metapatch_get_name(char out[18], const metapatch_patch_t* patch);
