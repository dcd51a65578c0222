#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "patch/default_patch.h"
#include "patch/edit.h"

namespace {

constexpr uint8_t OSC_SINE = 27, OSC_SQUARE = 29, OSC_NOISE = 4;
constexpr uint8_t MOD_LFO_SIMPLE = 1, MOD_XFORM = 13, MOD_LERP = 44;

metapatch_patch_t empty_patch()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    return p;
}

struct fixture_changes
{
    metapatch_change_set_t cs;
    fixture_changes() { metapatch_change_set_clear(&cs); }
    char at(int m) const { return (char) cs.modules[m]; }
    std::string str() const { return std::string((const char*) cs.modules, 64); }
};

void set(metapatch_patch_t& p, int section, int slot, int param, int value, metapatch_change_set_t* cs = nullptr)
{
    const metapatch_edit_t e = metapatch_edit_set({ (uint8_t) section, (uint8_t) slot, (uint8_t) param }, (uint8_t) value);
    metapatch_apply_edit(&p, &e, cs);
}

uint8_t* mapping(metapatch_patch_t& p, int i)
{
    return p.slot(METAPATCH_SECTION_MAPPINGS, i);
}

void put_mapping(metapatch_patch_t& p, int i, int source, int module, int dest, int sidechain = 0)
{
    uint8_t* m = mapping(p, i);
    m[0] = (uint8_t) source;
    m[1] = (uint8_t) module;
    m[2] = (uint8_t) dest;
    m[9] = (uint8_t) sidechain;
}

} // namespace

TEST(ChangeSet, MarkingOnlyUpgrades)
{
    fixture_changes c;
    EXPECT_FALSE(metapatch_change_set_any(&c.cs));
    metapatch_change_set_mark_param(&c.cs, 3, 5);
    EXPECT_EQ(c.at(3), 5);
    metapatch_change_set_mark_param(&c.cs, 3, 5);
    EXPECT_EQ(c.at(3), 5);
    metapatch_change_set_mark_param(&c.cs, 3, 0);
    EXPECT_EQ(c.at(3), '!');
    metapatch_change_set_mark_param(&c.cs, 3, 0);
    EXPECT_EQ(c.at(3), '!');
    metapatch_change_set_mark_param(&c.cs, 4, 0);
    EXPECT_EQ(c.at(4), 0);
    metapatch_change_set_mark_module(&c.cs, 63);
    EXPECT_EQ(c.at(63), '!');
    // Out of range module indexes and a null set are ignored.
    metapatch_change_set_mark_module(&c.cs, 64);
    metapatch_change_set_mark_param(&c.cs, -1, 2);
    metapatch_change_set_mark_param(nullptr, 1, 2);
    EXPECT_TRUE(metapatch_change_set_any(&c.cs));
    EXPECT_EQ(c.str(), std::string("   !") + '\x00' + std::string(58, ' ') + '!');
}

TEST(EditSet, ClampsToValueTypeAndMarks)
{
    const struct
    {
        int section, slot, param, before, value, after;
        char mark; // expected change-set entry of the module
    } cases[] = {
        { 0, 2, 5, 127, 200, 127, 5 },  // `default` holding 127 set to 200: byte stays, parameter marked
        { 0, 0, 0, 127, 64, 64, 0 },    // volume
        { 0, 0, 1, 0, 50, 8, 1 },       // colour list: 9 entries
        { 0, 5, 4, 1, 0, 1, 4 },        // arp repeats 1..8: 0 clamps to 1; the compare is before the clamp
        { 0, 5, 4, 3, 100, 8, 4 },      // range max
        { 0, 5, 1, 6, 255, 14, 1 },     // arp rate list of 15
        { 0, 0, 3, 64, 64, 64, ' ' },   // equal value: nothing marked
        { 4, 5, 3, 127, 0, 0, 3 },      // mapping amount: plain parameter of a mapping
    };
    for (const auto& c : cases)
    {
        metapatch_patch_t p = empty_patch();
        p.slot(c.section, c.slot)[c.param] = (uint8_t) c.before;
        fixture_changes ch;
        set(p, c.section, c.slot, c.param, c.value, &ch.cs);
        EXPECT_EQ(p.slot(c.section, c.slot)[c.param], c.after) << c.section << "/" << c.slot << "/" << c.param;
        const int m = metapatch_module_index(c.section, c.slot);
        if (c.before == c.value)
        {
            EXPECT_FALSE(metapatch_change_set_any(&ch.cs));
        }
        else
        {
            EXPECT_EQ(ch.at(m), c.mark);
        }
    }
}

