#pragma once
// The 1024-byte patch record: the portable form of a patch.
//
//   0       'P'
//   1       version (1 when written; 0 and 1 are read)
//   2-18    name: up to 16 Latin-1 characters, then 0 (byte 18 always 0)
//   19-978  patch bytes 0-959: list values as stable file codes, bytes that
//           hold no parameter as 0x80
//   979-    45 bytes of 0x80
//
// A reader turns a byte of 0x80 or more in a parameter position into the
// parameter's default, so records from versions with fewer parameters load.
#include "patch/patch.h"

#include <cstddef>
#include <cstdint>

constexpr size_t METAPATCH_RECORD_SIZE = 1024;
constexpr uint8_t METAPATCH_RECORD_MAGIC = 0x50; // 'P'
constexpr uint8_t METAPATCH_RECORD_VERSION = 1;
constexpr size_t METAPATCH_RECORD_HEADER_SIZE = 2;
constexpr size_t METAPATCH_RECORD_NAME_SIZE = 17;
constexpr size_t METAPATCH_RECORD_BODY_SIZE = METAPATCH_RECORD_NAME_SIZE + METAPATCH_MODULE_BYTES; // 977
constexpr size_t METAPATCH_RECORD_TRAILER_SIZE = 45;
constexpr uint8_t METAPATCH_RECORD_NO_VALUE = 0x80;

struct metapatch_record_t
{
    uint8_t bytes[METAPATCH_RECORD_SIZE];
};
static_assert(METAPATCH_RECORD_HEADER_SIZE + METAPATCH_RECORD_BODY_SIZE + METAPATCH_RECORD_TRAILER_SIZE
              == METAPATCH_RECORD_SIZE);

// True when the first bytes are 'P' and a version this reader knows (0 or 1).
inline bool metapatch_record_header_ok(const uint8_t* bytes, size_t size)
{
    return size >= 2 && bytes[0] == METAPATCH_RECORD_MAGIC && bytes[1] <= METAPATCH_RECORD_VERSION;
}

struct metapatch_compressed_t;

// Writes the whole 1024-byte record of the patch. Name bytes after the
// terminator are written as 0, so records (and their compressed forms) are
// deterministic.
void metapatch_write_record(const metapatch_patch_t& patch, uint8_t* out);

// Reads a record body (name field and module bytes) from `cursor`, which the
// caller has placed after a checked header (or at a plain bank body).
// Consumes exactly 977 bytes, advances the cursor past them and returns 977.
// Writes patch bytes 0-959 and 961-977; byte 960 is left as it was.
// Stored codes that a list does not know read as the parameter's default and
// an unknown module type code as an empty slot, so no byte of 0x80 or more
// reaches the patch.
size_t metapatch_read_record(const uint8_t*& cursor, metapatch_patch_t& patch);

// Writes the patch's record and compresses it (read position 0).
void metapatch_compress(metapatch_compressed_t* out, const metapatch_patch_t& patch);
