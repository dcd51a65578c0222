// Conversion of Markdown into the display's markup.
#include "markup_test_support.h"

#include <gtest/gtest.h>

namespace
{
struct MarkdownCase
{
    const char* markdown;
    const char* markup;
};

class MarkdownConversion : public ::testing::TestWithParam<MarkdownCase>
{
};

TEST_P(MarkdownConversion, Converts)
{
    EXPECT_EQ(RichTextDisplay::convertFromMarkdown(GetParam().markdown), GetParam().markup)
        << "markdown: " << GetParam().markdown;
}

const MarkdownCase markdownCases[] = {
    // Bullets.
    { "* word", "- word" },
    { "  * word", "  - word" },
    { "+ word", "- word" },
    { "- word", "- word" },
    { "*word*", "_word_" },
    { "a * b", "a _ b" },
    // Images; the alternative text is dropped.
    { "![alt](path/pic.svg) after", "{{path/pic.svg}} after" },
    { "![a](x.png) and ![b](y.png)", "{{x.png}} and {{y.png}}" },
    { "![no target]", "![no target]" },
    { "![a](unclosed", "![a](unclosed" },
    // Links.
    { "one [text](http://t) two", "one [[http://t|text]] two" },
    { "[a](x) and [b](y)", "[[x|a]] and [[y|b]]" },
    { "[](x)", "[[x|]]" },
    { "[a] b", "[a] b" },
    { "[![logo](logo.svg)](http://x)", "[[http://x|{{logo.svg}}]]" },
    // Automatic links.
    { "<mailto:me@example.org>", "[[mailto:me@example.org]]" },
    { "see <https://a.b/c> and <http://d>", "see [[https://a.b/c]] and [[http://d]]" },
    { "<b>bold</b>", "<b>bold</b>" },
    { "<b> <http://x>", "<b> <http://x>" },
    { "<http://open", "<http://open" },
    // Tables: a title row over a separator row becomes a header row.
    { "| A | B |\n|---|---|\n| 1 | 2 |", "^ A ^ B ^\n| 1 | 2 |" },
    { "| A | B |\n| - | - |\n| 1 | 2 |\n| - | - |", "^ A ^ B ^\n| 1 | 2 |\n" },
    { "| A | B |\n|:--|--:|\n| 1 | 2 |", "| A | B |\n|:--|--:|\n| 1 | 2 |" },
    { "  | A |\n  |---|\n  | 1 |", "  ^ A ^\n  | 1 |" },
    { "| A |\n|---|\ntext\n|---|", "^ A ^\ntext\n|---|" },
    { "| A |\n| 1 |", "| A |\n| 1 |" },
    // Emphasis.
    { "**bold** plain *it*", "*bold* plain _it_" },
    { "__bold__ _it_", "*bold* _it_" },
    { "a ** b", "a * b" },
    // Line ends.
    { "a\n", "a\n" },
    { "", "" },
    { "a\r\nb\rc", "a\nb\nc" },
    { "\n\n", "\n\n" },
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkdownConversion, ::testing::ValuesIn(markdownCases));

TEST(MarkdownConversion, MarkdownStringShowsConvertedMarkup)
{
    RichTextDisplay display;
    display.setSize(400, 220);
    display.setMarkdownString("# Title\n\n* one\n+ two\n\n| A | B |\n|---|---|\n| [x](http://x) | **b** |\n\nSee "
                              "<mailto:a@b.c>.");
    EXPECT_EQ(display.markupString,
              "# Title\n\n- one\n- two\n\n^ A ^ B ^\n| [[http://x|x]] | *b* |\n\nSee [[mailto:a@b.c]].");
    EXPECT_EQ(markup_test::describe(display),
              "P[Title \n \n] L0(\xe2\x80\xa2)[one \n] L0(\xe2\x80\xa2)[two \n] P[ \n] T{^A \n^B \n}{|x \n|b \n} "
              "P[ \n] P[See mailto:a@b.c. \n]->mailto:a@b.c");
}
} // namespace
