#pragma once
// The parameter menus: value lists, modulation destinations and lists of
// mappings, built from the catalogue and the current patch into popup menus
// whose rows are NOEPopupMenuItems. Callers show them and decode the result:
//   256 + entry index                       an entry of a list value type
//   0x10000 + module code * 256 + index     a modulation destination
//   0x20000 + mapping slot                  a mapping that targets a parameter
//   0x40000 + mapping slot                  a mapping that uses a value source
//   -1                                      an item that only opens a submenu
#include <juce_gui_basics/juce_gui_basics.h>

#include "patch/catalogue.h"

#include <cstdint>

constexpr int NOEMenuValueBase = 0x100;
constexpr int NOEMenuDestinationBase = 0x10000;
constexpr int NOEMenuParamMappingBase = 0x20000;
constexpr int NOEMenuSourceMappingBase = 0x40000;
constexpr int NOENoCurrentEntry = 255;
constexpr int NOEValueSourceCount = 47;

class NOEPopupMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    NOEPopupMenuItem(const juce::String& label, const juce::String& shortLabel, const juce::String& description,
                     int colourIndex);

    void getIdealSize(int& idealWidth, int& idealHeight) override;
    void paint(juce::Graphics&) override;

    // The fonts the texts are drawn in, and where, for an item of w x h. The
    // ideal size makes every text fit its box whole.
    static juce::Font labelFont();
    static juce::Font shortLabelFont();
    static juce::Font descriptionFont();
    juce::Rectangle<int> labelArea(int w, int h) const;
    juce::Rectangle<int> shortLabelArea(int w, int h) const;
    juce::Rectangle<int> descriptionArea(int w, int h) const;
    bool showsShortLabel() const { return shortLabel.isNotEmpty() && shortLabel != label; }

    // Set by the builders; the menu does not say whether a custom item is ticked.
    bool ticked = false;
    bool hasSubMenu = false;

    const juce::String label, shortLabel, description;
    const int colourIndex; // patch colour 0..8 of the swatch, 9 for none
};

// Appends one entry of a list value type (nothing for a modulator source
// whose slot is empty). labelOverride replaces label, short label and description.
void addValueEntryItem(juce::PopupMenu& menu, const metapatch_value_entry_t& entry,
                       const metapatch_value_type_t& valueType, int currentIndex, const metapatch_patch_t* patch,
                       const juce::String* labelOverride = nullptr);

// Every entry of a list value type: ungrouped entries first, then one
// submenu per group. currentIndex 255 (or any non-entry) ticks nothing.
juce::PopupMenu createValueMenu(const metapatch_value_type_t& valueType, int currentIndex,
                                const metapatch_patch_t* patch, const juce::String* firstLabelOverride = nullptr);

// Every modulation destination of the modules in use, by section and module.
juce::PopupMenu createDestinationMenu(int currentCode, int currentIndex, const metapatch_patch_t& patch);

// The mappings that modulate one parameter.
juce::PopupMenu createParamMappingListMenu(metapatch_param_coords_t coords, const metapatch_patch_t& patch);

// The mappings that use a value source, as main or sidechain source.
juce::PopupMenu createSourceMappingListMenu(int source, const metapatch_patch_t& patch);

// Guarded catalogue lookups (any int is safe): the module-list entry of a
// module code (0..63) and the value-source entry of a source (0..46).
const metapatch_value_entry_t* moduleListEntry(int code);
const metapatch_value_entry_t* valueSourceEntry(int source);
