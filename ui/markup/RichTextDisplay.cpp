// The display itself: construction, the block parser, layout and painting.
#include "ui/markup/RichTextDisplay.h"
#include "ui/markup/RichTextDisplayDetail.h"

using namespace juce;
using namespace richtext_detail;

namespace
{
// Colour names and their texts, in the order the table is built.
struct NamedColour
{
    const char* name;
    const char* text;
};

constexpr NamedColour builtInColours[] = {
    { "black", "#000" },      { "blue", "#00A" },         { "green", "#0A0" },
    { "cyan", "#0AA" },       { "red", "#A00" },          { "magenta", "#A0A" },
    { "brown", "#A50" },      { "lightgray", "#AAA" },    { "darkgray", "#555" },
    { "lightblue", "#55F" },  { "lightgreen", "#5F5" },   { "lightcyan", "#5FF" },
    { "lightred", "#F55" },   { "lightmagenta", "#F5F" }, { "yellow", "#FF5" },
    { "white", "#FFF" },      { "orange", "#FA5" },       { "pink", "#F5F" },
    { "darkyellow", "#AA0" }, { "purple", "#A0F" },       { "gray", "#777" },
    { "linkcolour", "#00A" },
};
static_assert(std::size(builtInColours) == RichTextDisplay::numBuiltInColours);

bool startsWithTableMarker(const String& line)
{
    return line.startsWithChar('^') || line.startsWithChar('|');
}

String lineAt(const StringArray& lines, int index)
{
    return lines[index]; // past the end: an empty line
}
} // namespace

namespace richtext_detail
{
int toIntClamped(double value)
{
    if (!std::isfinite(value))
        return value > 0 ? maxLayoutExtent : (value < 0 ? -maxLayoutExtent : 0);
    return (int)jlimit((double)-maxLayoutExtent, (double)maxLayoutExtent, value);
}

float layoutHeight(const AttributedString& text, float maxWidth)
{
    TextLayout layout;
    layout.createLayout(text, maxWidth);
    return layout.getNumLines() > 0 ? layout.getHeight() : 0.0f;
}
} // namespace richtext_detail

//==============================================================================
RichTextDisplay::RichTextDisplay()
{
    for (const auto& c : builtInColours)
        colours.set(c.name, c.text);

    font = Font(15.0f);
    backgroundColour = Colour(0xffffffff);
    tableBackgroundColour = parseColour(colours["lightgray"], Colours::black);
    tableHeaderBackgroundColour = parseColour(colours["lightcyan"], Colours::black);

    addAndMakeVisible(viewport);
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setScrollOnDragMode(Viewport::ScrollOnDragMode::nonHover);
}

RichTextDisplay::~RichTextDisplay()
{
    blocks.clear();
    viewport.setViewedComponent(nullptr, false);
}

void RichTextDisplay::setMarkdownString(const String& markdown)
{
    setMarkupString(convertFromMarkdown(markdown));
}

//==============================================================================
bool RichTextDisplay::isListItem(const String& line)
{
    const int i = line.indexOf(". ");
    if (i >= 1 && line.substring(0, i).trim().containsOnly("0123456789"))
        return true;

    const int j = line.indexOf("- ");
    return j >= 0 && line.substring(0, j).trim().isEmpty();
}

bool RichTextDisplay::isAdmonition(const String& line)
{
    for (auto* prefix : { "INFO: ", "HINT: ", "IMPORTANT: ", "CAUTION: ", "WARNING: " })
        if (line.startsWith(prefix))
            return true;
    return false;
}

bool RichTextDisplay::isImage(const String& line)
{
    const String trimmed = line.trim();
    if (line.startsWith("{{") && trimmed.endsWith("}}"))
        return true;
    return line.startsWith("[[") && trimmed.endsWith("]]")
           && line.fromFirstOccurrenceOf("{{", false, false).contains("}}");
}

