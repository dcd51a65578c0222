#include "ui/components/NOEIconFont.h"

#include "NorvaFonts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace NOEIconFont
{
namespace
{
// The typeface and the one font object made of it, created on first use and
// dropped by releaseTypeface; the lock also covers a paint on the render thread.
struct Holder
{
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(
        NorvaFonts::fontawesomewebfont_ttf, (size_t) NorvaFonts::fontawesomewebfont_ttfSize);
    juce::Font font { typeface };
};

std::mutex& holderLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<Holder>& holder()
{
    static std::unique_ptr<Holder> h;
    return h;
}

Holder& heldLocked()
{
    auto& h = holder();
    if (h == nullptr)
        h = std::make_unique<Holder>();
    return *h;
}

// One font object for all glyphs; only its height changes per call.
juce::Font iconFont()
{
    const std::lock_guard<std::mutex> l(holderLock());
    return heldLocked().font;
}
} // namespace

juce::Typeface::Ptr getTypeface()
{
    const std::lock_guard<std::mutex> l(holderLock());
    return heldLocked().typeface;
}

void releaseTypeface()
{
    std::unique_ptr<Holder> taken;
    {
        const std::lock_guard<std::mutex> l(holderLock());
        taken = std::move(holder());
    }
}

juce::String glyphCacheName(const juce::String& glyph, int pixelSize, uint32_t argb)
{
    return glyph + "@" + juce::String(pixelSize) + "@" + juce::String::toHexString((juce::int64) argb);
}

juce::int64 nameHash(const juce::String& name)
{
    // JUCE's string hash (h * 101 + code point), in unsigned arithmetic so
    // that its wrap-around is defined.
    uint64_t h = 0;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
        h = h * 101u + (uint64_t) p.getAndAdvance();
    return (juce::int64) h;
}

juce::int64 glyphCacheKey(const juce::String& glyph, int pixelSize, uint32_t argb)
{
    return nameHash(glyphCacheName(glyph, pixelSize, argb));
}

void drawCachedImage(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h, float renderScale)
{
    if (!image.isValid() || !(renderScale > 0.0f))
        return;
    const float side = (float) image.getWidth() / renderScale;
    g.drawImage(image, x + (int) (((float) w - side) / 2.0f), y + (int) (((float) h - side) / 2.0f), (int) side,
                (int) side, 0, 0, image.getWidth(), image.getHeight());
}

void drawIcon(juce::Graphics& g, const juce::String& glyph, uint32_t argb, int x, int y, int w, int h,
              float glyphSize, float renderScale)
{
    const float scaled = glyphSize * renderScale;
    if (!(scaled >= 1.0f) || scaled > 4096.0f)
        return;
    const int pixelSize = (int) scaled;
    const auto key = glyphCacheKey(glyph, pixelSize, argb);
    auto image = juce::ImageCache::getFromHashCode(key);
    if (!image.isValid())
    {
        const auto font = iconFont().withHeight((float) pixelSize);
        const int side = std::max(pixelSize, (int) std::ceil(font.getStringWidthFloat(glyph)));
        image = juce::Image(juce::Image::ARGB, side, side, true);
        juce::Graphics ig(image);
        ig.setColour(juce::Colour(argb));
        ig.setFont(font);
        ig.drawText(glyph, 0, 0, side, side, juce::Justification::centred, false);
        juce::ImageCache::addImageToCache(image, key);
    }
    drawCachedImage(g, image, x, y, w, h, renderScale);
}
} // namespace NOEIconFont

NOEAudioIconHelper::NOEAudioIconHelper()
{
    // A five-pin DIN socket seen from the front: a ring, a key notch at the
    // top, and five pins on the lower arc, from left through bottom to right.
    auto& p = midiConnector;
    p.setUsingNonZeroWinding(false);
    p.addEllipse(0.02f, 0.02f, 0.96f, 0.96f);
    p.addEllipse(0.12f, 0.12f, 0.76f, 0.76f);
    p.addRectangle(0.42f, 0.12f, 0.16f, 0.12f);
    const float pinRadius = 0.065f, armRadius = 0.26f;
    for (int i = 0; i < 5; ++i)
    {
        const float angle = juce::MathConstants<float>::pi * (float) i / 4.0f; // 0 = right, pi = left
        const float cx = 0.5f + armRadius * std::cos(angle), cy = 0.5f + armRadius * std::sin(angle);
        p.addEllipse(cx - pinRadius, cy - pinRadius, 2.0f * pinRadius, 2.0f * pinRadius);
    }
}

bool NOEAudioIconHelper::hasGlyph(juce::juce_wchar code) const
{
    return code == 0xF158;
}

juce::Path NOEAudioIconHelper::getGlyphPath(juce::juce_wchar code) const
{
    return hasGlyph(code) ? midiConnector : juce::Path();
}

juce::String NOEAudioIconHelper::glyphCacheName(juce::juce_wchar code, int pixelSize, uint32_t argb)
{
    return "audio:" + NOEIconFont::glyphCacheName(juce::String::charToString(code), pixelSize, argb);
}

void NOEAudioIconHelper::drawIcon(juce::Graphics& g, juce::juce_wchar code, uint32_t argb, int x, int y, int w,
                                  int h, int pixelSize, float renderScale) const
{
    if (!hasGlyph(code) || pixelSize < 1 || pixelSize > 4096)
        return;
    const auto key = NOEIconFont::nameHash(glyphCacheName(code, pixelSize, argb));
    auto image = juce::ImageCache::getFromHashCode(key);
    if (!image.isValid())
    {
        image = juce::Image(juce::Image::ARGB, pixelSize, pixelSize, true);
        juce::Graphics ig(image);
        ig.setColour(juce::Colour(argb));
        ig.fillPath(getGlyphPath(code), juce::AffineTransform::scale((float) pixelSize));
        juce::ImageCache::addImageToCache(image, key);
    }
    NOEIconFont::drawCachedImage(g, image, x, y, w, h, renderScale);
}
