// Lookups, coordinate tables, pages, list codes and destinations, with spot checks across sections.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "patch/catalogue.h"
#include "patch/formatters.h"

namespace {

std::vector<int> destinations(const metapatch_module_type_t* t)
{
    return std::vector<int>(t->destinations, t->destinations + t->destination_count);
}

} // namespace

TEST(CatalogueLookup, ModuleTypeOfSlots)
{
    metapatch_patch_t p{};
    // Typed sections: the type byte; out-of-range bytes give none.
    p.slot(METAPATCH_SECTION_OSC, 1)[0] = 53;
    EXPECT_STREQ(metapatch_slot_type(p, METAPATCH_SECTION_OSC, 1)->id, "replicant");
    const struct
    {
        int section, bad_type;
    } typed[] = { { METAPATCH_SECTION_OSC, 54 }, { METAPATCH_SECTION_FX, 36 }, { METAPATCH_SECTION_MOD, 47 } };
    for (const auto& t : typed)
    {
        p.slot(t.section, 0)[0] = (uint8_t) t.bad_type;
        EXPECT_EQ(metapatch_slot_type(p, t.section, 0), nullptr) << t.section;
        p.slot(t.section, 0)[0] = 255;
        EXPECT_EQ(metapatch_slot_type(p, t.section, 0), nullptr) << t.section;
        p.slot(t.section, 0)[0] = (uint8_t) (t.bad_type - 1);
        EXPECT_NE(metapatch_slot_type(p, t.section, 0), nullptr) << t.section;
        // The section-relative form that callers with a section pointer use.
        EXPECT_EQ(metapatch_module_type(p.bytes + metapatch_section_offsets[t.section], &metapatch_sections[t.section], 0),
                  metapatch_slot_type(p, t.section, 0));
    }
    // Untyped sections: the slot number (general) or 0 (mappings), whatever the bytes hold.
    std::memset(p.bytes, 0xFF, sizeof(p.bytes));
    EXPECT_STREQ(metapatch_slot_type(p, METAPATCH_SECTION_GENERAL, 7)->id, "macros2");
    EXPECT_STREQ(metapatch_slot_type(p, METAPATCH_SECTION_GENERAL, 0)->id, "general");
    EXPECT_STREQ(metapatch_slot_type(p, METAPATCH_SECTION_MAPPINGS, 31)->id, "mapping");
    // Any section and slot index is safe.
    EXPECT_EQ(metapatch_slot_type(p, METAPATCH_SECTION_MAPPINGS, 32), nullptr);
    EXPECT_EQ(metapatch_slot_type(p, METAPATCH_SECTION_GENERAL, 8), nullptr);
    EXPECT_EQ(metapatch_slot_type(p, METAPATCH_SECTION_OSC, 3), nullptr);
    EXPECT_EQ(metapatch_slot_type(p, 5, 0), nullptr);
    EXPECT_EQ(metapatch_slot_type(p, -1, 0), nullptr);
    EXPECT_EQ(metapatch_slot_type(p, 0, -1), nullptr);
    EXPECT_EQ(metapatch_module_type(p.bytes, nullptr, 0), nullptr);
    EXPECT_EQ(metapatch_type_by_index(METAPATCH_SECTION_OSC, 54), nullptr);
    EXPECT_EQ(metapatch_type_by_index(9, 0), nullptr);
    EXPECT_STREQ(metapatch_type_by_index(METAPATCH_SECTION_OSC, 21)->id, "melodica");
}

