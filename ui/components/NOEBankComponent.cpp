#include "ui/components/NOEBankComponent.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
juce::String nameOf(const NOEPatchNameRecord& record)
{
    // The record comes from a file: never read past its 17 name bytes.
    return NOEParamComponent::latin1(std::string(record.name, strnlen(record.name, sizeof record.name)).c_str());
}
} // namespace

NOEBankComponent::BankListBox::BankListBox(NOEBankComponent& o) : juce::ListBox("NOEBankComponent", &o), owner(o) {}

int NOEBankComponent::BankListBox::boundaryAt(juce::Point<int> p) const
{
    if (p.x >= getWidth())
        return -1;
    const int rowHeight = std::max(1, getRowHeight());
    const int top = getViewport() != nullptr ? getViewport()->getY() : 0;
    const int scroll = getViewport() != nullptr ? getViewport()->getViewPositionY() : 0;
    return std::clamp((p.y + scroll + rowHeight / 2 - top) / rowHeight, 0, rowCount);
}

bool NOEBankComponent::BankListBox::keyPressed(const juce::KeyPress& key)
{
    if (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown())
        return false;
    return juce::ListBox::keyPressed(key);
}

bool NOEBankComponent::BankListBox::isInterestedInDragSource(const SourceDetails& details)
{
    return details.sourceComponent.get() == this;
}

void NOEBankComponent::BankListBox::itemDragEnter(const SourceDetails& details)
{
    if (owner.isEnabled())
        owner.setDropRow(boundaryAt(details.localPosition));
}

void NOEBankComponent::BankListBox::itemDragMove(const SourceDetails& details)
{
    itemDragEnter(details);
}

void NOEBankComponent::BankListBox::itemDragExit(const SourceDetails&)
{
    owner.setDropRow(-1);
}

void NOEBankComponent::BankListBox::itemDropped(const SourceDetails& details)
{
    if (!owner.isEnabled())
    {
        owner.setDropRow(-1);
        return;
    }
    const int boundary = boundaryAt(details.localPosition);
    const int source = details.description.isInt() || details.description.isInt64() ? (int) details.description : -1;
    owner.setDropRow(-1);
    owner.dropAt(source, boundary);
}

NOEBankComponent::NOEBankComponent(NOEBankComponentDelegate& d, NOEEditor& e) : delegate(d), editor(e), listBox(*this)
{
    setOpaque(true);
    addAndMakeVisible(listBox);
    listBox.setMultipleSelectionEnabled(false);
    listBox.updateContent();
    // The rows are the list's own components: their pointer reaches us this way.
    listBox.addMouseListener(this, true);
}

NOEBankComponent::~NOEBankComponent()
{
    listBox.removeMouseListener(this);
    noeHoverDropped(*this, editor);
    listBox.setModel(nullptr);
}

juce::String NOEBankComponent::hoverTitle(int row)
{
    const juce::String name = nameOf(delegate.getPatchName(row));
    return "Patch #" + juce::String(row + 1) + (name.isEmpty() ? juce::String() : ": " + name);
}

juce::String NOEBankComponent::hoverText(int row)
{
    juce::String text = "Click to load this patch; right-click to load it and open its menu (Rename, Save, Reset, "
                        "Import, Export).";
    if (row == delegate.getCurrentPatchIndex())
        text << " Drag it to another slot, or out of the window to make a patch file.";
    return text;
}

void NOEBankComponent::hoverAt(const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo(&listBox).getPosition();
    // Over the scroll bar there is no row.
    const auto* viewport = listBox.getViewport();
    const bool overRows = viewport != nullptr && p.x < viewport->getX() + viewport->getMaximumVisibleWidth();
    const int row = overRows ? listBox.getRowContainingPosition(p.x, p.y) : -1;
    if (row == hoverRow && editor.statusOwner == this)
        return;
    if (row < 0 || row >= rowCount)
    {
        dropHover();
        return;
    }
    if (noeHoverEnter(*this, editor, hoverTitle(row), hoverText(row)))
        hoverRow = row;
}

