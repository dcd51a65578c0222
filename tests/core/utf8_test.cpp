// Strict UTF-8, the one decoder of the home folder's check and the XML
// scanner: proved against every string of up to three bytes and every
// four-byte string led by F0-F7, from forms made by an encoder (the way
// opposite to the decoder's), so that a lax step (an overlong '/' or '<', a
// surrogate, a value past U+10FFFF) cannot pass.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The value bits a form of each length holds.
constexpr int payloadBits[] = { 0, 7, 11, 16, 21 };

// UTF-8's pattern of `length` bytes filled with `value` (shortest or not).
std::string encode(uint32_t value, size_t length)
{
    if (length == 1)
        return std::string(1, (char) value);
    std::string e(length, '\0');
    for (size_t k = length - 1; k > 0; --k, value >>= 6)
        e[k] = (char) (0x80 | (value & 0x3F));
    e[0] = (char) (((0xFF00u >> length) & 0xFF) | value);
    return e;
}

utf8_fault_t faultOf(uint32_t value, size_t length)
{
    static constexpr uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    return value < least[length]                 ? utf8_fault_t::overlong
           : value >= 0xD800 && value < 0xE000 ? utf8_fault_t::surrogate
           : value > 0x10FFFF                  ? utf8_fault_t::past_unicode
                                               : utf8_fault_t::none;
}

// A string of up to three bytes by its bytes, first lowest; four bytes led
// by F0-F7 by the lead's low three bits and the other three.
uint32_t indexOf(std::string_view s)
{
    uint32_t index = 0;
    if (s.size() == 4)
        return (uint32_t) ((uint8_t) s[0] & 7) << 24 | (uint32_t) (uint8_t) s[1] << 16 | (uint32_t) (uint8_t) s[2] << 8
               | (uint8_t) s[3];
    for (size_t k = 0; k < s.size(); ++k)
        index |= (uint32_t) (uint8_t) s[k] << (8 * k);
    return index;
}

std::string_view bytesOf(uint32_t index, size_t length, char (&s)[4])
{
    for (size_t k = 0; k < length; ++k)
        s[k] = (char) (length == 4 ? index >> (8 * (3 - k)) : index >> (8 * k));
    if (length == 4)
        s[0] = (char) (0xF0 | (index >> 24));
    return { s, length };
}

bool same(const utf8_step_t& a, const utf8_step_t& b)
{
    return a.fault == b.fault && (a.fault != utf8_fault_t::none || (a.value == b.value && a.length == b.length));
}

// Which strings of each length are a form, and which the shortest form of a scalar value.
struct Forms
{
    std::vector<bool> any[5], scalar[5];
    Forms()
    {
        for (size_t length = 1; length <= 4; ++length)
        {
            const size_t size = length == 4 ? size_t(1) << 27 : size_t(1) << (8 * length);
            any[length].resize(size);
            scalar[length].resize(size);
            for (uint32_t v = 0; v < (1u << payloadBits[length]); ++v)
            {
                const auto index = indexOf(encode(v, length));
                any[length][index] = true;
                scalar[length][index] = faultOf(v, length) == utf8_fault_t::none;
            }
        }
    }
};
} // namespace

