#pragma once
// The editor's one look-and-feel: colours from the palettes of the current
// scheme, Lato as the default typeface, flat drawing of the JUCE controls the
// editor uses. Message thread (or the OpenGL render thread, read only).
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/NOEColours.h"

#include <functional>
#include <memory>

class NOELookAndFeelBase : public juce::LookAndFeel_V4
{
};

class NOELookAndFeel : public NOELookAndFeelBase
{
public:
    // Stores the scheme and sets every colour id; the caller repaints
    // (sendLookAndFeelChange). Out-of-table rows and colours are clamped.
    virtual void setColourScheme(NOEColourScheme scheme);
    virtual NOEColourScheme getColourScheme() const { return scheme; }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

    // The four Lato faces, created once per process from the embedded files.
    static juce::Typeface::Ptr latoRegular();
    static juce::Typeface::Ptr latoBold();
    static juce::Typeface::Ptr latoItalic();
    static juce::Typeface::Ptr latoBoldItalic();

    // Buttons
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    int getTextButtonWidthToFitText(juce::TextButton&, int buttonHeight) override;

    // Alert windows
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override { return 32; }
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    // Corner radius and line width of the alert box for a window of w x h.
    static int alertCornerSize(int w, int h);
    static int alertLineWidth(int w, int h);

    // Text editors
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // Popup menus and menu bar
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow(juce::Component&) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override { return 24; }
    void drawMenuBarItem(juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                         juce::MenuBarComponent&) override;
    int getPopupMenuBorderSize() override { return 2; }

    // Combo boxes
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    // Title bars JUCE draws itself (dialogs without a native title bar).
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    // Their close, minimise and maximise buttons: the symbol in the title's
    // colour on the title bar's background.
    juce::Button* createDocumentWindowButton(int buttonType) override;

    // Tick boxes: the box of an enabled one is outlined in the tick's colour,
    // so that an empty box can be found.
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The input level meter of the Audio/MIDI settings: unlit segments are
    // quiet wells, lit ones the value colour (the last one red).
    void drawLevelMeter(juce::Graphics&, int width, int height, float level) override;

    // JUCE's own file chooser: its window takes the alert window's clear
    // background, and its rows draw sizes and dates in a fixed grey.
    void fillResizableWindowBackground(juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override;
    void drawFileBrowserRow(juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                            juce::Image* icon, const juce::String& fileSizeDescription,
                            const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                            int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // Sliders and tooltips
    juce::Font getSliderPopupFont(juce::Slider&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    // The alert sound (a disabled shortcut, a click beside a modal window, a
    // paste without a patch). JUCE's own writes a BEL byte on stdout, which
    // rings the terminal: here `onAlert` answers it, and nothing is written.
    // One without `onAlert` (a view's own look-and-feel) passes the alert to
    // the default look-and-feel when that is one of these.
    void playAlertSound() override;
    std::function<void()> onAlert;

private:
    NOEColourScheme scheme = 0;
};

// A new look-and-feel with Lato Regular as its default sans-serif typeface,
// coloured by the scheme.
std::unique_ptr<NOELookAndFeel> createLookAndFeel(NOEColourScheme scheme);

// Contrast ratio of two opaque colours (1 to 21), from their relative luminance.
double noeContrastRatio(juce::Colour a, juce::Colour b);
// `preferred` when it reads at 4.5:1 or better on `background`, else black or
// white, whichever reads better.
juce::Colour noeReadableOn(juce::Colour background, juce::Colour preferred);

// A default-family font of the given height and style with extra kerning,
// as the editor's own components draw text.
juce::Font noeFont(float height, bool bold, float extraKerning);

// The font made smaller, down to minHeight, until `text` fits `width` whole;
// unchanged when it fits already.
juce::Font noeFontToFit(juce::Font font, const juce::String& text, float width, float minHeight = 7.5f);
