#include "ui/components/NOEPopupMenu.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOEIconFont.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamComponent.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
juce::String text(const char* latin1)
{
    return NOEParamComponent::latin1(latin1);
}

int ceilWidth(const juce::Font& font, const juce::String& s)
{
    return (int) std::ceil(font.getStringWidthFloat(s));
}

juce::PopupMenu::Item makeItem(int id, std::unique_ptr<NOEPopupMenuItem> component, bool ticked)
{
    component->ticked = ticked;
    juce::PopupMenu::Item item;
    item.itemID = id;
    item.isTicked = ticked;
    item.customComponent = component.release();
    return item;
}

void addSubMenu(juce::PopupMenu& menu, juce::PopupMenu&& sub, const juce::String& label,
                const juce::String& description, bool ticked)
{
    auto component = std::make_unique<NOEPopupMenuItem>(label, juce::String(), description, 9);
    component->hasSubMenu = true;
    auto item = makeItem(-1, std::move(component), ticked);
    item.subMenu = std::make_unique<juce::PopupMenu>(std::move(sub));
    menu.addItem(std::move(item));
}

bool isNumericContinuous(const metapatch_value_type_t* vt)
{
    return vt != nullptr && vt->kind == METAPATCH_KIND_CONTINUOUS && vt->numeric;
}
} // namespace

const metapatch_value_entry_t* moduleListEntry(int code)
{
    if (code < 0 || code >= METAPATCH_MODULE_COUNT)
        return nullptr;
    return &metapatch_module_list_entries[(size_t) code];
}

const metapatch_value_entry_t* valueSourceEntry(int source)
{
    if (source < 0 || source >= NOEValueSourceCount)
        return nullptr;
    return metapatch_list_entry(&metapatch_vt_value_source, source);
}

// --- Item ---------------------------------------------------------------------------------------

NOEPopupMenuItem::NOEPopupMenuItem(const juce::String& l, const juce::String& s, const juce::String& d, int c)
    : juce::PopupMenu::CustomComponent(true), label(l), shortLabel(s), description(d),
      colourIndex(c >= 0 && c <= 8 ? c : 9)
{
}

juce::Font NOEPopupMenuItem::labelFont()
{
    return noeFont(14.0f, true, -0.03f);
}

juce::Font NOEPopupMenuItem::shortLabelFont()
{
    return noeFont(12.0f, true, -0.03f);
}

juce::Font NOEPopupMenuItem::descriptionFont()
{
    return noeFont(11.0f, false, -0.02f);
}

// The content area is the item inset by 3; from its left a margin of 4, the
// 8-pixel swatch and tick column and a gap of 5, so the texts start at 20 and
// the last 11 pixels stay free (the submenu arrow takes 16 more).
juce::Rectangle<int> NOEPopupMenuItem::labelArea(int w, int h) const
{
    return { 20, 3, std::max(0, w - 31), std::min(12, std::max(0, h - 6)) };
}

juce::Rectangle<int> NOEPopupMenuItem::shortLabelArea(int w, int h) const
{
    return { 20, 6, std::max(0, w - 31), std::max(std::min(12, std::max(0, h - 6)), 4) - 4 };
}

juce::Rectangle<int> NOEPopupMenuItem::descriptionArea(int w, int h) const
{
    const int H = std::max(0, h - 6), line = std::min(12, H);
    return { 20, line + 7, std::max(0, w - 31 - (hasSubMenu ? 16 : 0)), std::max(0, std::min(12, H - 12)) };
}

void NOEPopupMenuItem::getIdealSize(int& w, int& h)
{
    h = description.isNotEmpty() ? 34 : 20;
    // Wide enough that the label (with the short label beside it) and the
    // description each read whole in their own boxes.
    int text = ceilWidth(labelFont(), label);
    if (showsShortLabel())
        text += ceilWidth(shortLabelFont(), shortLabel) + 12;
    if (hasSubMenu)
        text += 16;
    if (description.isNotEmpty())
        text = std::max(text, ceilWidth(descriptionFont(), description) + (hasSubMenu ? 16 : 0));
    w = std::max(w, text + 31);
}

