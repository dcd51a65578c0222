// Whole-catalogue invariants: the stated totals, stable codes, decode tables, groups, and the
// agreement between every record and the tables that point at it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "patch/catalogue.h"

namespace {

int total_types()
{
    int n = 0;
    for (const auto& s : metapatch_sections)
        n += s.type_count;
    return n;
}

template <typename F>
void for_each_type(F f)
{
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int t = 0; t < metapatch_sections[c].type_count; ++t)
            f(c, metapatch_sections[c].types[t]);
}

} // namespace

TEST(CatalogueTotals, StatedCounts)
{
    EXPECT_EQ(total_types(), 146);
    int params = 0;
    for_each_type([&](int, const metapatch_module_type_t& t) { params += (int) t.param_count; });
    EXPECT_EQ(params, 995);

    int kinds[3] = {}, entries = 0;
    std::set<const void*> formatters;
    std::set<std::string> ids;
    for (const metapatch_value_type_t* vt : metapatch_value_types)
    {
        ASSERT_NE(vt, nullptr);
        ASSERT_LT(vt->kind, 3);
        ++kinds[vt->kind];
        entries += (int) vt->entry_count;
        if (vt->formatter)
            formatters.insert((const void*) vt->formatter);
        EXPECT_TRUE(ids.insert(vt->id).second) << vt->id;
    }
    EXPECT_EQ(kinds[METAPATCH_KIND_CONTINUOUS], 57);
    EXPECT_EQ(kinds[METAPATCH_KIND_RANGE], 5);
    EXPECT_EQ(kinds[METAPATCH_KIND_LIST], 43);
    EXPECT_EQ(entries, 477);
    EXPECT_EQ(formatters.size(), 57u);

    // Every value type a parameter names is one of the 105.
    std::set<const metapatch_value_type_t*> known(std::begin(metapatch_value_types), std::end(metapatch_value_types));
    for_each_type([&](int, const metapatch_module_type_t& t) {
        for (uint64_t k = 0; k < t.param_count; ++k)
            EXPECT_TRUE(known.count(t.params[k].value_type)) << t.id << " " << t.params[k].id;
        for (uint64_t k = 0; k < t.extra_count; ++k)
            EXPECT_EQ(t.extras[k].value_type, &metapatch_vt_default) << t.id;
    });
}

TEST(CatalogueTotals, Sections)
{
    const char* ids[] = { "general", "osc", "fx", "mod", "mappings" };
    const char* labels[] = { "General", "Oscillators", "Effects", "Modulators", "Mappings" };
    const int types[] = { 8, 54, 36, 47, 1 };
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t& s = metapatch_sections[c];
        EXPECT_STREQ(s.id, ids[c]);
        EXPECT_STREQ(s.label, labels[c]);
        EXPECT_EQ(s.type_count, types[c]);
        EXPECT_EQ(s.slot_count, metapatch_section_slots[c]);
        EXPECT_EQ(s.stride, metapatch_section_stride[c]);
        EXPECT_EQ(s.typed, c >= 1 && c <= 3);
        EXPECT_EQ(s.movable, c != 0);
        EXPECT_EQ(metapatch_section_offsets[c], metapatch_section_offset[c]);
    }
}

// Each list's stable codes are distinct and below 128, and its decode table inverts them exactly.
TEST(CatalogueTotals, ListCodesAndDecodeTables)
{
    for (const metapatch_value_type_t* vt : metapatch_value_types)
    {
        if (vt->kind != METAPATCH_KIND_LIST)
        {
            EXPECT_EQ(vt->entry_count, 0u) << vt->id;
            EXPECT_EQ(vt->decode, nullptr) << vt->id;
            continue;
        }
        ASSERT_GT(vt->entry_count, 0u);
        EXPECT_EQ(vt->min, 0) << vt->id;
        EXPECT_EQ(vt->max, vt->entry_count - 1) << vt->id;
        std::set<uint64_t> codes;
        for (uint64_t i = 0; i < vt->entry_count; ++i)
        {
            const metapatch_value_entry_t& e = vt->entries[i];
            EXPECT_EQ(e.index, i) << vt->id;
            EXPECT_LT(e.code, 128u) << vt->id << " " << e.id;
            EXPECT_TRUE(codes.insert(e.code).second) << vt->id << " duplicate code " << e.code;
            EXPECT_GT(std::strlen(e.label), 0u) << vt->id;
            EXPECT_GT(std::strlen(e.short_label), 0u) << vt->id;
        }
        if (std::strcmp(vt->id, "module_list") == 0)
        {
            EXPECT_EQ(vt->decode, nullptr);
            continue;
        }
        ASSERT_NE(vt->decode, nullptr) << vt->id;
        for (int c = 0; c < 128; ++c)
        {
            const uint8_t d = vt->decode[c];
            if (codes.count(c))
            {
                ASSERT_LT(d, vt->entry_count) << vt->id << " code " << c;
                EXPECT_EQ(vt->entries[d].code, (uint64_t) c) << vt->id;
            }
            else
                EXPECT_EQ(d, METAPATCH_NO_ENTRY) << vt->id << " code " << c;
        }
    }
}