TEST(EditSet, InvalidCoordinatesChangeNothing)
{
    metapatch_patch_t p = empty_patch();
    p.slot(METAPATCH_SECTION_OSC, 1)[0] = 60; // names no type
    const metapatch_patch_t before = p;
    const struct
    {
        int section, slot, param;
    } cases[] = {
        { 5, 0, 0 },    { 255, 0, 0 }, { 1, 3, 0 },  { 0, 8, 0 },  { 4, 32, 0 }, { 3, 16, 0 },
        { 1, 0, 4 },    // sine has 4 parameters
        { 1, 1, 0 },    // slot without a valid type
        { 1, 1, 1 },    { 4, 0, 11 }, { 0, 7, 14 }, // macros2 has 14 parameters
        { 0, 0, 255 },
    };
    for (const auto& c : cases)
    {
        fixture_changes ch;
        set(p, c.section, c.slot, c.param, 99, &ch.cs);
        const metapatch_edit_t r = metapatch_edit_reset({ (uint8_t) c.section, (uint8_t) c.slot, (uint8_t) c.param });
        metapatch_apply_edit(&p, &r, &ch.cs);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0) << c.section << "/" << c.slot << "/" << c.param;
        EXPECT_FALSE(metapatch_change_set_any(&ch.cs));
    }
    // Unknown operations and null arguments.
    for (uint8_t op : { 0, 6, 255 })
    {
        fixture_changes ch;
        metapatch_edit_t e = metapatch_edit_set({ 0, 0, 0 }, 3);
        e.op = op;
        metapatch_apply_edit(&p, &e, &ch.cs);
        EXPECT_FALSE(metapatch_change_set_any(&ch.cs));
    }
    metapatch_apply_edit(&p, nullptr, nullptr);
    metapatch_apply_edit(nullptr, nullptr, nullptr);
    metapatch_set_param(nullptr, 0, 1, nullptr);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0);
}

TEST(EditSet, PackedCoordinates)
{
    metapatch_patch_t p = empty_patch();
    fixture_changes ch;
    metapatch_set_param(&p, metapatch_param_coords_t{ 0, 4, 3 }.packed(), 100, &ch.cs);
    EXPECT_EQ(p.bytes[67], 100);
    EXPECT_EQ(ch.at(4), 3);
    // A null change set still applies the edit.
    metapatch_set_param(&p, metapatch_param_coords_t{ 0, 4, 3 }.packed(), 90, nullptr);
    EXPECT_EQ(p.bytes[67], 90);
}

TEST(EditReset, TakesCatalogueDefault)
{
    metapatch_patch_t p = empty_patch();
    p.bytes[65] = 99;  // reverb send, default 13
    p.bytes[289] = 64; // lfo_simple rate
    fixture_changes ch;
    for (auto c : { metapatch_param_coords_t{ 0, 4, 1 }, metapatch_param_coords_t{ 3, 0, 1 } })
    {
        const metapatch_edit_t e = metapatch_edit_reset(c);
        metapatch_apply_edit(&p, &e, &ch.cs);
    }
    EXPECT_EQ(p.bytes[65], 13);
    EXPECT_EQ(p.bytes[289], metapatch_mod_types[MOD_LFO_SIMPLE].params[1].default_value);
    EXPECT_EQ(ch.at(4), 1);
    EXPECT_EQ(ch.at(16), 1);
    // Resetting an oscillator's type byte empties the slot.
    const metapatch_edit_t e = metapatch_edit_reset({ 1, 0, 0 });
    metapatch_apply_edit(&p, &e, &ch.cs);
    EXPECT_EQ(p.bytes[128], 0);
    EXPECT_EQ(ch.at(8), '!');
}

