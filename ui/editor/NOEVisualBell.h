#pragma once
// The editor's answer to the toolkit's alert sound (a shortcut whose command
// is disabled, a paste of text that holds no patch, a click beside one of
// JUCE's own modal windows). On Linux JUCE writes a BEL byte on stdout for
// it, which rings the terminal the program was started from; a desktop
// program stays quiet there, and a sound from the desktop would land in the
// music. The window flashes instead, as a visual bell: a light wash of the
// text colour over the whole editor for a moment.
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class NOEVisualBell : private juce::Timer
{
public:
    explicit NOEVisualBell(juce::Component& owner);
    ~NOEVisualBell() override;

    // Lights the wash (again) for flashMilliseconds. Message thread.
    void ring();
    bool isLit() const { return lit.load(); }
    // Called from the owner's paintOverChildren; also on the OpenGL render thread.
    void paint(juce::Graphics& g) const;

    static constexpr int flashMilliseconds = 150;
    // The wash's opacity over the owner.
    static constexpr float washAlpha = 0.2f;
    int rings = 0; // for tests

private:
    void timerCallback() override;

    juce::Component& owner;
    std::atomic<bool> lit { false };
    std::atomic<juce::uint32> colour { 0 };
};