TEST(CatalogueLookup, ParamRecords)
{
    metapatch_patch_t p{};
    p.slot(METAPATCH_SECTION_OSC, 0)[0] = 27; // sine: 4 parameters
    EXPECT_STREQ(metapatch_param(p, { METAPATCH_SECTION_OSC, 0, 3 })->id, "fine");
    EXPECT_EQ(metapatch_param(p, { METAPATCH_SECTION_OSC, 0, 4 }), nullptr);
    EXPECT_EQ(metapatch_param(p, { METAPATCH_SECTION_OSC, 0, 255 }), nullptr);
    EXPECT_EQ(metapatch_param(p, { METAPATCH_SECTION_OSC, 9, 0 }), nullptr);
    EXPECT_EQ(metapatch_param(p, { 7, 0, 0 }), nullptr);
    // Byte 11 of the matrix is morph, of the alternate matrix macro12.
    EXPECT_STREQ(metapatch_param(p, { METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS, 11 })->id, "morph");
    EXPECT_STREQ(metapatch_param(p, { METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS2, 11 })->id, "macro12");
    EXPECT_EQ(metapatch_param(p, { METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS2, 14 }), nullptr);
    EXPECT_EQ(metapatch_param_value_type(metapatch_param(p, { METAPATCH_SECTION_GENERAL, 0, 1 })), &metapatch_vt_color);
    EXPECT_EQ(metapatch_param_value_type(nullptr), nullptr);
    EXPECT_EQ(metapatch_type_param(nullptr, 0), nullptr);
    EXPECT_EQ(metapatch_type_param(&metapatch_osc_types[0], -1), nullptr);
}