// The three type lists number their entries by a permutation of 0..N-1, which is also what the
// type records carry as type code; the entries mirror the types' ids and labels.
TEST(CatalogueTotals, TypeListsMirrorTheTypes)
{
    const metapatch_value_type_t* lists[] = { &metapatch_vt_osc_type, &metapatch_vt_fx_type, &metapatch_vt_mod_type };
    for (int c = 1; c <= 3; ++c)
    {
        const metapatch_value_type_t* vt = lists[c - 1];
        const metapatch_section_t& s = metapatch_sections[c];
        ASSERT_EQ(vt->entry_count, s.type_count) << vt->id;
        std::set<uint64_t> codes;
        for (int i = 0; i < s.type_count; ++i)
        {
            const metapatch_value_entry_t& e = vt->entries[i];
            const metapatch_module_type_t& t = s.types[i];
            EXPECT_STREQ(e.id, t.id);
            EXPECT_STREQ(e.label, t.label);
            EXPECT_STREQ(e.short_label, t.short_label);
            EXPECT_EQ(e.code, t.type_code) << t.id;
            EXPECT_EQ(e.none_flag, i == 0) << t.id;
            EXPECT_EQ(vt->role, METAPATCH_ROLE_TYPE_LIST);
            codes.insert(e.code);
        }
        EXPECT_EQ(codes.size(), (size_t) s.type_count);
        EXPECT_EQ(*codes.rbegin(), (uint64_t) s.type_count - 1);
        EXPECT_STREQ(s.types[0].id, "none");
        EXPECT_EQ(s.types[0].type_code, 0);
    }
    for (const auto& t : metapatch_general_types)
        EXPECT_EQ(t.type_code, METAPATCH_NO_TYPE_CODE);
}

// Every entry's group byte names the group that lists it; a group lists only its own entries.
TEST(CatalogueTotals, EntryGroups)
{
    int groups = 0;
    for (const metapatch_value_type_t* vt : metapatch_value_types)
    {
        groups += (int) vt->group_count;
        for (uint64_t i = 0; i < vt->entry_count; ++i)
        {
            const uint8_t g = vt->entries[i].group;
            if (g == METAPATCH_NO_GROUP)
                continue;
            ASSERT_LT(g, vt->group_count) << vt->id;
            const metapatch_entry_group_t& grp = vt->groups[g];
            bool listed = false;
            for (uint64_t j = 0; j < grp.count; ++j)
                listed |= grp.entries[j] == i;
            EXPECT_TRUE(listed) << vt->id << " entry " << i;
        }
        for (uint64_t g = 0; g < vt->group_count; ++g)
            for (uint64_t j = 0; j < vt->groups[g].count; ++j)
            {
                const uint8_t e = vt->groups[g].entries[j];
                ASSERT_LT(e, vt->entry_count) << vt->id;
                EXPECT_EQ(vt->entries[e].group, g) << vt->id;
            }
    }
    EXPECT_EQ(groups, 47);
}

