#include "patch/catalogue.h"
#include "patch/default_patch.h"
#include "patch/lzss.h"
#include "patch/patch_record.h"

#include "core/codec_random_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using bytes_t = std::vector<uint8_t>;

metapatch_patch_t empty_patch()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    return p;
}

bytes_t record_of(const metapatch_patch_t& p)
{
    bytes_t r(METAPATCH_RECORD_SIZE);
    metapatch_write_record(p, r.data());
    return r;
}

metapatch_patch_t read_body(const uint8_t* body, uint8_t fill = 0xEE)
{
    metapatch_patch_t p;
    std::memset(&p, fill, sizeof(p));
    const uint8_t* cursor = body;
    EXPECT_EQ(metapatch_read_record(cursor, p), METAPATCH_RECORD_BODY_SIZE);
    EXPECT_EQ(cursor, body + METAPATCH_RECORD_BODY_SIZE);
    return p;
}

metapatch_patch_t read_record(const bytes_t& r)
{
    return read_body(r.data() + METAPATCH_RECORD_HEADER_SIZE);
}

// Record byte of patch byte j.
constexpr size_t at(size_t j)
{
    return METAPATCH_RECORD_HEADER_SIZE + METAPATCH_RECORD_NAME_SIZE + j;
}

// A record whose module bytes are all "no value", with a name.
bytes_t blank_record(const char* name)
{
    bytes_t r(METAPATCH_RECORD_SIZE, 0x80);
    r[0] = 'P';
    r[1] = 1;
    std::memset(r.data() + 2, 0, 17);
    std::memcpy(r.data() + 2, name, std::strlen(name));
    return r;
}

metapatch_patch_t defaults_patch()
{
    metapatch_patch_t p;
    std::memset(&p, 0, sizeof(p));
    metapatch_init_defaults(&p);
    return p;
}

} // namespace

TEST(CodecRecord, DefaultEmptyPatchLayout)
{
    const bytes_t r = record_of(empty_patch());
    EXPECT_EQ(r[0], 'P');
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(0, std::memcmp(r.data() + 2, "(empty)", 8));
    for (size_t j = 10; j <= 18; ++j)
        EXPECT_EQ(r[j], 0) << "name byte " << j;
    const bytes_t osc1 = { 14, 1, 64, 64 };
    EXPECT_EQ(bytes_t(r.begin() + at(128), r.begin() + at(132)), osc1);
    for (size_t j = 132; j < 148; ++j)
        EXPECT_EQ(r[at(j)], 0x80) << j;
    for (size_t osc = 1; osc < 3; ++osc)
    {
        EXPECT_EQ(r[at(128 + 20 * osc)], 0) << osc;
        for (size_t j = 1; j < 20; ++j)
            EXPECT_EQ(r[at(128 + 20 * osc + j)], 0x80) << osc << "/" << j;
    }
    for (size_t j = 979; j < 1024; ++j)
        EXPECT_EQ(r[j], 0x80) << j;
}

TEST(CodecRecord, ListValuesAreStoredAsCodes)
{
    metapatch_patch_t p = empty_patch();
    uint8_t* map = p.slot(METAPATCH_SECTION_MAPPINGS, 5);
    map[METAPATCH_MAPPING_SOURCE] = 8;    // hold_pedal
    map[METAPATCH_MAPPING_SIDECHAIN] = 11; // velenv
    p.slot(METAPATCH_SECTION_OSC, 1)[0] = 21; // melodica, code 53
    bytes_t r = record_of(p);
    const size_t base = 608 + 5 * 11;
    EXPECT_EQ(r[at(base + METAPATCH_MAPPING_SOURCE)], 41);
    EXPECT_EQ(r[at(base + METAPATCH_MAPPING_SIDECHAIN)], 8);
    EXPECT_EQ(r[at(148)], 53);
    metapatch_patch_t back = read_record(r);
    EXPECT_TRUE(codec_same_patch(back, p));
    EXPECT_EQ(back.slot(METAPATCH_SECTION_MAPPINGS, 5)[METAPATCH_MAPPING_SOURCE], 8);
}

