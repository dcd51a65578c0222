#include "ui/editor/NOETuningMenus.h"

#include "tuning/builtin_tunings.h"

NOETuningMenuState readTuningMenuState(NorvaProcessor& processor)
{
    processor.resolveActiveTuning();
    NOETuningMenuState state;
    char names[SYNTH_TUNING_SLOTS][16];
    processor.documentLock.lock();
    for (int i = 0; i < SYNTH_TUNING_SLOTS; ++i)
        std::memcpy(names[i], processor.document.tunings[i].name, sizeof names[i]);
    state.globalIndex = processor.document.globalTuningIndex;
    processor.documentLock.unlock();
    for (int i = 0; i < SYNTH_TUNING_SLOTS; ++i)
        state.names[i] = juce::String::fromUTF8(names[i], (int) strnlen(names[i], sizeof names[i]));
    state.activeIndex = processor.activeTuningIndex.load(std::memory_order_relaxed);
    return state;
}

juce::String tuningSlotItemText(int slot, const NOETuningMenuState& state)
{
    juce::String text = juce::String::formatted("TUN%d", slot + 1);
    if (slot >= 0 && slot < SYNTH_TUNING_SLOTS && state.names[slot].isNotEmpty())
        text << " " << state.names[slot];
    if ((uint64_t) slot == state.globalIndex)
        text << " (global)";
    return text;
}

namespace
{
std::function<void()> bind(const std::function<void(int)>& action, int slot)
{
    if (!action)
        return {};
    return [action, slot] { action(slot); };
}
} // namespace

juce::PopupMenu createTuningMenu(const NOETuningMenuState& state, const NOETuningMenuActions& actions)
{
    juce::PopupMenu menu;
    for (int i = 0; i < SYNTH_TUNING_SLOTS; ++i)
        menu.addSubMenu(tuningSlotItemText(i, state), createTuningSlotSubMenu(i, state, actions), true, nullptr,
                        (uint64_t) i == state.activeIndex);
    return menu;
}

juce::PopupMenu createTuningSlotSubMenu(int slot, const NOETuningMenuState& state, const NOETuningMenuActions& actions)
{
    juce::PopupMenu menu;
    menu.addItem("Set As Global Tuning", (uint64_t) slot != state.globalIndex, false,
                 bind(actions.setGlobalTuning, slot));
    menu.addSeparator();
    menu.addItem("Import SCL/KBM/both/SYX...", bind(actions.importTuning, slot));
    menu.addSeparator();
    menu.addItem("None (12edo)", bind(actions.resetTuning, slot));
    menu.addItem("12edo with reference tone (A4)...", bind(actions.showReferenceToneDialog, slot));
    int section = -1;
    for (int i = 0; i < synth_builtin_tuning_count; ++i)
    {
        const synth_builtin_tuning_t& entry = synth_builtin_tunings[i];
        if (entry.section != section)
        {
            section = entry.section;
            menu.addSectionHeader(synth_builtin_tuning_sections[section]);
        }
        std::function<void()> action;
        if (actions.applyBuiltinTuning)
            action = [apply = actions.applyBuiltinTuning, slot, i] { apply(slot, i); };
        menu.addItem(juce::String::fromUTF8(entry.label), std::move(action));
    }
    return menu;
}
