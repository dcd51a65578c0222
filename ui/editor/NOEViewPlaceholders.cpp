#include "ui/editor/NOEViewPlaceholders.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"

#include <cmath>
#include <cstring>

namespace
{
void paintTitled(juce::Component& c, juce::Graphics& g, const juce::String& text)
{
    g.fillAll(c.findColour(backgroundColourId));
    g.setColour(c.findColour(mutedOutlineColourId));
    g.drawRect(c.getLocalBounds(), 1);
    g.setColour(c.findColour(secondaryTextColourId));
    g.setFont(noeFont(14.0f, true, -0.02f));
    g.drawText(text, c.getLocalBounds().reduced(6), juce::Justification::centred, true);
}
} // namespace

NOEViewPlaceholder::NOEViewPlaceholder(const juce::String& t) : title(t)
{
    setOpaque(true);
    metapatch_change_set_clear(&lastChanges);
}

void NOEViewPlaceholder::paint(juce::Graphics& g)
{
    paintTitled(*this, g, title);
}

void NOEViewPlaceholder::patchChanged(const metapatch_change_set_t& changes)
{
    ++patchChangedCount;
    lastChanges = changes;
}

NOEBankListPlaceholder::NOEBankListPlaceholder(NOEBankComponentDelegate& d) : delegate(d)
{
    setOpaque(true);
    list.setModel(this);
    list.setMultipleSelectionEnabled(false);
    list.setRowHeight(20);
    addAndMakeVisible(list);
}

void NOEBankListPlaceholder::refreshed()
{
    ++refreshCount;
    repaint();
}

void NOEBankListPlaceholder::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto record = delegate.getPatchName(row);
    g.fillAll(findColour(selected ? lightAccentColourId : backgroundColourId));
    g.setColour(findColour(selected ? lightAccentTextColourId : textColourId));
    g.setFont(noeFont(13.0f, row == delegate.getCurrentPatchIndex(), -0.02f));
    juce::String name; // Latin-1
    for (size_t i = 0; i < 16 && record.name[i] != 0; ++i)
        name += juce::String::charToString((juce::juce_wchar) (uint8_t) record.name[i]);
    g.drawText(juce::String(row + 1).paddedLeft('0', 3) + "  " + name, 6, 0, width - 12, height,
               juce::Justification::centredLeft, true);
}

void NOEScopePlaceholder::paint(juce::Graphics& g)
{
    g.fillAll(findColour(accentColourId));
    g.setColour(findColour(lightAccentColourId));
    g.setFont(noeFont(11.0f, true, -0.02f));
    g.drawText(follow ? "Scope *" : "Scope " + juce::String(source), 2, 2, getWidth() - 4, 16,
               juce::Justification::centredLeft, true);
    g.setColour(findColour(accentTextColourId));
    const int n = (int) trace.size();
    for (int k = 0; k < n && k < getWidth(); ++k)
    {
        const float v = trace[(size_t) (n - 1 - k)];
        g.fillRect(getWidth() - 1 - k, (int) ((1.0f - juce::jlimit(0.0f, 1.0f, v)) * (float) (getHeight() - 1)), 1, 1);
    }
}

NOESignalPlaceholder::NOESignalPlaceholder()
{
    setOpaque(true);
}

void NOESignalPlaceholder::paint(juce::Graphics& g)
{
    g.fillAll(findColour(accentColourId));
    const int n = 8;
    const int w = juce::jmax(1, getWidth() / (n + 1));
    g.setFont(noeFont(12.0f, true, -0.03f));
    for (int i = 0; i < n; ++i)
    {
        const auto r = juce::Rectangle<int>(6 + i * w, 8, w - 6, juce::jmax(0, getHeight() - 16));
        g.setColour(findColour(blocks[i].active ? lightAccentColourId : darkAccentColourId));
        g.fillRoundedRectangle(r.toFloat(), 2.0f);
        g.setColour(findColour(textColourId));
        g.drawText(blocks[i].title, r.reduced(4), juce::Justification::centred, true);
    }
}
