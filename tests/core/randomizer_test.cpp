#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "base/random_table.h"
#include "patch/default_patch.h"
#include "patch/load_estimate.h"
#include "patch/randomizer.h"

namespace {

void seed_random_table(uint32_t seed)
{
    std::mt19937 rng(seed);
    uint32_t values[synth_random_table_size];
    for (auto& v : values)
        v = rng();
    synth_random_generator_set_state(seed * 2654435761u);
    synth_random_table_preload(values, 0);
}

bool osc_family_type(int t)
{
    return t >= 5 && t <= 52 && t != 33;
}

int destination_count(const metapatch_patch_t& p, int code)
{
    metapatch_module_coords_t at;
    if (!metapatch_module_coords_of_code(code, &at))
        return -1;
    const metapatch_module_type_t* type = metapatch_slot_type(p, at.section, at.slot);
    return type ? (int) type->destination_count : -1;
}

bool used(const metapatch_patch_t& p, int source)
{
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = p.slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[0] && (m[0] == source || m[9] == source))
            return true;
    }
    return false;
}

struct tally
{
    int exciter = 0, amplifier = 0, more_effects = 0, extra_modulators = 0;
    int macro_mapped[14] = {};
};

// The structural promises of a randomized patch; returns a description of the first broken one.
std::string check(const metapatch_patch_t& before, const metapatch_patch_t& p, tally& t)
{
    const uint8_t* b = p.bytes;
    if (std::memcmp(b + 960, before.bytes + 960, 18) != 0)
        return "name or reserved byte changed";
    if (b[1] >= 9)
        return "colour";
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            const metapatch_module_type_t* type = metapatch_slot_type(p, c, s);
            if (!type)
                return "slot without a valid type " + std::to_string(c) + "/" + std::to_string(s);
            for (uint64_t k = 0; k < type->param_count; ++k)
            {
                const uint8_t v = p.slot(c, s)[k];
                const metapatch_value_type_t* vt = type->params[k].value_type;
                const bool ok = v <= 127 && (vt->kind != METAPATCH_KIND_LIST || v < vt->entry_count) &&
                                (vt->kind != METAPATCH_KIND_RANGE || (v >= vt->min && v <= vt->max));
                if (!ok)
                    return std::string("byte outside its value type: ") + type->id + "." + type->params[k].id + " = " +
                           std::to_string(v);
            }
        }
    const float load = metapatch_estimate_load(&p);
    if (!(load <= 85.0f))
        return "load " + std::to_string(load);

    // The default patch's three mappings stay.
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    if (std::memcmp(b + 608, empty.bytes + 608, 33) != 0)
        return "mappings 1-3";

    const bool exciter = b[128] >= 1 && b[128] <= 3;
    t.exciter += exciter;
    if (exciter)
    {
        if (b[148] != 0 || b[168] != 0)
            return "exciter family with a second oscillator";
        if (b[188] < 1 || b[188] > 3)
            return "exciter family without a resonator";
        if (b[35] < 32 || b[35] > 126 || b[39] != 2)
            return "exciter family audio input";
        if (b[288] != 1 || b[289] != 64)
            return "exciter family modulator 1";
    }
    else
    {
        if (!osc_family_type(b[128]) || !(b[148] == 0 || osc_family_type(b[148])) || b[168] != 0)
            return "oscillator family types";
        if (b[288] != 5)
            return "oscillator family envelope";
        if (b[188] != 7 && b[188] != 8)
            return "oscillator family filter";
        const uint8_t* m4 = b + 608 + 33;
        if (m4[0] != 12 || m4[1] != 11 || m4[2] != 1 || m4[3] < 68 || m4[3] > 126)
            return "oscillator family cutoff mapping";
    }
    if (b[208] != 0 && b[208] != 18)
        return "effect 2";
    t.amplifier += b[208] == 18;
    static const uint8_t candidates[] = { 25, 11, 26, 30, 21, 14, 28, 35, 9, 27, 1, 2, 19, 17 };
    bool gap = false;
    for (int s = 2; s < 5; ++s)
    {
        const uint8_t ty = b[188 + 20 * s];
        if (ty == 0)
        {
            gap = true;
            continue;
        }
        if (gap || std::find(std::begin(candidates), std::end(candidates), ty) == std::end(candidates))
            return "effect " + std::to_string(s + 1);
        t.more_effects += s == 2;
    }

    // Used mappings aim at something their module can be modulated at.
    int mod_sources[16] = {};
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = p.slot(METAPATCH_SECTION_MAPPINGS, i);
        if (!m[0])
            continue;
        const int n = destination_count(p, m[1]);
        if (n <= 0 || m[2] >= n)
            return "mapping " + std::to_string(i + 1) + " aims at nothing";
        if (m[0] >= 12 && m[0] <= 27)
            ++mod_sources[m[0] - 12];
        if (i >= 4 && !((m[0] >= 13 && m[0] <= 27) || (m[0] >= 28 && m[0] <= 41)))
            return "mapping " + std::to_string(i + 1) + " source";
    }
    // Extra modulators fill slots 2.. in order, each driving its own mapping.
    bool empty_mod = false;
    for (int m = 1; m < 16; ++m)
    {
        const uint8_t ty = b[288 + 20 * m];
        if (ty == 0)
        {
            empty_mod = true;
            continue;
        }
        if (empty_mod || (ty != 1 && ty != 5) || mod_sources[m] != 1)
            return "modulator " + std::to_string(m + 1);
        t.extra_modulators += m == 1;
    }
    // The matrix: main macros and morph at 0; alternate values only for used macros.
    for (int k = 96; k <= 110; ++k)
        if (b[k] != 0)
            return "main matrix byte " + std::to_string(k);
    for (int k = 1; k <= 14; ++k)
    {
        const bool u = used(p, 27 + k);
        t.macro_mapped[k - 1] += u;
        if (!u && b[111 + k] != 0)
            return "alternate matrix value of an unused macro";
    }
    if (b[84] < 1 || b[84] > 2 || b[82] < 16 || b[82] > 111 || b[80] >= 15 || b[81] < 4 || b[81] > 13)
        return "arpeggiator";
    return "";
}

} // namespace

