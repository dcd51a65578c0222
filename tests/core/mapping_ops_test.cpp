#include <gtest/gtest.h>

#include <cstring>

#include "patch/default_patch.h"
#include "patch/mapping_ops.h"

namespace {

metapatch_patch_t empty_patch()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    return p;
}

uint32_t dest(int section, int slot, int d)
{
    return metapatch_param_coords_t{ (uint8_t) section, (uint8_t) slot, (uint8_t) d }.packed();
}

const uint8_t* mapping(const metapatch_patch_t& p, int i)
{
    return p.slot(METAPATCH_SECTION_MAPPINGS, i);
}

} // namespace

TEST(MappingOps, LandsInFirstFreeSlot)
{
    metapatch_patch_t p = empty_patch(); // mappings 1-3 used
    p.slot(METAPATCH_SECTION_MAPPINGS, 4)[0] = 0;
    p.slot(METAPATCH_SECTION_MAPPINGS, 3)[0] = 0;
    EXPECT_EQ(metapatch_first_free_mapping(&p), 3);
    // Reverb time (general slot 4, parameter 3) from Control C.
    ASSERT_TRUE(metapatch_add_mapping(&p, 4, dest(0, 4, 3), 100));
    const uint8_t expected[11] = { 4, 4, 2, 100, 0, 127, 64, 0, 127, 0, 64 };
    EXPECT_EQ(std::memcmp(mapping(p, 3), expected, 11), 0);
    EXPECT_EQ(metapatch_first_free_mapping(&p), 4);
}

TEST(MappingOps, StaleBytesOfAFreeSlotAreOverwritten)
{
    metapatch_patch_t p = empty_patch();
    uint8_t* m = p.slot(METAPATCH_SECTION_MAPPINGS, 3);
    const uint8_t stale[11] = { 0, 9, 50, 3, 17, 4, 127, 99, 1, 30, 2 };
    std::memcpy(m, stale, 11);
    ASSERT_TRUE(metapatch_add_mapping(&p, 12, dest(1, 0, 3), 90, 30, 100)); // sine fine, sidechain macro3
    const uint8_t expected[11] = { 12, 8, 2, 90, 0, 127, 64, 0, 127, 30, 100 };
    EXPECT_EQ(std::memcmp(m, expected, 11), 0);
}

TEST(MappingOps, MorphAndExtraDestinations)
{
    const struct
    {
        int section, slot, d;
        uint8_t module, index;
    } cases[] = {
        { 0, 6, 11, 5, 0 },   // matrix morph
        { 0, 6, 0x21, 5, 2 }, // matrix CC Out 2
        { 0, 0, 0x20, 0, 0 }, // patch OSC Expression
        { 0, 0, 4, 0, 4 },    // glide time
        { 1, 0, 0x20, 8, 0 }, // sine expression
        { 0, 5, 5, 7, 2 },    // arpeggiator distance: module code 7
        { 4, 1, 8, 33, 5 },   // mapping 2's scale
    };
    for (const auto& c : cases)
    {
        metapatch_patch_t p = empty_patch();
        ASSERT_TRUE(metapatch_add_mapping(&p, 5, dest(c.section, c.slot, c.d), 127));
        EXPECT_EQ(mapping(p, 3)[0], 5);
        EXPECT_EQ(mapping(p, 3)[1], c.module) << c.section << "/" << c.slot << "/" << c.d;
        EXPECT_EQ(mapping(p, 3)[2], c.index) << c.section << "/" << c.slot << "/" << c.d;
    }
}

TEST(MappingOps, UnreachableDestinationAddsNothing)
{
    const struct
    {
        int section, slot, d;
    } cases[] = {
        { 0, 0, 1 },    // patch colour: not a destination
        { 0, 7, 0 },    // alternate matrix: no destinations
        { 1, 1, 0x20 }, // empty oscillator
        { 1, 0, 1 },    // sine pitch source
        { 0, 6, 0x24 }, // matrix has four extra destinations
        { 5, 0, 0 },    { 1, 3, 2 }, { 4, 40, 3 },
    };
    for (const auto& c : cases)
    {
        metapatch_patch_t p = empty_patch();
        p.slot(METAPATCH_SECTION_OSC, 2)[0] = 99;
        const metapatch_patch_t before = p;
        EXPECT_TRUE(metapatch_add_mapping(&p, 5, dest(c.section, c.slot, c.d), 127));
        EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0) << c.section << "/" << c.slot << "/" << c.d;
    }
}

TEST(MappingOps, FullMatrixReturnsFalse)
{
    metapatch_patch_t p = empty_patch();
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        p.slot(METAPATCH_SECTION_MAPPINGS, i)[0] = 7;
    const metapatch_patch_t before = p;
    EXPECT_EQ(metapatch_first_free_mapping(&p), -1);
    EXPECT_FALSE(metapatch_add_mapping(&p, 5, dest(0, 4, 3), 127));
    metapatch_change_set_t cs;
    metapatch_change_set_clear(&cs);
    EXPECT_FALSE(metapatch_autofill_mapping(&p, 5, dest(0, 4, 3), 127, &cs));
    EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0);
    EXPECT_FALSE(metapatch_change_set_any(&cs));
    EXPECT_FALSE(metapatch_add_mapping(nullptr, 5, dest(0, 4, 3), 127));
}

TEST(MappingOps, AutofillMergesIntoTheChangeSet)
{
    metapatch_patch_t p = empty_patch();
    metapatch_change_set_t cs;
    metapatch_change_set_clear(&cs);
    ASSERT_TRUE(metapatch_autofill_mapping(&p, 28, dest(0, 4, 1), 96, &cs));
    ASSERT_TRUE(metapatch_autofill_mapping(&p, 29, dest(0, 4, 5), 0, &cs));
    EXPECT_EQ(cs.modules[32 + 3], '!');
    EXPECT_EQ(cs.modules[32 + 4], '!');
    EXPECT_EQ(cs.modules[32 + 5], ' ');
    EXPECT_EQ(cs.modules[4], ' ');
    EXPECT_EQ(mapping(p, 4)[2], 4);
    EXPECT_EQ(mapping(p, 4)[3], 0);
}
