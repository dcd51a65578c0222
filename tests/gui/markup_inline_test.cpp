// Inline styling, the colour table and colour texts, links and link clicks.
#include "markup_test_support.h"

#include <gtest/gtest.h>

using RTD = RichTextDisplay;

namespace
{
// Parses lines in a fresh text block of a display and returns the block.
struct ParsedText
{
    RichTextDisplay display;
    RTD::TextBlock block;
    juce::AttributedString text;

    explicit ParsedText(const juce::StringArray& lines)
    {
        block.owner = &display;
        block.setColours(&display.colours);
        text = RTD::parseInline(block, lines, display.font, true);
    }

    // The runs as "text" with a style mark: b bold, i italic, and the height.
    std::string runs() const
    {
        std::string d;
        for (int i = 0; i < text.getNumAttributes(); ++i)
        {
            const auto& a = text.getAttribute(i);
            d += "[" + text.getText().substring(a.range.getStart(), a.range.getEnd()).toStdString() + "]";
            if (a.font.isBold())
                d += "b";
            if (a.font.isItalic())
                d += "i";
            if (a.font.getHeight() != 15.0f)
                d += juce::String(a.font.getHeight(), 2).toStdString();
        }
        return d;
    }
};

struct InlineCase
{
    const char* markup;
    std::string runs;
};

class InlineStyling : public ::testing::TestWithParam<InlineCase>
{
};

TEST_P(InlineStyling, GivesRuns)
{
    ParsedText parsed(juce::StringArray::fromLines(GetParam().markup));
    EXPECT_EQ(parsed.runs(), GetParam().runs) << "markup: " << GetParam().markup;
}

// Neighbouring runs of the same font merge into one.
const InlineCase inlineCases[] = {
    { "*bold* plain _italic_", "[bold]b[ plain ][italic]i[ \n]" },
    // An unmatched star runs on across lines of the block.
    { "a*b\nc*d", "[a][b \nc]b[d \n]" },
    { "*_both_*", "[both]bi[ \n]" },
    // Headings: bold, scaled, without the line's own " \n" inside the heading.
    { "# T", "[T]b31.50[ \n]" },
    { "## T", "[T]b25.50[ \n]" },
    { "### T", "[T]b21.30[ \n]" },
    { "#### T", "[T]b18.75[ \n]" },
    { "##### T", "[T]b16.50[ \n]" },
    { "#T", "[#T \n]" },
    { "###### T", "[###### T \n]" },
    // Style toggles inside a heading start from cleared style flags.
    { "# a*b*c", "[ab]b31.50[c]31.50[ \n]" },
    { "# a_b", "[a]b31.50[b]i31.50[ \n]" },
    // Two backslashes break the line.
    { "a\\\\b", "[a\nb \n]" },
    // Tags vanish; anything else after "<" is text.
    { "<c:Red>x</c> <c#F00>y", "[x y \n]" },
    { "<b>bold</b>", "[<b>bold</b> \n]" },
    { "a <c#", "[a <c# \n]" },
    { "<c:nosuch>z", "[z \n]" },
};

INSTANTIATE_TEST_SUITE_P(Cases, InlineStyling, ::testing::ValuesIn(inlineCases));

TEST(InlineStyling, EveryRunTakesTheLabelTextColour)
{
    ParsedText parsed(juce::StringArray::fromLines("<c:red>red</c> <c#0F0>green *bold* [[t|link]]"));
    const auto expected = parsed.block.findColour(juce::Label::textColourId);
    for (int i = 0; i < parsed.text.getNumAttributes(); ++i)
        EXPECT_EQ(parsed.text.getAttribute(i).colour, expected);
}

struct TagCase
{
    const char* markup;
    juce::uint32 currentColour; // the colour left after the parse
};

class ColourTags : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(ColourTags, SetTheCurrentColour)
{
    ParsedText parsed(juce::StringArray::fromLines(GetParam().markup));
    EXPECT_EQ(parsed.block.currentColour.getARGB(), GetParam().currentColour) << GetParam().markup;
}

const TagCase tagCases[] = {
    { "<c:red>x", 0xffaa0000 },
    { "<c:RED>x", 0xffaa0000 },
    { "<c:LinkColour>x", 0xff0000aa },
    { "<c:red><c:nosuch>x", 0xffaa0000 },
    { "<c#8F00>x", 0x88ff0000 },
    { "<c#123456>", 0xff123456 },
    { "<c:red></c>", 0xff000000 },
    { "<c:red>a\n# h", 0xff000000 }, // a heading starts again from the default colour
    { "<c#>x", 0xff000000 },         // "#" alone: the fallback, the default colour
};

INSTANTIATE_TEST_SUITE_P(Cases, ColourTags, ::testing::ValuesIn(tagCases));

//==============================================================================
struct ColourCase
{
    const char* text;
    juce::uint32 argb;
};

class ParseColour : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(ParseColour, ReadsColourText)
{
    const auto fallback = juce::Colour(0xff010203);
    EXPECT_EQ(RTD::parseColour(GetParam().text, fallback).getARGB(), GetParam().argb) << GetParam().text;
}

const ColourCase colourCases[] = {
    { "#F00", 0xffff0000 },      { "#f00", 0xffff0000 },      { "#FF0000", 0xffff0000 },
    { "#8F00", 0x88ff0000 },     { "#1234", 0x11223344 },     { "#11223344", 0x11223344 },
    { "12", 0x00000012 },        { "FF0000", 0x00ff0000 },    { "#12345", 0x00012345 },
    { "#", 0xff010203 },         { "", 0xff010203 },          { "zz", 0x00000000 },
    { "#GGG", 0x000000ff },      { "#F-0-0", 0x00000f00 },
    // More than eight digits: the oldest shift out of the 32-bit value.
    { "#123456789", 0x23456789 }, { "FFFFFFFFFFFFFFFFFFFF1", 0xfffffff1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseColour, ::testing::ValuesIn(colourCases));

TEST(ColourTable, HoldsTheBuiltInColours)
{
    const std::pair<const char*, juce::uint32> expected[] = {
        { "black", 0xff000000 },      { "blue", 0xff0000aa },      { "green", 0xff00aa00 },
        { "cyan", 0xff00aaaa },       { "red", 0xffaa0000 },       { "magenta", 0xffaa00aa },
        { "brown", 0xffaa5500 },      { "lightgray", 0xffaaaaaa }, { "darkgray", 0xff555555 },
        { "lightblue", 0xff5555ff },  { "lightgreen", 0xff55ff55 }, { "lightcyan", 0xff55ffff },
        { "lightred", 0xffff5555 },   { "lightmagenta", 0xffff55ff }, { "yellow", 0xffffff55 },
        { "white", 0xffffffff },      { "orange", 0xffffaa55 },    { "pink", 0xffff55ff },
        { "darkyellow", 0xffaaaa00 }, { "purple", 0xffaa00ff },    { "gray", 0xff777777 },
        { "linkcolour", 0xff0000aa },
    };
    static_assert(std::size(expected) == RTD::numBuiltInColours);

    RichTextDisplay display;
    ASSERT_EQ(display.colours.size(), RTD::numBuiltInColours);
    for (int i = 0; i < RTD::numBuiltInColours; ++i)
    {
        EXPECT_EQ(display.colours.getAllKeys()[i], expected[i].first);
        EXPECT_EQ(RTD::parseColour(display.colours[expected[i].first], {}).getARGB(), expected[i].second)
            << expected[i].first;
    }
    EXPECT_EQ(display.colours["LightGray"], "#AAA"); // names ignore case
    EXPECT_EQ(display.tableBackgroundColour.getARGB(), 0xffaaaaaau);
    EXPECT_EQ(display.tableHeaderBackgroundColour.getARGB(), 0xff55ffffu);
    EXPECT_EQ(display.backgroundColour.getARGB(), 0xffffffffu);
}

//==============================================================================
struct LinkCase
{
    const char* line;
    const char* replaced;
    const char* target;
};

class LinkExtraction : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkExtraction, ReplacesFirstLink)
{
    RTD::TextBlock block;
    block.link = "stale";
    EXPECT_EQ(block.parseLink(GetParam().line), GetParam().replaced);
    EXPECT_EQ(block.link, GetParam().target);