TEST(EditTypeChange, KeepsMatchingParametersAndResetsTheRest)
{
    metapatch_patch_t p = empty_patch();
    uint8_t* o = p.slot(METAPATCH_SECTION_OSC, 0);
    o[1] = 2;
    o[2] = 70;
    o[3] = 10;
    o[4] = 3;   // past the sine's parameters
    o[15] = 77; // past the square's parameters too
    fixture_changes ch;
    set(p, 1, 0, 0, OSC_SQUARE, &ch.cs);
    EXPECT_EQ(o[0], OSC_SQUARE);
    EXPECT_EQ(o[1], 2);
    EXPECT_EQ(o[2], 70);
    EXPECT_EQ(o[3], 10);
    EXPECT_EQ(o[4], metapatch_osc_types[OSC_SQUARE].params[4].default_value);
    EXPECT_EQ(o[15], 77);
    EXPECT_EQ(ch.at(8), '!');

    // A parameter whose value type differs takes the new default: modulator xform -> lerp, byte 2
    // goes from `default` to `value_source`; byte 1 is value_source in both.
    uint8_t* m = p.slot(METAPATCH_SECTION_MOD, 1);
    m[0] = MOD_XFORM;
    m[1] = 14;
    m[2] = 99;
    m[3] = 88;
    set(p, 3, 1, 0, MOD_LERP, &ch.cs);
    EXPECT_EQ(m[1], 14);
    EXPECT_EQ(m[2], metapatch_mod_types[MOD_LERP].params[2].default_value);
    EXPECT_EQ(m[3], metapatch_mod_types[MOD_LERP].params[3].default_value);
    EXPECT_EQ(ch.at(17), '!');

    // A type byte beyond the list clamps to the last type.
    set(p, 1, 2, 0, 200, &ch.cs);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 2)[0], 53);
}

TEST(EditTypeChange, RepairsMappingsAimedAtTheModule)
{
    // Oscillator 1 is the sine (destinations: expression, semitone, fine).
    const struct
    {
        uint8_t new_type;
        uint8_t dest_before, dest_after;
    } cases[] = {
        { OSC_SQUARE, 0, 0 },   // expression stays expression
        { OSC_SQUARE, 1, 1 },   // semitone: entry 1 of the square's list is a parameter
        { OSC_SQUARE, 2, 2 },
        { OSC_SQUARE, 3, 3 },   // not in the sine's list, but in the square's
        { OSC_SQUARE, 4, 127 }, // in neither
        { OSC_NOISE, 0, 0 },    // expression is entry 0 of every oscillator's list
        { OSC_NOISE, 1, 127 },  // the noise has no parameter destinations
        { 0, 0, 127 },          // `none` has no destinations
        { 0, 1, 127 },
    };
    for (const auto& c : cases)
    {
        metapatch_patch_t p = empty_patch();
        put_mapping(p, 5, 12, 8, c.dest_before);
        put_mapping(p, 6, 0, 8, c.dest_before);  // free: untouched
        put_mapping(p, 7, 12, 9, c.dest_before); // aimed at oscillator 2: untouched
        fixture_changes ch;
        set(p, 1, 0, 0, c.new_type, &ch.cs);
        EXPECT_EQ(mapping(p, 5)[2], c.dest_after) << int(c.new_type) << " " << int(c.dest_before);
        EXPECT_EQ(mapping(p, 6)[2], c.dest_before);
        EXPECT_EQ(mapping(p, 7)[2], c.dest_before);
        EXPECT_EQ(ch.at(32 + 5), '!');
        EXPECT_EQ(ch.at(32 + 6), ' ');
        EXPECT_EQ(ch.at(32 + 7), ' ');
    }
    // Expression keeps its place across any change between oscillator types other than none.
    metapatch_patch_t p = empty_patch();
    put_mapping(p, 5, 12, 8, 0);
    for (int t = 1; t < METAPATCH_OSC_TYPE_COUNT; ++t)
    {
        set(p, 1, 0, 0, t);
        ASSERT_EQ(mapping(p, 5)[2], 0) << metapatch_osc_types[t].id;
    }
}

