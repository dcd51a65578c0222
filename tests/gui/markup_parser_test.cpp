// Block parser: which lines make which blocks, and what each block holds.
#include "markup_test_support.h"

#include <gtest/gtest.h>

using markup_test::describe;

namespace
{
const std::string bullet = "\xe2\x80\xa2";

struct BlockCase
{
    const char* markup;
    std::string expected;
};

class MarkupBlocks : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(MarkupBlocks, ParsesIntoExpectedBlocks)
{
    RichTextDisplay display;
    display.setSize(400, 220);
    display.setMarkupString(juce::String::fromUTF8(GetParam().markup));
    EXPECT_EQ(describe(display), GetParam().expected) << "markup: " << GetParam().markup;
}

const BlockCase blockCases[] = {
    { "", "" },
    // Bullets and numbered items; leading characters indent by 15 pixels each.
    { "- word", "L0(" + bullet + ")[word \n]" },
    { "  - word", "L30(" + bullet + ")[word \n]" },
    { "    - word", "L60(" + bullet + ")[word \n]" },
    { "3. word", "L0(3.)[word \n]" },
    { "  12. word", "L30(12.)[word \n]" },
    { "  . word", "L30(.)[word \n]" },
    { "-   spaced", "L0(" + bullet + ")[spaced \n]" },
    // Accepted by the trimmed-number test but not by the stricter one.
    { "12 . x", "L0(" + bullet + ")[2 . x \n]" },
    { "12 . a - b", "L0()[12 . a - b \n]" },
    // Not list items.
    { "A sentence. More words", "P[A sentence. More words \n]" },
    { "one - two", "P[one - two \n]" },
    { "-word", "P[-word \n]" },
    { "3.word", "P[3.word \n]" },
    // Admonitions.
    { "INFO: note", "A(info)[note \n]" },
    { "HINT: h", "A(hint)[h \n]" },
    { "IMPORTANT: i", "A(important)[i \n]" },
    { "CAUTION: c", "A(caution)[c \n]" },
    { "WARNING: w", "A(warning)[w \n]" },
    { "INFO: ", "A(info)[ \n]" },
    { "INFO:word", "P[INFO:word \n]" },
    { "info: lower", "P[info: lower \n]" },
    // Images (no file source here).
    { "{{pic.svg}}", "I-1-[no file source. pic.svg not found.]" },
    { "{{pic.svg?200}}", "I200-[no file source. pic.svg not found.]" },
    { "{{pic.svg?abc}}", "I0-[no file source. pic.svg not found.]" },
    { "{{pic.svg?99999999999999999999}}", "I2147483647-[no file source. pic.svg not found.]" },
    { "{{pic.svg?-5}}", "I-5-[no file source. pic.svg not found.]" },
    { " {{pic.svg}}", "P[ {{pic.svg}} \n]" },
    { "[[http://x|{{logo.svg}}]]", "I-1-[no file source. logo.svg not found.]->http://x" },
    // Tables: consecutive "^" and "|" lines form one block.
    { "para\n|a|b|\n^c^d^", "P[para \n] T{|a \n|b \n}{^c \n^d \n}" },
    { "|a|\ntext", "T{|a \n} P[text \n]" },
    // Paragraphs: an empty line ends a paragraph and belongs to it.
    { "word\n\nother", "P[word \n \n] P[other \n]" },
    { "a\n\n\nb", "P[a \n \n \n] P[b \n]" },
    { "a\r\nb\rc", "P[a \nb \nc \n]" },
    { "a\n- b\nc", "P[a \n] L0(" + bullet + ")[b \n] P[c \n]" },
    { "a\nINFO: b\nc", "P[a \n] A(info)[b \n] P[c \n]" },
    // A line with a link is a block of its own.
    { "a\nb [[t|x]] c\nd", "P[a \n] P[b x c \n]->t P[d \n]" },
    { "- item [[t|x]]", "L0(" + bullet + ")[item x \n]->t" },
    { "WARNING: see [[t]]", "A(warning)[see t \n]->t" },
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkupBlocks, ::testing::ValuesIn(blockCases));

TEST(MarkupClassifiers, LineTests)
{
    EXPECT_TRUE(RichTextDisplay::isListItem("- a"));
    EXPECT_TRUE(RichTextDisplay::isListItem(" 7 . a")); // trimmed number
    EXPECT_FALSE(RichTextDisplay::isListItem(". a"));   // ". " at index 0 and no "- "
    EXPECT_FALSE(RichTextDisplay::isListItem("x - a"));
    EXPECT_TRUE(RichTextDisplay::isAdmonition("CAUTION: "));
    EXPECT_FALSE(RichTextDisplay::isAdmonition(" INFO: x"));
    EXPECT_TRUE(RichTextDisplay::isImage("{{a}}  "));
    EXPECT_FALSE(RichTextDisplay::isImage("{{a}} b"));
    EXPECT_FALSE(RichTextDisplay::isImage("[[a|b]]"));
    EXPECT_TRUE(RichTextDisplay::isImage("[[a|{{b}}]]"));
    EXPECT_TRUE(RichTextDisplay::containsLink("x [[a]] y"));
    EXPECT_FALSE(RichTextDisplay::containsLink("x ]] [[ y"));
    EXPECT_FALSE(RichTextDisplay::containsLink("[[a"));
}

TEST(MarkupImages, AsksTheFileSourceForTheFileName)
{
    markup_test::RectangleSource source;
    source.add("pic.svg", 200.0f, 50.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setSize(400, 220);
    display.setMarkupString("{{pic.svg?200}}\n{{missing.png}}");

    EXPECT_EQ(source.requested, juce::StringArray({ "pic.svg", "missing.png" }));
    EXPECT_EQ(describe(display), "I200+[] I-1-[missing.png not found.]");
    // Image blocks keep black and no colour table.
    auto* image = dynamic_cast<RichTextDisplay::ImageBlock*>(display.getBlock(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->colours, nullptr);
    EXPECT_EQ(image->defaultColour, juce::Colour(0xff000000));
}

TEST(MarkupBlocks, RebuildReplacesEveryBlock)
{
    RichTextDisplay display;
    display.setSize(400, 220);
    const juce::String markup = "# Title\n- one\n- two\n|a|b|\nINFO: x\n{{p}}\ntext";
    display.setMarkupString(markup);
    const auto first = describe(display);
    EXPECT_EQ(display.getNumBlocks(), 7);
    display.setMarkupString(markup);
    EXPECT_EQ(describe(display), first);
    EXPECT_EQ(display.getNumBlocks(), 7);
    EXPECT_EQ(display.getContent().getNumChildComponents(), 7);
    EXPECT_EQ(display.markupString, markup);

    display.setMarkupString({});
    EXPECT_EQ(display.getNumBlocks(), 0);
    EXPECT_EQ(display.getContent().getNumChildComponents(), 0);
}

TEST(MarkupBlocks, DefaultColourEntryColoursBlocksButNotImages)
{
    RichTextDisplay display;
    display.colours.set("Default", "#123");
    display.setMarkupString("- item\n{{p}}\ntext");
    ASSERT_EQ(display.getNumBlocks(), 3);
    EXPECT_EQ(display.getBlock(0)->defaultColour, juce::Colour(0xff112233));
    EXPECT_EQ(display.getBlock(1)->defaultColour, juce::Colour(0xff000000));
    EXPECT_EQ(display.getBlock(2)->defaultColour, juce::Colour(0xff112233));
    // The list label keeps its own colour; parsed text takes the look-and-feel's.
    auto* item = dynamic_cast<RichTextDisplay::ListItem*>(display.getBlock(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label.getAttribute(0).colour, juce::Colour(0xff112233));
}

//==============================================================================
struct TableCase
{
    const char* line;
    std::string expected;
};

class MarkupTableCells : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(MarkupTableCells, CutsCells)
{
    RichTextDisplay display;
    display.setMarkupString(GetParam().line);
    ASSERT_EQ(display.getNumBlocks(), 1);
    auto* table = dynamic_cast<RichTextDisplay::TableBlock*>(display.getBlock(0));
    ASSERT_NE(table, nullptr);

    std::string d;
    for (auto* row : table->table.rows)
        for (auto* cell : row->cells)
            d += std::string(cell->isHeader ? "^" : "|") + markup_test::text(cell->text)
                 + (cell->link.isNotEmpty() ? "->" + cell->link.toStdString() : "");
    EXPECT_EQ(d, GetParam().expected) << "line: " << GetParam().line;
}

const TableCase tableCases[] = {
    { "|a|b|", "|a \n|b \n" },
    { "^a^b^", "^a \n^b \n" },
    { "^a|b|", "^a \n|b \n" },
    { "|a|b", "|a \n" },
    { "||", "| \n" },
    { "|abc", "" },
    { "|  padded  |", "|padded \n" },
    { "|[[t|shown]]|", "|shown \n->t" },
    { "|[[t|a|b]]|x|", "|a|b \n->t|x \n" },
    { "|[[t|a^b]]^x^", "|a^b \n->t^x \n" },
    { "|[[x|y", "|[[x \n" },
    { "|{{p.svg?50}}|", "|{{p.svg?50}} No file source. \n" },
    { "|*b* _i_|", "|b i \n" },
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkupTableCells, ::testing::ValuesIn(tableCases));

TEST(MarkupTables, LinkCellIsBoldAndHeaderCellsUseBoldFont)
{
    RichTextDisplay display;
    display.setMarkupString("|[[t|shown]]|plain|\n^head^");
    auto* table = dynamic_cast<RichTextDisplay::TableBlock*>(display.getBlock(0));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->table.rows.size(), 2);

    const auto& linkText = table->table.rows[0]->cells[0]->text;
    EXPECT_TRUE(linkText.getAttribute(0).font.isBold());
    EXPECT_FALSE(table->table.rows[0]->cells[1]->text.getAttribute(0).font.isBold());
    EXPECT_TRUE(table->table.rows[1]->cells[0]->text.getAttribute(0).font.isBold());
    EXPECT_TRUE(table->table.rows[1]->cells[0]->isHeader);
}

TEST(MarkupTables, ImageCellsTakeTheirWidthAndKeepProportions)
{
    markup_test::RectangleSource source;
    source.add("a", 100.0f, 100.0f);
    source.add("wide", 200.0f, 50.0f);

    RichTextDisplay display;
    display.fileSource = &source;
    display.setMarkupString("|{{a?50}}|{{wide?80}}|\n|{{missing?10}}|");
    auto* table = dynamic_cast<RichTextDisplay::TableBlock*>(display.getBlock(0));
    ASSERT_NE(table, nullptr);
    const auto& rows = table->table.rows;
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0]->cells.size(), 2);
    EXPECT_FLOAT_EQ(rows[0]->cells[0]->width, 50.0f);
    EXPECT_FLOAT_EQ(rows[0]->cells[0]->height, 50.0f);
    EXPECT_FLOAT_EQ(rows[0]->cells[1]->width, 80.0f);
    EXPECT_FLOAT_EQ(rows[0]->cells[1]->height, 20.0f);
    EXPECT_NE(rows[0]->cells[0]->drawable, nullptr);
    EXPECT_EQ(rows[1]->cells[0]->drawable, nullptr);
    EXPECT_EQ(markup_test::text(rows[1]->cells[0]->text), "{{missing?10}} File not found. \n");
}
} // namespace