bool RichTextDisplay::containsLink(const String& line)
{
    const int s = line.indexOf("[[");
    return s >= 0 && line.indexOf(s + 2, "]]") >= 0;
}

int RichTextDisplay::parseLeadingInt(const String& text)
{
    auto p = text.getCharPointer();
    // The C library's white space: blank, tab, line feed, vertical tab, form feed, return.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    int64 value = 0;
    const int64 limit = negative ? -(int64)std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    while (*p >= '0' && *p <= '9')
    {
        value = std::min(limit, value * 10 + (int64)(p.getAndAdvance() - '0'));
    }
    return (int)(negative ? -value : value);
}

//==============================================================================
void RichTextDisplay::addBlock(Block* block)
{
    // Owner and colours are set by the caller before the content is built;
    // here the finished block joins the page.
    blocks.add(block);
    block->setVisible(true);
    content.addAndMakeVisible(block);
}

void RichTextDisplay::addListItem(const String& rawLine)
{
    auto* item = new ListItem();
    item->owner = this;
    item->setColours(&colours);

    String line = rawLine;
    if (containsLink(line))
        line = item->parseLink(line);

    String labelText, contentText;
    int64 indent = 0;
    bool hasLabel = true;

    const int i = line.indexOf(". ");
    const String numberPart = i >= 1 ? line.substring(0, i) : String();
    const String digits = numberPart.trimStart();

    if (i >= 1 && digits.containsOnly("0123456789"))
    {
        labelText = digits + ".";
        indent = (int64)(numberPart.length() - digits.length()) * listIndent;
        contentText = line.substring(i + 2).trimStart();
    }
    else
    {
        const int j = line.indexOf("- ");
        const String lead = j >= 1 ? line.substring(0, j) : String();
        if (lead.trim().isEmpty())
        {
            labelText = String::charToString((juce_wchar)0x2022);
            indent = (int64)lead.length() * listIndent;
            contentText = line.substring(j >= 0 ? j + 2 : 1).trimStart();
        }
        else
        {
            hasLabel = false;
            contentText = line;
        }
    }

    if (hasLabel)
        item->label.append(labelText, font, item->defaultColour);
    item->indent = toIntClamped((double)indent);
    item->labelWidth = listLabelWidth;
    item->text = parseInline(*item, StringArray(contentText), font, true);
    addBlock(item);
}

void RichTextDisplay::addAdmonition(const String& rawLine)
{
    auto* box = new AdmonitionBlock();
    box->owner = this;
    box->setColours(&colours);

    String line = rawLine;
    if (containsLink(line))
        line = box->parseLink(line);

    static const std::pair<const char*, AdmonitionType> prefixes[] = {
        { "INFO: ", AdmonitionType::info },
        { "HINT: ", AdmonitionType::hint },
        { "IMPORTANT: ", AdmonitionType::important },
        { "CAUTION: ", AdmonitionType::caution },
        { "WARNING: ", AdmonitionType::warning },
    };
    for (const auto& [prefix, type] : prefixes)
    {
        if (line.startsWith(prefix))
        {
            box->type = type;
            break;
        }
    }

    const int colon = line.indexOf(": ");
    const String contentText = colon >= 0 ? line.substring(colon + 2) : String();
    box->text = parseInline(*box, StringArray(contentText), font, true);
    box->iconSize = admonitionIconSize;
    box->padding = admonitionPadding;
    box->lineWidth = admonitionLineWidth;
    addBlock(box);
}

