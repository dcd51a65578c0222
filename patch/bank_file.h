#pragma once
// Bank files: the 200 patches of a bank in one image.
//   "b" (compressed): 'b', version, then per slot a signed 16-bit
//       little-endian length n and n bytes of the LZSS-compressed record.
//   "B" (plain): 'B', version, then 200 bodies of 977 bytes (a record
//       without its 2-byte header and its 45 trailing bytes).
// One reader takes both; it returns how many slots it read.
#include "patch/patch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int METAPATCH_BANK_SIZE = 200;
constexpr uint8_t METAPATCH_BANK_COMPRESSED = 0x62; // 'b'
constexpr uint8_t METAPATCH_BANK_PLAIN = 0x42;      // 'B'
constexpr uint8_t METAPATCH_BANK_VERSION = 1;
// The reader's limit on the compressed blocks of a "b" bank: 200 x 1026.
constexpr int64_t METAPATCH_BANK_BUDGET = 205200;
constexpr size_t METAPATCH_PLAIN_BANK_BYTES = 2 + 200 * 977; // 195,402

// Called for each slot read, in slot order, with the slot's 977-byte body
// (name field and encoded module bytes).
using metapatch_bank_body_fn = void (*)(void* context, int slot, const uint8_t* body);

// Walks a bank image; returns the number of slots delivered (0..200).
// Never reads past `length`: a length field needs 2 bytes, a block must fit.
int metapatch_bank_scan(const uint8_t* input, size_t length, metapatch_bank_body_fn fn, void* context);

// Writes 200 records (200 x 1024 bytes) as a "b" bank. A bank whose blocks
// would not fit the reader's budget is written in the plain "B" form, which
// the same reader takes, so no slot is lost.
void metapatch_bank_write_records(const uint8_t* records, std::vector<uint8_t>& out);
// Writes 200 records as a plain "B" bank (the form of the factory bank).
void metapatch_bank_write_plain_records(const uint8_t* records, std::vector<uint8_t>& out);

// Patch-level forms.
void metapatch_write_bank(const metapatch_patch_t* bank, std::vector<uint8_t>& out);
void metapatch_write_plain_bank(const metapatch_patch_t* bank, std::vector<uint8_t>& out);
// Reads into patches[0 .. result - 1]; the others keep what they held.
int metapatch_read_bank(metapatch_patch_t* patches, const uint8_t* input, size_t length);