// Each form gives its value, or the fault its value makes, reading its own
// bytes only; cut short it is not UTF-8.
TEST(Utf8, EveryFormGivesItsValueOrItsFault)
{
    size_t wrong = 0, scalars = 0;
    for (size_t length = 1; length <= 4; ++length)
        for (uint32_t v = 0; v < (1u << payloadBits[length]); ++v)
        {
            const auto form = encode(v, length);
            const auto expected = faultOf(v, length);
            const auto step = utf8_decode(form + "A", 0);
            const bool right = step.fault == expected
                               && (expected != utf8_fault_t::none || (step.value == v && step.length == length))
                               // (Cut short in front of its own last byte, which a step must not read.)
                               && (length == 1 || utf8_decode(std::string_view(form.data(), length - 1), 0).fault == utf8_fault_t::not_utf8);
            wrong += right ? 0 : 1;
            scalars += expected == utf8_fault_t::none ? 1 : 0;
            if (!right && wrong <= 5)
                ADD_FAILURE() << "length " << length << " value " << v;
        }
    EXPECT_EQ(0u, wrong);
    EXPECT_EQ(0x110000u - 0x800u, scalars);
    // The faults by their classic bytes.
    EXPECT_EQ(utf8_fault_t::overlong, utf8_decode("\xC0\xAF", 0).fault);
    EXPECT_EQ(utf8_fault_t::overlong, utf8_decode("\xE0\x80\xBC", 0).fault);
    EXPECT_EQ(utf8_fault_t::surrogate, utf8_decode("\xED\xA0\x80", 0).fault);
    EXPECT_EQ(utf8_fault_t::past_unicode, utf8_decode("\xF4\x90\x80\x80", 0).fault);
    EXPECT_EQ(utf8_fault_t::past_unicode, utf8_decode("\xF7\xBF\xBF\xBF", 0).fault);
    EXPECT_EQ(utf8_fault_t::not_utf8, utf8_decode("\xF8\x88\x80\x80\x80", 0).fault);
    EXPECT_EQ(utf8_fault_t::not_utf8, utf8_decode("\xC3\xC3", 0).fault);
    const std::string zero(1, '\0');
    EXPECT_TRUE(same({ utf8_fault_t::none, 0, 1 }, utf8_decode(zero, 0)));
    EXPECT_TRUE(same({ utf8_fault_t::none, 0x1F3B9, 4 }, utf8_decode("ab\xF0\x9F\x8E\xB9", 2)));
}

// Every string of up to three bytes, and every four-byte string led by
// F0-F7: a step gives what the form it begins with gives, and not UTF-8
// where it begins with none; a text is strict exactly when it is a run of
// shortest forms of scalar values.
TEST(Utf8, EveryShortStringIsJudgedByTheFormsItHolds)
{
    const Forms forms;
    const auto& ok = forms.scalar;
    // A run of shortest forms of scalar values: split every way.
    const auto run = [&](uint32_t n, size_t length) {
        const uint32_t a = n & 0xff, b = (n >> 8) & 0xff, c = n >> 16;
        switch (length)
        {
            case 1: return (bool) ok[1][a];
            case 2: return ok[2][n] || (ok[1][a] && ok[1][b]);
            default: return ok[3][n] || (ok[1][a] && ok[2][n >> 8]) || (ok[2][n & 0xffff] && ok[1][c]) || (ok[1][a] && ok[1][b] && ok[1][c]);
        }
    };
    size_t wrong = 0;
    const auto judge = [&](uint32_t n, size_t length) {
        char buffer[4];
        const auto s = bytesOf(n, length, buffer);
        const auto step = utf8_decode(s, 0);
        bool right = false;
        if (length == 4)
            right = forms.any[4][n] ? (step.fault == utf8_fault_t::none) == ok[4][n] : step.fault == utf8_fault_t::not_utf8;
        else
        {
            utf8_step_t expected { utf8_fault_t::not_utf8, 0, 0 };
            for (size_t form = 1; form <= length; ++form)
                if (forms.any[form][indexOf(s.substr(0, form))])
                    expected = utf8_decode(s.substr(0, form), 0); // (each form proved above)
            right = same(expected, step);
        }
        right = right && utf8_is_strict(s) == (length == 4 ? (bool) ok[4][n] : run(n, length));
        wrong += right ? 0 : 1;
        if (!right && wrong <= 5)
            ADD_FAILURE() << "length " << length << " string " << std::hex << n;
    };
    for (size_t length = 1; length <= 3; ++length)
        for (uint32_t n = 0; n < (1u << (8 * length)); ++n)
            judge(n, length);
    for (uint32_t n = 0; n < (1u << 27); ++n)
        judge(n, 4);
    EXPECT_EQ(0u, wrong);
}
