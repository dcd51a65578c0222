// The parameter menus, walked with PopupMenu::MenuItemIterator: groups, ids,
// ticks, labels and item sizes.
#include "editor_test_support.h"
#include "ui/components/NOEPopupMenu.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

struct Row
{
    int depth; // submenu depth of the item
    int id;
    std::string label;
    bool ticked;
};

void walk(const juce::PopupMenu& menu, int depth, std::vector<Row>& rows)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        std::string label = item.text.toStdString();
        if (auto* custom = dynamic_cast<NOEPopupMenuItem*>(item.customComponent.get()))
            label = custom->label.toStdString();
        rows.push_back({ depth, item.itemID, label, item.isTicked });
        if (item.subMenu != nullptr)
            walk(*item.subMenu, depth + 1, rows);
    }
}

std::vector<Row> rowsOf(const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    walk(menu, 0, rows);
    return rows;
}

const Row* find(const std::vector<Row>& rows, const std::string& label)
{
    for (const auto& r : rows)
        if (r.label == label)
            return &r;
    return nullptr;
}

TEST(NOEParamMenus, ValueSourceMenuGroupsAndSkipsEmptyModulators)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    patch.slot(METAPATCH_SECTION_MOD, 1)[0] = 1; // a second modulator; slots 3..16 stay empty
    const auto rows = rowsOf(createValueMenu(metapatch_vt_value_source, 13, &patch));

    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].depth, 0);
    EXPECT_EQ(rows[0].id, 256); // "None" first
    std::vector<std::string> groups;
    for (const auto& r : rows)
        if (r.depth == 0 && r.id == -1)
            groups.push_back(r.label);
    EXPECT_EQ(groups, (std::vector<std::string>{ "Controller", "Modulators", "Matrix", "Paraphonic", "Other" }));

    int modulators = 0;
    for (const auto& r : rows)
        if (r.id >= 256 + 12 && r.id <= 256 + 27)
        {
            ++modulators;
            EXPECT_NE(r.label.find(" ("), std::string::npos) << r.label; // named by the describer
        }
    EXPECT_EQ(modulators, 2);
    // The current entry (MOD2) and its group are ticked, nothing else.
    for (const auto& r : rows)
        EXPECT_EQ(r.ticked, r.id == 256 + 13 || r.label == "Modulators") << r.label;
}

TEST(NOEParamMenus, FirstLabelOverrideAndColourSwatches)
{
    const juce::String override = "Last focused modulator";
    auto menu = createValueMenu(metapatch_vt_value_source, 255, nullptr, &override);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    auto* first = dynamic_cast<NOEPopupMenuItem*>(it.getItem().customComponent.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label, override);
    EXPECT_TRUE(first->shortLabel.isEmpty());
    EXPECT_TRUE(first->description.isEmpty());

    auto colours = createValueMenu(metapatch_vt_color, 4, nullptr);
    int index = 0;
    for (juce::PopupMenu::MenuItemIterator c(colours); c.next(); ++index)
    {
        auto* item = dynamic_cast<NOEPopupMenuItem*>(c.getItem().customComponent.get());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->colourIndex, index);
        EXPECT_EQ(c.getItem().itemID, 256 + index);
        EXPECT_EQ(c.getItem().isTicked, index == 4);
    }
    EXPECT_EQ(index, 9);
}

TEST(NOEParamMenus, ItemIdealSizes)
{
    struct Case
    {
        const char* label;
        const char* description;
        bool subMenu;
        int height;
    } cases[] = { { "Sine", "", false, 20 }, { "Sine", "A pure tone", false, 34 }, { "Modulators", "", true, 20 } };
    for (const auto& c : cases)
    {
        NOEPopupMenuItem item(c.label, "SIN", c.description, 9);
        item.hasSubMenu = c.subMenu;
        int w = 0, h = 0;
        item.getIdealSize(w, h);
        EXPECT_EQ(h, c.height) << c.label;
        const int text = (int) std::ceil(noeFont(14.0f, true, 0.0f).getStringWidthFloat(c.label)) +
                         (int) std::ceil(noeFont(12.0f, true, 0.0f).getStringWidthFloat("SIN")) + 12;
        EXPECT_GE(w, text + 16 + (c.subMenu ? 16 : 0)) << c.label;
    }
}