TEST(EditMapping, RoutingRevalidatesTheDestination)
{
    metapatch_patch_t p = empty_patch();
    p.slot(METAPATCH_SECTION_OSC, 2)[0] = 60; // oscillator 3 names no type
    const struct
    {
        int param, value;
        uint8_t module_after, dest_after;
    } cases[] = {
        { 1, 9, 9, 0 },    // empty oscillator 2 (`none`): no destinations
        { 1, 10, 0, 0 },   // oscillator 3 without a valid type: both bytes 0
        { 1, 5, 5, 3 },    // matrix, 5 destinations: index 3 kept
        { 2, 40, 0, 4 },   // patch settings (5 destinations) index 40 -> 4
        { 1, 200, 63, 3 }, // clamps to code 63, mapping 32: 7 destinations
        { 1, 7, 7, 2 },    // arpeggiator: 3 destinations
    };
    for (const auto& c : cases)
    {
        uint8_t* m = mapping(p, 3);
        put_mapping(p, 3, 2, 0, 3);
        fixture_changes ch;
        set(p, 4, 3, c.param, c.value, &ch.cs);
        EXPECT_EQ(m[1], c.module_after) << c.param << "=" << c.value;
        EXPECT_EQ(m[2], c.dest_after) << c.param << "=" << c.value;
        EXPECT_EQ(ch.at(35), '!');
    }
    // The source alone marks the mapping whole and leaves the destination as it is.
    put_mapping(p, 3, 2, 10, 3);
    fixture_changes ch;
    set(p, 4, 3, 0, 5, &ch.cs);
    EXPECT_EQ(mapping(p, 3)[1], 10);
    EXPECT_EQ(ch.at(35), '!');
}

TEST(EditLoad, CopiesModuleBytesOnly)
{
    metapatch_patch_t p = empty_patch();
    p.bytes[960] = 0x55;
    uint8_t src[METAPATCH_MODULE_BYTES];
    for (size_t i = 0; i < sizeof(src); ++i)
        src[i] = (uint8_t) (i * 7);
    fixture_changes ch;
    metapatch_edit_t e = metapatch_edit_load(src);
    metapatch_apply_edit(&p, &e, &ch.cs);
    EXPECT_EQ(std::memcmp(p.bytes, src, sizeof(src)), 0);
    EXPECT_EQ(p.bytes[960], 0x55);
    EXPECT_STREQ(p.name(), "(empty)");
    EXPECT_EQ(ch.str(), std::string(64, '!'));

    fixture_changes none;
    e = metapatch_edit_load(nullptr);
    metapatch_apply_edit(&p, &e, &none.cs);
    EXPECT_FALSE(metapatch_change_set_any(&none.cs));
}

