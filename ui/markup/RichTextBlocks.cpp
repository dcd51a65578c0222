// The block classes: required heights, painting, and the table with its rows,
// cells and sideways scroller.
#include "ui/markup/RichTextDisplay.h"
#include "ui/markup/RichTextDisplayDetail.h"

using namespace juce;
using namespace richtext_detail;

namespace
{
// Table cells are measured without wrapping.
constexpr float unwrappedWidth = 1.0e7f;

bool positive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}
} // namespace

//==============================================================================
void RichTextDisplay::TextBlock::parseMarkup(const StringArray& lines, Font font)
{
    text = parseInline(*this, lines, font, true);
}

float RichTextDisplay::TextBlock::getHeightRequired(float width)
{
    return layoutHeight(text, width);
}

void RichTextDisplay::TextBlock::paint(Graphics& g)
{
    text.draw(g, getLocalBounds().toFloat());
}

//==============================================================================
float RichTextDisplay::ListItem::getHeightRequired(float width)
{
    return layoutHeight(text, width - (float)(indent + labelWidth));
}

void RichTextDisplay::ListItem::paint(Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    label.draw(g, { (float)indent, 0.0f, jmax(0.0f, w - (float)indent), h });
    text.draw(g, { (float)(indent + labelWidth), 0.0f, jmax(0.0f, w - (float)(indent + labelWidth)), h });
}

//==============================================================================
float RichTextDisplay::AdmonitionBlock::getHeightRequired(float width)
{
    const float textWidth = width - (float)(iconSize + 2 * (lineWidth + padding));
    return jmax((float)iconSize, layoutHeight(text, textWidth));
}

void RichTextDisplay::AdmonitionBlock::paint(Graphics& g)
{
    static const char* const colourNames[] = { "blue", "green", "red", "yellow", "orange" };
    const auto index = (size_t)jlimit(0, 4, (int)type);
    const String colourText = colours != nullptr ? colours->getValue(colourNames[index], {}) : String();

    const int w = getWidth(), h = getHeight();
    g.setColour(parseColour(colourText, defaultColour));
    g.fillRect(0, 0, iconSize, iconSize);
    g.fillRect(iconSize, 0, lineWidth, h);
    g.fillRect(w - lineWidth, 0, lineWidth, h);

    const int textX = iconSize + lineWidth + padding;
    text.draw(g, Rectangle<int>(textX, 0, w - (iconSize + 2 * (lineWidth + padding)), h).toFloat());
}

//==============================================================================
float RichTextDisplay::ImageBlock::getHeightRequired(float width)
{
    if (drawable == nullptr)
        return 20.0f;

    const auto bounds = drawable->getDrawableBounds();
    if (!positive(bounds.getWidth()))
        return 20.0f;

    const float w = maxWidth > 0 ? jmin(width, (float)maxWidth) : width;
    return bounds.getHeight() * w / bounds.getWidth();
}

void RichTextDisplay::ImageBlock::paint(Graphics& g)
{
    const float width = (float)getWidth(), height = (float)getHeight();

    if (drawable == nullptr)
    {
        g.setColour(defaultColour);
        g.drawRect(Rectangle<float>(0.0f, 0.0f, width, height), 1.0f);
        g.drawLine(0.0f, 0.0f, width, height, 1.0f);
        g.drawLine(width, 0.0f, 0.0f, height, 1.0f);
        text.draw(g, { 5.0f, 5.0f, jmax(0.0f, width - 10.0f), jmax(0.0f, height - 10.0f) });
        return;
    }

    const float w = (maxWidth > 0 && (float)maxWidth <= width) ? (float)maxWidth : width;
    const float h = height;
    const auto bounds = drawable->getDrawableBounds();

    if (positive(bounds.getWidth()) && positive(bounds.getHeight()))
    {
        const float s = jmin(w / bounds.getWidth(), h / bounds.getHeight());
        const float dx = (w - bounds.getWidth() * s) / 2.0f - bounds.getX() * s;
        const float dy = (h - bounds.getHeight() * s) / 2.0f - bounds.getY() * s;
        drawable->draw(g, 1.0f, AffineTransform::scale(s).translated(dx, dy));
    }
    else
    {
        drawable->draw(g, 1.0f);
    }
}

