#include "patch/bank_file.h"

#include "patch/lzss.h"
#include "patch/patch_record.h"

#include <cstring>

static_assert(METAPATCH_PLAIN_BANK_BYTES == 195402);

int metapatch_bank_scan(const uint8_t* input, size_t length, metapatch_bank_body_fn fn, void* context)
{
    if (!input || length < 2 || input[1] > METAPATCH_BANK_VERSION)
        return 0;
    int count = 0;
    size_t pos = 2;

    if (input[0] == METAPATCH_BANK_PLAIN)
    {
        while (count < METAPATCH_BANK_SIZE && length - pos >= METAPATCH_RECORD_BODY_SIZE)
        {
            if (fn)
                fn(context, count, input + pos);
            pos += METAPATCH_RECORD_BODY_SIZE;
            ++count;
        }
        return count;
    }
    if (input[0] != METAPATCH_BANK_COMPRESSED)
        return 0;

    int64_t budget = METAPATCH_BANK_BUDGET;
    uint8_t record[METAPATCH_COMPRESSED_CAPACITY];
    while (count < METAPATCH_BANK_SIZE)
    {
        if (length - pos < 2)
            break;
        const int n = (int16_t) (uint16_t) (input[pos] | input[pos + 1] << 8);
        if (n <= 0 || n > budget || (size_t) n > length - pos - 2)
            break;
        budget -= n;
        pos += 2;
        const size_t out = lzss_decompress(input + pos, (size_t) n, record, sizeof(record));
        pos += (size_t) n;
        if (out != METAPATCH_RECORD_SIZE || !metapatch_record_header_ok(record, out))
            break;
        if (fn)
            fn(context, count, record + METAPATCH_RECORD_HEADER_SIZE);
        ++count;
        budget -= 2;
    }
    return count;
}

void metapatch_bank_write_plain_records(const uint8_t* records, std::vector<uint8_t>& out)
{
    out.push_back(METAPATCH_BANK_PLAIN);
    out.push_back(METAPATCH_BANK_VERSION);
    for (int slot = 0; slot < METAPATCH_BANK_SIZE; ++slot)
    {
        const uint8_t* body = records + (size_t) slot * METAPATCH_RECORD_SIZE + METAPATCH_RECORD_HEADER_SIZE;
        out.insert(out.end(), body, body + METAPATCH_RECORD_BODY_SIZE);
    }
}

void metapatch_bank_write_records(const uint8_t* records, std::vector<uint8_t>& out)
{
    std::vector<metapatch_compressed_t> blocks(METAPATCH_BANK_SIZE);
    int64_t used = 0;
    for (int slot = 0; slot < METAPATCH_BANK_SIZE; ++slot)
    {
        metapatch_compress_record(&blocks[(size_t) slot], records + (size_t) slot * METAPATCH_RECORD_SIZE);
        used += (int64_t) blocks[(size_t) slot].size + 2;
    }
    if (used > METAPATCH_BANK_BUDGET)
    {
        metapatch_bank_write_plain_records(records, out);
        return;
    }
    out.push_back(METAPATCH_BANK_COMPRESSED);
    out.push_back(METAPATCH_BANK_VERSION);
    for (const auto& b : blocks)
    {
        out.push_back((uint8_t) (b.size & 0xFF));
        out.push_back((uint8_t) (b.size >> 8));
        out.insert(out.end(), b.data, b.data + b.size);
    }
}

// ---------------------------------------------------------------------------
// Patch-level forms
// ---------------------------------------------------------------------------

static std::vector<uint8_t> records_of(const metapatch_patch_t* bank)
{
    std::vector<uint8_t> records((size_t) METAPATCH_BANK_SIZE * METAPATCH_RECORD_SIZE);
    for (int slot = 0; slot < METAPATCH_BANK_SIZE; ++slot)
        metapatch_write_record(bank[slot], records.data() + (size_t) slot * METAPATCH_RECORD_SIZE);
    return records;
}

void metapatch_write_bank(const metapatch_patch_t* bank, std::vector<uint8_t>& out)
{
    metapatch_bank_write_records(records_of(bank).data(), out);
}

void metapatch_write_plain_bank(const metapatch_patch_t* bank, std::vector<uint8_t>& out)
{
    metapatch_bank_write_plain_records(records_of(bank).data(), out);
}

static void read_body(void* context, int slot, const uint8_t* body)
{
    metapatch_patch_t* patches = static_cast<metapatch_patch_t*>(context);
    metapatch_read_record(body, patches[slot]);
}

int metapatch_read_bank(metapatch_patch_t* patches, const uint8_t* input, size_t length)
{
    if (!patches)
        return 0;
    return metapatch_bank_scan(input, length, read_body, patches);
}
