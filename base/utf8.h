#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Strict UTF-8: each scalar value (U+0000..U+10FFFF, surrogates excepted) in
// its one shortest form, as every writer of the program's text writes it. A
// laxer reading lets a byte string mean two texts (an overlong '<' is read by
// some readers as '<').

// Why a step found no scalar value, in the order the step tells them apart.
enum class utf8_fault_t : uint8_t
{
    none,
    // A byte that begins no sequence (80-BF, F8-FF), or a lead not followed
    // by as many continuation bytes (80-BF) as it announces before the end.
    not_utf8,
    // A value in more bytes than its shortest form (leads C0 and C1, E0 80-9F, F0 80-8F).
    overlong,
    // U+D800..U+DFFF (ED A0-BF): UTF-16's halves, not characters.
    surrogate,
    // Past U+10FFFF (F4 90-BF, and the leads F5-F7 with three continuation bytes).
    past_unicode,
};

struct utf8_step_t
{
    utf8_fault_t fault;
    uint32_t value; // with no fault: the scalar value
    size_t length;  // with no fault: its bytes, 1 to 4
};

// The scalar value whose encoding begins at byte `at` of `text` (at < text.size()).
// Inline: scanners call it once per character.
inline utf8_step_t utf8_decode(std::string_view text, size_t at)
{
    const auto lead = (uint8_t) text[at];
    if (lead < 0x80)
        return { utf8_fault_t::none, lead, 1 };
    const size_t extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || text.size() - at <= extra)
        return { utf8_fault_t::not_utf8, 0, 0 };
    uint32_t value = lead & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k)
    {
        const auto next = (uint8_t) text[at + k];
        if ((next & 0xC0) != 0x80)
            return { utf8_fault_t::not_utf8, 0, 0 };
        value = (value << 6) | (next & 0x3Fu);
    }
    static constexpr uint32_t least[] = { 0, 0x80, 0x800, 0x10000 };
    if (value < least[extra])
        return { utf8_fault_t::overlong, 0, 0 };
    if (value >= 0xD800 && value < 0xE000)
        return { utf8_fault_t::surrogate, 0, 0 };
    if (value > 0x10FFFF)
        return { utf8_fault_t::past_unicode, 0, 0 };
    return { utf8_fault_t::none, value, extra + 1 };
}

// Whether the whole of `bytes` is strict UTF-8 (a zero byte is U+0000).
bool utf8_is_strict(std::string_view bytes);
