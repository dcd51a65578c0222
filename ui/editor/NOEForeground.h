#pragma once
// Who holds the display's keyboard focus, as this program sees it: the
// entry dialogs take the focus back only while no other program holds it.
// Message thread.
#include <cstdint>
#include <vector>

enum class NOEFocusHolder
{
    nobody,         // no window holds it (none, the root, no display)
    thisProgram,    // a window of this program, or one inside it
    anotherProgram, // any other window on the display
};

// The decision alone: `focusAndAncestors` is the focused window followed by
// its parents up to (not including) the root; `ours` the program's own
// top-level windows; `aroundOurs` the windows that hold one of them (a
// window manager's frames). A focus that follows the pointer is given as the
// top-level window under the pointer (or none).
NOEFocusHolder noeFocusHolderOf(const std::vector<uint64_t>& focusAndAncestors, const std::vector<uint64_t>& ours,
                                const std::vector<uint64_t>& aroundOurs = {});

// Asks the display (X11): the input focus, and the program's windows
// (JUCE's peers). Without a display: nobody.
NOEFocusHolder noeDisplayFocusHolder();
