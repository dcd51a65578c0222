#pragma once
// The editor's command set: identifiers, texts, categories, default keys,
// the rules that tick or disable them, their registration order and the four
// menus of the menu bar. Plain functions of plain data, so that the table and
// the menus can be checked without a window.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace NOECommands
{
enum Id : int
{
    copy = juce::StandardApplicationCommandIDs::copy,
    paste = juce::StandardApplicationCommandIDs::paste,
    undo = juce::StandardApplicationCommandIDs::undo,
    redo = juce::StandardApplicationCommandIDs::redo,
    // Linux's File > Quit: the standalone application only, after every other command.
    quit = juce::StandardApplicationCommandIDs::quit,
    importBank = 0x2000,
    exportBank = 0x2001,
    resetBank = 0x2002,
    resetBankToFactory = 0x2003,
    importPatch = 0x2004,
    exportPatch = 0x2005,
    closeWindow = 0x2006,
    softwareRendering = 0x2007,
    freezeFeedbackWhenInactive = 0x2008,
    feedbackRealTime = 0x2009,
    feedbackSlow = 0x200A,
    feedbackDisabled = 0x200B,
    appearanceAutomatic = 0x200C,
    appearanceLight = 0x200D,
    appearanceDark = 0x200E,
    // 0x200F and 0x2010 stay reserved for the high-contrast appearances; never registered.
    nextPatch = 0x2011,
    previousPatch = 0x2012,
    renamePatch = 0x2013,
    copyPatch = 0x2014,
    pastePatch = 0x2015,
    savePatch = 0x2016,
    autofillMatrix = 0x2017,
    randomizePatch = 0x2018,
    resetPatch = 0x2019,
    compactifyPatch = 0x201A,
    unmapMatrix = 0x201B,
    audioMidiSettings = 0x201C,
    about = 0x201D,
    manual = 0x201E,
    matrixView = 0x201F,
    editorView = 0x2020
};

struct Row
{
    int id;
    const char* shortName;
    const char* description;
    const char* category;
    int keyCode;   // 0: no default key
    int modifiers; // juce::ModifierKeys flags (command is Ctrl here)
};

constexpr int rowCount = 36;
extern const Row rows[rowCount];
const Row* findRow(int id);

// What the registration and the menus depend on.
struct Platform
{
    bool standalone = true;
    bool automaticAppearance = true; // the system's dark mode can be followed
    bool mainMenuInstalled = false;  // never on this platform: the menus live in the window
};

// The registered identifiers, in registration order.
std::vector<int> commandOrder(const Platform&);

// Live inputs of the state rules.
struct LiveState
{
    bool canCopy = false, canPaste = false;
    uint64_t undoCount = 0, redoLimit = 0;
    uint64_t bankIndex = 0;
    bool inAdvancedView = true;
    int appearance = 0, feedbackSpeed = 0;
    bool softwareRenderer = false, freezeWhenInactive = false;
    bool automaticAppearance = true;
};

// Texts and key first with flags 0, then the one flag the rule sets. An id
// outside the table leaves info untouched and returns false.
bool fillCommandInfo(int id, const LiveState&, juce::ApplicationCommandInfo& info);

// Whether "Next patch" / "Previous patch" can act at this bank index.
bool canStepPatch(int id, uint64_t bankIndex);

// Menu bar.
juce::StringArray menuBarNames();
// Items of menu `index`: command ids, separator for a separator, appearanceSubmenu
// where the "Appearance" submenu goes. Separators follow JUCE's rule (never
// first, never two in a row). An index outside 0..3 gives nothing.
constexpr int separator = 0;
constexpr int appearanceSubmenu = -1;
std::vector<int> menuLayout(int index, const Platform&);
std::vector<int> appearanceSubmenuLayout(const Platform&);
// The menu as the menu bar shows it: command items of the manager.
juce::PopupMenu buildMenu(int index, const Platform&, juce::ApplicationCommandManager&);
} // namespace NOECommands
