#pragma once
// A toolbar button: a Font Awesome glyph, an audio glyph, or a caption with a
// small label on top, on the dark-accent toolbar or on the normal background.
// The owner sets mode, glyphs, texts and flags directly and repaints.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/NOEEditorInterfaces.h"
#include "ui/components/NOEIconFont.h"

#include <functional>

class NOEToolbarButton : public juce::Component
{
public:
    enum Mode
    {
        fontAwesomeGlyph = 0,
        audioGlyph = 1,
        text = 2,
        backgroundOnly = 3 // any other value draws only the background too
    };

    explicit NOEToolbarButton(NOEEditor& editor);

    void setInfo(const juce::String& name, const juce::String& description);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void enablementChanged() override;
    // Whether the editor around the button takes input (no dialog is up).
    bool parentsEnabled() const;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override { repaint(); }

    std::function<void()> onClick, onPress;
    std::function<void(const juce::MouseEvent&)> onRelease;
    bool triggerOnMouseDown = false;
    bool lightSurroundings = false;
    juce::SharedResourcePointer<NOEAudioIconHelper> audioIcons;
    int mode = backgroundOnly;
    NOEEditor& editor;
    juce::String name, description, caption, label;
    juce::String fontAwesomeGlyphText = juce::String::charToString((juce::juce_wchar) 0xF128); // question mark
    juce::juce_wchar audioGlyphCode = 0xF158;
    float textSize = 12.0f; // 0: half the button height
    bool pressed = false, hover = false, on = false, dimmed = false, highlighted = false;

    // The device-pixel scale icons render at: twice the desktop's scale.
    static float iconRenderScale();

    // Text mode: the caption's size before any fitting (the text size, or half
    // the height), and the fonts and boxes the label and the caption are drawn
    // in. Each font shrinks, when it must, so that its text reads whole.
    float fullTextSize() const;
    juce::Rectangle<int> labelArea() const;
    juce::Font labelFont() const;
    juce::Rectangle<int> captionArea() const;
    juce::Font captionFont() const;
};