TEST(EditMove, ModulatorReferencesFollowTheirModule)
{
    metapatch_patch_t p = empty_patch();
    for (int s = 0; s < 16; ++s)
    {
        p.slot(METAPATCH_SECTION_MOD, s)[0] = MOD_LFO_SIMPLE;
        p.slot(METAPATCH_SECTION_MOD, s)[1] = (uint8_t) (100 + s); // identifies the modulator
    }
    uint8_t* x = p.slot(METAPATCH_SECTION_MOD, 6);
    x[0] = MOD_XFORM;
    x[1] = 12; // input mod1
    x[2] = 12; // `default` parameter holding the same byte: not a reference
    put_mapping(p, 4, 12, 0, 2);          // source mod1
    put_mapping(p, 5, 15, 0, 2);          // source mod4
    put_mapping(p, 6, 13, 0, 2, 12);      // source mod2, sidechain mod1
    put_mapping(p, 7, 20, 16, 0);         // source mod9 aimed at modulator 1 (code 16)
    put_mapping(p, 8, 2, 18, 0, 17);      // aimed at modulator 3, sidechain mod6
    put_mapping(p, 9, 2, 8, 0);           // aimed at an oscillator: untouched
    // Mapping 1 (source expression) and mapping 2 are unaffected.
    fixture_changes ch;
    const metapatch_edit_t e = metapatch_edit_move(3, 0, 3);
    metapatch_apply_edit(&p, &e, &ch.cs);

    // Slots: old 1, 2, 3 now at 0, 1, 2; old 0 at 3.
    const int ids[16] = { 101, 102, 103, 100, 104, 105, 0, 107, 108, 109, 110, 111, 112, 113, 114, 115 };
    for (int s = 0; s < 16; ++s)
    {
        if (s != 6)
        {
            EXPECT_EQ(p.slot(METAPATCH_SECTION_MOD, s)[1], ids[s]) << s;
        }
    }
    EXPECT_EQ(mapping(p, 4)[0], 15); // mod1 -> mod4
    EXPECT_EQ(mapping(p, 5)[0], 14); // mod4 -> mod3
    EXPECT_EQ(mapping(p, 6)[0], 12); // mod2 -> mod1
    EXPECT_EQ(mapping(p, 6)[9], 15); // sidechain mod1 -> mod4
    EXPECT_EQ(mapping(p, 7)[0], 20); // mod9 unchanged
    EXPECT_EQ(mapping(p, 7)[1], 19); // modulator 1 is now modulator 4
    EXPECT_EQ(mapping(p, 8)[1], 17); // modulator 3 is now modulator 2
    EXPECT_EQ(mapping(p, 8)[9], 17); // mod6 unchanged
    EXPECT_EQ(mapping(p, 9)[1], 8);
    EXPECT_EQ(x[1], 15);
    EXPECT_EQ(x[2], 12);
    for (int m = 16; m <= 19; ++m)
        EXPECT_EQ(ch.at(m), '!') << m;
    EXPECT_EQ(ch.at(22), 1); // xform's input renumbered
    for (int i : { 4, 5, 6, 7, 8 })
        EXPECT_EQ(ch.at(32 + i), '!') << i;
    EXPECT_EQ(ch.at(32 + 9), ' ');
    EXPECT_EQ(ch.at(32 + 0), ' ');
    EXPECT_EQ(mapping(p, 2)[9], 15); // the default patch's mapping 3: sidechain mod1 -> mod4
    EXPECT_EQ(ch.at(32 + 2), '!');
}

TEST(EditMove, MappingThreeSidechainFollowsModulatorOne)
{
    metapatch_patch_t p = empty_patch(); // mapping 3 has sidechain mod1
    fixture_changes ch;
    const metapatch_edit_t e = metapatch_edit_move(3, 0, 2);
    metapatch_apply_edit(&p, &e, &ch.cs);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_MOD, 2)[0], MOD_LFO_SIMPLE);
    EXPECT_EQ(mapping(p, 2)[9], 14);
    EXPECT_EQ(ch.at(34), '!');
    EXPECT_EQ(ch.at(32), ' ');
}

TEST(EditMove, MappingsRenumberMappingDestinations)
{
    metapatch_patch_t p{};
    metapatch_init_defaults(&p);
    for (int i = 0; i < 32; ++i)
        put_mapping(p, i, 2, 32 + i, 0); // mapping i aimed at itself
    fixture_changes ch;
    const metapatch_edit_t e = metapatch_edit_move(4, 0, 31);
    metapatch_apply_edit(&p, &e, &ch.cs);
    // The mapping aimed at mapping 1 is now mapping 32 and aims at 63; the others shifted down by
    // one and still aim at themselves.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(mapping(p, i)[1], 32 + i) << i;
    EXPECT_EQ(ch.str().substr(32), std::string(32, '!'));
    EXPECT_EQ(ch.str().substr(0, 32), std::string(32, ' '));
}

