#include "patch/patch.h"

#include <gtest/gtest.h>

TEST(PatchImage, SectionGeometryCoversModuleBytes)
{
    int end = 0;
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        EXPECT_EQ(metapatch_section_offset[c], end) << "section " << c;
        end += metapatch_section_slots[c] * metapatch_section_stride[c];
    }
    EXPECT_EQ(end, 960);
    metapatch_patch_t p{};
    EXPECT_EQ(p.slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS) + 11, p.bytes + 107);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS2) + 11, p.bytes + 123);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_MAPPINGS, 31) + 10, p.bytes + 959);
    EXPECT_EQ((const uint8_t*) p.name(), p.bytes + 961);
}

TEST(PatchImage, Readings)
{
    EXPECT_EQ(metapatch_unipolar(127), 1.0f);
    EXPECT_EQ(metapatch_bipolar(127), 1.0f);
    EXPECT_EQ(metapatch_unipolar(64), 0.5f);
    EXPECT_EQ(metapatch_bipolar(64), 0.0f);
    EXPECT_EQ(metapatch_unipolar(0), 0.0f);
    EXPECT_EQ(metapatch_bipolar(0), -1.0f);
    EXPECT_EQ(metapatch_unipolar(126), 126.0f / 128.0f);
}

TEST(PatchImage, CoordsPacking)
{
    const metapatch_param_coords_t c{ 3, 15, 19 };
    EXPECT_EQ(c.packed(), 3u | 15u << 8 | 19u << 16);
    EXPECT_EQ(metapatch_param_coords_t::unpack(c.packed()), c);
    const metapatch_module_coords_t m{ 4, 31 };
    EXPECT_EQ(metapatch_module_coords_t::unpack(m.packed()), m);
}
