// Inline markup (headings, bold, italic, colour tags, line breaks), colour
// texts, links and what a click on a link does.
#include "ui/markup/RichTextDisplay.h"
#include "ui/markup/RichTextDisplayDetail.h"

using namespace juce;

namespace
{
// Headings nest when a heading's text starts with another heading prefix;
// deeper prefixes are shown as text so that a long run of them cannot
// exhaust the stack.
constexpr int maxHeadingDepth = 8;

struct HeadingPrefix
{
    const char* prefix;
    float scale;
};

// Longest prefix first, so that "### " is not taken for "# ".
constexpr HeadingPrefix headingPrefixes[] = {
    { "##### ", 1.1f }, { "#### ", 1.25f }, { "### ", 1.42f }, { "## ", 1.7f }, { "# ", 2.1f },
};

Font styledFont(const Font& working, bool bold, bool italic)
{
    Font f = working.withStyle(Font::plain);
    if (bold)
        f = f.boldened();
    if (italic)
        f = f.italicised();
    return f;
}

AttributedString parseInlineAtDepth(RichTextDisplay::Block& block, const StringArray& lines, Font font,
                                    bool endLines, int depth)
{
    AttributedString result;
    block.currentColour = block.defaultColour;

    bool bold = false, italic = false;
    Font working = font;

    auto appendText = [&](const String& text) {
        if (text.isNotEmpty())
            result.append(text, working, block.currentColour);
    };

    for (const auto& rawLine : lines)
    {
        const String line = rawLine.replace("\\\\", "\n");

        bool wasHeading = false;
        if (depth < maxHeadingDepth)
        {
            for (const auto& heading : headingPrefixes)
            {
                if (line.startsWith(heading.prefix))
                {
                    Font headingFont = working.boldened();
                    headingFont.setHeight(working.getHeight() * heading.scale);
                    const String rest = line.substring((int)std::strlen(heading.prefix));
                    result.append(parseInlineAtDepth(block, StringArray(rest), headingFont, false, depth + 1));
                    wasHeading = true;
                    break;
                }
            }
        }

        if (!wasHeading)
        {
            String remaining = line;
            while (remaining.isNotEmpty())
            {
                const int a = remaining.indexOfChar('*');
                const int b = remaining.indexOfChar('_');
                const int c = remaining.indexOfChar('<');

                if (a >= 0 && (b < 0 || a < b) && (c < 0 || a < c))
                {
                    appendText(remaining.substring(0, a));
                    remaining = remaining.substring(a + 1);
                    bold = !bold;
                    working = styledFont(working, bold, italic);
                }
                else if (b >= 0 && (c < 0 || b < c))
                {
                    appendText(remaining.substring(0, b));
                    remaining = remaining.substring(b + 1);
                    italic = !italic;
                    working = styledFont(working, bold, italic);
                }
                else if (c < 0)
                {
                    appendText(remaining);
                    break;
                }
                else
                {
                    const int d = remaining.indexOfChar(c + 1, '>');
                    const String tag = d >= 0 ? remaining.substring(c + 1, d) : String();
                    Colour newColour;

                    if (tag.startsWith("c#"))
                    {
                        newColour = RichTextDisplay::parseColour(tag.substring(1), block.defaultColour);
                    }
                    else if (tag.startsWith("c:"))
                    {
                        const String name = tag.substring(2);
                        if (block.colours != nullptr && block.colours->containsKey(name))
                            newColour = RichTextDisplay::parseColour(block.colours->getValue(name, {}), block.defaultColour);
                        else
                            newColour = block.currentColour;
                    }
                    else if (tag.startsWith("/c"))
                    {
                        newColour = block.defaultColour;
                    }
                    else
                    {
                        appendText(remaining.substring(0, c + 1));
                        remaining = remaining.substring(c + 1);
                        continue;
                    }

                    appendText(remaining.substring(0, c));
                    remaining = remaining.substring(d + 1);
                    block.currentColour = newColour;
                }
            }
        }

        if (endLines)
            result.append(" \n", working, block.defaultColour);
    }

    // Every run takes the label text colour of the block's look-and-feel,
    // so the text follows the current appearance.
    result.setColour(block.findColour(Label::textColourId, false));
    return result;
}
} // namespace

AttributedString RichTextDisplay::parseInline(Block& block, const StringArray& lines, Font font, bool endLines)
{
    return parseInlineAtDepth(block, lines, font, endLines, 0);
}

