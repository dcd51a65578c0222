#include "patch/patch_file.h"

#include "base/midi_message.h"
#include "patch/patch_record.h"

#include <cstring>

void metapatch_sysex_assembler_reset(metapatch_sysex_assembler_t* a)
{
    if (!a)
        return;
    a->fill = 0;
    a->overflowed = 0;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static void put_escaped(std::vector<uint8_t>& out, uint8_t b)
{
    if (b == METAPATCH_ESCAPE_LITERAL || b == METAPATCH_ESCAPE_HIGH)
    {
        out.push_back(METAPATCH_ESCAPE_LITERAL);
        out.push_back(b);
    }
    else if (b >= 0x80)
    {
        out.push_back(METAPATCH_ESCAPE_HIGH);
        out.push_back((uint8_t) (b - 0x80));
    }
    else
        out.push_back(b);
}

void metapatch_write_packets(metapatch_compressed_t* compressed, std::vector<uint8_t>& out)
{
    if (!compressed)
        return;
    const uint64_t n = compressed->size < METAPATCH_COMPRESSED_CAPACITY ? compressed->size : METAPATCH_COMPRESSED_CAPACITY;
    uint64_t p = compressed->read_position;
    while (n > p)
    {
        const uint64_t k = n - p < METAPATCH_PACKET_PAYLOAD ? n - p : METAPATCH_PACKET_PAYLOAD;
        uint8_t flags = 0;
        if (p == 0)
            flags |= METAPATCH_PACKET_FIRST;
        if (n - p <= METAPATCH_PACKET_PAYLOAD)
            flags |= METAPATCH_PACKET_LAST;
        out.push_back(0xF0);
        out.insert(out.end(), METAPATCH_SYSEX_MANUFACTURER_ID, METAPATCH_SYSEX_MANUFACTURER_ID + 3);
        out.push_back(METAPATCH_SYSEX_PATCH_COMMAND);
        out.push_back(METAPATCH_SYSEX_PATCH_SUBCOMMAND);
        out.push_back(flags);
        for (uint64_t j = 0; j < k; ++j)
            put_escaped(out, compressed->data[p + j]);
        out.push_back(0xF7);
        p += k;
    }
    compressed->read_position = p;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool metapatch_sysex_receive_record(metapatch_sysex_assembler_t* a, const uint8_t* payload, size_t length,
                                    uint8_t* record)
{
    if (!a || !payload || !record || length == 0)
        return false;
    const uint8_t flags = payload[0];
    if (flags & METAPATCH_PACKET_FIRST)
        metapatch_sysex_assembler_reset(a);

    for (size_t j = 1; j < length; ++j)
    {
        uint8_t b = payload[j];
        if (b == METAPATCH_ESCAPE_LITERAL || b == METAPATCH_ESCAPE_HIGH)
        {
            if (j + 1 >= length)
                break; // an escape cut off at the end of the packet is dropped
            const uint8_t next = payload[++j];
            b = b == METAPATCH_ESCAPE_LITERAL ? next : (uint8_t) (next + 0x80);
        }
        if (a->fill >= METAPATCH_SYSEX_ASSEMBLER_SIZE)
        {
            // No valid compressed record comes near this size: drop the patch.
            a->overflowed = 1;
            break;
        }
        a->buffer[a->fill++] = b;
    }

    if (!(flags & METAPATCH_PACKET_LAST))
        return false;

    bool ok = false;
    if (!a->overflowed)
    {
        uint8_t out[METAPATCH_RECORD_SIZE + 1];
        const size_t n = lzss_decompress(a->buffer, (size_t) a->fill, out, sizeof(out));
        ok = n == METAPATCH_RECORD_SIZE && metapatch_record_header_ok(out, n);
        if (ok)
            std::memcpy(record, out, METAPATCH_RECORD_SIZE);
    }
    metapatch_sysex_assembler_reset(a);
    return ok;
}

// A completed SysEx message (F0 ... F7, c bytes): our patch packets go to
// the assembler, everything else is ignored.
static bool examine_message(metapatch_sysex_assembler_t* a, const uint8_t* msg, size_t c, uint8_t* record)
{
    if (c < 8 || std::memcmp(msg + 1, METAPATCH_SYSEX_MANUFACTURER_ID, 3) != 0)
        return false;
    if (msg[4] < 0x70 || msg[4] > 0x72 || msg[5] != METAPATCH_SYSEX_PATCH_SUBCOMMAND)
        return false;
    return metapatch_sysex_receive_record(a, msg + 6, c - 7, record);
}

bool metapatch_read_patch_file_record(const uint8_t* file, size_t length, uint8_t* record)
{
    if (!file || !record)
        return false;
    if (length >= METAPATCH_RECORD_SIZE && metapatch_record_header_ok(file, length))
    {
        std::memcpy(record, file, METAPATCH_RECORD_SIZE);
        return true;
    }

    metapatch_sysex_assembler_t assembler;
    metapatch_sysex_assembler_reset(&assembler);
    uint8_t msg[METAPATCH_SYSEX_MESSAGE_SIZE];
    size_t c = 0;
    bool in_sysex = false;
    int other_data = 0; // data bytes still owed to a non-SysEx message

    for (size_t j = 0; j < length; ++j)
    {
        const uint8_t b = file[j];
        if (b >= 0xF8)
            continue; // real-time bytes may appear anywhere
        if (b == 0xF0)
        {
            msg[0] = b;
            c = 1;
            in_sysex = true;
            other_data = 0;
        }
        else if (b == 0xF7)
        {
            if (in_sysex)
            {
                msg[c++] = b;
                in_sysex = false;
                if (examine_message(&assembler, msg, c, record))
                    return true;
            }
        }
        else if (b >= 0x80)
        {
            // Any other status byte ends a SysEx message and starts a message
            // of its own, whose data bytes are skipped.
            in_sysex = false;
            other_data = synth_midi_message_length(b) - 1;
        }
        else if (in_sysex)
        {
            if (c <= METAPATCH_SYSEX_MESSAGE_SIZE - 2)
                msg[c++] = b;
        }
        else if (other_data > 0)
            --other_data;
    }

    // A last packet that lost its "last" flag still completes the patch.
    const uint8_t flush = METAPATCH_PACKET_LAST;
    return metapatch_sysex_receive_record(&assembler, &flush, 1, record);
}

// ---------------------------------------------------------------------------
// Patch-level forms
// ---------------------------------------------------------------------------

void metapatch_write_patch_file(const metapatch_patch_t& patch, std::vector<uint8_t>& out)
{
    metapatch_compressed_t compressed;
    metapatch_compress(&compressed, patch);
    metapatch_write_packets(&compressed, out);
}

static void read_into(const uint8_t* record, metapatch_patch_t& patch)
{
    const uint8_t* cursor = record + METAPATCH_RECORD_HEADER_SIZE;
    metapatch_read_record(cursor, patch);
}

bool metapatch_sysex_receive(metapatch_sysex_assembler_t* a, const uint8_t* payload, size_t length,
                             metapatch_patch_t& patch)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    if (!metapatch_sysex_receive_record(a, payload, length, record))
        return false;
    read_into(record, patch);
    return true;
}

bool metapatch_read_patch_file(const uint8_t* file, size_t length, metapatch_patch_t& patch)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    if (!metapatch_read_patch_file_record(file, length, record))
        return false;
    read_into(record, patch);
    return true;
}