TEST(CodecRecord, BlankRecordReadsAsDefaults)
{
    metapatch_patch_t p = read_record(blank_record("Blank"));
    metapatch_patch_t expected = defaults_patch();
    EXPECT_EQ(0, std::memcmp(p.bytes, expected.bytes, METAPATCH_MODULE_BYTES));
    EXPECT_STREQ(p.name(), "Blank");
    EXPECT_EQ(p.bytes[METAPATCH_RESERVED_OFFSET], 0xEE); // never written by the reader
    for (size_t j = 961 + 5; j < METAPATCH_PATCH_SIZE; ++j)
        EXPECT_EQ(p.bytes[j], 0) << j;
}

TEST(CodecRecord, UnknownCodesNeverReachThePatch)
{
    struct case_t
    {
        const char* what;
        size_t byte;    // patch byte
        uint8_t stored; // record byte
        uint8_t expected;
    };
    const metapatch_patch_t defaults = defaults_patch();
    const size_t map0 = 608;
    const std::vector<case_t> cases = {
        { "osc type code 60", 128, 60, 0 },
        { "osc type code 54", 148, 54, 0 },
        { "fx type code 36", 188, 36, 0 },
        { "mod type code 47", 288, 47, 0 },
        { "type code 0x7F", 308, 0x7F, 0 },
        { "value_source code 47", map0 + METAPATCH_MAPPING_SOURCE, 47, defaults.bytes[map0] },
        { "value_source code 127", map0 + METAPATCH_MAPPING_SIDECHAIN, 127, defaults.bytes[map0 + 9] },
        { "module_list code 64", map0 + METAPATCH_MAPPING_DESTINATION_MODULE, 64, defaults.bytes[map0 + 1] },
        { "color code 9", 1, 9, defaults.bytes[1] },
        { "tuning code 10", 6, 10, defaults.bytes[6] },
        { "known code kept", map0 + METAPATCH_MAPPING_SOURCE, 41, 8 },
        { "module_list code 63 kept", map0 + METAPATCH_MAPPING_DESTINATION_MODULE, 63, 63 },
    };
    for (const auto& cs : cases)
    {
        bytes_t r = blank_record("x");
        for (size_t j = 128; j < 148; ++j)
            r[at(j)] = 0x11; // junk after an unknown type must be cleared too
        r[at(cs.byte)] = cs.stored;
        metapatch_patch_t p = read_record(r);
        EXPECT_EQ(p.bytes[cs.byte], cs.expected) << cs.what;
        for (size_t j = 0; j < METAPATCH_MODULE_BYTES; ++j)
            ASSERT_LT(p.bytes[j], 0x80) << cs.what << " byte " << j;
    }
    // An unknown type leaves an empty slot: type 0, every other byte 0.
    bytes_t r = blank_record("x");
    r[at(128)] = 60;
    for (size_t j = 129; j < 148; ++j)
        r[at(j)] = 0x22;
    metapatch_patch_t p = read_record(r);
    for (size_t j = 128; j < 148; ++j)
        EXPECT_EQ(p.bytes[j], 0) << j;
    EXPECT_EQ(metapatch_slot_type(p, METAPATCH_SECTION_OSC, 0), &metapatch_osc_types[0]);
}

TEST(CodecRecord, InvalidValuesInMemoryWriteAsDefaults)
{
    metapatch_patch_t p = empty_patch();
    p.bytes[1] = 100;                                        // color: 9 entries
    p.slot(METAPATCH_SECTION_MAPPINGS, 0)[0] = 47;          // value_source: 47 entries
    p.slot(METAPATCH_SECTION_OSC, 2)[0] = 54;               // no such oscillator type
    p.slot(METAPATCH_SECTION_OSC, 2)[3] = 99;
    bytes_t r = record_of(p);
    EXPECT_EQ(r[at(1)], 0x80);
    EXPECT_EQ(r[at(608)], 0x80);
    for (size_t j = 168; j < 188; ++j)
        EXPECT_EQ(r[at(j)], 0x80) << j;
    metapatch_patch_t back = read_record(r);
    EXPECT_EQ(back.bytes[1], defaults_patch().bytes[1]);
    EXPECT_EQ(back.bytes[608], 0);
    EXPECT_EQ(back.bytes[168], 0);
}

