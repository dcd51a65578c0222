// Entry point of the GUI tests: initialises JUCE for a headless display
// (each CTest entry runs on an Xvfb display of its own) and pins the default
// typeface to the embedded Lato, so that text measurements do not depend on
// the fonts installed on the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

namespace
{
// The GUI tests run as a few CTest entries (shards of this one program): a
// test skipped inside one would count as passed. When nothing failed but something skipped, the entry ends
// with CTest's skip code after naming what was skipped and why.
constexpr int skippedExitCode = 77;

int skipsAsExitCode(int result)
{
    const auto& unit = *::testing::UnitTest::GetInstance();
    if (result != 0 || unit.skipped_test_count() == 0)
        return result;
    std::fprintf(stderr, "%d GUI test(s) skipped:\n", unit.skipped_test_count());
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const auto& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const auto& info = *suite.GetTestInfo(t);
            if (!info.result()->Skipped())
                continue;
            std::string why;
            for (int i = 0; i < info.result()->total_part_count(); ++i)
                if (info.result()->GetTestPartResult(i).skipped())
                    why = info.result()->GetTestPartResult(i).message();
            std::fprintf(stderr, "  %s.%s: %s\n", suite.name(), info.name(), why.c_str());
        }
    }
    return skippedExitCode;
}
} // namespace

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
        result = skipsAsExitCode(result);

        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    return result;
}
