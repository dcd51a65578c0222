// The one judgement of XML: what JUCE's reader would read otherwise, or only
// with its faults (an overlong '<' read as '<', a reference cut short, a
// comment or processing instruction inside an element, nesting as deep as the
// text, quadratic copies), is refused; what JUCE's writer writes is taken.
#include "base/strict_xml.h"
#include "support/repeated_text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using norva::test::repeated;

constexpr strict_xml_limits_t limits { 256, 1 << 16, 4096, size_t(1) << 30 };

bool scan(const std::string& text, const strict_xml_limits_t& l = limits)
{
    return strict_xml_scan(text, l);
}

std::string nested(size_t depth)
{
    return repeated("<a>", depth) + repeated("</a>", depth);
}

// A text of the state's wrapper around `body`, as the hostile files hold it.
std::string state(const std::string& body)
{
    return "<State>" + body + "</State>";
}
} // namespace

TEST(StrictXml, RefusesWhatJucesReaderReadsOtherwise)
{
    const std::string longValue = "<a v=\"" + repeated("&lt;", 2000) + "\"/>";
    struct Case
    {
        const char* name;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        // The three hostile inputs: an overlong '<' (C0 BC) before a processing
        // instruction and text (JUCE loops), 60,000 overlong "<a>" (JUCE
        // recurses past the stack), an overlong '&' before "#x" at the end
        // (JUCE reads past the end).
        { "overlong '<' then ?x?>y", state("\xC0\xBC?x?>y"), false },
        { "60,000 overlong <a>", "<State>" + repeated("\xC0\xBC" "a>", 60000), false },
        { "overlong '&' then #x at the end", "<State>\xC0\xA6#x", false },
        { "overlong '&' inside a closed state", state("\xC0\xA6#x41;"), false },
        { "three-byte overlong '<'", state("\xE0\x80\xBC"), false },
        { "four-byte overlong '<'", state("\xF0\x80\x80\xBC"), false },
        { "a surrogate", state("\xED\xA0\x80"), false },
        { "past U+10FFFF", state("\xF4\x90\x80\x80"), false },
        { "a lone continuation byte", state("\x80"), false },
        { "a sequence cut short at the end", "<State>\xE2\x82", false },
        { "a raw control", state("\x01"), false },
        { "a raw U+FFFE", state("\xEF\xBF\xBE"), false },
        { "a raw NUL", std::string("<a>\0</a>", 8), false },
        { "shortest forms", state("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\xC2\x85"), true },
        // References: what JUCE's writer writes is taken (every character
        // outside printable ASCII, controls included, as "&#N;").
        { "references to controls and U+FFFE", "<a v=\"&#1;&#27;&#65534;&#127929;&#9;&#13;&#10;\"/>", true },
        { "hexadecimal references", "<a v=\"&#x1F3B9;&#X41;\"/>", false },
        { "a hexadecimal reference", "<a v=\"&#x1F3B9;&#x41;\"/>", true },
        { "a reference to NUL", "<a v=\"&#0;\"/>", false },
        { "a reference past U+10FFFF, as a file name's bytes read", "<a v=\"&#1114112;&#4194303;&#55296;\"/>", true },
        { "a reference past what JUCE's strings hold", "<a v=\"&#4194304;\"/>", false },
        { "a reference of nine digits", "<a v=\"&#000000065;\"/>", false },
        { "a reference without digits", "<a v=\"&#;\"/>", false },
        { "&#x at the end", "<a>&#x", false },
        { "an entity in capitals", "<a>&AMP;</a>", false },
        { "an unknown entity", "<a>&nbsp;</a>", false },
        { "an unfinished entity", "<a>&amp</a>", false },
        { "an empty reference", "<a>&;</a>", false },
        // Shapes.
        { "nested to the limit", nested(256), true },
        { "one deeper", nested(257), false },
        { "an empty element one deeper", repeated("<a>", 256) + "<b/>" + repeated("</a>", 256), false },
        { "30,000 deep", nested(30000), false },
        { "deep, never closed", repeated("<a>", 30000), false },
        { "deep empty elements do not nest", "<r>" + repeated("<a/>", 30000) + "</r>", true },
        { "deep with the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n" + nested(257), false },
        { "siblings, shallow", "<r>" + repeated("<a>x</a>", 1000) + "</r>", true },
        { "attributes", "<a x=\"1\" y='2' z = \"&amp;&#10;\">t</a>", true },
        { "a closing tag with space", "<a></a  >", true },
        { "a closing tag at the top", "</a>", false },
        { "more closing tags than opened", "<a></a></a>", false },
        { "a closing tag that does not match", "<a></b>", false },
        { "an unquoted attribute", "<a x=1>" + nested(10) + "</a>", false },
        { "a quote after the name", "<a \"x>" + nested(300) + "</a>", false },
        { "'<' in a value", "<a x=\"<b>\"></a>", false },
        { "an unfinished value", "<a x=\"", false },
        { "a name JUCE reads further", "<a\xc3\xa9></a\xc3\xa9>", false },
        { "space before the name", "< a></a>", false },
        { "a comment", "<a><!-- x --></a>", false },
        { "a processing instruction", "<a><?x?></a>", false },
        { "a processing instruction then text", "<a><?x?>y</a>", false },
        { "a CDATA section", "<a><![CDATA[x]]></a>", false },
        { "a document type", "<!DOCTYPE a><a/>", false },
        { "]]> in text", "<a>]]></a>", false },
        { "]]> in a value", "<a v=\"]]>\"/>", true },
        { "text after the root", "<a/>x", false },
        { "a second root", "<a/><b/>", false },
        { "white space around the root", " \r\n\t<a/>\n", true },
        { "a byte order mark", "\xEF\xBB\xBF<a/>", false },
        { "the declaration", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a/>", true },
        { "a declaration of another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false },
        { "a declaration after space", " <?xml version=\"1.0\"?><a/>", false },
        { "declaration attributes without space between", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>", false },
        { "a declaration without space before its version", "<?xmlversion=\"1.0\"?><a/>", false },
        { "an attribute twice", "<a x=\"1\" x=\"2\"/>", false },
        { "no space between attributes", "<a x=\"1\"y=\"2\"/>", false },
        { "many references in a short value", longValue, true },
        { "references that make the reading quadratic", "<a v=\"" + repeated("&lt;", 1 << 16) + "\"/>", false },
        { "the same spread over many values",
          "<r>" + repeated("<a v=\"" + repeated("&lt;", 4096) + "\"/>", 256) + "</r>", false },
        { "a long value of plain text", "<a v=\"" + repeated("x", 1 << 20) + "\"/>", true },
    };
    for (const auto& c : cases)
    {
        strict_xml_report_t report;
        EXPECT_EQ(c.taken, strict_xml_scan(c.text, limits, &report)) << c.name;
        EXPECT_EQ(c.taken, report.fault == nullptr) << c.name;
    }
}

TEST(StrictXml, LimitsAreTheCallers)
{
    // Distinct names (each a new entry in JUCE's pool of names).
    const auto distinct = [](size_t n, bool asAttributes) {
        std::string t = asAttributes ? "<r" : "<r>";
        for (size_t i = 0; i < n; ++i)
            t += asAttributes ? " n" + std::to_string(i) + "=\"\"" : "<n" + std::to_string(i) + "/>";
        return t + (asAttributes ? "/>" : "</r>");
    };
    for (const bool asAttributes : { false, true })
    {
        EXPECT_TRUE(scan(distinct(limits.maxNames - 1, asAttributes))) << asAttributes;
        EXPECT_FALSE(scan(distinct(limits.maxNames, asAttributes))) << asAttributes;
    }
    const auto flat = "<r>" + repeated("<V/>", 99) + "</r>";
    EXPECT_TRUE(scan(flat, { 256, 100, 4096, 1 << 20 }));
    EXPECT_FALSE(scan(flat, { 256, 99, 4096, 1 << 20 }));
    EXPECT_TRUE(scan(nested(3), { 3, 100, 4096, 1 << 20 }));
    EXPECT_FALSE(scan(nested(4), { 3, 100, 4096, 1 << 20 }));
}

TEST(StrictXml, ReportsTheTreeItTook)
{
    std::vector<strict_xml_name_t> names;
    strict_xml_report_t report;
    report.names = &names;
    ASSERT_TRUE(strict_xml_scan("<r a=\"1\"><b/><c><d e='2' f=\"&amp;\"/></c></r>", limits, &report));
    EXPECT_EQ(4u, report.elements);
    EXPECT_EQ(3u, report.depth);
    std::string seen;
    for (const auto& n : names)
        seen += (n.attribute ? "@" : "") + std::string(n.name) + std::to_string(n.depth) + " ";
    EXPECT_EQ("r1 @a1 b2 c2 d3 @e3 @f3 ", seen);

    ASSERT_FALSE(strict_xml_scan("<r>\xC0\xBC</r>", limits, &report));
    EXPECT_EQ(3u, report.at);
    EXPECT_STREQ("a character not in its shortest form", report.fault);
}

// Each fault of the decoding step is named, at its first byte, in text and in a value.
TEST(StrictXml, NamesEachUtf8FaultAtItsByte)
{
    const char* const notUtf8 = "a byte that is not UTF-8";
    const char* const overlong = "a character not in its shortest form";
    const char* const notXml = "a character XML does not allow";
    struct Case
    {
        std::string bytes;
        const char* fault;
    };
    const Case cases[] = {
        { "\x80", notUtf8 },
        { "\xBF", notUtf8 },
        { "\xF8\x88\x80\x80\x80", notUtf8 },
        { "\xFF", notUtf8 },
        { "\xC3" "A", notUtf8 },
        { "\xF0\x9F\x8E" "A", notUtf8 },
        { "\xC0\xBC", overlong },
        { "\xC1\xBF", overlong },
        { "\xE0\x9F\xBF", overlong },
        { "\xF0\x8F\xBF\xBF", overlong },
        { "\xED\xA0\x80", notXml },
        { "\xED\xBF\xBF", notXml },
        { "\xF4\x90\x80\x80", notXml },
        { "\xF7\xBF\xBF\xBF", notXml },
        { "\xEF\xBF\xBF", notXml },
        { "\x1F", notXml },
    };
    for (const auto& c : cases)
        for (const bool inValue : { false, true })
        {
            const std::string before = inValue ? "<a v=\"\xC3\xA9" : "<a>\xC3\xA9";
            const std::string text = before + c.bytes + (inValue ? "\"/>" : "</a>");
            strict_xml_report_t report;
            EXPECT_FALSE(strict_xml_scan(text, limits, &report)) << text;
            EXPECT_STREQ(c.fault, report.fault) << text;
            EXPECT_EQ(before.size(), report.at) << text;
        }
    // Cut short by the end of the text.
    strict_xml_report_t report;
    EXPECT_FALSE(strict_xml_scan("<a>\xE2\x82", limits, &report));
    EXPECT_STREQ(notUtf8, report.fault);
    EXPECT_EQ(3u, report.at);
}
