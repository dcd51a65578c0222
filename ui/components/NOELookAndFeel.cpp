#include "ui/components/NOELookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include "NorvaFonts.h"
#include "ui/components/NOEIconFont.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Typeface::Ptr embeddedTypeface(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, (size_t) size);
}

juce::Colour argb(uint32_t v)
{
    return juce::Colour(v);
}

// Alpha scaled by a factor, rounded, at most 255.
juce::Colour scaledAlpha(juce::Colour c, float factor)
{
    const int a = juce::roundToInt((float) c.getAlpha() * factor);
    return c.withAlpha((juce::uint8) std::clamp(a, 0, 255));
}

template <typename T>
T nonNegative(T v)
{
    return v < T(0) ? T(0) : v;
}
} // namespace

juce::Font noeFont(float height, bool bold, float extraKerning)
{
    return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain).withExtraKerningFactor(extraKerning);
}

juce::Font noeFontToFit(juce::Font font, const juce::String& text, float width, float minHeight)
{
    // Kerning scales with the height: the width shrinks in proportion.
    while (font.getHeight() > minHeight && font.getStringWidthFloat(text) > width)
        font.setHeight(std::max(minHeight, font.getHeight() - 0.25f));
    return font;
}

// Magic statics: created once, thread-safe, alive until exit.
juce::Typeface::Ptr NOELookAndFeel::latoRegular()
{
    static const juce::Typeface::Ptr t = embeddedTypeface(NorvaFonts::LatoRegular_ttf, NorvaFonts::LatoRegular_ttfSize);
    return t;
}
juce::Typeface::Ptr NOELookAndFeel::latoBold()
{
    static const juce::Typeface::Ptr t = embeddedTypeface(NorvaFonts::LatoBold_ttf, NorvaFonts::LatoBold_ttfSize);
    return t;
}
juce::Typeface::Ptr NOELookAndFeel::latoItalic()
{
    static const juce::Typeface::Ptr t = embeddedTypeface(NorvaFonts::LatoItalic_ttf, NorvaFonts::LatoItalic_ttfSize);
    return t;
}
juce::Typeface::Ptr NOELookAndFeel::latoBoldItalic()
{
    static const juce::Typeface::Ptr t =
        embeddedTypeface(NorvaFonts::LatoBoldItalic_ttf, NorvaFonts::LatoBoldItalic_ttfSize);
    return t;
}

std::unique_ptr<NOELookAndFeel> createLookAndFeel(NOEColourScheme scheme)
{
    auto lookAndFeel = std::make_unique<NOELookAndFeel>();
    lookAndFeel->setDefaultSansSerifTypeface(NOELookAndFeel::latoRegular());
    lookAndFeel->setColourScheme(scheme);
    return lookAndFeel;
}