Colour RichTextDisplay::parseColour(const String& text, Colour fallback)
{
    String digits = text;
    if (digits.startsWithChar('#'))
    {
        digits = digits.substring(1);
        if (digits.length() == 3 || digits.length() == 4)
        {
            String doubled;
            for (auto ch : digits)
                doubled << String::charToString(ch) << String::charToString(ch);
            digits = doubled;
        }
        if (digits.length() == 6)
            digits = "FF" + digits;
    }

    if (digits.isEmpty())
        return fallback;

    // Unsigned 32-bit accumulation: digits beyond the eighth shift the
    // oldest ones out instead of overflowing.
    uint32 value = 0;
    for (auto ch : digits)
    {
        const int digit = CharacterFunctions::getHexDigitValue(ch);
        if (digit >= 0)
            value = (value << 4) + (uint32)digit;
    }
    return Colour(value);
}

//==============================================================================
void RichTextDisplay::Block::parseMarkup(const StringArray&, Font) {}

bool RichTextDisplay::Block::canExtend() const
{
    return false;
}

void RichTextDisplay::Block::setColours(const StringPairArray* table)
{
    colours = table;
    if (table != nullptr)
        defaultColour = parseColour(table->getValue("default", {}), defaultColour);
}

String RichTextDisplay::Block::parseLink(const String& line, String* cellLink)
{
    String& store = cellLink != nullptr ? *cellLink : link;

    const int s = line.indexOf("[[");
    const int e = s >= 0 ? line.indexOf(s + 2, "]]") : -1;
    if (s < 0 || e <= s)
    {
        store = {};
        return line;
    }

    const String inner = line.substring(s + 2, e);
    const int bar = inner.indexOfChar('|');
    const String target = bar >= 0 ? inner.substring(0, bar) : inner;
    const String shown = bar >= 0 ? inner.substring(bar + 1) : inner;
    store = target;

    const int imageStart = shown.indexOf("{{");
    const bool showsImage = imageStart >= 0 && shown.indexOf(imageStart + 2, "}}") >= 0;
    const String replacement = showsImage ? shown : "<c:linkcolour>*" + shown + "*</c>";

    return line.substring(0, s) + replacement + line.substring(e + 2);
}

// A press that moves this far before the release is a drag or scroll, not a click.
static constexpr float maxClickTravel = 20.0f;

void RichTextDisplay::Block::mouseDown(const MouseEvent& e)
{
    mouseDownPosition = e.position;
}

void RichTextDisplay::Block::mouseUp(const MouseEvent& e)
{
    if (link.isNotEmpty() && e.position.getDistanceFrom(mouseDownPosition) < maxClickTravel)
        openLink(owner != nullptr ? owner->linkHandler : nullptr, link);
}

void RichTextDisplay::TableBlock::Table::mouseDown(const MouseEvent& e)
{
    mouseDownPosition = e.position;
}

void RichTextDisplay::TableBlock::Table::mouseUp(const MouseEvent& e)
{
    int r = 0, c = 0;
    if (!findCell(mouseDownPosition, r, c))
        return;

    const auto& target = rows[r]->cells[c]->link;
    if (target.isNotEmpty() && e.position.getDistanceFrom(mouseDownPosition) < maxClickTravel)
        openLink(owner != nullptr ? owner->linkHandler : nullptr, target);
}

//==============================================================================
String RichTextDisplay::browserAddressFor(const String& target)
{
    const String address = target.trim();
    if (!(address.startsWithIgnoreCase("http://") || address.startsWithIgnoreCase("https://")
          || address.startsWithIgnoreCase("mailto:")))
        return {};

    // The system browser is started through a shell command line on some
    // platforms; keeping only characters that mean nothing to a shell inside
    // double quotes makes the address inert there.
    static const char* const safe = "-._~:/?#@&=+,;%";
    String result;
    const auto utf8 = address.toUTF8();
    for (auto* p = utf8.getAddress(); *p != 0; ++p)
    {
        const auto byte = (unsigned char)*p;
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || (byte < 0x80 && std::strchr(safe, byte) != nullptr))
            result << (char)byte;
        else
            result << "%" << String::toHexString((int)byte).paddedLeft('0', 2).toUpperCase();
    }
    return result;
}

void RichTextDisplay::openLink(LinkHandler* handler, const String& target)
{
    if (handler != nullptr && handler->handleLink(target))
        return;

    const String address = browserAddressFor(target);
    if (address.isNotEmpty())
        URL(address).launchInDefaultBrowser();
}