TEST(Randomizer, TenThousandPatchesKeepTheirPromises)
{
    seed_random_table(20240611);
    std::mt19937 rng(7);
    tally t;
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    for (int i = 0; i < 10000; ++i)
    {
        switch (i % 4)
        {
        case 0: // the default patch with a name of its own
            metapatch_make_empty_patch(&p);
            std::memcpy(p.name(), "Start", 6);
            break;
        case 1: // anything at all, bytes above 127 and bad type bytes included
            for (auto& byte : p.bytes)
                byte = (uint8_t) rng();
            break;
        default: // the previous randomization
            break;
        }
        const metapatch_patch_t before = p;
        metapatch_randomize(&p);
        const std::string broken = check(before, p, t);
        ASSERT_EQ(broken, "") << "randomization " << i;
    }
    // Both families, the amplifier, further effects, extra modulators and every macro occur.
    EXPECT_GT(t.exciter, 1500);
    EXPECT_LT(t.exciter, 3500);
    EXPECT_GT(t.amplifier, 5000);
    EXPECT_GT(t.more_effects, 5000);
    EXPECT_GT(t.extra_modulators, 3000);
    for (int k = 0; k < 14; ++k)
        EXPECT_GT(t.macro_mapped[k], 0) << "macro " << k + 1;
}

TEST(Randomizer, SameRandomValuesSamePatch)
{
    metapatch_patch_t a, b;
    std::memset(a.bytes, 0x11, sizeof(a.bytes));
    std::memset(b.bytes, 0x77, sizeof(b.bytes));
    std::memcpy(a.bytes + 960, b.bytes + 960, 18);
    seed_random_table(99);
    metapatch_randomize(&a);
    seed_random_table(99);
    metapatch_randomize(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    metapatch_randomize(nullptr);
}

// A random table full of one value (until its refill) must not hang the randomizer's redraw loops,
// and the result still keeps its promises.
TEST(Randomizer, DegenerateRandomValuesDoNotHang)
{
    for (uint32_t value : { 0u, 0xFFFFFFFFu, 0x00010000u, 0x12345678u })
    {
        uint32_t values[synth_random_table_size];
        for (auto& v : values)
            v = value;
        metapatch_patch_t p;
        metapatch_make_empty_patch(&p);
        // The table is refilled from the generator after 768 reads; keep refilling the same values.
        synth_random_table_preload(values, 0);
        const metapatch_patch_t before = p;
        metapatch_randomize(&p);
        tally t;
        EXPECT_EQ(check(before, p, t), "") << value;
    }
}
