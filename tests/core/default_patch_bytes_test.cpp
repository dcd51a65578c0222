#include <gtest/gtest.h>

#include <cstring>

#include "patch/default_patch.h"

// The default empty patch, byte for byte, written out from the byte map rather than from the
// catalogue, so that a wrong catalogue default shows up here.
TEST(DefaultPatch, EmptyPatchByteForByte)
{
    uint8_t expected[METAPATCH_PATCH_SIZE] = {};
    const struct
    {
        int first;
        std::initializer_list<int> bytes;
    } runs[] = {
        { 0, { 127, 0, 64, 64, 0, 1, 0, 0 } },                               // patch settings
        { 16, { 0, 0, 127, 0, 0, 0, 1, 0, 127, 127, 64, 0 } },               // velocity envelope
        { 32, { 127, 127, 127, 0, 127, 127, 64, 0 } },                       // main mix
        { 48, { 127, 127, 127, 0, 0, 0, 64, 0 } },                           // aux mix
        { 64, { 0, 13, 32, 38, 64, 64 } },                                   // reverb
        { 80, { 0, 6, 32, 64, 1, 76, 64, 0 } },                              // arpeggiator
        { 128, { 27, 1, 64, 64 } },                                          // sine
        { 288, { 1, 64 } },                                                  // simple LFO
        { 608, { 1, 0, 0, 127, 0, 127, 64, 0, 127, 0, 64 } },                // expression -> OSC expression
        { 619, { 2, 5, 0, 127, 0, 127, 64, 0, 127, 0, 64 } },                // control A -> morph
        { 630, { 3, 0, 3, 64, 0, 127, 64, 0, 127, 12, 70 } },                // control B -> fine, by MOD1
        { 961, { '(', 'e', 'm', 'p', 't', 'y', ')' } },
    };
    for (int m = 3; m < 32; ++m)
    {
        const uint8_t free_mapping[11] = { 0, 0, 0, 127, 0, 127, 64, 0, 127, 0, 64 };
        std::memcpy(expected + 608 + 11 * m, free_mapping, 11);
    }
    for (const auto& r : runs)
    {
        int at = r.first;
        for (int b : r.bytes)
            expected[at++] = (uint8_t) b;
    }

    metapatch_patch_t p;
    std::memset(p.bytes, 0xC3, sizeof(p.bytes));
    metapatch_make_empty_patch(&p);
    for (size_t i = 0; i < METAPATCH_PATCH_SIZE; ++i)
        EXPECT_EQ(p.bytes[i], expected[i]) << "byte " << i;
    EXPECT_TRUE(metapatch_is_empty_layout(&p));
}