void NOEPopupMenuItem::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    juce::Colour c = findColour(textColourId);
    const juce::Rectangle<float> background(0.5f, 1.0f, std::max(0.0f, (float) w - 1.0f),
                                            std::max(0.0f, (float) h - 2.0f));
    if (isItemHighlighted())
    {
        g.setColour(findColour(lightAccentColourId));
        g.fillRoundedRectangle(background, 4.0f);
        c = findColour(lightAccentTextColourId);
    }
    else if (ticked)
    {
        g.setColour(findColour(accentColourId).withAlpha((juce::uint8) 51));
        g.fillRoundedRectangle(background, 4.0f);
    }

    const int H = std::max(0, h - 6);
    const int line = std::min(12, H);

    if (colourIndex <= 8)
    {
        // Swatches keep the light palette in every appearance.
        const uint32_t* accent = NOEAccentPalette[0][colourIndex];
        const juce::Rectangle<float> swatch(7.0f, (float) ((H - 8) / 2 + 3), 8.0f, 8.0f);
        g.setColour(juce::Colour(accent[2]));
        g.fillRoundedRectangle(swatch, 2.0f);
        g.setColour(juce::Colour(accent[0]));
        g.drawRoundedRectangle(swatch, 2.0f, 1.0f);
    }
    if (ticked)
    {
        const auto tickColour = colourIndex <= 8 ? juce::Colour(NOEAccentPalette[0][colourIndex][1]) : c;
        const int y = (H - 8) / 2 + 3 - (description.isNotEmpty() ? 8 : 0);
        NOEIconFont::drawIcon(g, juce::String::charToString((juce::juce_wchar) 0xF00C), tickColour.getARGB(), 7, y,
                              8, 8, 8.0f, 2.0f * juce::Desktop::getInstance().getGlobalScaleFactor());
    }

    g.setColour(c);
    g.setFont(labelFont());
    g.drawText(label, labelArea(w, h), juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const float y = (float) ((H - 12) / 2 + line - 3);
        juce::Path arrow;
        arrow.addTriangle((float) w - 11.0f, y, (float) w - 15.0f, y - 3.0f, (float) w - 15.0f, y + 3.0f);
        g.fillPath(arrow);
    }
    if (showsShortLabel())
    {
        g.setColour(c.withMultipliedAlpha(0.5f));
        g.setFont(shortLabelFont());
        g.drawText(shortLabel, shortLabelArea(w, h), juce::Justification::centredRight, true);
    }
    if (description.isNotEmpty())
    {
        g.setColour(c.withMultipliedAlpha(0.75f));
        g.setFont(descriptionFont());
        g.drawText(description, descriptionArea(w, h), juce::Justification::centredLeft, true);
    }
}

// --- Builders -----------------------------------------------------------------------------------

void addValueEntryItem(juce::PopupMenu& menu, const metapatch_value_entry_t& entry,
                       const metapatch_value_type_t& valueType, int currentIndex, const metapatch_patch_t* patch,
                       const juce::String* labelOverride)
{
    juce::String label = text(entry.label), shortLabel = text(entry.short_label), description = text(entry.description);
    if (valueType.describer != nullptr)
    {
        metapatch_value_source_description_t d{};
        d.zero = 1;
        d.valid = 1;
        valueType.describer(&d, entry.index, patch);
        if (d.valid == 0)
            return;
        if (d.zero == 0)
        {
            d.line1[sizeof(d.line1) - 1] = 0;
            d.line2[sizeof(d.line2) - 1] = 0;
            if (d.line1[0] != 0)
                label = text(d.line1);
            if (d.line2[0] != 0)
                description = text(d.line2);
        }
    }
    if (labelOverride != nullptr)
    {
        label = *labelOverride;
        shortLabel.clear();
        description.clear();
    }
    const int colour = valueType.role == METAPATCH_ROLE_COLOR && entry.index <= 8 ? entry.index : 9;
    menu.addItem(makeItem(NOEMenuValueBase + entry.index,
                          std::make_unique<NOEPopupMenuItem>(label, shortLabel, description, colour),
                          currentIndex == entry.index));
}

juce::PopupMenu createValueMenu(const metapatch_value_type_t& vt, int currentIndex, const metapatch_patch_t* patch,
                                const juce::String* firstLabelOverride)
{
    juce::PopupMenu menu;
    if (vt.entries == nullptr)
        return menu;
    auto addEntry = [&](juce::PopupMenu& m, size_t k)
    {
        const auto& entry = vt.entries[k];
        if (entry.subgroup_start)
            m.addSeparator();
        addValueEntryItem(m, entry, vt, currentIndex, patch, k == 0 ? firstLabelOverride : nullptr);
    };
    for (size_t k = 0; k < vt.entry_count; ++k)
        if (vt.entries[k].group >= vt.group_count)
            addEntry(menu, k);
    for (size_t g = 0; g < vt.group_count && vt.groups != nullptr; ++g)
    {
        const auto& group = vt.groups[g];
        juce::PopupMenu sub;
        bool holdsCurrent = false;
        for (size_t i = 0; i < group.count && i < sizeof(group.entries); ++i)
        {
            const size_t k = group.entries[i];
            if (k >= vt.entry_count)
                continue;
            addEntry(sub, k);
            holdsCurrent |= (int) k == currentIndex;
        }
        if (sub.getNumItems() > 0)
            addSubMenu(menu, std::move(sub), text(group.label), text(group.description), holdsCurrent);
    }
    return menu;
}