void NOEBankComponent::dropHover()
{
    hoverRow = -1;
    noeHoverDropped(*this, editor);
}

void NOEBankComponent::mouseEnter(const juce::MouseEvent& e)
{
    hoverAt(e);
}

void NOEBankComponent::mouseMove(const juce::MouseEvent& e)
{
    hoverAt(e);
}

void NOEBankComponent::mouseExit(const juce::MouseEvent& e)
{
    // Leaving one row for the next sends an exit before the next enter.
    if (e.eventComponent == this || !listBox.getLocalBounds().contains(e.getEventRelativeTo(&listBox).getPosition()))
        dropHover();
}

void NOEBankComponent::enablementChanged()
{
    // Disabled under the pointer (a dialog): its leaving is not reported while the dialog is up.
    if (!isEnabled())
        dropHover();
}

void NOEBankComponent::setDropRow(int row)
{
    if (row == dropRow)
        return;
    const int old = dropRow;
    dropRow = row;
    for (int r : { old, row })
        if (r >= 0)
            listBox.repaintRow(r);
}

bool NOEBankComponent::dropAt(int source, int boundary)
{
    if (source < 0 || source >= rowCount || boundary < 0)
        return false;
    const int target = source < boundary ? boundary - 1 : boundary;
    if (target < 0 || target >= rowCount || target == source)
        return false;
    delegate.movePatch(source, target);
    listBox.selectRow(target, true, true);
    return true;
}

juce::Font NOEBankComponent::numberFont()
{
    return noeFont(11.0f, true, -0.02f);
}

juce::Rectangle<float> NOEBankComponent::numberBox(int h)
{
    // Measured once: the font never changes with the appearance.
    static const float widest = []
    {
        const auto font = numberFont();
        float w = 0.0f;
        for (int n = 1; n <= rowCount; ++n)
            w = std::max(w, font.getStringWidthFloat(juce::String(n)));
        return std::ceil(w);
    }();
    // A square at one or two digits' width; wider for three, with 2 pixels either side.
    return { 3.0f, 3.0f, std::max((float) (h - 6), widest + 4.0f), (float) (h - 6) };
}

juce::Rectangle<int> NOEBankComponent::nameArea(int w, int h, bool tagged)
{
    const int x = (int) std::ceil(numberBox(h).getRight()) + 4;
    // Beside the EDIT tag, not under it.
    const int right = tagged ? (int) tagBox(w, h).getX() - 2 : w + 2;
    return { x, -1, std::max(0, right - x), h };
}

juce::Rectangle<float> NOEBankComponent::tagBox(int w, int h)
{
    return { (float) (w - h + (h - 24) / 2 - 4), 3.0f, 24.0f, (float) (h - 6) };
}

juce::Font NOEBankComponent::nameFont(const juce::Font& rowFont, const juce::String& name, int areaWidth)
{
    // A long name is drawn smaller, down to 11 pixels, and a name of wide
    // letters beyond that narrower (16 W's to about 0.85 of their width
    // beside the EDIT tag), rather than cut.
    auto font = noeFontToFit(rowFont, name, (float) areaWidth, std::min(rowFont.getHeight(), 11.0f));
    const float width = font.getStringWidthFloat(name);
    if (width > (float) areaWidth && areaWidth > 0)
    {
        float scale = font.getHorizontalScale() * (float) areaWidth / width;
        do // the glyphs' widths round: until the whole name fits
        {
            font.setHorizontalScale(scale);
            scale *= 0.995f;
        } while (font.getStringWidthFloat(name) > (float) areaWidth);
    }
    return font;
}