TEST(EditMove, BackwardsAndOscillators)
{
    metapatch_patch_t p = empty_patch();
    p.slot(METAPATCH_SECTION_OSC, 2)[0] = OSC_SQUARE;
    put_mapping(p, 5, 2, 10, 1); // aimed at oscillator 3
    put_mapping(p, 6, 2, 8, 1);  // aimed at oscillator 1
    fixture_changes ch;
    const metapatch_edit_t e = metapatch_edit_move(1, 2, 0);
    metapatch_apply_edit(&p, &e, &ch.cs);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 0)[0], OSC_SQUARE);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 1)[0], OSC_SINE);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_OSC, 2)[0], 0);
    EXPECT_EQ(mapping(p, 5)[1], 8);
    EXPECT_EQ(mapping(p, 6)[1], 9);
    EXPECT_EQ(ch.at(8), '!');
    EXPECT_EQ(ch.at(9), '!');
    EXPECT_EQ(ch.at(10), '!');
    EXPECT_EQ(ch.at(11), ' ');
}

TEST(EditSwap, EffectsExchangeDestinationCodes)
{
    metapatch_patch_t p = empty_patch();
    p.slot(METAPATCH_SECTION_FX, 1)[0] = 7;
    p.slot(METAPATCH_SECTION_FX, 4)[0] = 30;
    put_mapping(p, 4, 2, 12, 1);
    put_mapping(p, 5, 2, 15, 2);
    put_mapping(p, 6, 2, 13, 0);
    fixture_changes ch;
    const metapatch_edit_t e = metapatch_edit_swap(2, 1, 4);
    metapatch_apply_edit(&p, &e, &ch.cs);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_FX, 1)[0], 30);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_FX, 4)[0], 7);
    EXPECT_EQ(mapping(p, 4)[1], 15);
    EXPECT_EQ(mapping(p, 5)[1], 12);
    EXPECT_EQ(mapping(p, 6)[1], 13);
    EXPECT_EQ(ch.at(12), '!');
    EXPECT_EQ(ch.at(15), '!');
    EXPECT_EQ(ch.at(13), ' ');
    EXPECT_EQ(ch.at(36), '!');
    EXPECT_EQ(ch.at(37), '!');
    EXPECT_EQ(ch.at(38), ' ');
}

TEST(EditSwap, ModulatorsExchangeReferences)
{
    metapatch_patch_t p = empty_patch();
    uint8_t* l = p.slot(METAPATCH_SECTION_MOD, 9);
    l[0] = MOD_LERP;
    l[1] = 12; // mod1
    l[2] = 21; // mod10
    l[3] = 13;
    put_mapping(p, 5, 21, 16, 0, 12);
    fixture_changes ch;
    const metapatch_edit_t e = metapatch_edit_swap(3, 0, 9);
    metapatch_apply_edit(&p, &e, &ch.cs);
    // The lerp is now modulator 1 and the LFO modulator 10.
    l = p.slot(METAPATCH_SECTION_MOD, 0);
    EXPECT_EQ(l[0], MOD_LERP);
    EXPECT_EQ(l[1], 21);
    EXPECT_EQ(l[2], 12);
    EXPECT_EQ(l[3], 13);
    EXPECT_EQ(p.slot(METAPATCH_SECTION_MOD, 9)[0], MOD_LFO_SIMPLE);
    EXPECT_EQ(mapping(p, 5)[0], 12);
    EXPECT_EQ(mapping(p, 5)[9], 21);
    EXPECT_EQ(mapping(p, 5)[1], 25);
    EXPECT_EQ(mapping(p, 2)[9], 21); // the default patch's mapping 3 sidechain mod1
    EXPECT_EQ(ch.at(16), '!');
    EXPECT_EQ(ch.at(25), '!');
    EXPECT_EQ(ch.at(37), '!');
    EXPECT_EQ(ch.at(34), '!');
}