//==============================================================================
RichTextDisplay::TableBlock::TableBlock()
{
    addAndMakeVisible(viewport);
    viewport.setViewedComponent(&table, false);
    viewport.setScrollBarsShown(false, false, false, true);
    viewport.setScrollOnDragMode(Viewport::ScrollOnDragMode::nonHover);
}

void RichTextDisplay::TableBlock::resized()
{
    viewport.setBounds(0, 0, getWidth(), getHeight());
}

float RichTextDisplay::TableBlock::getHeightRequired(float)
{
    double height = 0.0;
    for (int r = 0; r < table.rows.size(); ++r)
        height += (double)table.rowHeights[r] + 2.0 * table.cellPadding + table.cellGap;
    return (float)(height - table.cellGap);
}

void RichTextDisplay::TableBlock::parseMarkup(const StringArray& lines, Font font)
{
    table.rows.clear();
    table.owner = owner;

    for (const auto& line : lines)
    {
        auto* row = new Row();
        String rest = line;

        while (rest.containsAnyOf("^|"))
        {
            const bool header = rest.startsWithChar('^');
            rest = rest.substring(1);

            const int k = rest.indexOfAnyOf("^|");
            if (k < 0)
                break; // no closed cell left in the row

            int end = k;
            String raw = rest.substring(0, k);
            // A link's own "|" does not end the cell: it ends after the "]]".
            if (raw.contains("[[") && !raw.contains("]]"))
            {
                const int m = rest.indexOf("]]");
                if (m >= 0)
                {
                    const int separator = rest.indexOfAnyOf("^|", m);
                    end = separator >= 0 ? separator : m;
                    raw = rest.substring(0, end);
                }
            }
            rest = rest.substring(end);

            auto* cell = new Cell();
            cell->isHeader = header;

            String text = raw.trim();
            const int linkStart = text.indexOf("[[");
            if (linkStart >= 0 && text.indexOf(linkStart + 2, "]]") >= 0)
                text = parseLink(text, &cell->link);

            int imageWidth = -1;
            if (text.startsWith("{{") && text.endsWith("}}"))
            {
                const int close = text.indexOf(2, "}}");
                const String fileText = close >= 0 ? text.substring(2, close) : text.substring(2);
                String fileName = fileText;
                const int question = fileText.indexOfChar('?');
                if (question >= 0)
                {
                    imageWidth = parseLeadingInt(fileText.substring(question + 1));
                    fileName = fileText.substring(0, question);
                }

                if (fileSource == nullptr)
                    text << " No file source.";
                else if ((cell->drawable = fileSource->getDrawableForFile(fileName)) == nullptr)
                    text << " File not found.";
            }

            cell->text = parseInline(*this, StringArray(text), header ? font.boldened() : font, true);

            TextLayout layout;
            layout.createLayout(cell->text, unwrappedWidth);
            if (layout.getNumLines() > 0)
            {
                cell->width = layout.getWidth();
                cell->height = layout.getHeight();
            }

            if (imageWidth >= 1 && cell->drawable != nullptr)
            {
                const auto bounds = cell->drawable->getDrawableBounds();
                if (positive(bounds.getWidth()))
                {
                    const float w = (float)jmin(imageWidth, maxLayoutExtent);
                    cell->width = w;
                    cell->height = bounds.getHeight() * w / bounds.getWidth();
                }
            }

            row->cells.add(cell);
        }

        table.rows.add(row);
    }

    // Column widths over all rows, row heights per row.
    table.columnWidths.clearQuick();
    table.rowHeights.clearQuick();
    for (auto* row : table.rows)
    {
        float rowHeight = 0.0f;
        for (int c = 0; c < row->cells.size(); ++c)
        {
            const auto* cell = row->cells.getUnchecked(c);
            if (c >= table.columnWidths.size())
                table.columnWidths.add(cell->width);
            else
                table.columnWidths.set(c, jmax(table.columnWidths[c], cell->width));
            rowHeight = jmax(rowHeight, cell->height);
        }
        table.rowHeights.add(rowHeight);
    }

    double tableWidth = table.leftMargin;
    for (auto w : table.columnWidths)
        tableWidth += (double)w + 2.0 * table.cellPadding + table.cellGap;

    table.setBounds(0, 0, toIntClamped(tableWidth), toIntClamped((double)getHeightRequired(0.0f)));
}

