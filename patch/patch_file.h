#pragma once
// Patch files: one patch record, LZSS-compressed and cut into SysEx packets
//   F0, manufacturer id (3 bytes), 70, 10, flags, escaped payload, F7
// flags bit 0 = first packet of a patch, bit 1 = last packet. At most 28
// raw payload bytes per packet; escaping keeps every byte below 0x80:
//   0x61 -> 61 61, 0x62 -> 61 62, b >= 0x80 -> 62 (b - 0x80).
// A file that simply holds a plain 1024-byte record is read as well.
#include "patch/lzss.h"
#include "patch/patch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Our three-byte SysEx manufacturer identifier (three-byte form: first byte 0).
constexpr uint8_t METAPATCH_SYSEX_MANUFACTURER_ID[3] = { 0x00, 0x4E, 0x56 };
static_assert(METAPATCH_SYSEX_MANUFACTURER_ID[0] == 0x00 && METAPATCH_SYSEX_MANUFACTURER_ID[1] < 0x80
              && METAPATCH_SYSEX_MANUFACTURER_ID[2] < 0x80);

constexpr uint8_t METAPATCH_SYSEX_PATCH_COMMAND = 0x70; // written; 0x70-0x72 are read
constexpr uint8_t METAPATCH_SYSEX_PATCH_SUBCOMMAND = 0x10;
constexpr uint8_t METAPATCH_PACKET_FIRST = 0x01;
constexpr uint8_t METAPATCH_PACKET_LAST = 0x02;
constexpr size_t METAPATCH_PACKET_PAYLOAD = 28;
constexpr uint8_t METAPATCH_ESCAPE_LITERAL = 0x61; // next byte as it is
constexpr uint8_t METAPATCH_ESCAPE_HIGH = 0x62;    // next byte + 0x80
constexpr size_t METAPATCH_SYSEX_ASSEMBLER_SIZE = 1544;
constexpr size_t METAPATCH_SYSEX_MESSAGE_SIZE = 4096; // scan buffer for one SysEx message

struct metapatch_sysex_assembler_t
{
    uint8_t buffer[METAPATCH_SYSEX_ASSEMBLER_SIZE]; // unescaped payload
    uint64_t fill;
    // Payload arrived beyond the buffer: the patch being assembled is
    // dropped when its last packet comes (a first packet starts afresh).
    uint8_t overflowed;
};

void metapatch_sysex_assembler_reset(metapatch_sysex_assembler_t* a);

// Appends the packets of the compressed block from its read position on,
// advancing the read position to the end.
void metapatch_write_packets(metapatch_compressed_t* compressed, std::vector<uint8_t>& out);
// Compresses the patch's record and appends its packets.
void metapatch_write_patch_file(const metapatch_patch_t& patch, std::vector<uint8_t>& out);

// One packet from the flags byte up to, not including, the F7. Returns true
// when it completed a valid record (1024 bytes, 'P', version 0 or 1) and
// wrote it to `record`.
bool metapatch_sysex_receive_record(metapatch_sysex_assembler_t* a, const uint8_t* payload, size_t length,
                                    uint8_t* record);
// The same, reading the completed record into the patch.
bool metapatch_sysex_receive(metapatch_sysex_assembler_t* a, const uint8_t* payload, size_t length,
                             metapatch_patch_t& patch);

// Finds the first patch record in a file: a plain record, or packets found
// by scanning the file as a MIDI byte stream. Returns true when one was found.
bool metapatch_read_patch_file_record(const uint8_t* file, size_t length, uint8_t* record);
bool metapatch_read_patch_file(const uint8_t* file, size_t length, metapatch_patch_t& patch);