void NOELookAndFeel::setColourScheme(NOEColourScheme newScheme)
{
    scheme = newScheme;
    const uint32_t* B = NOEBasePalette[schemeRowOf(newScheme)];
    const uint32_t* A = NOEAccentPalette[schemeRowOf(newScheme)][patchColourOf(newScheme)];

    using namespace juce;
    const struct
    {
        int id;
        uint32_t value;
    } juceColours[] = {
        { ResizableWindow::backgroundColourId, B[0] },
        { Label::textColourId, B[6] },
        { ComboBox::textColourId, B[6] },
        { ComboBox::backgroundColourId, B[0] },
        { ComboBox::arrowColourId, B[3] },
        { ComboBox::outlineColourId, B[2] },
        { ComboBox::focusedOutlineColourId, B[2] },
        { PopupMenu::backgroundColourId, B[0] },
        { PopupMenu::textColourId, B[6] },
        { PopupMenu::headerTextColourId, B[7] },
        { PopupMenu::highlightedBackgroundColourId, A[2] },
        { PopupMenu::highlightedTextColourId, A[3] },
        { Slider::rotarySliderOutlineColourId, B[3] },
        { Slider::rotarySliderFillColourId, A[7] },
        { Slider::thumbColourId, A[6] },
        { Slider::textBoxTextColourId, B[6] },
        { Slider::textBoxBackgroundColourId, B[0] },
        { Slider::textBoxOutlineColourId, B[3] },
        { TooltipWindow::textColourId, B[6] },
        { TooltipWindow::outlineColourId, B[3] },
        { TooltipWindow::backgroundColourId, B[0] },
        { BubbleComponent::backgroundColourId, B[0] },
        { BubbleComponent::outlineColourId, B[2] },
        { ScrollBar::thumbColourId, B[10] },
        { ListBox::backgroundColourId, B[0] },
        { ListBox::outlineColourId, B[2] },
        { ListBox::textColourId, B[6] },
        { ToggleButton::tickColourId, B[6] },
        { ToggleButton::tickDisabledColourId, B[2] },
        { TextEditor::highlightColourId, A[2] },
        { TextEditor::highlightedTextColourId, A[3] },
        { TextEditor::backgroundColourId, B[0] },
        { TextEditor::textColourId, B[6] },
        { TextEditor::outlineColourId, B[2] },
        { TextEditor::focusedOutlineColourId, A[7] },
        { TextEditor::shadowColourId, B[0] },
        { TextButton::buttonColourId, B[0] },
        { TextButton::buttonOnColourId, B[0] },
        { TextButton::textColourOffId, B[6] },
        { TextButton::textColourOnId, B[6] },
        // The alert box paints its own rounded background; the window stays clear.
        { AlertWindow::backgroundColourId, B[0] & 0x00FFFFFFu },
        { AlertWindow::textColourId, B[6] },
        { AlertWindow::outlineColourId, A[0] },
        { CaretComponent::caretColourId, A[7] },
        { ProgressBar::backgroundColourId, A[0] },
        { ProgressBar::foregroundColourId, A[1] },
        { MidiKeyboardComponent::mouseOverKeyOverlayColourId, A[2] },
        { MidiKeyboardComponent::keyDownOverlayColourId, A[2] },
        { KeyboardComponentBase::upDownButtonBackgroundColourId, A[4] },
        { KeyboardComponentBase::upDownButtonArrowColourId, A[5] },
    };
    for (const auto& c : juceColours)
        setColour(c.id, argb(c.value));
    for (const auto& source : NOEColourIdSources)
        setColour(source.id, argb(source.accent ? A[source.entry] : B[source.entry]));

    // JUCE's standard dialogs (file chooser, device selector, alerts) read
    // these; left alone they keep LookAndFeel_V4's dark scheme, which is
    // white text on our light backgrounds.
    const juce::Colour background = argb(B[0]), text = argb(B[6]);
    const juce::Colour selection = argb(A[4]), selectedText = noeReadableOn(selection, argb(A[5]));
    const juce::Colour clear = juce::Colours::transparentBlack;
    const struct
    {
        int id;
        juce::Colour value;
    } dialogColours[] = {
        { ToggleButton::textColourId, text },
        { Label::backgroundColourId, clear },
        { Label::outlineColourId, clear },
        { Label::backgroundWhenEditingColourId, background },
        { Label::textWhenEditingColourId, text },
        { Label::outlineWhenEditingColourId, argb(A[7]) },
        { ComboBox::buttonColourId, argb(B[2]) },
        { ScrollBar::backgroundColourId, clear },
        { ScrollBar::trackColourId, clear },
        { TreeView::backgroundColourId, background },
        { TreeView::linesColourId, argb(B[2]) },
        { TreeView::dragAndDropIndicatorColourId, argb(A[7]) },
        { TreeView::selectedItemBackgroundColourId, selection },
        { TreeView::oddItemsColourId, clear },
        { TreeView::evenItemsColourId, clear },
        { DirectoryContentsDisplayComponent::highlightColourId, selection },
        { DirectoryContentsDisplayComponent::textColourId, text },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, selectedText },
        { FileBrowserComponent::currentPathBoxBackgroundColourId, background },
        { FileBrowserComponent::currentPathBoxTextColourId, text },
        { FileBrowserComponent::currentPathBoxArrowColourId, argb(B[7]) },
        { FileBrowserComponent::filenameBoxBackgroundColourId, background },
        { FileBrowserComponent::filenameBoxTextColourId, text },
        { FileChooserDialogBox::titleTextColourId, text },
        { FileSearchPathListComponent::backgroundColourId, background },
        { DocumentWindow::textColourId, text },
        { GroupComponent::outlineColourId, argb(B[2]) },
        { GroupComponent::textColourId, text },
        { HyperlinkButton::textColourId, noeReadableOn(background, argb(A[6])) },
        { DrawableButton::textColourId, text },
        { DrawableButton::textColourOnId, text },
        { DrawableButton::backgroundColourId, clear },
        { DrawableButton::backgroundOnColourId, argb(A[2]) },
    };
    for (const auto& c : dialogColours)
        setColour(c.id, c.value);
}