void NOEBankComponent::paintListBoxItem(int row, juce::Graphics& g, int w, int h, bool selected)
{
    const NOEPatchNameRecord record = delegate.getPatchName(row);
    const int c = record.colour < NOEPatchColourCount ? record.colour : 0;
    // Every row paints its whole background: the list's own fill never
    // reaches behind the rows (its viewport is opaque and paints nothing), so
    // an unfilled row kept the pixels of the previous appearance.
    g.fillAll(findColour(selected ? lightAccentColourId : backgroundColourId));
    g.setColour(findColour(selected ? lightAccentTextColourId : textColourId));
    const bool current = row == delegate.getCurrentPatchIndex();
    const juce::String name = nameOf(record);
    const auto area = nameArea(w, h, current);
    const auto rowFont = g.getCurrentFont();
    g.setFont(nameFont(rowFont, name, area.getWidth()));
    g.drawText(name, area, juce::Justification::left, true);
    g.setFont(rowFont);

    const uint32_t* palette = NOEAccentPalette[0][c];
    const juce::Rectangle<float> swatch = numberBox(h);
    g.setColour(juce::Colour(palette[2]));
    g.fillRoundedRectangle(swatch, 2.0f);
    g.setColour(juce::Colour(palette[3]));
    const auto oldFont = g.getCurrentFont();
    g.setFont(numberFont());
    g.drawText(juce::String(row + 1), swatch, juce::Justification::centred, true);
    g.setColour(juce::Colour(palette[0]));
    g.drawRoundedRectangle(swatch, 2.0f, 1.0f);

    if (current)
    {
        const auto tag = tagBox(w, h);
        g.setColour(findColour(lightAccentColourId));
        g.fillRoundedRectangle(tag, 2.0f);
        g.setColour(findColour(lightAccentTextColourId));
        g.setFont(noeFont(11.0f, false, -0.04f));
        g.drawText("EDIT", tag, juce::Justification::centred, true);
        g.setColour(findColour(accentColourId));
        g.drawRoundedRectangle(tag, 2.0f, 1.0f);
    }
    g.setFont(oldFont);
    if (row == dropRow)
    {
        g.setColour(findColour(outlineColourId));
        g.drawRect(0, 1, w, h - 1, 2);
    }
}

void NOEBankComponent::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    delegate.selectPatch(row);
    // The row under the pointer now holds the edited patch: its help says so.
    if (row == hoverRow && editor.statusOwner == this)
        noeHoverEnter(*this, editor, hoverTitle(row), hoverText(row));
    if (e.mods.isPopupMenu())
        delegate.bankShowPopupMenuForPatch(row, e);
}

juce::var NOEBankComponent::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    if (rows.size() >= 2 || !isEnabled() || !juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        return {};
    const int current = delegate.getCurrentPatchIndex();
    if (rows.size() != 1 || rows[0] != current)
        return {};
    return current;
}

bool NOEBankComponent::shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails& details,
                                                            juce::StringArray& files, bool& canMoveFiles)
{
    if (!details.description.isInt() || (int) details.description != delegate.getCurrentPatchIndex())
        return false;
    const juce::String path = delegate.dragPatchOut();
    if (path.isEmpty())
        return false;
    canMoveFiles = true;
    files.add(path);
    return true;
}

void NOEBankComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
    g.setColour(findColour(outlineColourId));
    g.fillRect(getWidth() - 1, 0, 2, getHeight());
}

void NOEBankComponent::paintOverChildren(juce::Graphics& g)
{
    if (!isEnabled())
        g.fillAll(findColour(backgroundColourId).withAlpha((uint8_t) 0x80));
}

void NOEBankComponent::resized()
{
    const bool firstRows = listBox.getHeight() == 0;
    listBox.setBounds(0, 0, std::max(1, getWidth()) - 1, getHeight());
    // A refresh before the first layout had no rows to show the loaded one in.
    if (firstRows && listBox.getHeight() > 0 && listBox.getSelectedRow() >= 0)
        listBox.scrollToEnsureRowIsOnscreen(listBox.getSelectedRow());
}
