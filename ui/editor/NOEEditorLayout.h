#pragma once
// Geometry of the editor window for a given size, and the small rules of the
// live feedback, as plain functions.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

struct NOEWindowLayout
{
    juce::Rectangle<int> menuBar, textLogo, keyboard, statusBar, toolbar, productLogo, bankList, scope1, scope2,
        signalView, viewContainer;
};

// w x h window; menuBar: the in-window menu bar is shown; keyboard: the
// on-screen keyboard exists. Each part is cut down when the window is too
// small; no part gets a negative size.
NOEWindowLayout computeWindowLayout(int w, int h, bool menuBar, bool keyboard);

// Where the window goes at start: `wanted` (its place and the size its
// content asks for) held to `area`, the usable part of the screen (less the
// window manager's frame where known). A larger size is cut to the area, but
// never below `minimum`; then the window is moved inside the area, or, where
// it cannot fit, to the area's top-left corner, so that its title bar and
// menus stay on screen. `centre`: no place was saved, it goes in the middle.
juce::Rectangle<int> noeStartWindowBounds(juce::Rectangle<int> wanted, juce::Rectangle<int> area,
                                          juce::Point<int> minimum, bool centre);

// The window's size limits. While the corner grip drags the window larger, it
// also stops the window at the edge of the screen it is on (never below the
// minimum size): a pointer at the screen's edge would otherwise carry the
// window a few pixels past it. Other resizes (a window manager's, a host's)
// are only held to the limits.
class NOEWindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override { dragging = true; }
    void resizeEnd() override { dragging = false; }
    void applyBoundsToComponent(juce::Component& component, juce::Rectangle<int> bounds) override;

    bool dragging = false;
};

namespace NOEFeedback
{
// Display values come from the audio thread: anything that is not finite is
// ignored, and finite values are held inside a range where every later
// conversion to an integer is defined.
constexpr float displayLimit = 1000.0f;
inline bool usable(float v)
{
    return std::isfinite(v);
}
inline float clampForDisplay(float v)
{
    return v < -displayLimit ? -displayLimit : (v > displayLimit ? displayLimit : v);
}

// A signal level is replaced when its value in tenths (computed in float and
// truncated) moves by 2 or more from the shown one. Returns whether shown changed.
inline bool updateLevel(float& shown, float incoming)
{
    if (!usable(incoming))
        return false;
    const float v = clampForDisplay(incoming);
    const int a = (int) (v * 10.0f);
    const int b = (int) (clampForDisplay(shown) * 10.0f);
    if (a - b < 2 && b - a < 2)
        return false;
    shown = v;
    return true;
}
} // namespace NOEFeedback