// Records agree with their type: indexes, display cells and layout, defaults in range, destination
// bytes that name a parameter or an extra destination, parameter groups inside the parameter array.
TEST(CatalogueTotals, EveryTypeIsConsistent)
{
    for_each_type([](int c, const metapatch_module_type_t& t) {
        SCOPED_TRACE(std::string(metapatch_sections[c].id) + "/" + t.id);
        EXPECT_EQ(t.section, c);
        EXPECT_EQ(&metapatch_sections[c].types[t.type_index], &t);
        ASSERT_GE(t.param_count, 1u);
        EXPECT_LE(t.param_count, metapatch_sections[c].stride);
        EXPECT_TRUE(t.cost_fn == nullptr || t.cost == 0.0f);
        std::set<std::string> ids;
        for (uint64_t k = 0; k < t.param_count; ++k)
        {
            const metapatch_param_t& p = t.params[k];
            EXPECT_EQ(p.param_index, k);
            EXPECT_EQ(p.type_index, t.type_index);
            EXPECT_TRUE(ids.insert(p.id).second) << p.id;
            EXPECT_LE(p.modulatable, 1);
            ASSERT_NE(p.value_type, nullptr);
            EXPECT_GE(p.default_value, p.value_type->min) << p.id;
            EXPECT_LE(p.default_value, p.value_type->max) << p.id;
            if (p.display_cell != METAPATCH_EMPTY_CELL)
            {
                ASSERT_LT(p.display_cell, 32) << p.id;
                EXPECT_EQ(t.display_layout[p.display_cell], k) << p.id;
            }
            const size_t sl = std::strlen(p.short_label);
            EXPECT_GT(sl, 0u) << p.id;
            EXPECT_LE(sl, 8u) << p.id;
        }
        for (int i = 0; i < 32; ++i)
            if (t.display_layout[i] != METAPATCH_EMPTY_CELL)
            {
                ASSERT_LT(t.display_layout[i], t.param_count);
                EXPECT_EQ(t.params[t.display_layout[i]].display_cell, i);
            }
        std::set<int> dests;
        for (uint64_t d = 0; d < t.destination_count; ++d)
        {
            const uint8_t b = t.destinations[d];
            EXPECT_TRUE(dests.insert(b).second) << "duplicate destination " << (int) b;
            if (b < METAPATCH_EXTRA_DESTINATION)
            {
                EXPECT_LT(b, t.param_count);
            }
            else
            {
                EXPECT_LT(b - METAPATCH_EXTRA_DESTINATION, (int) t.extra_count);
            }
        }
        for (uint64_t g = 0; g < t.group_count; ++g)
            EXPECT_LE(t.groups[g].first + t.groups[g].count, t.param_count) << t.groups[g].label;
        if (metapatch_sections[c].typed)
        {
            EXPECT_STREQ(t.params[0].id, "type");
            EXPECT_EQ(t.params[0].default_value, 0);
            EXPECT_EQ(t.params[0].modulatable, 0);
        }
    });
}

// Roles and reference values as the catalogue states them.
TEST(CatalogueTotals, RolesAndReferenceValues)
{
    struct
    {
        const metapatch_value_type_t* vt;
        int role, reference;
    } cases[] = {
        { &metapatch_vt_osc_type, 1, 0 },         { &metapatch_vt_module_list, 2, 0 },
        { &metapatch_vt_boolean, 2, 0 },          { &metapatch_vt_param, 3, 0 },
        { &metapatch_vt_bus, 3, 0 },              { &metapatch_vt_color, 4, 0 },
        { &metapatch_vt_bus_with_both, 5, 0 },    { &metapatch_vt_trigger_source, 10, 1 },
        { &metapatch_vt_value_source, 11, 0 },    { &metapatch_vt_pitch_source, 12, 1 },
        { &metapatch_vt_gate_source, 13, 1 },     { &metapatch_vt_fx_dry_wet, 19, 0 },
        { &metapatch_vt_booster_amount, 19, 64 }, { &metapatch_vt_macro, 20, 0 },
        { &metapatch_vt_arpeggiator_gate, 0, 32 }, { &metapatch_vt_arpeggiator_time, 0, 6 },
        { &metapatch_vt_time_sync, 0, 6 },        { &metapatch_vt_smooth_shape, 0, 1 },
        { &metapatch_vt_sequencer_steps, 0, 1 },  { &metapatch_vt_modal_resonator_voice_count, 0, 1 },
        { &metapatch_vt_arpeggiator_offset, 0, 64 }, { &metapatch_vt_default, 0, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.vt->role, c.role) << c.vt->id;
        EXPECT_EQ(c.vt->reference, c.reference) << c.vt->id;
    }
    // Bipolar types centre on 64; numeric is every continuous type but macro and arpeggiator_offset.
    for (const metapatch_value_type_t* vt : metapatch_value_types)
    {
        EXPECT_TRUE(!vt->bipolar || vt->reference == 64) << vt->id;
        const bool numeric = vt->kind == METAPATCH_KIND_CONTINUOUS && vt != &metapatch_vt_macro &&
                             vt != &metapatch_vt_arpeggiator_offset;
        EXPECT_EQ(vt->numeric, numeric) << vt->id;
        EXPECT_EQ(vt->formatter != nullptr, vt->kind == METAPATCH_KIND_CONTINUOUS) << vt->id;
        EXPECT_EQ(vt->describer != nullptr, vt == &metapatch_vt_value_source) << vt->id;
    }
}
