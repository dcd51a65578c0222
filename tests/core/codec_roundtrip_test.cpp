// Every stored form gives back the patch it was written from: the default
// empty patch, hand-made extremes and 1,000 random patches.
#include "patch/bank_file.h"
#include "patch/catalogue.h"
#include "patch/default_patch.h"
#include "patch/factory_bank.h"
#include "patch/patch_file.h"
#include "patch/patch_record.h"

#include "core/codec_random_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using bytes_t = std::vector<uint8_t>;

// Every typed slot set to type t (modulo the section's count), every
// parameter at its lowest or highest valid value.
metapatch_patch_t extreme_patch(int t, bool high, const char* name)
{
    metapatch_patch_t p;
    std::memset(&p, 0, sizeof(p));
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t& section = metapatch_sections[c];
        for (int s = 0; s < section.slot_count; ++s)
        {
            uint8_t* slot = p.slot(c, s);
            if (section.typed)
                slot[0] = (uint8_t) ((t + s) % section.type_count);
            const metapatch_module_type_t* type = metapatch_slot_type(p, c, s);
            for (uint64_t k = section.typed ? 1 : 0; k < type->param_count; ++k)
            {
                const metapatch_value_type_t* vt = type->params[k].value_type;
                uint8_t lo = vt->kind == METAPATCH_KIND_RANGE ? vt->min : 0;
                uint8_t hi = vt->kind == METAPATCH_KIND_LIST ? (uint8_t) (vt->entry_count - 1)
                           : vt->kind == METAPATCH_KIND_RANGE ? vt->max : 127;
                slot[k] = high ? hi : lo;
            }
        }
    }
    std::strcpy(p.name(), name);
    return p;
}

std::vector<metapatch_patch_t> test_patches()
{
    std::vector<metapatch_patch_t> all;
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    all.push_back(empty);
    for (int t = 0; t < 54; t += 5)
    {
        all.push_back(extreme_patch(t, true, "\xff\xfe High values 1"));
        all.push_back(extreme_patch(t, false, ""));
    }
    std::mt19937 rng(2024);
    for (int k = 0; k < 1000; ++k)
    {
        metapatch_patch_t p;
        codec_random_patch(rng, p);
        all.push_back(p);
    }
    return all;
}

} // namespace

TEST(CodecRoundTrip, PatchFiles)
{
    int index = 0;
    for (const auto& p : test_patches())
    {
        bytes_t file;
        metapatch_write_patch_file(p, file);
        metapatch_patch_t back;
        std::memset(&back, 0x77, sizeof(back));
        ASSERT_TRUE(metapatch_read_patch_file(file.data(), file.size(), back)) << index;
        ASSERT_TRUE(codec_same_patch(back, p)) << index;

        // The plain record form too.
        bytes_t record(METAPATCH_RECORD_SIZE);
        metapatch_write_record(p, record.data());
        ASSERT_TRUE(metapatch_read_patch_file(record.data(), record.size(), back)) << index;
        ASSERT_TRUE(codec_same_patch(back, p)) << index;
        ++index;
    }
}

TEST(CodecRoundTrip, SysexPacketsOneByOne)
{
    std::mt19937 rng(5);
    metapatch_patch_t p;
    codec_random_patch(rng, p);
    metapatch_compressed_t c;
    metapatch_compress(&c, p);
    bytes_t file;
    metapatch_write_packets(&c, file);
    metapatch_sysex_assembler_t a;
    metapatch_sysex_assembler_reset(&a);
    metapatch_patch_t back;
    int completed = 0;
    size_t start = 0;
    for (size_t j = 0; j < file.size(); ++j)
        if (file[j] == 0xF7)
        {
            completed += metapatch_sysex_receive(&a, file.data() + start + 6, j - start - 6, back);
            start = j + 1;
        }
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(codec_same_patch(back, p));
}

TEST(CodecRoundTrip, Banks)
{
    const auto patches = test_patches();
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    int compressed_banks = 0, plain_banks = 0;
    for (size_t first = 0; first < patches.size(); first += METAPATCH_BANK_SIZE)
    {
        for (size_t s = 0; s < bank.size(); ++s)
            bank[s] = patches[(first + s) % patches.size()];
        for (bool plain : { false, true })
        {
            bytes_t image;
            if (plain)
                metapatch_write_plain_bank(bank.data(), image);
            else
                metapatch_write_bank(bank.data(), image);
            (image[0] == 'b' ? compressed_banks : plain_banks)++;
            std::vector<metapatch_patch_t> back(METAPATCH_BANK_SIZE);
            ASSERT_EQ(metapatch_read_bank(back.data(), image.data(), image.size()), 200);
            for (size_t s = 0; s < bank.size(); ++s)
                ASSERT_TRUE(codec_same_patch(back[s], bank[s])) << first + s << (plain ? " plain" : "");
        }
    }
    EXPECT_GT(compressed_banks, 0);
}

TEST(CodecRoundTrip, EmptyBankAndPartialReads)
{
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    for (auto& p : bank)
        metapatch_make_empty_patch(&p);
    bytes_t image;
    metapatch_write_bank(bank.data(), image);
    ASSERT_EQ(image[0], 'b');

    // The reader leaves the slots it did not reach alone.
    image.resize(image.size() / 2);
    std::vector<metapatch_patch_t> back(METAPATCH_BANK_SIZE);
    for (auto& p : back)
        std::memset(&p, 0x5A, sizeof(p));
    const int n = metapatch_read_bank(back.data(), image.data(), image.size());
    ASSERT_GT(n, 0);
    ASSERT_LT(n, 200);
    for (int s = 0; s < n; ++s)
        EXPECT_TRUE(codec_same_patch(back[s], bank[s])) << s;
    EXPECT_EQ(back[n].bytes[0], 0x5A);
    EXPECT_EQ(metapatch_read_bank(nullptr, image.data(), image.size()), 0);
}

TEST(CodecFactoryBank, ImageReadsTwoHundredPatches)
{
    ASSERT_EQ(sizeof(metapatch_factory_bank), 195402u);
    EXPECT_EQ(metapatch_factory_bank[0], 'B');
    EXPECT_EQ(metapatch_factory_bank[1], 1);

    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    for (auto& p : bank)
        std::memset(&p, 0x5A, sizeof(p));
    EXPECT_EQ(metapatch_load_factory_bank(bank.data()), 200);
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
    {
        const auto& p = bank[(size_t) s];
        ASSERT_GT(std::strlen(p.name()), 0u) << s;
        ASSERT_LE(std::strlen(p.name()), 16u) << s;
        for (size_t j = 0; j < METAPATCH_MODULE_BYTES; ++j)
            ASSERT_LT(p.bytes[j], 0x80) << s << "/" << j;
        // Empty slots become the current default empty patch, whole.
        if (metapatch_is_empty_layout(&p))
        {
            ASSERT_EQ(0, std::memcmp(p.bytes, empty.bytes, sizeof(p.bytes))) << s;
        }
    }
    // Factory sounds keep names of at most 15 characters.
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
        if (!metapatch_is_empty_layout(&bank[(size_t) s]))
        {
            EXPECT_LE(std::strlen(bank[(size_t) s].name()), 15u) << s;
        }
}
