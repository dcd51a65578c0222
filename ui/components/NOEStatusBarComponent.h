#pragma once
// Small components of the editor window that show text and levels: the status
// bar (hover help, with meters as children; also the toolbar strip), a label,
// a flat text button, a controller value meter and the patch-load meter. All
// report hover help to the editor while they and their parents are enabled.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/NOEEditorInterfaces.h"

#include <cstdint>
#include <functional>

class NOEStatusBarComponent : public juce::Component, public juce::ComponentListener, public juce::Timer
{
public:
    NOEStatusBarComponent() = default;

    // Both repaint once, at most repaintDelay ms after the first of a burst.
    void setInfo(const juce::String& newTitle, const juce::String& newText);
    void clearInfo();

    void timerCallback() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override { repaint(); }

    // Title and text rectangles for a bar of width w and height h, with the
    // measured widths tw (title) and xw (text).
    struct TextAreas
    {
        juce::Rectangle<int> title, text;
    };
    TextAreas textAreas(int w, int h, int tw, int xw) const;
    // Where title and text may be drawn: beside the children, never under them.
    juce::Range<int> textSpan() const;
    // The areas and fonts paint uses now: textAreas kept within textSpan, and
    // a text too long for its area in a smaller font (not below minTextHeight).
    struct Layout
    {
        TextAreas areas;
        juce::Font titleFont, textFont;
    };
    Layout layout() const;
    static constexpr float minTextHeight = 10.0f;
    juce::Font titleFont() const;
    juce::Font textFont() const;

    int repaintDelay = 100;
    bool swapFonts = false;
    bool alignRight = false;
    bool large = false;
    juce::String title, text;

private:
    void scheduleRepaint();
};

class NOELabelComponent : public juce::Component
{
public:
    explicit NOELabelComponent(NOEEditor& editor);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    // A click on a label acts on its parent.
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override { repaint(); }

    // The font the text is drawn in: the label's own, smaller when the text
    // would not fit its width whole.
    juce::Font captionFont() const;

    NOEEditor& editor;
    juce::String text, name, description;
    float fontHeight = 12.0f; // 0: 0.75 of the component height
    int justification = juce::Justification::centredTop;
    bool underline = false;
};

class NOETextButton : public juce::Component
{
public:
    explicit NOETextButton(NOEEditor& editor);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override { repaint(); }

    // Where the caption is drawn and its font (smaller when the caption
    // would not fit whole).
    juce::Rectangle<int> captionArea() const { return getLocalBounds().reduced(2); }
    juce::Font captionFont() const;
    // The caption's width in its full-size font.
    int fullCaptionWidth() const;

    std::function<void()> onClick;
    bool triggerOnMouseDown = false;
    NOEEditor& editor;
    juce::String name, description, text;
    bool pressed = false, hover = false, selected = false, dimmed = false;

private:
    void release(bool over);
};

class NOEValueMeterComponent : public juce::Component
{
public:
    explicit NOEValueMeterComponent(NOEEditor& editor);

    void setInfo(const juce::String& newName, const juce::String& newDescription);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override { repaint(); }

    // The filled part of the track for the current value, in component pixels
    // (empty when nothing is filled).
    juce::Rectangle<int> valueArea() const;
    juce::Rectangle<int> captionArea() const;
    juce::Font captionFont() const;

    std::function<void(const juce::MouseEvent&)> onPopup;
    NOEEditor& editor;
    juce::String caption, name, description;
    float value = 0.0f; // 0..1, or -1..1 when bipolar
    bool bipolar = false;
};

class NOECPULoadComponent : public juce::Component
{
public:
    explicit NOECPULoadComponent(NOEEditor& editor);

    // Sets the load and its text together.
    void setLoad(uint16_t percent);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override { repaint(); }

    static const char* const hoverTitle;
    static const char* const hoverText;

    NOEEditor& editor;
    juce::String text = "0%";
    uint16_t load = 0;
};