RichTextDisplay::TableBlock::~TableBlock()
{
    viewport.setViewedComponent(nullptr, false);
}

//==============================================================================
bool RichTextDisplay::TableBlock::Table::findCell(Point<float> position, int& row, int& cell) const
{
    const double pad2 = 2.0 * cellPadding;
    double y = 0.0;
    for (int r = 0; r < rows.size() && r < rowHeights.size(); ++r)
    {
        const double bottom = y + rowHeights[r] + pad2;
        if (position.y >= y && position.y < bottom)
        {
            double x = leftMargin;
            for (int c = 0; c < columnWidths.size(); ++c)
            {
                const double right = x + columnWidths[c] + pad2;
                if (position.x >= x && position.x < right)
                {
                    // Short rows have fewer cells than the widest row has columns.
                    if (c >= rows[r]->cells.size())
                        return false;
                    row = r;
                    cell = c;
                    return true;
                }
                x = right + cellGap;
            }
            return false;
        }
        y = bottom + cellGap;
    }
    return false;
}

void RichTextDisplay::TableBlock::Table::paint(Graphics& g)
{
    const float pad = (float)cellPadding;
    // Cells beyond the component's largest possible extent are never visible,
    // and their coordinates would not fit the renderer's integer arithmetic.
    const float limit = (float)maxLayoutExtent;
    float y = 0.0f;
    for (int r = 0; r < rows.size() && r < rowHeights.size() && y < limit; ++r)
    {
        const float rowHeight = jmin(rowHeights[r], limit);
        float x = (float)leftMargin;
        const auto& cells = rows[r]->cells;
        for (int c = 0; c < cells.size() && c < columnWidths.size() && x < limit; ++c)
        {
            const auto* cell = cells.getUnchecked(c);
            const float columnWidth = jmin(columnWidths[c], limit);

            g.setColour(backgroundColours[cell->isHeader ? 1 : 0]);
            g.fillRect(x, y, columnWidth + 2.0f * pad, rowHeight + 2.0f * pad);

            const Rectangle<float> area(x + pad, y + pad, columnWidth, rowHeight);
            if (cell->drawable != nullptr)
            {
                // A picture without an extent cannot be scaled to fit.
                const auto bounds = cell->drawable->getDrawableBounds();
                if (positive(bounds.getWidth()) && positive(bounds.getHeight()))
                    cell->drawable->drawWithin(g, area, RectanglePlacement::centred, 1.0f);
            }
            else
            {
                cell->text.draw(g, area);
            }

            x += columnWidth + (float)cellGap + 2.0f * pad;
        }
        y += rowHeight + (float)cellGap + 2.0f * pad;
    }
}

//==============================================================================
Viewport* RichTextDisplay::TableBlock::InnerViewport::findOuterViewport() const
{
    return findParentComponentOfClass<Viewport>();
}

namespace
{
// The same event addressed to another component; positions are not converted.
MouseEvent readdressed(const MouseEvent& e, Component* target)
{
    return MouseEvent(e.source, e.position, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                      target, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                      e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
}
} // namespace

void RichTextDisplay::TableBlock::InnerViewport::mouseDown(const MouseEvent& e)
{
    if (auto* outer = findOuterViewport())
        outer->mouseDown(readdressed(e, outer));
}

void RichTextDisplay::TableBlock::InnerViewport::mouseDrag(const MouseEvent& e)
{
    if (auto* outer = findOuterViewport())
        outer->mouseDrag(readdressed(e, outer));
}

void RichTextDisplay::TableBlock::InnerViewport::mouseUp(const MouseEvent& e)
{
    if (auto* outer = findOuterViewport())
        outer->mouseUp(readdressed(e, outer));
}

void RichTextDisplay::TableBlock::InnerViewport::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel)
{
    if (auto* outer = findOuterViewport())
        outer->mouseWheelMove(readdressed(e, outer), wheel);
    Viewport::mouseWheelMove(e, wheel);
}
