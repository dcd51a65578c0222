// Conversion of a small Markdown subset into the display's markup: a fixed
// sequence of textual rewrites, line by line and then over the whole text.
// Headings, numbered items, "- " bullets and plain text pass through, since
// they mean the same in both.
#include "ui/markup/RichTextDisplay.h"

using namespace juce;

namespace
{
// "* item" and "+ item" become "- item", indentation kept.
String convertBullet(const String& line, const char* marker)
{
    if (line.trimStart().startsWith(marker))
    {
        const int at = line.indexOf(marker);
        return line.substring(0, at) + "- " + line.substring(at + 2);
    }
    return line;
}

// "![alt](path)" becomes "{{path}}", for every image of the line.
String convertImages(String line)
{
    while (line.contains("!["))
    {
        const int s = line.indexOf("![");
        const int m = line.indexOf(s + 2, "](");
        if (m < 0)
            break;
        if (!line.fromLastOccurrenceOf("](", false, false).containsChar(')'))
            break;
        const int e = line.indexOfChar(m + 2, ')');
        if (e < 0)
            break;
        line = line.substring(0, s) + "{{" + line.substring(m + 2, e) + "}}" + line.substring(e + 1);
    }
    return line;
}

// "[text](target)" becomes "[[target|text]]", for every link of the line.
String convertLinks(String line)
{
    int from = 0;
    for (;;)
    {
        const int s = line.indexOfChar(from, '[');
        if (s < 0)
            break;
        const int m = line.indexOf(s + 1, "](");
        if (m < 0)
            break;
        if (!line.fromLastOccurrenceOf("](", false, false).containsChar(')'))
            break;
        const int e = line.indexOfChar(m + 2, ')');
        if (e < 0)
            break;

        const String converted = "[[" + line.substring(m + 2, e) + "|" + line.substring(s + 1, m) + "]]";
        line = line.substring(0, s) + converted + line.substring(e + 1);
        from = s + converted.length();
    }
    return line;
}

// "<http://...>", "<https://...>" and "<mailto:...>" become "[[...]]".
String convertAutoLinks(String line)
{
    while (line.containsChar('<'))
    {
        const int s = line.indexOfChar('<');
        const String after = line.substring(s + 1);
        if (!after.containsChar('>'))
            break;
        if (!(after.startsWith("http://") || after.startsWith("https://") || after.startsWith("mailto:")))
            break;
        const int e = line.indexOfChar(s + 1, '>');
        line = line.substring(0, s) + "[[" + line.substring(s + 1, e) + "]]" + line.substring(e + 1);
    }
    return line;
}

bool isSeparatorRow(const String& line)
{
    return line.isNotEmpty() && line.containsOnly("| -\t");
}
} // namespace

String RichTextDisplay::convertFromMarkdown(const String& markdown)
{
    StringArray lines;
    lines.addLines(markdown);

    String result;
    bool inTable = false;

    for (int i = 0; i < lines.size(); ++i)
    {
        String line = lines[i];
        line = convertBullet(line, "* ");
        line = convertBullet(line, "+ ");
        line = convertImages(line);
        line = convertLinks(line);
        line = convertAutoLinks(line);

        if (inTable && isSeparatorRow(line))
            continue; // the separator under a table's title row is dropped

        if (line.trim().startsWithChar('|'))
        {
            if (!inTable && i + 1 < lines.size())
            {
                const String& next = lines[i + 1];
                if (isSeparatorRow(next) && next.containsChar('-'))
                {
                    line = line.replace("|", "^");
                    inTable = true;
                }
            }
        }
        else
        {
            inTable = false;
        }

        result << line;
        if (i + 1 < lines.size())
            result << "\n";
    }

    static const char* const boldPlaceholder = "%%%RichText%%%Bold%%%";
    return result.replace("**", boldPlaceholder).replace("__", boldPlaceholder).replace("*", "_").replace(boldPlaceholder, "*");
}
