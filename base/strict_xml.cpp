#include "base/strict_xml.h"
#include "base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(uint32_t c)
{
    // (The range of nearly every character first.)
    return (c >= 0x20 && c <= 0xD7FF) || c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// What a reference names may be anything JUCE's writer writes as one: every
// character a JUCE string holds but NUL (which ends it). A string read from
// bytes that are not UTF-8 (a file name) holds characters up to U+3FFFFF.
constexpr uint32_t maxReferable = 0x3FFFFF;
bool isReferable(uint32_t c)
{
    return c >= 1 && c <= maxReferable;
}

size_t utf8Length(uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

class Scanner
{
public:
    Scanner(std::string_view t, const strict_xml_limits_t& l, strict_xml_report_t* r) : text(t), limits(l), report(r) {}

    bool run()
    {
        if (!characters())
            return false;
        at = 0;
        if (text.substr(0, 5) == "<?xml" && text.size() > 5 && isSpace(text[5]) && !declaration())
            return false;
        skipSpace();
        if (!tree())
            return false;
        skipSpace();
        if (at < text.size())
            return fail("text after the root element");
        if (report != nullptr)
        {
            report->elements = elements;
            report->depth = deepest;
        }
        return true;
    }

private:
    bool fail(const char* fault)
    {
        if (report != nullptr)
        {
            report->fault = fault;
            report->at = at;
        }
        return false;
    }

    // Strict UTF-8 of XML's characters; the markup is ASCII, so the rest of
    // the reading goes by bytes (no byte of a longer sequence is ASCII).
    bool characters()
    {
        for (size_t i = 0; i < text.size();)
        {
            const auto step = utf8_decode(text, i);
            if (step.fault == utf8_fault_t::none && isXmlChar(step.value))
            {
                i += step.length;
                continue;
            }
            at = i;
            // (Surrogates and values past U+10FFFF are not XML's characters either.)
            return fail(step.fault == utf8_fault_t::not_utf8   ? "a byte that is not UTF-8"
                        : step.fault == utf8_fault_t::overlong ? "a character not in its shortest form"
                                                                : "a character XML does not allow");
        }
        return true;
    }

    void skipSpace()
    {
        while (at < text.size() && isSpace(text[at]))
            ++at;
    }

    bool literal(std::string_view s)
    {
        if (text.substr(at, s.size()) != s)
            return false;
        at += s.size();
        return true;
    }

    bool name(std::string_view& out)
    {
        const size_t start = at;
        if (at >= text.size() || !isNameStart(text[at]))
            return fail("a name expected");
        while (at < text.size() && isNameChar(text[at]))
            ++at;
        out = text.substr(start, at - start);
        if (names.insert(out).second && names.size() > limits.maxNames)
            return fail("too many distinct names");
        return true;
    }

    bool equals()
    {
        skipSpace();
        if (!literal("="))
            return fail("'=' expected");
        skipSpace();
        return true;
    }

    // A reference at `at` ('&'); `named` receives the character it names.
    bool reference(uint32_t& named)
    {
        const size_t start = at++;
        const size_t end = text.find(';', at);
        if (end == std::string_view::npos || end - at > 10)
            return (at = start), fail("an unfinished reference");
        const auto body = text.substr(at, end - at);
        struct Entity
        {
            std::string_view name;
            char c;
        };
        static constexpr Entity entities[] = { { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "apos", '\'' }, { "quot", '"' } };
        for (const auto& e : entities)
            if (body == e.name)
            {
                named = (uint32_t) e.c;
                at = end + 1;
                return true;
            }
        if (body.empty() || body[0] != '#')
            return (at = start), fail("an unknown reference");
        const bool hex = body.substr(0, 2) == "#x";
        const auto digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return (at = start), fail("an unknown reference");
        uint32_t c = 0;
        for (const char d : digits)
        {
            const int v = d >= '0' && d <= '9'             ? d - '0'
                          : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                          : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                        : -1;
            if (v < 0 || (c = c * (hex ? 16u : 10u) + (uint32_t) v) > maxReferable)
                return (at = start), fail("a bad character reference");
        }
        if (!isReferable(c))
            return (at = start), fail("a bad character reference");
        named = c;
        at = end + 1;
        return true;
    }

    bool quoted(std::string_view* value = nullptr)
    {
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return fail("a quoted value expected");
        const char quote = text[at++];
        const size_t start = at;
        // JUCE's reader appends each reference and each run of plain text by
        // a copy of the value so far.
        size_t decoded = 0, run = 0;
        const auto append = [&](size_t bytes) {
            work += decoded + 8;
            decoded += bytes;
        };
        for (;;)
        {
            if (at >= text.size())
                return fail("an unfinished value");
            const char c = text[at];
            if (c == quote)
                break;
            if (c == '<')
                return fail("'<' in a value");
            if (c == '&')
            {
                if (run > 0)
                    append(run);
                run = 0;
                uint32_t named = 0;
                if (!reference(named))
                    return false;
                append(utf8Length(named));
            }
            else
            {
                ++run;
                ++at;
            }
        }
        if (run > 0)
            append(run);
        if (work > limits.maxCopyWork)
            return fail("references that would make the reading too slow");
        if (value != nullptr)
            *value = text.substr(start, at - start);
        ++at;
        return true;
    }

    static bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
                   return lower(x) == lower(y);
               });
    }

    // <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"]?>, in this order.
    bool declaration()
    {
        at = 5;
        static constexpr std::string_view keys[] = { "version", "encoding", "standalone" };
        int next = 0;
        for (;;)
        {
            const size_t before = at;
            skipSpace();
            const bool spaced = at != before;
            if (literal("?>"))
                return next > 0 || fail("no version in the XML declaration");
            // (The declaration's names are not JUCE's: they take no room in its pool.)
            std::string_view n, v;
            const size_t nameStart = at;
            while (at < text.size() && isNameChar(text[at]))
                ++at;
            n = text.substr(nameStart, at - nameStart);
            if (!spaced || n.empty() || !equals() || !quoted(&v))
                return fail("a bad XML declaration");
            if (next == 0 && n != "version")
                return fail("no version in the XML declaration");
            while (next < 3 && n != keys[next])
                ++next;
            const bool good = (next == 0 && v == "1.0") || (next == 1 && equalsIgnoringCase(v, "UTF-8"))
                              || (next == 2 && (v == "yes" || v == "no"));
            if (!good)
                return fail("a bad XML declaration");
            ++next;
        }
    }

    // A start tag at depth `depth`; `empty` tells whether it closed itself.
    bool startTag(std::string_view& tag, bool& empty, size_t depth)
    {
        ++at; // '<'
        if (!name(tag))
            return false;
        if (++elements > limits.maxElements)
            return fail("too many elements");
        if (depth > limits.maxDepth)
            return fail("elements nested too deep");
        deepest = std::max(deepest, depth);
        if (report != nullptr && report->names != nullptr)
            report->names->push_back({ tag, depth, false });
        attributes.clear();
        for (;;)
        {
            const size_t before = at;
            skipSpace();
            const bool closes = literal("/>");
            if (closes || literal(">"))
            {
                empty = closes;
                // Sorted, so that a tag of many attributes costs no more than its length.
                std::sort(attributes.begin(), attributes.end());
                if (std::adjacent_find(attributes.begin(), attributes.end()) != attributes.end())
                    return fail("an attribute twice");
                return true;
            }
            std::string_view attribute;
            if (at == before)
                return fail("no space before an attribute");
            if (!name(attribute) || !equals() || !quoted())
                return false;
            attributes.push_back(attribute);
            if (report != nullptr && report->names != nullptr)
                report->names->push_back({ attribute, depth, true });
        }
    }

    // The root and everything in it, without recursion.
    bool tree()
    {
        std::vector<std::string_view> open;
        if (at >= text.size() || text[at] != '<')
            return fail("no root element");
        do
        {
            if (at >= text.size())
                return fail("an element not closed");
            const char c = text[at];
            if (c == '<' && at + 1 < text.size() && text[at + 1] == '/')
            {
                at += 2;
                std::string_view tag;
                if (!name(tag))
                    return false;
                skipSpace();
                // (A closing tag where the root should start closes nothing.)
                if (open.empty() || tag != open.back() || !literal(">"))
                    return fail("a closing tag that does not match");
                open.pop_back();
            }
            else if (c == '<')
            {
                std::string_view tag;
                bool empty = false;
                if (!startTag(tag, empty, open.size() + 1))
                    return false;
                if (!empty)
                    open.push_back(tag);
            }
            else if (c == '&')
            {
                uint32_t named = 0;
                if (!reference(named))
                    return false;
            }
            else if (c == '>' && at >= 2 && text[at - 1] == ']' && text[at - 2] == ']')
                return fail("']]>' in text");
            else
                ++at;
        } while (!open.empty());
        return true;
    }

    std::string_view text;
    const strict_xml_limits_t& limits;
    strict_xml_report_t* report;
    size_t at = 0;
    size_t elements = 0, deepest = 0, work = 0;
    std::vector<std::string_view> attributes;
    std::unordered_set<std::string_view> names;
};
} // namespace

bool strict_xml_scan(std::string_view text, const strict_xml_limits_t& limits, strict_xml_report_t* report)
{
    if (report != nullptr)
    {
        auto* names = report->names;
        *report = {};
        report->names = names;
        if (names != nullptr)
            names->clear();
    }
    return Scanner(text, limits, report).run();
}
