#pragma once
// Creating a mapping from a value source to a modulation destination. The record is placed into the
// first free mapping slot through ordinary set edits, so the edit interpreter validates it.
#include "patch/edit.h"

// Maps `source` to `destination` (packed section | slot << 8 | d << 16, where d is a parameter index
// or METAPATCH_EXTRA_DESTINATION + k for extra destination k of the module) with `amount`; a
// `sidechain` source of 0 means none (the sidechain amount then stays 64). Returns false only when
// all 32 mappings are in use; a destination the module cannot be modulated at adds nothing and
// still returns true. Each edit's change set is dropped.
bool metapatch_add_mapping(metapatch_patch_t* patch, uint8_t source, uint32_t destination, uint8_t amount,
                           uint8_t sidechain = 0, uint8_t sidechain_amount = 64);

// The same, merging every edit into the caller's change set.
bool metapatch_autofill_mapping(metapatch_patch_t* patch, uint8_t source, uint32_t destination, uint8_t amount,
                                metapatch_change_set_t* changes, uint8_t sidechain = 0, uint8_t sidechain_amount = 64);

// Index of the first mapping slot whose source is 0, -1 when all are in use.
int metapatch_first_free_mapping(const metapatch_patch_t* patch);