TEST(NOEParamMenus, DestinationMenuSkipsFreeMappingsAndEmptyModules)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        patch.slot(METAPATCH_SECTION_MAPPINGS, i)[0] = 0;
    const int osc1 = metapatch_module_code(METAPATCH_SECTION_OSC, 0);
    auto rows = rowsOf(createDestinationMenu(osc1, 1, patch));

    std::vector<std::string> sections;
    for (const auto& r : rows)
        if (r.depth == 0)
            sections.push_back(r.label);
    EXPECT_EQ(sections, (std::vector<std::string>{ "General", "Oscillators", "Modulators" }));
    const auto* oscillators = find(rows, "Oscillators");
    ASSERT_NE(oscillators, nullptr);
    EXPECT_TRUE(oscillators->ticked);
    bool sawOsc1 = false;
    for (const auto& r : rows)
    {
        if (r.depth == 1 && r.label.rfind("OSC1 (", 0) == 0)
            sawOsc1 = r.ticked;
        if (r.depth == 1)
        {
            EXPECT_EQ(r.label.rfind("OSC2", 0), std::string::npos); // empty slots are left out
        }
        if (r.id >= NOEMenuDestinationBase)
        {
            const int code = (r.id >> 8) & 0xFF, index = r.id & 0xFF;
            metapatch_module_coords_t m{};
            ASSERT_TRUE(metapatch_module_coords_of_code(code, &m));
            const auto* type = metapatch_slot_type(patch, m.section, m.slot);
            ASSERT_NE(type, nullptr);
            ASSERT_LT((size_t) index, type->destination_count);
            const uint8_t d = type->destinations[index];
            if (d < METAPATCH_EXTRA_DESTINATION)
            {
                const auto* vt = type->params[d].value_type;
                EXPECT_TRUE(vt->kind == METAPATCH_KIND_CONTINUOUS && vt->numeric) << r.label;
            }
            EXPECT_EQ(r.ticked, code == osc1 && index == 1) << r.label;
        }
    }
    EXPECT_TRUE(sawOsc1);

    // With a mapping in use, its module appears under "Mappings".
    patch.slot(METAPATCH_SECTION_MAPPINGS, 4)[0] = 2;
    rows = rowsOf(createDestinationMenu(255, 255, patch));
    EXPECT_NE(find(rows, "Mappings"), nullptr);
    EXPECT_NE(find(rows, "Mapping 5"), nullptr);
}

TEST(NOEParamMenus, MappingListMenus)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        patch.slot(METAPATCH_SECTION_MAPPINGS, i)[0] = 0;
    // Mapping slot 9 ("Mapping 10"): control A to the patch volume (destination index 1).
    uint8_t* m = patch.slot(METAPATCH_SECTION_MAPPINGS, 9);
    m[0] = 2;
    m[1] = 0;
    m[2] = 1;
    // Slot 12 uses control A as its sidechain only.
    uint8_t* s = patch.slot(METAPATCH_SECTION_MAPPINGS, 12);
    s[0] = 1;
    s[1] = 200; // not a module-list code
    s[9] = 2;

    const auto params = rowsOf(createParamMappingListMenu({ METAPATCH_SECTION_GENERAL, 0, 0 }, patch));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].id, NOEMenuParamMappingBase + 9);
    EXPECT_EQ(params[0].label, "Mapping 10");

    const auto sources = rowsOf(createSourceMappingListMenu(2, patch));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].id, NOEMenuSourceMappingBase + 9);
    EXPECT_EQ(sources[1].id, NOEMenuSourceMappingBase + 12);
    const auto sourceMenu = createSourceMappingListMenu(2, patch);
    juce::PopupMenu::MenuItemIterator it(sourceMenu);
    std::vector<juce::String> descriptions;
    while (it.next())
        descriptions.push_back(dynamic_cast<NOEPopupMenuItem*>(it.getItem().customComponent.get())->description);
    EXPECT_EQ(descriptions, (std::vector<juce::String>{ "Patch", "" })); // a byte that names no module: empty
    EXPECT_TRUE(createSourceMappingListMenu(47, patch).getNumItems() == 0);
    EXPECT_TRUE(createSourceMappingListMenu(255, patch).getNumItems() == 0);
    EXPECT_EQ(moduleListEntry(64), nullptr);
    EXPECT_EQ(valueSourceEntry(47), nullptr);
    EXPECT_NE(valueSourceEntry(46), nullptr);
}
} // namespace
