#include "tuning/tuning_name.h"

#include <cstring>

namespace
{
constexpr uint32_t invalidCodepoint = 0xFFFFFFFFu;

// Decodes one UTF-8 character at s (n bytes available, n >= 1). Malformed,
// overlong and surrogate sequences give invalidCodepoint over one byte.
uint32_t decodeUtf8(const unsigned char* s, size_t n, size_t& length)
{
    length = 1;
    const unsigned char b0 = s[0];
    if (b0 < 0x80)
        return b0;
    int extra;
    uint32_t cp, minimum;
    if ((b0 & 0xE0) == 0xC0)
        extra = 1, cp = b0 & 0x1Fu, minimum = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        extra = 2, cp = b0 & 0x0Fu, minimum = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        extra = 3, cp = b0 & 0x07u, minimum = 0x10000;
    else
        return invalidCodepoint;
    if ((size_t) extra >= n)
        return invalidCodepoint;
    for (int i = 1; i <= extra; ++i)
    {
        if ((s[i] & 0xC0) != 0x80)
            return invalidCodepoint;
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return invalidCodepoint;
    length = (size_t) extra + 1;
    return cp;
}

size_t encodeUtf8(uint32_t cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = (char) cp;
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = (char) (0xC0 | (cp >> 6));
        out[1] = (char) (0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = (char) (0xE0 | (cp >> 12));
        out[1] = (char) (0x80 | ((cp >> 6) & 0x3F));
        out[2] = (char) (0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char) (0xF0 | (cp >> 18));
    out[1] = (char) (0x80 | ((cp >> 12) & 0x3F));
    out[2] = (char) (0x80 | ((cp >> 6) & 0x3F));
    out[3] = (char) (0x80 | (cp & 0x3F));
    return 4;
}
} // namespace

bool synth_tuning_name_character_allowed(uint32_t codepoint)
{
    const auto* s = (const unsigned char*) tuningNameCharacters;
    size_t n = sizeof(tuningNameCharacters) - 1;
    while (n > 0)
    {
        size_t length;
        if (decodeUtf8(s, n, length) == codepoint)
            return true;
        s += length;
        n -= length;
    }
    return false;
}

void synth_tuning_filter_name(const char* utf8, char out[16])
{
    constexpr int maxCharacters = 16;
    constexpr size_t maxBytes = 15;

    // Kept characters; a name longer than the field is only scanned, not stored.
    uint32_t kept[maxCharacters];
    int count = 0;
    int trailingSpaces = 0; // spaces at the end of kept[], dropped if nothing follows
    if (utf8 != nullptr)
    {
        const auto* s = (const unsigned char*) utf8;
        size_t n = std::strlen(utf8);
        while (n > 0 && count < maxCharacters)
        {
            size_t length;
            const uint32_t cp = decodeUtf8(s, n, length);
            s += length;
            n -= length;
            if (!synth_tuning_name_character_allowed(cp))
                continue;
            if (cp == ' ')
            {
                // Leading spaces are trimmed; inner ones wait until a character follows.
                if (count > 0 && trailingSpaces < maxCharacters)
                    ++trailingSpaces;
                continue;
            }
            while (trailingSpaces > 0 && count < maxCharacters)
            {
                kept[count++] = ' ';
                --trailingSpaces;
            }
            if (count < maxCharacters)
                kept[count++] = cp;
        }
    }

    std::memset(out, 0, 16);
    size_t bytes = 0;
    for (int i = 0; i < count; ++i)
    {
        char encoded[4];
        const size_t length = encodeUtf8(kept[i], encoded);
        if (bytes + length > maxBytes)
            break; // a character cut by the limit is dropped whole
        std::memcpy(out + bytes, encoded, length);
        bytes += length;
    }
}
