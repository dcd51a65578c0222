#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

// The one judgement of every XML text the program reads (settings files, the
// saved state, values holding XML): it takes only texts that JUCE's reader
// reads the same way, within bounded time and stack, and refuses the rest.
// What it takes is well-formed XML 1.0 of a narrower form, but for one
// widening: a character reference may name any value from U+0001 to
// U+3FFFFF, where XML 1.0 allows only its characters. So references to the
// controls other than tab, LF and CR, to U+FFFE and U+FFFF, to surrogates
// and to values past U+10FFFF are taken, though an XML 1.0 reader refuses
// them, because JUCE's writer writes them. In full:
//  - strict UTF-8 (base/utf8.h) of XML's characters only (an overlong '<'
//    is read by JUCE as '<');
//  - an optional declaration at the very start (version 1.0, then encoding
//    UTF-8 and standalone yes/no, each optional, in that order);
//  - one root element, with white space around it and nothing else;
//  - ASCII names ([A-Za-z_:][A-Za-z0-9_:.-]*), quoted attribute values
//    without '<', no attribute twice, closing tags that match;
//  - the references &lt; &gt; &amp; &apos; &quot;, &#N; and &#xH; (at most
//    eight digits) naming U+0001..U+3FFFFF: JUCE's writer writes every
//    character outside printable ASCII as "&#N;", controls, U+FFFE,
//    surrogates and (in a string read from bytes that are not UTF-8, such
//    as a file name) values past U+10FFFF too;
//  - no comment, processing instruction, CDATA section or document type,
//    and no "]]>" in character data.
// It reads the text once, in linear time, without recursion.
struct strict_xml_limits_t
{
    // Elements nested in one another (the root alone is 1): JUCE's reader,
    // its destructor and its writer recurse once per level.
    size_t maxDepth;
    // Elements: each costs JUCE's reader far more memory than its text.
    size_t maxElements;
    // Distinct tag and attribute names: JUCE keeps each in a sorted pool, so
    // that each new one costs as much as the pool's size.
    size_t maxNames;
    // JUCE's reader grows an attribute value by an exact-size copy at each
    // reference and after each run of plain text: the bytes so copied,
    // summed over the text, are held to this.
    size_t maxCopyWork;
};

// An element's tag name or an attribute's name, in document order.
struct strict_xml_name_t
{
    std::string_view name;
    size_t depth; // of the element (the root is 1), or of the element holding the attribute
    bool attribute;
};

struct strict_xml_report_t
{
    size_t elements = 0;
    size_t depth = 0; // the deepest element's depth
    // On a refusal: the first fault and its byte offset.
    const char* fault = nullptr;
    size_t at = 0;
    // Filled with every name when given.
    std::vector<strict_xml_name_t>* names = nullptr;
};

// Whether `text` is XML of the subset above within `limits`. `report`, when
// given, receives the counts (on acceptance) or the fault.
bool strict_xml_scan(std::string_view text, const strict_xml_limits_t& limits, strict_xml_report_t* report = nullptr);