TEST(CatalogueLookup, ModuleIndexAndCodeTables)
{
    struct
    {
        int section, slot, index, code;
    } cases[] = {
        { 0, 0, 0, 0 },   { 0, 4, 4, 4 },   { 0, 5, 5, 7 },   { 0, 6, 6, 5 },   { 0, 7, 7, 6 },
        { 1, 0, 8, 8 },   { 1, 2, 10, 10 }, { 2, 0, 11, 11 }, { 2, 4, 15, 15 }, { 3, 0, 16, 16 },
        { 3, 15, 31, 31 }, { 4, 0, 32, 32 }, { 4, 31, 63, 63 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(metapatch_module_index(c.section, c.slot), c.index);
        EXPECT_EQ(metapatch_module_code(c.section, c.slot), c.code);
        metapatch_module_coords_t m{};
        ASSERT_TRUE(metapatch_module_coords_of_index(c.index, &m));
        EXPECT_EQ(m, (metapatch_module_coords_t{ (uint8_t) c.section, (uint8_t) c.slot }));
        ASSERT_TRUE(metapatch_module_coords_of_code(c.code, &m));
        EXPECT_EQ(m, (metapatch_module_coords_t{ (uint8_t) c.section, (uint8_t) c.slot }));
    }
    EXPECT_EQ(metapatch_module_index(1, 3), -1);
    EXPECT_EQ(metapatch_module_code(5, 0), -1);
    EXPECT_EQ(metapatch_module_code(0, -1), -1);
    EXPECT_FALSE(metapatch_module_coords_of_index(64, nullptr));
    EXPECT_FALSE(metapatch_module_coords_of_code(-1, nullptr));
    // Both directions are inverse over all 64 modules; cells past a section's slots hold 0.
    for (int i = 0; i < METAPATCH_MODULE_COUNT; ++i)
    {
        const auto a = metapatch_module_coords_by_index[i];
        EXPECT_EQ(metapatch_module_index_by_coords[a.section][a.slot], i);
        const auto b = metapatch_module_coords_by_code[i];
        EXPECT_EQ(metapatch_module_code_by_coords[b.section][b.slot], i);
        const auto pp = metapatch_page_position_by_coords[b.section][b.slot];
        EXPECT_EQ(pp.page * 8 + pp.position, i);
    }
    EXPECT_EQ(metapatch_module_index_by_coords[1][3], 0);
    EXPECT_EQ(metapatch_module_code_by_coords[2][31], 0);
    EXPECT_EQ(metapatch_page_position_by_coords[0][8].page, 0);
}

TEST(CatalogueLookup, PagesAndLayout)
{
    EXPECT_STREQ(metapatch_pages[0].title, "General");
    EXPECT_STREQ(metapatch_pages[1].title, "Oscillators / Effects");
    EXPECT_STREQ(metapatch_pages[3].title, "Modulators 9 to 16");
    EXPECT_STREQ(metapatch_pages[7].title, "Mappings 25 to 32");
    const uint8_t general_order[8] = { 0, 1, 2, 3, 4, 6, 7, 5 };
    for (int q = 0; q < 8; ++q)
    {
        EXPECT_EQ(metapatch_pages[0].modules[q], (metapatch_module_coords_t{ 0, general_order[q] }));
        EXPECT_EQ(metapatch_pages[4].modules[q], (metapatch_module_coords_t{ 4, (uint8_t) q }));
    }
    EXPECT_EQ(metapatch_pages[1].modules[2], (metapatch_module_coords_t{ 1, 2 }));
    EXPECT_EQ(metapatch_pages[1].modules[3], (metapatch_module_coords_t{ 2, 0 }));
    EXPECT_EQ(metapatch_pages[3].modules[7], (metapatch_module_coords_t{ 3, 15 }));
    for (const auto& p : metapatch_pages)
        EXPECT_EQ(p.count, 8);

    EXPECT_EQ(metapatch_layout.version, 1u);
    EXPECT_EQ(metapatch_layout.sections, metapatch_sections);
    EXPECT_EQ(metapatch_layout.pages, metapatch_pages);
    EXPECT_EQ(metapatch_layout.module_index_by_coords, &metapatch_module_index_by_coords);
    EXPECT_EQ(metapatch_layout.module_code_by_coords, &metapatch_module_code_by_coords);
    EXPECT_EQ(metapatch_layout.module_list_entries, metapatch_vt_module_list.entries);
    EXPECT_STREQ(metapatch_layout.module_list_entries[7].id, "general_arp");
}

TEST(CatalogueLookup, ModuleList)
{
    const metapatch_value_type_t& ml = metapatch_vt_module_list;
    ASSERT_EQ(ml.entry_count, 64u);
    struct
    {
        int i;
        const char *id, *label, *short_label;
    } cases[] = {
        { 0, "general_general", "Patch", "PATCH" },     { 5, "general_macros", "Matrix", "MTX" },
        { 6, "general_macros2", "Matrix (alt.)", "MTXalt" }, { 7, "general_arp", "Arpeggiator", "ARP" },
        { 10, "osc_osc3", "OSC3", "OSC3" },            { 11, "fx_sfx1", "SFX1", "SFX1" },
        { 31, "mod_mod16", "MOD16", "MOD16" },         { 32, "mappings_map1", "Mapping 1", "MAP1" },
        { 63, "mappings_map32", "Mapping 32", "MAP32" },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(ml.entries[c.i].id, c.id);
        EXPECT_STREQ(ml.entries[c.i].label, c.label);
        EXPECT_STREQ(ml.entries[c.i].short_label, c.short_label);
        EXPECT_EQ(ml.entries[c.i].code, (uint64_t) c.i);
    }
    EXPECT_EQ(metapatch_list_decode(&ml, 45), 45);
    EXPECT_EQ(metapatch_list_encode(&ml, 45), 45);
    EXPECT_EQ(metapatch_list_encode(&ml, 64), METAPATCH_NO_ENTRY);
}

TEST(CatalogueLookup, ListEncodeDecode)
{
    struct
    {
        const metapatch_value_type_t* vt;
        uint8_t code, index; // index METAPATCH_NO_ENTRY: unknown code
    } cases[] = {
        { &metapatch_vt_osc_type, 53, 21 },      { &metapatch_vt_osc_type, 54, METAPATCH_NO_ENTRY },
        { &metapatch_vt_osc_type, 0, 0 },        { &metapatch_vt_osc_type, 30, 1 },
        { &metapatch_vt_osc_type, 52, 15 },      { &metapatch_vt_pitch_source, 3, 6 },
        { &metapatch_vt_pitch_source, 5, 3 },    { &metapatch_vt_value_source, 41, 8 },
        { &metapatch_vt_value_source, 8, 11 },   { &metapatch_vt_value_source, 47, METAPATCH_NO_ENTRY },
        { &metapatch_vt_trigger_source, 6, 20 }, { &metapatch_vt_trigger_source, 11, 6 },
        { &metapatch_vt_fx_type, 20, 35 },       { &metapatch_vt_mod_type, 46, 19 },
        { &metapatch_vt_boolean, 1, 1 },         { &metapatch_vt_boolean, 2, METAPATCH_NO_ENTRY },
        { &metapatch_vt_tuning, 9, 9 },          { &metapatch_vt_gate_source, 127, METAPATCH_NO_ENTRY },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(metapatch_list_decode(c.vt, c.code), c.index) << c.vt->id << " code " << (int) c.code;
        if (c.index != METAPATCH_NO_ENTRY)
        {
            EXPECT_EQ(metapatch_list_encode(c.vt, c.index), c.code) << c.vt->id;
        }
    }
    // Values that are not entries are stored as 0x80; codes of 128 and more decode to none.
    EXPECT_EQ(metapatch_list_encode(&metapatch_vt_osc_type, 54), METAPATCH_NO_ENTRY);
    EXPECT_EQ(metapatch_list_encode(&metapatch_vt_boolean, 127), METAPATCH_NO_ENTRY);
    EXPECT_EQ(metapatch_list_decode(&metapatch_vt_osc_type, 200), METAPATCH_NO_ENTRY);
    // Non-lists pass through.
    EXPECT_EQ(metapatch_list_encode(&metapatch_vt_default, 99), 99);
    EXPECT_EQ(metapatch_list_decode(&metapatch_vt_volume, 99), 99);
    EXPECT_EQ(metapatch_list_entry(&metapatch_vt_color, 9), nullptr);
    EXPECT_STREQ(metapatch_list_entry(&metapatch_vt_color, 8)->label, "Pink");
    EXPECT_EQ(metapatch_vt_arpeggiator_time.entry_count, 15u);
    EXPECT_STREQ(metapatch_vt_arpeggiator_time.entries[14].id, "trigger");
    EXPECT_EQ(metapatch_vt_time_sync.entry_count, 14u);
}

TEST(CatalogueLookup, ValueSourceMarks)
{
    const metapatch_value_type_t& vs = metapatch_vt_value_source;
    int starts = 0;
    for (uint64_t i = 0; i < vs.entry_count; ++i)
        starts += vs.entries[i].subgroup_start;
    EXPECT_EQ(starts, 4);
    EXPECT_EQ(vs.entries[32].subgroup_start, 1); // macro5
    EXPECT_STREQ(vs.entries[32].id, "macro5");
    EXPECT_EQ(vs.entries[35].subgroup_start, 1); // macro8
    EXPECT_EQ(vs.entries[39].subgroup_start, 1); // macro12
    EXPECT_EQ(vs.entries[45].subgroup_start, 1); // constant

    const struct
    {
        int i;
        uint8_t p[4];
    } producers[] = {
        { 11, { 0, 1, 0, 0x10 } },  { 12, { 3, 0, 0, 0x10 } },  { 27, { 3, 15, 0, 0x10 } },
        { 28, { 0, 6, 0, 0x01 } },  { 38, { 0, 6, 10, 0x01 } }, { 39, { 0, 6, 12, 0x01 } },
        { 41, { 0, 6, 14, 0x01 } }, { 1, { 0, 0, 0, 0 } },     { 45, { 0, 0, 0, 0 } },
    };
    for (const auto& c : producers)
        EXPECT_EQ(std::memcmp(vs.entries[c.i].producer, c.p, 4), 0) << vs.entries[c.i].id;
    // The matrix parameter that a macro source produces is that macro.
    for (int k = 0; k < 14; ++k)
    {
        const metapatch_value_entry_t& e = vs.entries[28 + k];
        EXPECT_STREQ(metapatch_general_types[6].params[e.producer[2]].id, e.id);
    }
    EXPECT_EQ(vs.describer, &metapatch_describe_value_source);
}

TEST(CatalogueLookup, EntryGroupSpotChecks)
{
    const metapatch_value_type_t& ts = metapatch_vt_trigger_source;
    ASSERT_EQ(ts.group_count, 3u);
    EXPECT_STREQ(ts.groups[1].id, "sync");
    EXPECT_EQ(ts.groups[1].count, 14u);
    EXPECT_EQ(ts.groups[1].entries[0], 6);
    EXPECT_STREQ(ts.groups[2].description, "Generated by some modulators (indicated as TC.OUT)");
    EXPECT_EQ(ts.entries[0].group, METAPATCH_NO_GROUP);
    EXPECT_EQ(ts.entries[25].group, 2);
    EXPECT_STREQ(metapatch_vt_osc_type.groups[7].label, "Paraphony");
    EXPECT_EQ(metapatch_vt_osc_type.entries[53].group, 7);
    EXPECT_EQ(metapatch_vt_mod_type.group_count, 11u);
    EXPECT_EQ(metapatch_vt_value_source.entries[46].group, 4);
    EXPECT_EQ(metapatch_vt_pitch_source.entries[2].group, METAPATCH_NO_GROUP);
    EXPECT_EQ(metapatch_vt_color.group_count, 0u);
}

TEST(CatalogueLookup, DestinationsAndExtras)
{
    const metapatch_module_type_t* general = &metapatch_general_types[0];
    EXPECT_EQ(destinations(general), (std::vector<int>{ 32, 0, 2, 3, 4 }));
    const struct
    {
        const metapatch_module_type_t* type;
        int d, kind, index;
    } cases[] = {
        { general, 0, METAPATCH_DESTINATION_EXTRA, 0 },
        { general, 1, METAPATCH_DESTINATION_PARAM, 0 },
        { general, 4, METAPATCH_DESTINATION_PARAM, 4 },
        { general, 5, METAPATCH_DESTINATION_NONE, 0 },
        { general, 127, METAPATCH_DESTINATION_NONE, 0 },
        { general, -1, METAPATCH_DESTINATION_NONE, 0 },
        { &metapatch_general_types[6], 0, METAPATCH_DESTINATION_PARAM, 11 },
        { &metapatch_general_types[6], 4, METAPATCH_DESTINATION_EXTRA, 3 },
        { &metapatch_general_types[7], 0, METAPATCH_DESTINATION_NONE, 0 },
        { &metapatch_osc_types[0], 0, METAPATCH_DESTINATION_NONE, 0 },
        { &metapatch_osc_types[37], 5, METAPATCH_DESTINATION_PARAM, 7 },
        { &metapatch_mapping_types[0], 6, METAPATCH_DESTINATION_PARAM, 10 },
        { nullptr, 0, METAPATCH_DESTINATION_NONE, 0 },
    };
    for (const auto& c : cases)
    {
        const metapatch_destination_t r = metapatch_resolve_destination(c.type, c.d);
        EXPECT_EQ(r.kind, c.kind) << (c.type ? c.type->id : "null") << " " << c.d;
        EXPECT_EQ(r.index, c.index) << (c.type ? c.type->id : "null") << " " << c.d;
    }
    EXPECT_STREQ(general->extras[0].label, "OSC Expression");
    EXPECT_STREQ(general->extras[0].short_label, "Expr");
    EXPECT_STREQ(metapatch_general_types[6].extras[3].id, "out4");
    EXPECT_STREQ(metapatch_general_types[6].extras[3].short_label, "CCOut4");
    EXPECT_EQ(metapatch_osc_types[0].extra_count, 0u);
    for (int t = 1; t < METAPATCH_OSC_TYPE_COUNT; ++t)
    {
        ASSERT_EQ(metapatch_osc_types[t].extra_count, 1u) << metapatch_osc_types[t].id;
        EXPECT_STREQ(metapatch_osc_types[t].extras[0].label, "Expression");
        EXPECT_EQ(metapatch_osc_types[t].destinations[0], 32);
    }
}