void RichTextDisplay::addImage(const String& rawLine)
{
    auto* image = new ImageBlock();
    image->owner = this; // image blocks keep black and no colour table

    String line = rawLine;
    if (containsLink(line))
        line = image->parseLink(line);

    String fileText;
    const int open = line.indexOf("{{");
    if (open >= 0)
    {
        const int close = line.indexOf(open + 2, "}}");
        fileText = close >= 0 ? line.substring(open + 2, close) : line.substring(open + 2);
    }

    String fileName = fileText;
    const int question = fileText.indexOfChar('?');
    if (question >= 0)
    {
        image->maxWidth = parseLeadingInt(fileText.substring(question + 1));
        fileName = fileText.substring(0, question);
    }
    else
    {
        image->maxWidth = -1;
    }

    const Font messageFont(14.0f);
    if (fileSource == nullptr)
        image->text.append("no file source. ", messageFont, image->defaultColour);
    else
        image->drawable = fileSource->getDrawableForFile(fileName);

    if (image->drawable == nullptr)
        image->text.append(fileName + " not found.", messageFont, image->defaultColour);

    addBlock(image);
}

void RichTextDisplay::setMarkupString(const String& markup)
{
    markupString = markup;
    blocks.clear(true);

    StringArray lines;
    lines.addLines(markup);
    const int n = lines.size();

    int i = 0;
    while (i < n)
    {
        const String line = lines[i];

        if (isListItem(line))
        {
            addListItem(line);
            ++i;
        }
        else if (isAdmonition(line))
        {
            addAdmonition(line);
            ++i;
        }
        else if (isImage(line))
        {
            addImage(line);
            ++i;
        }
        else if (startsWithTableMarker(line))
        {
            StringArray tableLines;
            while (i < n && startsWithTableMarker(lines[i]))
                tableLines.add(lines[i++]);

            auto* table = new TableBlock();
            table->owner = this;
            table->setColours(&colours);
            table->fileSource = fileSource;
            table->table.backgroundColours[0] = tableBackgroundColour;
            table->table.backgroundColours[1] = tableHeaderBackgroundColour;
            table->table.cellPadding = tableCellPadding;
            table->table.cellGap = tableCellGap;
            table->table.leftMargin = margin;
            table->parseMarkup(tableLines, font);
            addBlock(table);
        }
        else if (containsLink(line))
        {
            auto* block = new TextBlock();
            block->owner = this;
            block->setColours(&colours);
            const String replaced = block->parseLink(line);
            block->parseMarkup(StringArray(replaced), font);
            addBlock(block);
            ++i;
        }
        else
        {
            StringArray paragraph;
            paragraph.add(line);
            ++i;
            while (i < n)
            {
                const String candidate = lineAt(lines, i);
                if (isListItem(candidate) || startsWithTableMarker(candidate) || isAdmonition(candidate)
                    || isImage(candidate) || containsLink(candidate))
                    break;
                if (paragraph[paragraph.size() - 1].isEmpty() && candidate.isNotEmpty())
                    break;
                paragraph.add(candidate);
                ++i;
            }

            auto* block = new TextBlock();
            block->owner = this;
            block->setColours(&colours);
            block->parseMarkup(paragraph, font);
            addBlock(block);
        }
    }

    resized();
}

//==============================================================================
void RichTextDisplay::paint(Graphics& g)
{
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
}

void RichTextDisplay::resized()
{
    const int oldY = viewport.getViewPositionY();
    const int oldH = content.getHeight();

    const int width = getWidth();
    const int textWidth = toIntClamped((double)width - 2.0 * margin);
    int64 y = margin;

    for (auto* block : blocks)
    {
        const int h = toIntClamped((double)block->getHeightRequired((float)textWidth) + 5.0);
        const int top = toIntClamped((double)y);
        if (block->canExtend())
            block->setBounds(0, top, width, h);
        else
            block->setBounds(margin, top, textWidth, toIntClamped((double)h + 10.0));
        y = toIntClamped((double)y + h);
    }

    viewport.setBounds(0, 0, width, getHeight());
    content.setBounds(0, 0, width, toIntClamped((double)y + margin));

    if (viewport.getViewedComponent() == &content)
    {
        const int newH = content.getHeight();
        // A new display has no previous height to keep a proportion of: show the top.
        const int newY = oldH > 0 ? toIntClamped((double)newH * (double)oldY / (double)oldH) : 0;
        viewport.setViewPosition(0, newY);
    }
}