double noeContrastRatio(juce::Colour a, juce::Colour b)
{
    // Relative luminance of sRGB colours, as accessibility guidelines define it.
    const auto luminance = [](juce::Colour c)
    {
        const auto linear = [](juce::uint8 v)
        {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

juce::Colour noeReadableOn(juce::Colour background, juce::Colour preferred)
{
    if (noeContrastRatio(preferred, background) >= 4.5)
        return preferred;
    const juce::Colour black = juce::Colours::black, white = juce::Colours::white;
    return noeContrastRatio(black, background) >= noeContrastRatio(white, background) ? black : white;
}

juce::Typeface::Ptr NOELookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return LookAndFeel_V4::getTypefaceForFont(font);
    const juce::String style = font.getTypefaceStyle();
    const bool bold = style.contains("Bold");
    const bool italic = style.contains("Italic") || style.contains("Oblique");
    if (bold)
        return italic ? latoBoldItalic() : latoBold();
    if (italic)
        return latoItalic();
    return LookAndFeel_V4::getTypefaceForFont(font);
}

// --- Buttons ------------------------------------------------------------------------------------

void NOELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    auto base = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (highlighted || down)
        base = base.contrasting(down ? 0.2f : 0.05f);

    const juce::Rectangle<float> area(1.0f, 1.0f, nonNegative((float) button.getWidth() - 2.0f),
                                      nonNegative((float) button.getHeight() - 2.0f));
    const auto outline = button.findColour(juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    if (left || right || top || bottom)
    {
        juce::Path path;
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), 4.0f, 4.0f,
                                 !(left || top), !(right || top), !(left || bottom), !(right || bottom));
        g.setColour(base);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(2.0f));
        return;
    }
    g.setColour(base);
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(outline);
    g.drawRoundedRectangle(area, 4.0f, 2.0f);
}

juce::Font NOELookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    const float height = 0.6f * (float) std::max(8, buttonHeight);
    return noeFont(juce::jlimit(0.1f, 15.0f, height), true, -0.04f);
}

int NOELookAndFeel::getTextButtonWidthToFitText(juce::TextButton& button, int buttonHeight)
{
    const auto font = getTextButtonFont(button, buttonHeight);
    const int margin = buttonHeight >= 14 ? buttonHeight : 10;
    return (int) std::ceil(font.getStringWidthFloat(button.getButtonText())) + margin;
}

// --- Alert windows ------------------------------------------------------------------------------

int NOELookAndFeel::alertCornerSize(int w, int h)
{
    return std::max(10, (int) (0.025 * std::min(w, h)));
}

int NOELookAndFeel::alertLineWidth(int w, int h)
{
    return std::max(2, alertCornerSize(w, h) / 4);
}

void NOELookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                  juce::TextLayout& textLayout)
{
    const int W = alert.getWidth(), H = alert.getHeight();
    const int corner = alertCornerSize(W, H), line = alertLineWidth(W, H);
    const juce::Rectangle<float> box((float) (2 * line), (float) (2 * line), nonNegative((float) (W - 4 * line)),
                                     nonNegative((float) (H - 4 * line)));
    const auto background = findColour(backgroundColourId);
    g.setColour(scaledAlpha(background, 0.7f));
    g.fillRoundedRectangle(box, (float) corner);
    g.setColour(background);
    g.drawRoundedRectangle(box, (float) corner, (float) (2 * line));

    g.setColour(findColour(textColourId));
    const int x = 20 + (std::max(0, W - 20) - textArea.getWidth()) / 2;
    textLayout.draw(g, juce::Rectangle<int>(x, 20, nonNegative(textArea.getWidth() - 20),
                                            nonNegative(textArea.getHeight() - 20))
                           .toFloat());
}

juce::Font NOELookAndFeel::getAlertWindowTitleFont()
{
    return noeFont(16.0f, true, -0.03f);
}

juce::Font NOELookAndFeel::getAlertWindowMessageFont()
{
    return noeFont(15.0f, false, -0.02f);
}

// --- Windows and the file chooser ----------------------------------------------------------------

void NOELookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                   juce::ResizableWindow& window)
{
    // A see-through window has nothing behind it without a compositor.
    const auto own = window.getBackgroundColour();
    g.fillAll(own.isOpaque() ? own : findColour(juce::ResizableWindow::backgroundColourId));
}

void NOELookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                bool drawTitleTextOnLeft)
{
    if (w <= 0 || h <= 0)
        return;
    g.setColour(findColour(alternateBackgroundColourId));
    g.fillAll();
    const auto font = noeFont(juce::jlimit(1.0f, 16.0f, (float) h * 0.6f), true, -0.03f);
    g.setFont(font);
    const int textW = std::min(titleSpaceW, (int) std::ceil(font.getStringWidthFloat(window.getName())));
    int textX = drawTitleTextOnLeft ? titleSpaceX : std::max(titleSpaceX, (w - textW) / 2);
    textX = std::min(textX, titleSpaceX + titleSpaceW - textW);
    g.setColour(window.findColour(juce::DocumentWindow::textColourId));
    g.drawText(window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

namespace
{
class NOETitleBarButton : public juce::Button
{
public:
    NOETitleBarButton(const juce::String& name, const juce::Path& normal, const juce::Path& toggled)
        : juce::Button(name), normalShape(normal), toggledShape(toggled)
    {
    }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        // The window's colours, not the base look-and-feel's own scheme.
        const auto background = findColour(alternateBackgroundColourId);
        auto symbol = findColour(juce::DocumentWindow::textColourId);
        g.fillAll(background);
        if (highlighted || down)
            g.fillAll(symbol.withAlpha(down ? 0.25f : 0.15f));
        // An inactive window's buttons are quieter, and still found.
        if (!isEnabled())
            symbol = symbol.interpolatedWith(background, 0.25f);
        g.setColour(symbol);
        const auto& shape = getToggleState() ? toggledShape : normalShape;
        const auto area = juce::Justification(juce::Justification::centred)
                              .appliedToRectangle(juce::Rectangle<int>(getHeight(), getHeight()), getLocalBounds())
                              .toFloat()
                              .reduced((float) getHeight() * 0.3f);
        g.fillPath(shape, shape.getTransformToScaleToFit(area, true));
    }

private:
    juce::Path normalShape, toggledShape;
};
} // namespace

juce::Button* NOELookAndFeel::createDocumentWindowButton(int buttonType)
{
    constexpr float thickness = 0.15f;
    juce::Path shape;
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new NOETitleBarButton("close", shape, shape);
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new NOETitleBarButton("minimise", shape, shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        juce::Path fullscreen;
        fullscreen.startNewSubPath(45.0f, 100.0f);
        fullscreen.lineTo(0.0f, 100.0f);
        fullscreen.lineTo(0.0f, 0.0f);
        fullscreen.lineTo(100.0f, 0.0f);
        fullscreen.lineTo(100.0f, 45.0f);
        fullscreen.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType(30.0f).createStrokedPath(fullscreen, fullscreen);
        return new NOETitleBarButton("maximise", shape, fullscreen);
    }
    return nullptr;
}

void NOELookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool, bool)
{
    const juce::Rectangle<float> box(x, y, w, h);
    const auto ink = component.findColour(isEnabled ? juce::ToggleButton::tickColourId
                                                    : juce::ToggleButton::tickDisabledColourId);
    g.setColour(ink);
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
    if (ticked)
    {
        const auto tick = getTickShape(0.75f);
        g.fillPath(tick, tick.getTransformToScaleToFit(box.reduced(4.0f, 5.0f), false));
    }
}