    juce::String cellLink = "stale";
    RTD::TextBlock other;
    other.parseLink(GetParam().line, &cellLink);
    EXPECT_EQ(cellLink, GetParam().target);
    EXPECT_TRUE(other.link.isEmpty());
}

const LinkCase linkCases[] = {
    { "a [[t|shown]] b", "a <c:linkcolour>*shown*</c> b", "t" },
    { "[[http://x]]", "<c:linkcolour>*http://x*</c>", "http://x" },
    { "[[t|a|b]]", "<c:linkcolour>*a|b*</c>", "t" },
    { "[[t|{{img.svg}}]]", "{{img.svg}}", "t" },
    { "[[a|x]] [[b|y]]", "<c:linkcolour>*x*</c> [[b|y]]", "a" },
    { "[[]]", "<c:linkcolour>**</c>", "" },
    { "no link", "no link", "" },
    { "]] [[", "]] [[", "" },
    { "[[open", "[[open", "" },
};

INSTANTIATE_TEST_SUITE_P(Cases, LinkExtraction, ::testing::ValuesIn(linkCases));

TEST(Links, SecondLinkOfALineStaysText)
{
    RichTextDisplay display;
    display.setMarkupString("[[a|x]] [[b|y]]");
    ASSERT_EQ(display.getNumBlocks(), 1);
    EXPECT_EQ(markup_test::describe(display), "P[x [[b|y]] \n]->a");
}

TEST(Links, ClickOnABlockOpensItsTargetUnlessThePressMoved)
{
    markup_test::RecordingLinkHandler handler;
    RichTextDisplay display;
    display.linkHandler = &handler;
    display.setSize(400, 220);
    display.setMarkupString("word [[target|shown]] word\nplain");
    ASSERT_EQ(display.getNumBlocks(), 2);

    auto& linked = *display.getBlock(0);
    markup_test::click(linked, { 10, 10 }, { 25, 10 });
    EXPECT_EQ(handler.targets, juce::StringArray("target"));

    markup_test::click(linked, { 10, 10 }, { 35, 10 }); // moved 25 pixels: a drag
    markup_test::click(*display.getBlock(1), { 10, 10 }, { 10, 10 }); // no link
    EXPECT_EQ(handler.targets.size(), 1);
}

TEST(Links, ClickInATableOpensTheCellsTarget)
{
    markup_test::RecordingLinkHandler handler;
    markup_test::RectangleSource source;
    source.add("a", 100.0f, 100.0f);

    RichTextDisplay display;
    display.linkHandler = &handler;
    display.fileSource = &source;
    display.setSize(400, 220);
    // Cells of 50 by 50 and 30 by 30; the second row has one cell.
    display.setMarkupString("|[[first|{{a?50}}]]|[[second|{{a?30}}]]|\n|[[third|{{a?40}}]]|");
    auto* block = dynamic_cast<RTD::TableBlock*>(display.getBlock(0));
    ASSERT_NE(block, nullptr);
    auto& table = block->table;

    // Column 0 spans x 20..90, column 1 x 92..142; row 0 y 0..70, row 1 y 72..132.
    markup_test::click(table, { 21, 1 }, { 21, 1 });
    markup_test::click(table, { 141, 69 }, { 141, 69 });
    markup_test::click(table, { 30, 100 }, { 30, 100 });
    EXPECT_EQ(handler.targets, juce::StringArray({ "first", "second", "third" }));

    // Margin, gaps, and the missing second cell of the short row hit nothing.
    for (auto p : { juce::Point<float>(19, 10), juce::Point<float>(91, 10), juce::Point<float>(30, 71),
                    juce::Point<float>(100, 100), juce::Point<float>(143, 10), juce::Point<float>(30, 140) })
        markup_test::click(table, p, p);
    // A press that moves 25 pixels opens nothing.
    markup_test::click(table, { 30, 10 }, { 55, 10 });
    EXPECT_EQ(handler.targets.size(), 3);
}

TEST(Links, HandlerGetsTheTargetAsWritten)
{
    markup_test::RecordingLinkHandler handler;
    RTD::openLink(&handler, "help:topic $(x)");
    EXPECT_EQ(handler.targets, juce::StringArray("help:topic $(x)"));
}

struct AddressCase
{
    const char* target;
    const char* address;
};

class BrowserAddress : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(BrowserAddress, OnlyWebAndMailAddressesReachTheBrowser)
{
    const auto address = RTD::browserAddressFor(juce::String::fromUTF8(GetParam().target));
    EXPECT_EQ(address, GetParam().address) << GetParam().target;