TEST(CodecRecord, Names)
{
    struct case_t
    {
        const char* what;
        const char* name;
        const char* expected;
    };
    const std::vector<case_t> cases = {
        { "sixteen characters", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP" },
        { "empty", "", "" },
        { "Latin-1", "Caf\xe9 \xd8rgel \xff", "Caf\xe9 \xd8rgel \xff" },
    };
    for (const auto& cs : cases)
    {
        metapatch_patch_t p = empty_patch();
        std::memset(p.name(), 'Z', METAPATCH_NAME_SIZE); // junk after the terminator
        std::strcpy(p.name(), cs.name);
        bytes_t r = record_of(p);
        EXPECT_EQ(r[18], 0) << cs.what;
        for (size_t j = 2 + std::strlen(cs.name); j < 19; ++j)
            EXPECT_EQ(r[j], 0) << cs.what << " byte " << j;
        EXPECT_STREQ(read_record(r).name(), cs.expected) << cs.what;
    }
    // A name of 17 characters without terminator is cut to 16.
    metapatch_patch_t p = empty_patch();
    std::memset(p.name(), 'Q', METAPATCH_NAME_SIZE);
    bytes_t r = record_of(p);
    EXPECT_EQ(std::string(read_record(r).name()), std::string(16, 'Q'));
    // A stored name field without terminator reads as 16 characters.
    std::memset(r.data() + 2, 'R', 17);
    EXPECT_EQ(std::string(read_record(r).name()), std::string(16, 'R'));
}

TEST(CodecRecord, RandomPatchesRoundTripAndBytesBeyondParametersClear)
{
    std::mt19937 rng(1234);
    for (int k = 0; k < 1000; ++k)
    {
        metapatch_patch_t p;
        codec_random_patch(rng, p);
        bytes_t r = record_of(p);
        ASSERT_TRUE(metapatch_record_header_ok(r.data(), r.size()));
        metapatch_patch_t back = read_record(r);
        ASSERT_TRUE(codec_same_patch(back, p)) << k;
        ASSERT_EQ(record_of(back), r) << k;
    }
    // Junk after a module's parameters is not stored.
    metapatch_patch_t p = empty_patch();
    std::memset(p.slot(METAPATCH_SECTION_OSC, 0) + 4, 0x33, 16);
    metapatch_patch_t back = read_record(record_of(p));
    EXPECT_TRUE(codec_same_patch(back, empty_patch()));
}

TEST(CodecRecord, CompressedRecordsRoundTrip)
{
    std::mt19937 rng(99);
    size_t largest = 0;
    for (int k = 0; k < 1001; ++k)
    {
        metapatch_patch_t p;
        if (k == 0)
            p = empty_patch();
        else
            codec_random_patch(rng, p);
        metapatch_compressed_t c;
        metapatch_compress(&c, p);
        EXPECT_EQ(c.read_position, 0u);
        ASSERT_GT(c.size, 0u);
        ASSERT_LE(c.size, METAPATCH_COMPRESSED_MAX);
        largest = std::max<size_t>(largest, c.size);
        uint8_t out[1540];
        ASSERT_EQ(lzss_decompress(c.data, c.size, out, sizeof(out)), METAPATCH_RECORD_SIZE);
        ASSERT_EQ(0, std::memcmp(out, record_of(p).data(), METAPATCH_RECORD_SIZE)) << k;
    }
    RecordProperty("largest_compressed_record", (int) largest);
}
