#pragma once

// Shared helpers of the rich-text display tests.
#include "ui/markup/RichTextDisplay.h"

#include <map>
#include <string>

namespace markup_test
{
// Pictures are plain filled rectangles of a known size, so that image sizes
// do not depend on any decoder.
class RectangleSource : public RichTextDisplay::FileSource
{
public:
    void add(const juce::String& name, float width, float height)
    {
        sizes[name.toStdString()] = { width, height };
    }

    std::unique_ptr<juce::Drawable> getDrawableForFile(const juce::String& fileName) override
    {
        requested.add(fileName);
        auto it = sizes.find(fileName.toStdString());
        if (it == sizes.end())
            return {};
        auto shape = std::make_unique<juce::DrawableRectangle>();
        shape->setRectangle(juce::Parallelogram<float>(
            juce::Rectangle<float>(0.0f, 0.0f, it->second.first, it->second.second)));
        shape->setFill(juce::Colours::red);
        return shape;
    }

    juce::StringArray requested;

private:
    std::map<std::string, std::pair<float, float>> sizes;
};

class RecordingLinkHandler : public RichTextDisplay::LinkHandler
{
public:
    bool handleLink(const juce::String& target) override
    {
        targets.add(target);
        return true;
    }

    juce::StringArray targets;
};

inline std::string text(const juce::AttributedString& s)
{
    return s.getText().toStdString();
}

inline const char* typeName(RichTextDisplay::AdmonitionType t)
{
    static const char* names[] = { "info", "hint", "important", "caution", "warning" };
    return names[(int)t];
}

// A short description of a block: kind, the numbers that matter, its text.
inline std::string describe(const RichTextDisplay::Block& block)
{
    using RTD = RichTextDisplay;
    std::string d;
    if (auto* t = dynamic_cast<const RTD::TextBlock*>(&block))
        d = "P[" + text(t->text) + "]";
    else if (auto* l = dynamic_cast<const RTD::ListItem*>(&block))
        d = "L" + std::to_string(l->indent) + "(" + text(l->label) + ")[" + text(l->text) + "]";
    else if (auto* a = dynamic_cast<const RTD::AdmonitionBlock*>(&block))
        d = std::string("A(") + typeName(a->type) + ")[" + text(a->text) + "]";
    else if (auto* i = dynamic_cast<const RTD::ImageBlock*>(&block))
        d = "I" + std::to_string(i->maxWidth) + (i->drawable ? "+" : "-") + "[" + text(i->text) + "]";
    else if (auto* tb = dynamic_cast<const RTD::TableBlock*>(&block))
    {
        d = "T";
        for (auto* row : tb->table.rows)
        {
            d += "{";
            for (auto* cell : row->cells)
                d += std::string(cell->isHeader ? "^" : "|") + text(cell->text);
            d += "}";
        }
    }
    if (block.link.isNotEmpty())
        d += "->" + block.link.toStdString();
    return d;
}

inline std::string describe(const RichTextDisplay& display)
{
    std::string d;
    for (int i = 0; i < display.getNumBlocks(); ++i)
        d += (i > 0 ? " " : "") + describe(*display.getBlock(i));
    return d;
}

inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, downPosition, now, 1, false);
}

// Press at one point and release at another, as JUCE would deliver it.
inline void click(juce::Component& c, juce::Point<float> down, juce::Point<float> up)
{
    c.mouseDown(mouseEvent(c, down, down));
    c.mouseUp(mouseEvent(c, up, down));
}
} // namespace markup_test
