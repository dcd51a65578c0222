// fuzz-link: norva_ui
// Feeds arbitrary text to the rich-text display as markup and as Markdown:
// block parsing, inline styling, tables, images, links, layout at several
// widths and painting. The first byte picks the mode and the sizes.
#include "ui/markup/RichTextDisplay.h"

#include <cstddef>
#include <cstdint>

namespace juce
{
// JUCE's own dispatch step of the message loop (not in a public header).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Pictures whose size follows from the file name, including degenerate ones.
class FuzzFileSource : public RichTextDisplay::FileSource
{
public:
    std::unique_ptr<juce::Drawable> getDrawableForFile(const juce::String& name) override
    {
        if (name.isEmpty() || name.startsWithChar('n'))
            return {};
        const float w = name.startsWithChar('z') ? 0.0f : (float)(name.hashCode() & 0x3ff) - 16.0f;
        const float h = name.startsWithChar('f') ? 0.0f : (float)(name.length() * 7 % 300) + 0.5f;
        auto shape = std::make_unique<juce::DrawableRectangle>();
        shape->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(3.0f, -2.0f, w, h)));
        shape->setFill(juce::Colours::red);
        return shape;
    }
};

// Accepts every link, so nothing is ever handed to a browser.
class SwallowingLinkHandler : public RichTextDisplay::LinkHandler
{
public:
    bool handleLink(const juce::String& target) override
    {
        count += target.length();
        return true;
    }
    int count = 0;
};

// Held in a global so that leak checkers see it as still in use.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

juce::String textFrom(const uint8_t* data, size_t size)
{
    if (juce::CharPointer_UTF8::isValidString((const char*)data, (int)size))
        return juce::String::fromUTF8((const char*)data, (int)size);
    // Not UTF-8: take the bytes as Latin-1 characters.
    juce::String s;
    s.preallocateBytes(size * 2);
    for (size_t i = 0; i < size; ++i)
        s += juce::String::charToString((juce::juce_wchar)(data[i] == 0 ? ' ' : data[i]));
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never shut down: JUCE's shutdown at exit races other static destructors.
    if (juceInitialiser == nullptr)
        juceInitialiser = new juce::ScopedJuceInitialiser_GUI();

    // Layout cost grows with the text; longer inputs find nothing new.
    if (size < 1 || size > 3000)
        return 0;

    const uint8_t mode = data[0];
    const juce::String text = textFrom(data + 1, size - 1);

    (void)RichTextDisplay::parseColour(text, juce::Colours::black);
    (void)RichTextDisplay::browserAddressFor(text);
    (void)RichTextDisplay::parseLeadingInt(text);

    FuzzFileSource files;
    SwallowingLinkHandler links;
    RichTextDisplay display;
    display.linkHandler = &links;
    if ((mode & 2) == 0)
        display.fileSource = &files;
    if (mode & 4)
        display.colours.set("default", text.substring(0, 12));

    static const int widths[] = { 0, 1, 50, 400 };
    display.setSize(widths[(mode >> 3) & 3], 120);

    if (mode & 1)
        display.setMarkdownString(text);
    else
        display.setMarkupString(text);

    // Another width, and a scroll position to be kept proportionally.
    display.getViewport().setViewPosition(0, display.getContent().getHeight() / 2);
    display.setSize(widths[(mode >> 5) & 3] + 7, 90);

    juce::Image image(juce::Image::ARGB, 64, 48, true);
    {
        juce::Graphics g(image);
        display.paintEntireComponent(g, false);
        for (int i = 0; i < display.getNumBlocks(); ++i)
        {
            auto* block = display.getBlock(i);
            g.saveState();
            block->paintEntireComponent(g, false);
            g.restoreState();

            if (block->link.isNotEmpty())
                RichTextDisplay::openLink(&links, block->link);

            if (auto* table = dynamic_cast<RichTextDisplay::TableBlock*>(block))
            {
                int r = 0, c = 0;
                for (float p : { -1.0f, 0.0f, 15.0f, 33.0f, 90.0f, 1.0e9f })
                    if (table->table.findCell({ p, p * 0.5f }, r, c))
                        RichTextDisplay::openLink(&links, table->table.rows[r]->cells[c]->link);
            }
        }
    }
    // Components post asynchronous updates; with no message loop running
    // they would pile up in the queue from one input to the next.
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
    return 0;
}
