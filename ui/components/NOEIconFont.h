#pragma once
// Icon glyphs, rendered once per glyph, pixel size and colour into images kept
// in JUCE's image cache, then only blitted. Two sources: the embedded Font
// Awesome 4.7 typeface, and our own vector drawings of the audio icons the
// editor uses (NOEAudioIconHelper).
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace NOEIconFont
{
// The Font Awesome typeface, created on first use and kept until
// releaseTypeface (the editor's tear-down); the next use creates it again.
juce::Typeface::Ptr getTypeface();
void releaseTypeface();

// Cache entry name of a glyph: its UTF-8 text, "@", the pixel size, "@", the
// ARGB colour in lower-case hex without leading zeros.
juce::String glyphCacheName(const juce::String& glyph, int pixelSize, uint32_t argb);
// The image-cache key: JUCE's string hash (h = h * 101 + code point) of the name.
juce::int64 glyphCacheKey(const juce::String& glyph, int pixelSize, uint32_t argb);
juce::int64 nameHash(const juce::String& name);

// Draws a Font Awesome glyph centred in (x, y, w, h), at glyphSize points,
// rendered at renderScale device pixels per point (callers pass twice the
// desktop scale so icons stay sharp on dense screens).
void drawIcon(juce::Graphics& g, const juce::String& glyph, uint32_t argb, int x, int y, int w, int h,
              float glyphSize, float renderScale);

// Blits a cached glyph image of `side` device pixels, scaled by 1 / renderScale,
// centred in (x, y, w, h).
void drawCachedImage(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h, float renderScale);
} // namespace NOEIconFont

// Our stand-in for the small audio icon font of the design: the same service
// (a shared helper whose glyphs are drawn through the glyph cache), with the
// glyphs drawn as vector paths. Code points, as in that font:
//   U+F158  MIDI (a five-pin DIN connector)
// Any other code draws nothing.
class NOEAudioIconHelper
{
public:
    NOEAudioIconHelper();
    virtual ~NOEAudioIconHelper() = default;

    // The glyph's outline in a 1 x 1 box; empty for an unknown code.
    juce::Path getGlyphPath(juce::juce_wchar code) const;
    bool hasGlyph(juce::juce_wchar code) const;

    // Cache name of an audio glyph; prefixed so that it never meets a Font
    // Awesome glyph of the same code point in the cache.
    static juce::String glyphCacheName(juce::juce_wchar code, int pixelSize, uint32_t argb);

    // Draws the glyph at pixelSize device pixels through the glyph cache,
    // centred in (x, y, w, h) and scaled by 1 / renderScale.
    void drawIcon(juce::Graphics& g, juce::juce_wchar code, uint32_t argb, int x, int y, int w, int h,
                  int pixelSize, float renderScale) const;

private:
    juce::Path midiConnector;
};