juce::PopupMenu createDestinationMenu(int currentCode, int currentIndex, const metapatch_patch_t& patch)
{
    juce::PopupMenu menu;
    metapatch_module_coords_t current{ 255, 255 };
    const bool haveCurrent = metapatch_module_coords_of_code(currentCode, &current);
    for (int s = 0; s < METAPATCH_SECTION_COUNT; ++s)
    {
        const auto& section = metapatch_sections[s];
        juce::PopupMenu sectionMenu;
        for (int slot = 0; slot < section.slot_count; ++slot)
        {
            const metapatch_param_coords_t coords{ (uint8_t) s, (uint8_t) slot, 0 };
            const auto* type = NOEParamComponent::moduleType(patch, coords);
            if (type == nullptr || (section.typed && type->param_count == 1))
                continue;
            const uint8_t* bytes = NOEParamComponent::moduleBytes(patch, coords);
            if (s == METAPATCH_SECTION_MAPPINGS && bytes[METAPATCH_MAPPING_SOURCE] == 0)
                continue;
            const int code = metapatch_module_code(s, slot);
            juce::PopupMenu moduleMenu;
            for (size_t j = 0; j < type->destination_count && j < 256; ++j)
            {
                const uint8_t d = type->destinations[j];
                std::unique_ptr<NOEPopupMenuItem> component;
                if (d >= METAPATCH_EXTRA_DESTINATION)
                {
                    const size_t k = d - METAPATCH_EXTRA_DESTINATION;
                    if (k >= type->extra_count)
                        continue;
                    const auto& extra = type->extras[k];
                    component = std::make_unique<NOEPopupMenuItem>(text(extra.label), text(extra.short_label),
                                                                   text(extra.description), 9);
                }
                else
                {
                    const auto* param = metapatch_type_param(type, d);
                    if (param == nullptr || !isNumericContinuous(param->value_type))
                        continue;
                    component = std::make_unique<NOEPopupMenuItem>(text(param->label), text(param->short_label),
                                                                   text(param->description), 9);
                }
                moduleMenu.addItem(makeItem(NOEMenuDestinationBase + code * 256 + (int) j, std::move(component),
                                            code == currentCode && (int) j == currentIndex));
            }
            if (moduleMenu.getNumItems() == 0)
                continue;
            const auto* entry = moduleListEntry(code);
            juce::String label = entry != nullptr ? text(entry->label) : juce::String();
            if (section.typed)
                label << " (" << text(type->label) << ")";
            addSubMenu(sectionMenu, std::move(moduleMenu), label, {}, code == currentCode);
        }
        if (sectionMenu.getNumItems() > 0)
            addSubMenu(menu, std::move(sectionMenu), text(section.label), {}, haveCurrent && current.section == s);
    }
    return menu;
}

juce::PopupMenu createParamMappingListMenu(metapatch_param_coords_t coords, const metapatch_patch_t& patch)
{
    juce::PopupMenu menu;
    const auto* type = NOEParamComponent::moduleType(patch, coords);
    const auto* param = metapatch_type_param(type, coords.param);
    if (param == nullptr || !isNumericContinuous(param->value_type))
        return menu;
    const int code = metapatch_module_code(coords.section, coords.slot);
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = patch.slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[METAPATCH_MAPPING_SOURCE] == 0 || m[METAPATCH_MAPPING_DESTINATION_MODULE] != code)
            continue;
        const uint8_t index = m[METAPATCH_MAPPING_DESTINATION_PARAM];
        if (index >= type->destination_count || type->destinations[index] != coords.param)
            continue;
        const auto* source = valueSourceEntry(m[METAPATCH_MAPPING_SOURCE]);
        menu.addItem(makeItem(NOEMenuParamMappingBase + i,
                              std::make_unique<NOEPopupMenuItem>("Mapping " + juce::String(i + 1), juce::String(),
                                                                 source ? text(source->label) : juce::String(), 9),
                              false));
    }
    return menu;
}

juce::PopupMenu createSourceMappingListMenu(int source, const metapatch_patch_t& patch)
{
    juce::PopupMenu menu;
    if (source < 0 || source >= NOEValueSourceCount)
        return menu;
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = patch.slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[METAPATCH_MAPPING_SOURCE] != source && m[METAPATCH_MAPPING_SIDECHAIN] != source)
            continue;
        const auto* destination = moduleListEntry(m[METAPATCH_MAPPING_DESTINATION_MODULE]);
        menu.addItem(makeItem(NOEMenuSourceMappingBase + i,
                              std::make_unique<NOEPopupMenuItem>("Mapping " + juce::String(i + 1), juce::String(),
                                                                 destination ? text(destination->label)
                                                                             : juce::String(),
                                                                 9),
                              false));
    }
    return menu;
}