void NOELookAndFeel::drawLevelMeter(juce::Graphics& g, int width, int height, float level)
{
    constexpr int blocks = 7;
    constexpr float border = 2.0f, spacing = 0.03f;
    g.setColour(findColour(juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, 3.0f);
    // NaN or below zero lights nothing.
    const int lit = level > 0.0f ? juce::jlimit(0, blocks, juce::roundToInt((float) blocks * level)) : 0;
    const float blockWidth = nonNegative(((float) width - 2.0f * border) / (float) blocks);
    const float blockHeight = nonNegative((float) height - 2.0f * border);
    const auto litColour = findColour(valueColourId);
    const auto well = findColour(alternateBackgroundColourId);
    const auto outline = findColour(outlineColourId);
    for (int i = 0; i < blocks; ++i)
    {
        const juce::Rectangle<float> r(border + (float) i * blockWidth + spacing * blockWidth, border,
                                       (1.0f - 2.0f * spacing) * blockWidth, blockHeight);
        const float corner = 0.1f * blockWidth;
        if (i < lit)
        {
            g.setColour(i < blocks - 1 ? litColour : juce::Colours::red);
            g.fillRoundedRectangle(r, corner);
        }
        else
        {
            g.setColour(well);
            g.fillRoundedRectangle(r, corner);
            g.setColour(outline);
            g.drawRoundedRectangle(r.reduced(0.5f), corner, 1.0f);
        }
    }
}

void NOELookAndFeel::drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File&,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription,
                                        const juce::String& fileTimeDescription, bool isDirectory,
                                        bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    using D = juce::DirectoryContentsDisplayComponent;
    const auto* listComponent = dynamic_cast<juce::Component*>(&list);
    const auto colour = [&](int id) { return listComponent != nullptr ? listComponent->findColour(id) : findColour(id); };
    if (isItemSelected)
        g.fillAll(colour(D::highlightColourId));

    const int x = 32;
    const juce::Rectangle<float> iconArea(2.0f, 2.0f, (float) x - 4.0f, nonNegative((float) height - 4.0f));
    constexpr auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    if (icon != nullptr && icon->isValid())
        g.drawImage(*icon, iconArea, placement);
    else if (const auto* d = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        d->drawWithin(g, iconArea, placement, 1.0f);

    const auto ink = colour(isItemSelected ? D::highlightedTextColourId : D::textColourId);
    g.setColour(ink);
    g.setFont((float) height * 0.7f);
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText(filename, x, 0, width - x, height, juce::Justification::centredLeft, 1);
        return;
    }
    const int sizeX = juce::roundToInt((float) width * 0.7f), dateX = juce::roundToInt((float) width * 0.8f);
    g.drawFittedText(filename, x, 0, sizeX - x, height, juce::Justification::centredLeft, 1);
    // Secondary text where it reads on the row's background, else the row's own ink.
    const auto back = isItemSelected ? colour(D::highlightColourId) : colour(juce::ListBox::backgroundColourId);
    const auto secondary = findColour(secondaryTextColourId);
    g.setColour(noeContrastRatio(secondary, back) >= 4.5 ? secondary : ink);
    g.setFont((float) height * 0.5f);
    g.drawFittedText(fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText(fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

// --- Text editors -------------------------------------------------------------------------------

void NOELookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(findColour(backgroundColourId));
    g.fillRoundedRectangle(1.0f, 1.0f, nonNegative((float) width - 2.0f), nonNegative((float) height - 2.0f), 4.0f);
}

void NOELookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled() || editor.isReadOnly() || !editor.hasKeyboardFocus(true))
        return;
    g.setColour(findColour(lightAccentColourId));
    g.drawRoundedRectangle(1.0f, 1.0f, nonNegative((float) width - 2.0f), nonNegative((float) height - 2.0f), 4.0f,
                           2.0f);
}

