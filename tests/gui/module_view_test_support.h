#pragma once

// Pieces shared by the module panel, column and view tests: an editor with a
// module clipboard, a patch that uses every section, and a full refresh.
#include "editor_test_support.h"

#include <algorithm>
#include <cstring>

namespace editor_test
{
// The fake editor with a working module clipboard (movable sections only).
class ModuleEditor : public FakeEditor
{
public:
    bool canCopyModule(metapatch_module_coords_t c) override
    {
        return c.section < METAPATCH_SECTION_COUNT && metapatch_sections[c.section].movable != 0;
    }
    bool canPasteModule(metapatch_module_coords_t c) override
    {
        return canCopyModule(c) && clipboardValid && clipboardSection == c.section;
    }
    void copyModule(metapatch_module_coords_t c) override
    {
        log.push_back("copy " + std::to_string(c.section) + "/" + std::to_string(c.slot));
        clipboardValid = canCopyModule(c);
        clipboardSection = c.section;
    }
    bool pasteModule(metapatch_module_coords_t c) override
    {
        log.push_back("paste " + std::to_string(c.section) + "/" + std::to_string(c.slot));
        return canPasteModule(c);
    }

    // Undo snapshots requested: every edit sent while undo was not suppressed.
    int undoSteps() const
    {
        return (int) std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("edit ", 0) == 0 && line.find("(no undo)") == std::string::npos;
        });
    }
    int edits() const
    {
        return (int) std::count_if(log.begin(), log.end(),
                                   [](const std::string& line) { return line.rfind("edit ", 0) == 0; });
    }

    bool clipboardValid = false;
    uint8_t clipboardSection = 0;
};

inline void setByte(metapatch_patch_t& patch, int section, int slot, int k, uint8_t value)
{
    metapatch_change_set_t changes;
    metapatch_change_set_clear(&changes);
    metapatch_set_param(&patch, metapatch_param_coords_t{ (uint8_t) section, (uint8_t) slot, (uint8_t) k }.packed(),
                        value, &changes);
}

// Every oscillator, effect and modulator slot in use, and twelve mappings.
inline void fillEverySection(metapatch_patch_t& patch)
{
    metapatch_make_empty_patch(&patch);
    const uint8_t oscillators[3] = { 5, 20, 1 };
    const uint8_t effects[5] = { 7, 25, 6, 30, 34 };
    const uint8_t modulators[16] = { 2, 6, 5, 7, 1, 3, 4, 8, 10, 13, 17, 19, 27, 34, 40, 46 };
    for (int s = 0; s < 3; ++s)
        setByte(patch, METAPATCH_SECTION_OSC, s, 0, oscillators[s]);
    for (int s = 0; s < 5; ++s)
        setByte(patch, METAPATCH_SECTION_FX, s, 0, effects[s]);
    for (int s = 0; s < 16; ++s)
        setByte(patch, METAPATCH_SECTION_MOD, s, 0, modulators[s]);
    for (int m = 0; m < 12; ++m)
    {
        setByte(patch, METAPATCH_SECTION_MAPPINGS, m, 0, (uint8_t) (12 + m));
        setByte(patch, METAPATCH_SECTION_MAPPINGS, m, 1, (uint8_t) metapatch_module_code(METAPATCH_SECTION_OSC, m % 3));
        setByte(patch, METAPATCH_SECTION_MAPPINGS, m, 2, (uint8_t) (m % 2));
    }
}

inline metapatch_change_set_t everythingChanged()
{
    metapatch_change_set_t changes;
    std::memset(changes.modules, METAPATCH_CHANGE_ALL, sizeof changes.modules);
    return changes;
}

inline metapatch_change_set_t nothingChanged()
{
    metapatch_change_set_t changes;
    metapatch_change_set_clear(&changes);
    return changes;
}
} // namespace editor_test
