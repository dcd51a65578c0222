#include "ui/components/NOEAdvancedViewComponent.h"

#include "ui/components/NOEColours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void NOEAdvancedViewComponent::AdvancedViewViewport::mouseDown(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseDown(e.getEventRelativeTo(p));
}

void NOEAdvancedViewComponent::AdvancedViewViewport::mouseDrag(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseDrag(e.getEventRelativeTo(p));
}

void NOEAdvancedViewComponent::AdvancedViewViewport::mouseUp(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseUp(e.getEventRelativeTo(p));
}

void NOEAdvancedViewComponent::AdvancedViewViewport::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

NOEAdvancedViewComponent::AdvancedViewViewportContents::AdvancedViewViewportContents(NOEAdvancedViewComponent& o)
    : owner(o)
{
}

void NOEAdvancedViewComponent::AdvancedViewViewportContents::mouseDown(const juce::MouseEvent& e)
{
    owner.mouseDown(e.getEventRelativeTo(&owner));
}

void NOEAdvancedViewComponent::AdvancedViewViewportContents::mouseDrag(const juce::MouseEvent& e)
{
    owner.mouseDrag(e.getEventRelativeTo(&owner));
}

void NOEAdvancedViewComponent::AdvancedViewViewportContents::mouseUp(const juce::MouseEvent& e)
{
    owner.mouseUp(e.getEventRelativeTo(&owner));
}

void NOEAdvancedViewComponent::AdvancedViewViewportContents::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

NOEAdvancedViewComponent::NOEAdvancedViewComponent(NOEEditor& e)
    : editor(e), contents(*this), generalColumn(e, "GENERAL", false, true),
      oscillatorColumn(e, "OSCILLATORS", false, true), effectColumn(e, "EFFECTS", false, true),
      modulatorColumn(e, "MODULATORS", false, true), mappingColumn(e, "", true, false)
{
    setOpaque(true);
    contents.setInterceptsMouseClicks(false, true);
    viewport.setScrollBarsShown(false, true, false, true);
    viewport.setViewedComponent(&contents, false);

    auto add = [&](NOEModuleColumnComponent& column, uint8_t section, uint8_t slot) {
        column.addModule(new NOEModuleComponent(editor, { section, slot }));
    };
    for (uint8_t slot : { 0, 2, 3, 4, 5, 1, 6, 7 })
        add(generalColumn, METAPATCH_SECTION_GENERAL, slot);
    for (uint8_t slot = 0; slot < METAPATCH_OSC_SLOTS; ++slot)
        add(oscillatorColumn, METAPATCH_SECTION_OSC, slot);
    for (uint8_t slot = 0; slot < METAPATCH_FX_SLOTS; ++slot)
        add(effectColumn, METAPATCH_SECTION_FX, slot);
    for (uint8_t slot = 0; slot < METAPATCH_MOD_SLOTS; ++slot)
        add(modulatorColumn, METAPATCH_SECTION_MOD, slot);
    for (uint8_t slot = 0; slot < METAPATCH_MAPPING_SLOTS; ++slot)
        add(mappingColumn, METAPATCH_SECTION_MAPPINGS, slot);

    columns = { &generalColumn, &oscillatorColumn, &effectColumn, &modulatorColumn };
    for (auto* c : columns)
        contents.addAndMakeVisible(*c);
    addAndMakeVisible(mappingColumn);
    layoutColumns();
    addAndMakeVisible(viewport);
}

template <typename Fn>
void NOEAdvancedViewComponent::forEachPanel(Fn&& fn)
{
    for (auto* column : { &generalColumn, &oscillatorColumn, &effectColumn, &modulatorColumn, &mappingColumn })
        for (int j = 0; j < column->getNumPanels(); ++j)
            fn(*column, j);
}

void NOEAdvancedViewComponent::patchChanged(const metapatch_change_set_t& changes)
{
    forEachPanel([&](NOEModuleColumnComponent& column, int j) {
        auto* panel = column.getPanel(j);
        const int module = metapatch_module_index(panel->coords.section, panel->coords.slot);
        if (module < 0 || changes.modules[module] == METAPATCH_CHANGE_NONE)
            return;
        if (panel->updateFromPatch(changes.modules[module], column.getButton(j)))
            column.resized();
    });
}

void NOEAdvancedViewComponent::updateRealtimeFeedback(const synth_feedback_t& snapshot)
{
    forEachPanel([&](NOEModuleColumnComponent& column, int j) { column.getPanel(j)->updateRealtimeFeedback(snapshot); });
}

void NOEAdvancedViewComponent::clearRealtimeFeedback()
{
    forEachPanel([&](NOEModuleColumnComponent& column, int j) { column.getPanel(j)->clearRealtimeFeedback(); });
}

void NOEAdvancedViewComponent::selectModule(metapatch_module_coords_t c)
{
    for (auto* column : columns)
        column->selectModule(c);
    mappingColumn.selectModule(c);
}

void NOEAdvancedViewComponent::resized()
{
    const int stripHeight = std::min(getHeight(), stripMaxHeight);
    mappingColumn.setBounds(0, getHeight() - stripHeight, getWidth(), stripHeight);
    viewport.setBounds(0, 0, getWidth(), getHeight() - stripHeight);
    layoutColumns();
}

void NOEAdvancedViewComponent::layoutColumns()
{
    const int count = (int) columns.size();
    // A view wider than the columns shares its whole width among them, so no
    // part of it is left empty; a narrower one scrolls them sideways.
    const int width = std::max(columnWidth * count, viewport.getWidth());
    int columnHeight = viewport.getHeight();
    // The scroll bar appears when the columns are wider than the view; decide it first.
    contents.setSize(width, std::max(0, columnHeight));
    if (viewport.getHorizontalScrollBar().isVisible())
        columnHeight -= viewport.getScrollBarThickness();
    columnHeight = std::max(0, columnHeight);
    int x = 0;
    for (int i = 0; i < count; ++i)
    {
        const int right = (int) ((int64_t) width * (i + 1) / count);
        columns[(size_t) i]->setBounds(x, 0, right - x, columnHeight);
        x = right;
    }
    contents.setSize(x, columnHeight);
}

void NOEAdvancedViewComponent::mouseDown(const juce::MouseEvent&)
{
    if (isEnabled())
        lastDragX = 0;
}

void NOEAdvancedViewComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const int dx = e.getOffsetFromDragStart().x;
    const int previous = lastDragX;
    lastDragX = dx;
    const int V = viewport.getViewWidth(), W = viewport.getWidth();
    if (dx == 0 || V <= 0 || W <= 0)
        return;
    double t = (double) viewport.getViewPositionX() / V + (double) (previous - dx) / W;
    if (std::isnan(t))
        t = 0.0;
    t = std::clamp(t, 0.0, 1.0);
    viewport.setViewPosition((int) (t * V), 0);
}

void NOEAdvancedViewComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}