TEST(EditMoveSwap, InvalidRequestsChangeNothing)
{
    metapatch_patch_t p = empty_patch();
    const metapatch_patch_t before = p;
    const struct
    {
        int section, from, to;
    } cases[] = {
        { 0, 0, 1 },  // general slots are fixed
        { 1, 1, 1 },  { 1, 0, 3 },  { 1, 3, 0 }, { 2, 5, 0 }, { 3, 0, 16 },
        { 4, 32, 0 }, { 5, 0, 1 },  { 255, 0, 1 }, { 4, 200, 255 },
    };
    for (const auto& c : cases)
        for (auto make : { metapatch_edit_move, metapatch_edit_swap })
        {
            fixture_changes ch;
            const metapatch_edit_t e = make((uint8_t) c.section, (uint8_t) c.from, (uint8_t) c.to);
            metapatch_apply_edit(&p, &e, &ch.cs);
            EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0) << c.section << " " << c.from << " " << c.to;
            EXPECT_FALSE(metapatch_change_set_any(&ch.cs));
        }
}

// Random edits with random arguments on random patches: the patch stays inside its 978 bytes, the
// reserved byte and the name are never written, and every byte a set writes is inside its value type.
TEST(EditRandom, StaysInsideThePatch)
{
    struct guarded
    {
        uint8_t before[64];
        metapatch_patch_t patch;
        uint8_t after[64];
    } g;
    std::memset(g.before, 0xEE, sizeof(g.before));
    std::memset(g.after, 0xEE, sizeof(g.after));
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round)
    {
        for (auto& b : g.patch.bytes)
            b = (uint8_t) (round % 2 ? rng() : rng() % 128);
        if (round % 4 == 0)
            metapatch_make_empty_patch(&g.patch);
        uint8_t saved_tail[18];
        std::memcpy(saved_tail, g.patch.bytes + 960, 18);
        for (int i = 0; i < 500; ++i)
        {
            metapatch_edit_t e{};
            e.op = (uint8_t) (rng() % 7);
            e.section = (uint8_t) (rng() % 7);
            e.slot = (uint8_t) (rng() % 34);
            e.param = (uint8_t) (rng() % 22);
            e.to = (uint8_t) (rng() % 34);
            e.value = (uint8_t) rng();
            if (e.op == METAPATCH_EDIT_LOAD)
                e.op = METAPATCH_EDIT_SET;
            fixture_changes ch;
            metapatch_apply_edit(&g.patch, &e, &ch.cs);
            if (e.op == METAPATCH_EDIT_SET)
            {
                const metapatch_param_t* p = metapatch_param(g.patch, { e.section, e.slot, e.param });
                if (p && p->value_type && ch.at(metapatch_module_index(e.section, e.slot)) != ' ' &&
                    !(metapatch_section_is_typed(e.section) && e.param == 0) &&
                    !(e.section == METAPATCH_SECTION_MAPPINGS && e.param <= 2))
                {
                    const uint8_t v = g.patch.slot(e.section, e.slot)[e.param];
                    const metapatch_value_type_t* vt = p->value_type;
                    EXPECT_LE(v, 127);
                    if (vt->kind == METAPATCH_KIND_LIST)
                    {
                        EXPECT_LT(v, vt->entry_count);
                    }
                    if (vt->kind == METAPATCH_KIND_RANGE)
                    {
                        EXPECT_GE(v, vt->min);
                        EXPECT_LE(v, vt->max);
                    }
                }
            }
        }
        ASSERT_EQ(std::memcmp(saved_tail, g.patch.bytes + 960, 18), 0);
    }
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ(g.before[i], 0xEE);
        ASSERT_EQ(g.after[i], 0xEE);
    }
}