// --- Popup menus and menu bar -------------------------------------------------------------------

void NOELookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, 4.0f);
}

void NOELookAndFeel::preparePopupMenuWindow(juce::Component& window)
{
    window.setOpaque(false);
}

void NOELookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable*, const juce::Colour* textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isSeparator)
    {
        const int hh = std::max(h, 0);
        const int t = y + std::min(hh, hh / 2 - 1);
        // An engraved double line.
        g.setColour(juce::Colours::black.withAlpha((juce::uint8) 51));
        g.fillRect(x + 5, t, nonNegative(w - 10), 1);
        g.setColour(juce::Colours::white.withAlpha((juce::uint8) 102));
        g.fillRect(x + 5, t + 1, nonNegative(w - 10), 1);
        return;
    }

    auto c = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    const int h2 = h - 2, w2 = w - 4;
    if (isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle((float) x + 2.5f, (float) y + 1.0f, nonNegative((float) w2 - 1.0f),
                               nonNegative((float) h2), 4.0f);
        c = findColour(juce::PopupMenu::highlightedTextColourId);
    }

    const auto menuFont = getPopupMenuFont();
    auto font = menuFont;
    if (font.getHeight() > (float) h / 1.3f)
        font.setHeight((float) h / 1.3f);
    const float ascent = menuFont.getAscent();
    const float a = 0.6f * ascent;

    juce::Rectangle<int> rest(x + 2, y + 1, nonNegative(w2), nonNegative(h2));
    rest.removeFromLeft(std::min(rest.getWidth(), 6));
    const int x0 = rest.getX();
    rest.removeFromLeft(std::min(rest.getWidth(), (int) (a + 6.0f)));

    if (!isActive)
        c = scaledAlpha(c, 0.5f);
    g.setColour(c);

    if (hasSubMenu)
    {
        const int arrowWidth = nonNegative(std::min(rest.getWidth() - 4, (int) a));
        rest.removeFromRight(std::min(rest.getWidth(), 4));
        const auto arrow = rest.removeFromRight(arrowWidth);
        const float X = (float) arrow.getX(), Y = (float) (y + 1 + h2 / 2);
        juce::Path triangle;
        triangle.addTriangle(X, Y - 0.3f * ascent, X, Y + 0.3f * ascent, X + 0.36f * ascent, Y);
        g.fillPath(triangle);
    }

    if (isTicked)
        NOEIconFont::drawIcon(g, juce::String::charToString((juce::juce_wchar) 0xF00C), c.getARGB(), x0, y + 3,
                              (int) a, h - 4, (float) h2 / 2.0f,
                              2.0f * juce::Desktop::getInstance().getGlobalScaleFactor());

    rest.removeFromRight(std::min(rest.getWidth(), 3));
    const juce::Rectangle<int> textArea(rest.getX(), y + 1, rest.getWidth(), nonNegative(h2));
    g.setFont(font);
    g.drawText(text, textArea, juce::Justification::centredLeft, true);

    if (shortcutKeyText.isNotEmpty())
    {
        // The default sans-serif typeface stands in for the desktop's system font.
        juce::Font shortcutFont(juce::jlimit(0.1f, 10000.0f, 1.15f * font.getHeight()));
        shortcutFont.setHeight(shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, textArea.withX(textArea.getX() - 4), juce::Justification::centredRight, true);
    }
}

void NOELookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    const auto font = getPopupMenuFont().boldened();
    g.setFont(font);
    g.setColour(findColour(juce::PopupMenu::headerTextColourId).withMultipliedAlpha(0.8f));
    g.drawText(sectionName, area.getX() + 3, area.getY(), area.getWidth(), area.getHeight(),
               juce::Justification::centredLeft, true);
    const float x1 = (float) area.getX() + std::ceil(font.getStringWidthFloat(sectionName)) + 11.0f;
    const float x2 = (float) (area.getX() + area.getWidth() - 6);
    const int lineY = area.getY() + area.getHeight() / 2 + 1;
    if (x2 > x1)
        g.fillRect(juce::Rectangle<float>(x1, (float) lineY, x2 - x1, 1.0f));
}

juce::Font NOELookAndFeel::getPopupMenuFont()
{
    return noeFont(14.0f, true, -0.03f);
}

void NOELookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    const int extra = isSeparator ? 1 : 4;
    idealWidth += extra;
    idealHeight += extra;
}

void NOELookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour(findColour(darkAccentColourId));
    g.fillRect(0, 0, width, height);
}

void NOELookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                     bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent&)
{
    int background = darkAccentColourId, text = darkAccentTextColourId;
    if (isMenuOpen)
        background = lightAccentColourId, text = lightAccentTextColourId;
    else if (isMouseOverItem)
        background = accentColourId, text = accentTextColourId;
    const juce::Rectangle<int> area(2, 2, nonNegative(width - 4), nonNegative(height - 4));
    g.setColour(findColour(background));
    g.fillRoundedRectangle(area.toFloat(), 4.0f);
    g.setColour(findColour(text));
    g.setFont(noeFont(13.0f, true, -0.03f));
    g.drawText(itemText, area, juce::Justification::centred, true);
}

// --- Combo boxes --------------------------------------------------------------------------------

void NOELookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                  juce::ComboBox& box)
{
    g.setColour(box.findColour(isButtonDown ? (int) alternateBackgroundColourId
                                            : (int) juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(1.0f, 1.0f, nonNegative((float) width - 2.0f), nonNegative((float) height - 2.0f), 3.0f,
                           2.0f);

    const float m = (float) (height / 2);
    juce::Path arrow;
    arrow.addTriangle((float) width - 17.0f, m - 2.0f, (float) width - 13.0f, m + 3.0f, (float) width - 9.0f,
                      m - 2.0f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId)
                    .withAlpha((juce::uint8) (box.isEnabled() ? 230 : 51)));
    g.fillPath(arrow);
}

juce::Font NOELookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return noeFont(juce::jlimit(0.1f, 16.0f, 0.6f * (float) box.getHeight()), true, -0.02f);
}

void NOELookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(1, 1, nonNegative(box.getWidth() - 25), nonNegative(box.getHeight() - 2));
    label.setFont(getComboBoxFont(box));
}

// --- Sliders and tooltips -----------------------------------------------------------------------

juce::Font NOELookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return noeFont(14.0f, true, -0.02f);
}

void NOELookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRect(0, 0, width, height);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(juce::Rectangle<float>(0.5f, 0.5f, nonNegative((float) width - 1.0f), nonNegative((float) height - 1.0f)),
               1.0f);

    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.setWordWrap(juce::AttributedString::byWord);
    s.append(text, juce::Font(14.0f, juce::Font::bold), findColour(juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    layout.draw(g, juce::Rectangle<float>((float) width, (float) height));
}

void NOELookAndFeel::playAlertSound()
{
    if (onAlert)
    {
        onAlert();
        return;
    }
    auto* shared = dynamic_cast<NOELookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel());
    if (shared != nullptr && shared != this && shared->onAlert)
        shared->onAlert();
}