    // What the browser launch finally hands on holds nothing that a shell
    // acts on inside double quotes, nor blanks or brackets.
    if (address.isNotEmpty())
    {
        const auto launched = juce::URL(address).toString(true);
        EXPECT_FALSE(launched.containsAnyOf("\"$`\\'!(){}<>| \n\t")) << launched;
    }
}

const AddressCase addressCases[] = {
    { "http://example.com/a/b.html", "http://example.com/a/b.html" },
    { "https://example.com/s?q=1#top", "https://example.com/s?q=1#top" },
    { "  HTTPS://Example.com  ", "HTTPS://Example.com" },
    { "mailto:me@example.com", "mailto:me@example.com" },
    { "https://x/$(reboot)", "https://x/%24%28reboot%29" },
    { "http://x/\"; rm -rf ~; \"", "http://x/%22;%20rm%20-rf%20~;%20%22" },
    { "http://x/`id`\\", "http://x/%60id%60%5C" },
    { "http://x/\xc3\xa4", "http://x/%C3%A4" },
    { "file:///etc/passwd", "" },
    { "javascript:alert(1)", "" },
    { "/usr/bin/xterm", "" },
    { "help:about", "" },
    { "", "" },
};

INSTANTIATE_TEST_SUITE_P(Cases, BrowserAddress, ::testing::ValuesIn(addressCases));
} // namespace

namespace
{
TEST(InlineStyling, HeadingsNestOnlyAFewLevelsDeep)
{
    juce::String line;
    for (int i = 0; i < 20; ++i)
        line << "# ";
    ParsedText parsed(juce::StringArray(line + "x"));
    // Eight levels are headings; the remaining prefixes are shown as text.
    juce::String shown;
    for (int i = 0; i < 12; ++i)
        shown << "# ";
    EXPECT_EQ(parsed.text.getText(), shown + "x \n");

    // A very long run of prefixes neither exhausts the stack nor hangs.
    ParsedText deepParsed { juce::StringArray(juce::String::repeatedString("# ", 100000)) };
    EXPECT_GT(deepParsed.text.getText().length(), 100000);
}
} // namespace
