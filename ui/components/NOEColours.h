#pragma once
// The editor's palettes and colour ids. Every own component takes its colours
// from these ids (juce::Component::findColour); the look-and-feel sets them.
#include <cstdint>

// Scheme row (low 32 bits: 0 light, 1 dark, 2 high-contrast light,
// 3 high-contrast dark) | patch colour index 0..8 << 32.
using NOEColourScheme = uint64_t;

constexpr int NOESchemeRowCount = 4;
constexpr int NOEPatchColourCount = 9; // grey, red, orange, yellow, green, teal, blue, violet, pink
constexpr int NOEBaseEntryCount = 11;
constexpr int NOEAccentEntryCount = 10;

constexpr NOEColourScheme makeColourScheme(uint32_t row, uint32_t patchColour)
{
    return (NOEColourScheme) row | (NOEColourScheme) patchColour << 32;
}

// The row and patch colour of a scheme value, clamped into the tables: the
// patch colour comes from a patch byte, which a file may set to anything.
constexpr int schemeRowOf(NOEColourScheme scheme)
{
    const uint32_t row = (uint32_t) scheme;
    return row < NOESchemeRowCount ? (int) row : NOESchemeRowCount - 1;
}
constexpr int patchColourOf(NOEColourScheme scheme)
{
    const uint32_t colour = (uint32_t) (scheme >> 32);
    return colour < NOEPatchColourCount ? (int) colour : NOEPatchColourCount - 1;
}

// [row]: 0 background, 1 alternate background, 2 outline, 3 light outline,
// 4 neutral grey, 5 muted outline, 6 text, 7 secondary text, 8 muted text,
// 9 muted separator, 10 scroll-bar thumb. ARGB.
extern const uint32_t NOEBasePalette[NOESchemeRowCount][NOEBaseEntryCount];

// [row][patch colour]: 0 accent, 1 text on accent, 2 light accent, 3 text on
// light accent, 4 dark accent, 5 text on dark accent, 6 value colour, 7 value
// fill, 8 complementary value colour, 9 complementary value fill. ARGB.
extern const uint32_t NOEAccentPalette[NOESchemeRowCount][NOEPatchColourCount][NOEAccentEntryCount];

// Patch colour to its complementary patch colour (the alternate matrix's tint).
extern const uint8_t NOEAlternateColourMap[NOEPatchColourCount];

// Clamped lookup of the complementary colour (any int is safe).
int alternatePatchColour(int patchColour);

enum NOEColourId
{
    accentColourId = 0x0FEF2110,
    accentTextColourId = 0x0FEF2111,
    lightAccentColourId = 0x0FEF2112,
    lightAccentTextColourId = 0x0FEF2113,
    darkAccentColourId = 0x0FEF2114,
    darkAccentTextColourId = 0x0FEF2115,
    valueColourId = 0x0FEF2116,
    valueFillColourId = 0x0FEF2117,
    backgroundColourId = 0x0FEF2118,
    alternateBackgroundColourId = 0x0FEF2119,
    outlineColourId = 0x0FEF211A,
    lightOutlineColourId = 0x0FEF211B,
    neutralGreyColourId = 0x0FEF211C,
    mutedOutlineColourId = 0x0FEF211D,
    textColourId = 0x0FEF211E,
    secondaryTextColourId = 0x0FEF211F,
    mutedTextColourId = 0x0FEF2120,
    mutedSeparatorColourId = 0x0FEF2121,
    scrollbarThumbColourId = 0x0FEF2122,
    complementaryColourId = 0x0FEF2123,
    complementaryFillColourId = 0x0FEF2134 // not 0x0FEF2124: the ids between are unused
};

// Which palette each own colour id reads.
struct NOEColourIdSource
{
    NOEColourId id;
    bool accent; // accent palette, else base palette
    uint8_t entry;
};
constexpr int NOEColourIdCount = 21;
extern const NOEColourIdSource NOEColourIdSources[NOEColourIdCount];

// "Appearance" setting to scheme row: 1..4 pick rows 0..3; anything else is
// automatic, dark when the system prefers a dark interface.
int schemeRowForAppearance(int appearance, bool systemPrefersDark);
// Whether the desktop reports a dark interface style now.
bool systemPrefersDarkAppearance();
