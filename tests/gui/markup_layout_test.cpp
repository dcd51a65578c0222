// Layout numbers that do not depend on font metrics, block painting, scroll
// position, and a render of a sample text.
#include "markup_test_support.h"

#include <gtest/gtest.h>

using RTD = RichTextDisplay;

namespace
{
juce::Image render(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image;
}

template <typename T>
T* blockAs(RichTextDisplay& display, int index)
{
    return dynamic_cast<T*>(display.getBlock(index));
}

TEST(MarkupLayout, EmptyTextIsTwoMarginsHighAndShowsTheTop)
{
    RichTextDisplay display;
    display.setSize(400, 220); // first layout: the content had no height before
    display.setMarkupString({});
    EXPECT_EQ(display.getContent().getBounds(), juce::Rectangle<int>(0, 0, 400, 40));
    EXPECT_EQ(display.getViewport().getBounds(), juce::Rectangle<int>(0, 0, 400, 220));
    EXPECT_EQ(display.getViewport().getViewPositionY(), 0);
}

TEST(MarkupLayout, FirstLayoutOfANewDisplayStartsAtTheTop)
{
    RichTextDisplay display;
    juce::String lines;
    for (int i = 0; i < 60; ++i)
        lines << "line " << i << "\n\n";
    display.setMarkupString(lines); // laid out at size 0: every word on a line of its own
    display.setSize(400, 220);
    EXPECT_EQ(display.getViewport().getViewPositionY(), 0);
}

TEST(MarkupLayout, TextBlocksSitInsideTheMarginsAndOverlapByTen)
{
    RichTextDisplay display;
    display.setSize(400, 220);
    display.setMarkupString("word\n- item\nINFO: short\n{{missing}}\nend");
    ASSERT_EQ(display.getNumBlocks(), 5);

    int expectedY = 20;
    for (int i = 0; i < display.getNumBlocks(); ++i)
    {
        const auto b = display.getBlock(i)->getBounds();
        EXPECT_EQ(b.getX(), 20) << i;
        EXPECT_EQ(b.getWidth(), 360) << i;
        EXPECT_EQ(b.getY(), expectedY) << i;
        const int advance = (int)(display.getBlock(i)->getHeightRequired(360.0f) + 5.0f);
        EXPECT_EQ(b.getHeight(), advance + 10) << i;
        expectedY += advance;
    }
    EXPECT_EQ(display.getContent().getHeight(), expectedY + 20);

    // An admonition is never less than 25 apart from the next block.
    EXPECT_GE(display.getBlock(3)->getY() - display.getBlock(2)->getY(), 25);
    // The missing picture's placeholder: required height 20, component 35.
    EXPECT_EQ(display.getBlock(3)->getHeightRequired(360.0f), 20.0f);
    EXPECT_EQ(display.getBlock(3)->getHeight(), 35);
    EXPECT_EQ(display.getBlock(4)->getY() - display.getBlock(3)->getY(), 25);
}

TEST(MarkupLayout, ListItemIndentsAndLabelWidth)
{
    RichTextDisplay display;
    display.listIndent = 7;
    display.listLabelWidth = 12;
    display.setMarkupString("- a\n   - b\n  4. c");
    const int expected[] = { 0, 21, 14 };
    for (int i = 0; i < 3; ++i)
    {
        auto* item = blockAs<RTD::ListItem>(display, i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->indent, expected[i]);
        EXPECT_EQ(item->labelWidth, 12);
    }
}

TEST(MarkupLayout, TableSpansTheFullWidthAndSizesItsCells)
{
    markup_test::RectangleSource source;
    source.add("a", 100.0f, 100.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setSize(400, 220);
    display.setMarkupString("^{{a?50}}^{{a?30}}^\n|{{a?40}}|\nafter");
    auto* block = blockAs<RTD::TableBlock>(display, 0);
    ASSERT_NE(block, nullptr);
    const auto& table = block->table;

    EXPECT_EQ(table.columnWidths, juce::Array<float>({ 50.0f, 30.0f }));
    EXPECT_EQ(table.rowHeights, juce::Array<float>({ 50.0f, 40.0f }));
    EXPECT_EQ(table.leftMargin, 20);
    // 20 + (50 + 20 + 2) + (30 + 20 + 2); (50 + 22) + (40 + 22) - 2.
    EXPECT_EQ(table.getBounds(), juce::Rectangle<int>(0, 0, 144, 132));
    EXPECT_FLOAT_EQ(block->getHeightRequired(123.0f), 132.0f);
    EXPECT_EQ(block->getBounds(), juce::Rectangle<int>(0, 20, 400, 137));
    EXPECT_EQ(block->viewport.getBounds(), juce::Rectangle<int>(0, 0, 400, 137));
    EXPECT_EQ(display.getBlock(1)->getY(), 157);

    // Cell backgrounds start at the margin; the gaps between cells stay clear.
    const auto image = render(const_cast<RTD::TableBlock::Table&>(table));
    EXPECT_EQ(image.getPixelAt(19, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(20, 5).getARGB(), 0xff55ffffu); // header cell
    EXPECT_EQ(image.getPixelAt(29, 5).getARGB(), 0xff55ffffu); // padding
    EXPECT_EQ(image.getPixelAt(30, 15).getARGB(), 0xffff0000u); // the picture from x = 30
    EXPECT_EQ(image.getPixelAt(91, 5).getAlpha(), 0);            // gap between columns
    EXPECT_EQ(image.getPixelAt(30, 71).getAlpha(), 0);           // gap between rows
    EXPECT_EQ(image.getPixelAt(21, 75).getARGB(), 0xffaaaaaau);  // ordinary cell
    EXPECT_EQ(image.getPixelAt(100, 100).getAlpha(), 0);         // missing cell of the short row
}

TEST(MarkupLayout, ImageWithMaxWidthKeepsItsProportionsAtTheLeft)
{
    markup_test::RectangleSource source;
    source.add("pic", 200.0f, 50.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setSize(400, 220);
    display.setMarkupString("{{pic?100}}\nnext");
    auto* image = blockAs<RTD::ImageBlock>(display, 0);
    ASSERT_NE(image, nullptr);

    EXPECT_FLOAT_EQ(image->getHeightRequired(360.0f), 25.0f);
    EXPECT_FLOAT_EQ(image->getHeightRequired(60.0f), 15.0f);
    EXPECT_EQ(image->getBounds(), juce::Rectangle<int>(20, 20, 360, 40));
    EXPECT_EQ(display.getBlock(1)->getY(), 50);

    // Drawn 100 by 25 into (0, 0, 100, 40), 7.5 pixels from the top.
    const auto pixels = render(*image);
    EXPECT_EQ(pixels.getPixelAt(50, 8).getARGB(), 0xffff0000u);
    EXPECT_EQ(pixels.getPixelAt(99, 31).getARGB(), 0xffff0000u);
    EXPECT_EQ(pixels.getPixelAt(50, 6).getAlpha(), 0);
    EXPECT_EQ(pixels.getPixelAt(50, 33).getAlpha(), 0);
    EXPECT_EQ(pixels.getPixelAt(101, 20).getAlpha(), 0);
}

TEST(MarkupLayout, ImageWithoutMaxWidthFillsTheWidth)
{
    markup_test::RectangleSource source;
    source.add("pic", 200.0f, 50.0f);
    source.add("flat", 0.0f, 10.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setSize(400, 220);
    display.setMarkupString("{{pic}}\n{{pic?1000}}\n{{flat}}");
    EXPECT_FLOAT_EQ(display.getBlock(0)->getHeightRequired(360.0f), 90.0f);
    EXPECT_FLOAT_EQ(display.getBlock(1)->getHeightRequired(360.0f), 90.0f);
    EXPECT_FLOAT_EQ(display.getBlock(2)->getHeightRequired(360.0f), 20.0f);
}

TEST(MarkupLayout, HugePicturesAreClampedNotOverflowed)
{
    markup_test::RectangleSource source;
    source.add("tall", 1.0f, 1.0e30f);
    source.add("wide", 1.0e30f, 1.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setSize(400, 220);
    display.setMarkupString("{{tall}}\n|{{tall?1000000000}}|{{wide?2000000000}}|\nafter");
    const int limit = 1 << 24;
    EXPECT_EQ(display.getBlock(0)->getHeight(), limit);
    EXPECT_EQ(display.getBlock(1)->getY(), limit);
    EXPECT_EQ(display.getBlock(1)->getHeight(), limit);
    EXPECT_EQ(display.getBlock(2)->getY(), limit);
    EXPECT_EQ(display.getContent().getHeight(), limit);
    auto* table = blockAs<RTD::TableBlock>(display, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->table.getWidth(), limit);
    EXPECT_EQ(table->table.getHeight(), limit);
}

TEST(MarkupLayout, TablesWithHugeOrEmptyPicturesPaintSafely)
{
    markup_test::RectangleSource source;
    source.add("a", 100.0f, 100.0f);
    source.add("flat", 0.0f, 10.0f);
    source.add("negative", -16.0f, 5.0f);
    source.add("thin", 1.0f, 0.001f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setSize(400, 220);
    display.setMarkupString("|{{a?2147483647}}|{{flat?30}}|{{negative?20}}|{{thin?2147483647}}|\n"
                            "|{{flat}}|{{negative}}|{{thin?5}}|{{a?5}}|{{a?2147483647}}|");
    auto* block = blockAs<RTD::TableBlock>(display, 0);
    ASSERT_NE(block, nullptr);
    const auto& table = block->table;
    EXPECT_FLOAT_EQ(table.columnWidths[0], (float)(1 << 24));
    EXPECT_EQ(table.getWidth(), 1 << 24);

    // Only the start of the table fits the picture.
    juce::Image image(juce::Image::ARGB, 200, 150, true);
    juce::Graphics g(image);
    const_cast<RTD::TableBlock::Table&>(table).paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(25, 5).getARGB(), 0xffaaaaaau);
}

TEST(MarkupLayout, PlaceholderAndAdmonitionPainting)
{
    RichTextDisplay display;
    display.setSize(400, 220);
    display.setMarkupString("{{missing}}\nINFO: i\nHINT: h\nIMPORTANT: m\nCAUTION: c\nWARNING: w");

    // Placeholder: a black frame and diagonals.
    const auto placeholder = render(*display.getBlock(0));
    EXPECT_GT(placeholder.getPixelAt(0, 17).getAlpha(), 100);
    EXPECT_GT(placeholder.getPixelAt(359, 17).getAlpha(), 100);
    EXPECT_EQ(placeholder.getPixelAt(180, 30).getAlpha(), 0);

    const juce::uint32 boxColours[] = { 0xff0000aa, 0xff00aa00, 0xffaa0000, 0xffffff55, 0xffffaa55 };
    for (int i = 0; i < 5; ++i)
    {
        auto* box = display.getBlock(i + 1);
        const auto pixels = render(*box);
        const int h = box->getHeight();
        EXPECT_EQ(pixels.getPixelAt(10, 10).getARGB(), boxColours[i]) << i;          // square
        EXPECT_EQ(pixels.getPixelAt(10, 21).getAlpha(), 0) << i;                     // below the square
        EXPECT_EQ(pixels.getPixelAt(21, h - 1).getARGB(), boxColours[i]) << i;       // left bar
        EXPECT_EQ(pixels.getPixelAt(22, h - 1).getAlpha(), 0) << i;
        EXPECT_EQ(pixels.getPixelAt(358, h - 1).getARGB(), boxColours[i]) << i;      // right bar
        EXPECT_EQ(pixels.getPixelAt(357, h - 1).getAlpha(), 0) << i;
    }
}

TEST(MarkupLayout, ResizeKeepsTheReadingPositionProportional)
{
    RichTextDisplay display;
    juce::String text;
    for (int i = 0; i < 40; ++i)
        text << "A paragraph of several words that wraps at a narrow width, number " << i << ".\n\n";
    display.setSize(400, 220);
    display.setMarkupString(text);

    const int oldH = display.getContent().getHeight();
    ASSERT_GT(oldH, 1000);
    display.getViewport().setViewPosition(0, oldH / 2);
    const int oldY = display.getViewport().getViewPositionY();
    ASSERT_EQ(oldY, oldH / 2);

    display.setSize(200, 220);
    const int newH = display.getContent().getHeight();
    EXPECT_GT(newH, oldH);
    EXPECT_EQ(display.getViewport().getViewPositionY(), (int)((double)newH * oldY / oldH));
}

TEST(MarkupLayout, WheelOverATableScrollsThePage)
{
    RichTextDisplay display;
    juce::String text = "|a very wide cell that does not fit|b|\n";
    for (int i = 0; i < 30; ++i)
        text << "line " << i << "\n\n";
    display.setSize(120, 100);
    display.setMarkupString(text);
    auto* block = blockAs<RTD::TableBlock>(display, 0);
    ASSERT_NE(block, nullptr);
    ASSERT_GT(block->table.getWidth(), 120);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.5f;
    const auto e = markup_test::mouseEvent(block->viewport, { 10, 10 }, { 10, 10 });
    block->viewport.mouseWheelMove(e, wheel);
    EXPECT_GT(display.getViewport().getViewPositionY(), 0);
    EXPECT_GT(block->viewport.getViewPositionX(), 0);
}

TEST(MarkupLayout, WheelOverANarrowTableScrollsThePageOnce)
{
    RichTextDisplay display;
    juce::String text = "|a|b|\n";
    for (int i = 0; i < 30; ++i)
        text << "line " << i << "\n\n";
    display.setSize(400, 100);
    display.setMarkupString(text);
    auto* block = blockAs<RTD::TableBlock>(display, 0);
    ASSERT_NE(block, nullptr);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.25f;
    auto& page = display.getViewport();
    page.mouseWheelMove(markup_test::mouseEvent(page, { 10, 10 }, { 10, 10 }), wheel);
    const int once = page.getViewPositionY();
    ASSERT_GT(once, 0);

    page.setViewPosition(0, 0);
    block->viewport.mouseWheelMove(markup_test::mouseEvent(block->viewport, { 10, 10 }, { 10, 10 }), wheel);
    EXPECT_EQ(page.getViewPositionY(), once);
    EXPECT_EQ(block->viewport.getViewPositionX(), 0);
}

//==============================================================================
const char* const sampleMarkdown = R"(# Norva V
Version 1.2.2. A *polyphonic* modular synthesizer with _microtuning_.

## Lists
- First point with **bold** text
  - Nested point
* Star bullet
1. Numbered one
2. Numbered two

### Boxes
INFO: An information box.
HINT: A hint with a [link](https://example.com).
IMPORTANT: Something important.
CAUTION: Handle with care.
WARNING: A warning that is long enough to wrap onto a second line inside the box.

| Module | Count |
|---|---|
| Oscillators | 52 |
| Effects | 35 |

![Logo](logo.svg)

Colours: <c:red>red</c>, <c#0A0>green</c>.
Mail <mailto:someone@example.com>.
)";

TEST(MarkupRender, SampleTextRendersVisibleContent)
{
    markup_test::RectangleSource source;
    source.add("logo.svg", 200.0f, 40.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.backgroundColour = juce::Colours::white;
    display.setSize(500, 200);
    display.setMarkdownString(sampleMarkdown);
    EXPECT_EQ(display.getNumBlocks(), 22);

    // Show everything at once for the picture.
    display.setSize(500, display.getContent().getHeight());
    const auto image = render(display);

    int dark = 0, blue = 0, tableGrey = 0, red = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            if (p.getBrightness() < 0.3f)
                ++dark;
            const auto argb = p.getARGB();
            blue += argb == 0xff0000aau;
            tableGrey += argb == 0xffaaaaaau;
            red += argb == 0xffff0000u;
        }
    EXPECT_GT(dark, 2000);      // text
    EXPECT_GT(blue, 200);       // the info box
    EXPECT_GT(tableGrey, 1000); // ordinary table cells
    EXPECT_GT(red, 1000);       // the picture

    const auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                          .getSiblingFile("markup_sample.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}
} // namespace
