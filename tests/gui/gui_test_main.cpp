// Entry point of the GUI tests: initialises JUCE for a headless display
// (the tests run under xvfb-run) and pins the default typeface to the
// embedded Lato, so that text measurements do not depend on the fonts
// installed on the machine.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "NorvaFonts.h"

namespace
{
class PinnedTypefaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PinnedTypefaceLookAndFeel()
    {
        regular = load(NorvaFonts::LatoRegular_ttf, NorvaFonts::LatoRegular_ttfSize);
        bold = load(NorvaFonts::LatoBold_ttf, NorvaFonts::LatoBold_ttfSize);
        italic = load(NorvaFonts::LatoItalic_ttf, NorvaFonts::LatoItalic_ttfSize);
        boldItalic = load(NorvaFonts::LatoBoldItalic_ttf, NorvaFonts::LatoBoldItalic_ttfSize);
        // Dark text on the light backgrounds the tests render.
        setColour(juce::Label::textColourId, juce::Colours::black);
    }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& f) override
    {
        if (f.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
            return LookAndFeel_V4::getTypefaceForFont(f);
        if (f.isBold())
            return f.isItalic() ? boldItalic : bold;
        return f.isItalic() ? italic : regular;
    }

private:
    static juce::Typeface::Ptr load(const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor(data, (size_t)size);
    }

    juce::Typeface::Ptr regular, bold, italic, boldItalic;
};
} // namespace

bool prepareBareXDisplay();

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Before JUCE looks up the window-manager atoms.
    prepareBareXDisplay();

    juce::ScopedJuceInitialiser_GUI juceInit;
    int result = 0;
    {
        PinnedTypefaceLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        juce::Typeface::clearTypefaceCache();

        result = RUN_ALL_TESTS();

        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    return result;
}
