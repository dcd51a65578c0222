#include "ui/editor/NOEMidiMappingMenus.h"

#include "patch/mapping_ops.h"
#include "ui/components/NOEPopupMenu.h"
#include "ui/editor/NOEDocumentCommands.h"

juce::String noeDescribeController(uint8_t controller)
{
    if (controller == SYNTH_MIDI_CC_PRESSURE)
        return "Aftertouch";
    if (controller > SYNTH_MIDI_CC_PRESSURE)
        return "None";
    return "CC " + juce::String(controller);
}

juce::String noeMpeTargetName(int target)
{
    static const char* const names[] = { "None", "Expression", "Control A", "Control B", "Control C", "Control D" };
    return target >= 0 && target < 6 ? names[target] : "";
}

juce::PopupMenu noeMappingSubmenuForCC(NOECommandHost& host, uint8_t& controller)
{
    juce::PopupMenu menu;
    auto item = [&](uint8_t value, bool ticked)
    {
        menu.addItem(noeDescribeController(value), true, ticked,
                     [&host, field = &controller, value] { noeWriteDocumentByte(host, *field, value); });
    };
    item(SYNTH_MIDI_CC_NONE, controller > SYNTH_MIDI_CC_PRESSURE);
    item(SYNTH_MIDI_CC_PRESSURE, controller == SYNTH_MIDI_CC_PRESSURE);
    for (uint8_t cc = 0; cc < 120; ++cc)
        item(cc, controller == cc);
    return menu;
}

juce::PopupMenu noeMappingSubmenuForBendRange(NOECommandHost& host, uint8_t& range)
{
    juce::PopupMenu menu;
    for (uint8_t st = 1; st <= 96; ++st)
        menu.addItem(juce::String(st) + " st", true, range == st,
                     [&host, field = &range, st] { noeWriteDocumentByte(host, *field, st); });
    return menu;
}

juce::PopupMenu noeMpeTargetSubmenu(NOECommandHost& host, int32_t& target)
{
    juce::PopupMenu menu;
    for (int32_t t = 0; t < 6; ++t)
        menu.addItem(noeMpeTargetName(t), true, target == t,
                     [&host, field = &target, t] { noeWriteDocumentWord(host, *field, t); });
    return menu;
}

bool noeAddMidiMappingItems(NOECommandHost& host, juce::PopupMenu& menu, synth_source_t source, bool withHeader,
                            const juce::String& title)
{
    const int s = (int) source;
    if (!((s >= SYNTH_SOURCE_EXPRESSION && s <= SYNTH_SOURCE_CONTROL_A + 3) || s == SYNTH_SOURCE_BEND))
        return false;
    synth_midi_mapping_t& mapping = host.getProcessor().document.midiMapping;
    if (withHeader)
    {
        const auto* entry = valueSourceEntry(s);
        const juce::String label = entry != nullptr ? juce::String(entry->label) : juce::String();
        menu.addSectionHeader(title.isEmpty() ? label : title.replace("%N", label));
    }
    if (s == SYNTH_SOURCE_BEND)
    {
        menu.addSubMenu("Global range (" + juce::String(mapping.bendRange) + "st)",
                        noeMappingSubmenuForBendRange(host, mapping.bendRange));
        menu.addSubMenu("MPE range (" + juce::String(mapping.mpeBendRange) + "st)",
                        noeMappingSubmenuForBendRange(host, mapping.mpeBendRange));
        return true;
    }
    uint8_t* controllers = s == SYNTH_SOURCE_EXPRESSION ? mapping.exprCC : mapping.ctrlCC[s - SYNTH_SOURCE_CONTROL_A];
    const int count = s == SYNTH_SOURCE_EXPRESSION ? 3 : 2;
    for (int i = 0; i < count; ++i)
        menu.addSubMenu(juce::String(i + 1) + ". " + noeDescribeController(controllers[i]),
                        noeMappingSubmenuForCC(host, controllers[i]));
    if (mapping.mpePressure == s)
        menu.addItem(0, "MPE Pressure", false, true);
    if (mapping.mpeSlide == s)
        menu.addItem(0, "MPE Slide", false, true);
    return true;
}

juce::PopupMenu noeMappingsButtonMenu(NOECommandHost& host)
{
    juce::PopupMenu menu;
    synth_midi_mapping_t& mapping = host.getProcessor().document.midiMapping;
    menu.addSubMenu("MPE Pressure (" + noeMpeTargetName(mapping.mpePressure) + ")",
                    noeMpeTargetSubmenu(host, mapping.mpePressure));
    menu.addSubMenu("MPE Slide (" + noeMpeTargetName(mapping.mpeSlide) + ")", noeMpeTargetSubmenu(host, mapping.mpeSlide));
    for (synth_source_t s : { SYNTH_SOURCE_BEND, SYNTH_SOURCE_EXPRESSION, (synth_source_t) 2, (synth_source_t) 3,
                              (synth_source_t) 4, (synth_source_t) 5 })
        noeAddMidiMappingItems(host, menu, s, true, {});
    return menu;
}

juce::PopupMenu noeValueMeterMenu(NOECommandHost& host, const metapatch_patch_t& patch, int source, int& freeSlot)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&host.getEditorComponent().getLookAndFeel());
    freeSlot = metapatch_first_free_mapping(&patch);
    if (freeSlot >= 0)
        menu.addSubMenu("Add mapping to...", createDestinationMenu(NOENoCurrentEntry, NOENoCurrentEntry, patch));
    const juce::PopupMenu goTo = createSourceMappingListMenu(source, patch);
    if (goTo.getNumItems() > 0)
        menu.addSubMenu("Go to...", goTo);
    noeAddMidiMappingItems(host, menu, (synth_source_t) source, true, "MIDI Mapping for %N");
    return menu;
}

void noeHandleValueMeterResult(NOEEditor& editor, int r, int freeSlot, int source)
{
    if (r < 1)
        return;
    if ((r & NOEMenuDestinationBase) != 0)
    {
        const int index = r & 0xFF;
        if (index > 128 || freeSlot < 0)
            return;
        const uint8_t record[METAPATCH_MAPPING_STRIDE] = { (uint8_t) source, (uint8_t) ((r >> 8) & 0xFF), (uint8_t) index,
                                                           127, 0, 127, 64, 0, 127, 0, 64 };
        for (int k = 0; k < METAPATCH_MAPPING_STRIDE; ++k)
        {
            editor.editPatch(
                metapatch_edit_set({ METAPATCH_SECTION_MAPPINGS, (uint8_t) freeSlot, (uint8_t) k }, record[k]));
            // The first edit takes the one undo snapshot.
            if (k == 0)
                editor.setSuppressUndo(true);
        }
        editor.setSuppressUndo(false);
        return;
    }
    if ((r & NOEMenuSourceMappingBase) != 0 && (r & 0xE0) == 0)
        editor.setSelectedModule({ METAPATCH_SECTION_MAPPINGS, (uint8_t) (r & 0xFF) });
}

void noeShowValueMeterMenu(NOECommandHost& host, NOEEditor& editor, int source)
{
    const metapatch_patch_t patch = host.getProcessor().copyCurrentPatch();
    int freeSlot = -1;
    juce::PopupMenu menu = noeValueMeterMenu(host, patch, source, freeSlot);
    juce::Component::SafePointer<juce::Component> safe(&host.getEditorComponent());
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [safe, &editor, freeSlot, source](int r)
                       {
                           if (safe != nullptr)
                               noeHandleValueMeterResult(editor, r, freeSlot, source);
                       });
}
