#include <gtest/gtest.h>

#include <cstring>

#include "patch/default_patch.h"

namespace {

metapatch_patch_t empty_patch()
{
    metapatch_patch_t p;
    std::memset(p.bytes, 0xA5, sizeof(p.bytes));
    metapatch_make_empty_patch(&p);
    return p;
}

} // namespace

TEST(DefaultPatch, InitDefaultsOnZeroPatch)
{
    metapatch_patch_t p{};
    metapatch_init_defaults(&p);
    const struct
    {
        int byte, value;
    } general[] = {
        { 0, 127 }, { 1, 0 },   { 2, 64 },  { 3, 64 },   { 5, 1 },   { 18, 127 }, { 22, 1 },   { 24, 127 },
        { 25, 127 }, { 26, 64 }, { 27, 0 },  { 32, 127 }, { 35, 0 },  { 38, 64 },  { 48, 127 }, { 50, 127 },
        { 52, 0 },  { 53, 0 },  { 54, 64 }, { 64, 0 },   { 65, 13 }, { 66, 32 },  { 67, 38 },  { 68, 64 },
        { 69, 64 }, { 81, 6 },  { 82, 32 }, { 83, 64 },  { 84, 1 },  { 85, 76 },  { 86, 64 },  { 87, 0 },
        { 107, 0 }, { 125, 0 },
    };
    for (const auto& g : general)
        EXPECT_EQ(p.bytes[g.byte], g.value) << "byte " << g.byte;
    const uint8_t mapping[11] = { 0, 0, 0, 127, 0, 127, 64, 0, 127, 0, 64 };
    for (int s = 0; s < METAPATCH_MAPPING_SLOTS; ++s)
        EXPECT_EQ(std::memcmp(p.slot(METAPATCH_SECTION_MAPPINGS, s), mapping, 11), 0) << "mapping " << s;
    for (size_t b = 128; b < 608; ++b)
        EXPECT_EQ(p.bytes[b], 0) << "byte " << b;
    // Bytes with no parameter in the general slots are untouched.
    EXPECT_EQ(p.bytes[8], 0);
    EXPECT_EQ(p.bytes[111], 0);
}

TEST(DefaultPatch, InitDefaultsResetsTypedSlotsButKeepsInvalidOnes)
{
    metapatch_patch_t p{};
    p.slot(METAPATCH_SECTION_OSC, 0)[0] = 27;
    p.slot(METAPATCH_SECTION_OSC, 0)[1] = 5;
    p.slot(METAPATCH_SECTION_OSC, 0)[10] = 99; // past the sine's parameters
    p.slot(METAPATCH_SECTION_OSC, 1)[0] = 60;  // names no type
    p.slot(METAPATCH_SECTION_OSC, 1)[1] = 7;
    p.slot(METAPATCH_SECTION_MOD, 3)[0] = 46;
    p.slot(METAPATCH_SECTION_MOD, 3)[1] = 9;
    p.bytes[METAPATCH_RESERVED_OFFSET] = 0x42;
    std::strcpy(p.name(), "Keep");
    metapatch_init_defaults(&p);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 0)[0], 0);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 0)[1], 5); // `none` has only its type byte
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 0)[10], 99);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 1)[0], 60);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 1)[1], 7);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_MOD, 3)[0], 0);
    EXPECT_EQ(p.bytes[METAPATCH_RESERVED_OFFSET], 0x42);
    EXPECT_STREQ(p.name(), "Keep");
    metapatch_init_defaults(nullptr);
}

TEST(DefaultPatch, EmptyPatchBytes)
{
    const metapatch_patch_t p = empty_patch();
    EXPECT_STREQ(p.name(), "(empty)");
    for (size_t b = METAPATCH_NAME_OFFSET + 8; b < METAPATCH_PATCH_SIZE; ++b)
        EXPECT_EQ(p.bytes[b], 0);
    EXPECT_EQ(p.bytes[960], 0);
    const uint8_t osc1[4] = { 27, 1, 64, 64 };
    EXPECT_EQ(std::memcmp(p.bytes + 128, osc1, 4), 0);
    EXPECT_EQ(p.bytes[132], 0);
    EXPECT_EQ(p.bytes[148], 0);
    EXPECT_EQ(p.bytes[288], 1);
    EXPECT_EQ(p.bytes[289], 64);
    EXPECT_EQ(p.bytes[290], 0);
    const uint8_t maps[3][11] = {
        { 1, 0, 0, 127, 0, 127, 64, 0, 127, 0, 64 },
        { 2, 5, 0, 127, 0, 127, 64, 0, 127, 0, 64 },
        { 3, 0, 3, 64, 0, 127, 64, 0, 127, 12, 70 },
    };
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(std::memcmp(p.bytes + 608 + 11 * m, maps[m], 11), 0) << "mapping " << m;
    EXPECT_EQ(p.bytes[641], 0);
    EXPECT_EQ(p.bytes[0], 127);
    EXPECT_EQ(p.bytes[65], 13);
}

TEST(DefaultPatch, EmptyLayoutTest)
{
    metapatch_patch_t p = empty_patch();
    EXPECT_TRUE(metapatch_is_empty_layout(&p));
    EXPECT_FALSE(metapatch_is_empty_layout(nullptr));

    struct
    {
        int byte, value;
        bool still_empty;
    } cases[] = {
        { 129, 2, true },   // oscillator 1 pitch source
        { 289, 19, true },  // modulator 1 rate
        { 288, 0, true },   { 619, 0, true },   { 619, 3, true },  { 0, 3, true },
        { 619, 1, false },  { 288, 2, false },  { 1, 3, false },   { 128, 28, false },
        { 148, 27, false }, { 188, 1, false },  { 308, 1, false }, { 641, 1, false },
        { 967, ' ', false }, // "(empty" + blank
        { 968, ' ', false }, // "(empty)" followed by a blank
    };
    for (const auto& c : cases)
    {
        metapatch_patch_t q = p;
        q.bytes[c.byte] = (uint8_t) c.value;
        EXPECT_EQ(metapatch_is_empty_layout(&q), c.still_empty) << "byte " << c.byte << " = " << c.value;
    }
}

TEST(DefaultPatch, GetName)
{
    metapatch_patch_t p = empty_patch();
    char out[18];
    std::memset(out, 'x', sizeof(out));
    p.bytes[1] = 6;
    metapatch_get_name(out, &p);
    EXPECT_STREQ(out, "(empty)");
    EXPECT_EQ(out[17], 6);

    // 16 characters and no terminator in the name field: all 16 kept, terminated at byte 16.
    std::memcpy(p.name(), "ABCDEFGHIJKLMNOPQ", 17);
    metapatch_get_name(out, &p);
    EXPECT_EQ(std::string(out), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(out[17], 6);
}
