#include "ui/components/NOEModuleColumnComponent.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEPopupMenu.h"

#include <algorithm>
#include <cmath>

namespace
{
// A sideways wheel gesture over a vertical column belongs to the view around it.
bool sidewaysWheel(const juce::MouseWheelDetails& wheel)
{
    return std::abs(wheel.deltaX) > std::abs(wheel.deltaY);
}
} // namespace

// --- Scroll bar, viewport, contents ---------------------------------------------------------------

NOEModuleColumnComponent::ColumnScrollBar::ColumnScrollBar(bool vertical, NOEModuleColumnComponent& o)
    : juce::ScrollBar(vertical), owner(o)
{
}

void NOEModuleColumnComponent::ColumnScrollBar::mouseWheelMove(const juce::MouseEvent& e,
                                                               const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled())
        return;
    if (!owner.horizontal && sidewaysWheel(wheel) && owner.getParentComponent() != nullptr)
        owner.getParentComponent()->mouseWheelMove(e.getEventRelativeTo(owner.getParentComponent()), wheel);
    else
        juce::ScrollBar::mouseWheelMove(e, wheel);
}

NOEModuleColumnComponent::ColumnViewport::ColumnViewport(NOEModuleColumnComponent& o, bool h)
    : owner(o), horizontal(h)
{
}

juce::ScrollBar* NOEModuleColumnComponent::ColumnViewport::createScrollBarComponent(bool vertical)
{
    return new ColumnScrollBar(vertical, owner);
}

void NOEModuleColumnComponent::ColumnViewport::mouseDown(const juce::MouseEvent& e)
{
    owner.mouseDown(e.getEventRelativeTo(&owner));
}

void NOEModuleColumnComponent::ColumnViewport::mouseDrag(const juce::MouseEvent& e)
{
    owner.mouseDrag(e.getEventRelativeTo(&owner));
}

void NOEModuleColumnComponent::ColumnViewport::mouseUp(const juce::MouseEvent& e)
{
    owner.mouseUp(e.getEventRelativeTo(&owner));
}

void NOEModuleColumnComponent::ColumnViewport::mouseWheelMove(const juce::MouseEvent& e,
                                                              const juce::MouseWheelDetails& wheel)
{
    if (isEnabled() && !horizontal && sidewaysWheel(wheel) && owner.getParentComponent() != nullptr)
        owner.getParentComponent()->mouseWheelMove(e.getEventRelativeTo(owner.getParentComponent()), wheel);
    else
        juce::Viewport::mouseWheelMove(e, wheel);
}

void NOEModuleColumnComponent::ColumnViewport::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

NOEModuleColumnComponent::ColumnViewportContents::ColumnViewportContents(NOEModuleColumnComponent& o) : owner(o) {}

void NOEModuleColumnComponent::ColumnViewportContents::mouseDown(const juce::MouseEvent& e)
{
    lastDragX = lastDragY = 0;
    owner.mouseDown(e.getEventRelativeTo(&owner));
}

void NOEModuleColumnComponent::ColumnViewportContents::mouseUp(const juce::MouseEvent& e)
{
    owner.mouseUp(e.getEventRelativeTo(&owner));
}

void NOEModuleColumnComponent::ColumnViewportContents::mouseDrag(const juce::MouseEvent& e)
{
    const auto offset = e.getOffsetFromDragStart();
    const int ddx = offset.x - lastDragX, ddy = offset.y - lastDragY;
    lastDragX = offset.x;
    lastDragY = offset.y;
    auto& vp = owner.viewport;
    const bool h = owner.horizontal;
    const bool along = h ? std::abs(ddx) > std::abs(ddy) : std::abs(ddy) > std::abs(ddx);
    const int viewSize = h ? vp.getViewWidth() : vp.getViewHeight();
    const int extent = h ? vp.getWidth() : vp.getHeight();
    if (along && viewSize > 0 && extent > 0)
    {
        const double f = -(double) (h ? ddx : ddy) / extent;
        const double v = h ? vp.getViewPositionX() : vp.getViewPositionY();
        const int start = (int) (std::max(0.0, v / viewSize + f) * viewSize);
        vp.setViewPosition(h ? start : 0, h ? 0 : start);
    }
    owner.mouseDrag(e.getEventRelativeTo(&owner));
}

void NOEModuleColumnComponent::ColumnViewportContents::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

// --- Column ---------------------------------------------------------------------------------------

NOEModuleColumnComponent::NOEModuleColumnComponent(NOEEditor& e, const char* t, bool h, bool forward)
    : editor(e), viewport(*this, h), contents(*this), title(NOEParamComponent::latin1(t)), horizontal(h),
      forwardMouseToParent(forward)
{
    viewport.setViewedComponent(&contents, false);
    viewport.recreateScrollbars();
    viewport.setScrollBarsShown(!h, h, false, false);
    setOpaque(true);
    addAndMakeVisible(viewport);
}

NOEModuleColumnComponent::~NOEModuleColumnComponent()
{
    for (auto& p : panels)
        p->removeComponentListener(this);
    panels.clear();
    buttons.clear();
}

void NOEModuleColumnComponent::addModule(NOEModuleComponent* panel)
{
    panel->container = this;
    panel->addComponentListener(this);
    panels.emplace_back(panel);
    contents.addAndMakeVisible(panel);

    const auto c = panel->coords;
    auto button = std::make_unique<NOETextButton>(editor);
    button->onClick = [this, c] { editor.setSelectedModule(c); };
    const auto* entry = moduleListEntry(metapatch_module_code(c.section, c.slot));
    if (c.section == METAPATCH_SECTION_MOD || c.section == METAPATCH_SECTION_MAPPINGS)
        button->text = juce::String(c.slot + 1);
    else if (entry != nullptr)
        button->text = NOEParamComponent::latin1(entry->short_label);
    if (entry != nullptr)
    {
        button->name = NOEParamComponent::latin1(entry->label);
        button->description = NOEParamComponent::latin1(entry->description);
    }
    addAndMakeVisible(*button);
    buttons.push_back(std::move(button));
    resized();
}

void NOEModuleColumnComponent::resized()
{
    const int titleHeight = title.isNotEmpty() ? std::min(getHeight(), 24) : 0;
    int h = getHeight() - titleHeight, w = getWidth();
    if (horizontal)
        h = std::max(0, h - 1);
    else
        w = std::max(0, w - 1);
    const int buttonHeight = std::min(h, 20);
    const double part = buttons.empty() ? 0.0 : (double) w / (double) buttons.size();
    // Equal parts, unless a caption would have to shrink by more than a tenth
    // to fit its part: then each button's share follows the width its
    // caption needs (the captions shrink to fit whatever remains).
    std::vector<double> shares(buttons.size(), part);
    {
        double total = 0.0;
        bool tight = false;
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const auto& b = *buttons[i];
            shares[i] = (double) b.fullCaptionWidth() + 4.0; // the caption's margins
            total += shares[i];
            tight = tight || shares[i] - 4.0 > 1.1 * (part - 4.0);
        }
        for (auto& share : shares)
            share = tight && total > 0.0 ? share * (double) w / total : part;
    }
    double p = 0.0, r = w;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = buttons[i];
        const double mine = std::min(r, shares[i]);
        const int x0 = juce::roundToInt(p), x1 = juce::roundToInt(p + mine);
        b->setBounds(x0, titleHeight, x1 - x0, buttonHeight);
        p += mine;
        r -= mine;
    }
    viewport.setBounds(0, titleHeight + buttonHeight, w, h - buttonHeight);
    layoutPanels();
}

void NOEModuleColumnComponent::layoutPanels()
{
    layingOut = true;
    int availWidth = viewport.getWidth(), availHeight = viewport.getHeight();
    if (viewport.getVerticalScrollBar().isVisible())
        availWidth -= viewport.getScrollBarThickness();
    if (viewport.getHorizontalScrollBar().isVisible())
        availHeight -= viewport.getScrollBarThickness();
    availWidth = std::max(0, availWidth);
    availHeight = std::max(0, availHeight);
    int p = 0;
    for (auto& panel : panels)
    {
        if (!panel->isVisible())
            continue;
        if (horizontal)
        {
            panel->setBounds(p, 0, panel->getWidth(), availHeight);
            p += panel->getWidth();
        }
        else
        {
            panel->setBounds(0, p, availWidth, panel->getHeight());
            p += panel->getHeight();
        }
    }
    if (horizontal)
        contents.setSize(p, availHeight);
    else
        contents.setSize(availWidth, p);
    layingOut = false;
}

void NOEModuleColumnComponent::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (wasResized && !layingOut)
        layoutPanels();
}

void NOEModuleColumnComponent::componentVisibilityChanged(juce::Component&)
{
    if (!layingOut)
        layoutPanels();
}

int NOEModuleColumnComponent::scrollToShow(int v, int V, int q, int Q)
{
    return v + q - std::clamp(q, v, v + std::max(0, V - Q));
}

void NOEModuleColumnComponent::selectModule(metapatch_module_coords_t c)
{
    for (size_t i = 0; i < panels.size(); ++i)
    {
        auto& panel = *panels[i];
        bool s = false;
        if (panel.coords.section == c.section)
        {
            s = panel.coords.slot == c.slot;
            panel.setSelected(s);
            const auto view = viewport.getViewArea();
            const auto b = panel.getBounds();
            if (s && !view.contains(b))
                viewport.setViewPosition(scrollToShow(view.getX(), view.getWidth(), b.getX(), b.getWidth()),
                                         scrollToShow(view.getY(), view.getHeight(), b.getY(), b.getHeight()));
        }
        else
            panel.setSelected(false);
        auto& button = *buttons[i];
        if (button.selected != s)
        {
            button.selected = s;
            button.repaint();
        }
    }
}

// --- Container ------------------------------------------------------------------------------------

void NOEModuleColumnComponent::autoScrollForDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const auto p = e.getEventRelativeTo(&viewport).getPosition();
    viewport.autoScroll(p.x, p.y, 5, 10);
}

void NOEModuleColumnComponent::beginScrollDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    contents.lastDragX = contents.lastDragY = 0;
    mouseDown(e.getEventRelativeTo(this));
}

void NOEModuleColumnComponent::scrollDrag(const juce::MouseEvent& e)
{
    if (isEnabled())
        contents.mouseDrag(e.getEventRelativeTo(&contents));
}

void NOEModuleColumnComponent::endScrollDrag(const juce::MouseEvent& e)
{
    if (isEnabled())
        mouseUp(e.getEventRelativeTo(this));
}

void NOEModuleColumnComponent::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled() && forwardMouseToParent && getParentComponent() != nullptr)
        getParentComponent()->mouseDown(e.getEventRelativeTo(getParentComponent()));
}

void NOEModuleColumnComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled() && forwardMouseToParent && getParentComponent() != nullptr)
        getParentComponent()->mouseDrag(e.getEventRelativeTo(getParentComponent()));
}

void NOEModuleColumnComponent::mouseUp(const juce::MouseEvent& e)
{
    if (isEnabled() && forwardMouseToParent && getParentComponent() != nullptr)
        getParentComponent()->mouseUp(e.getEventRelativeTo(getParentComponent()));
}

void NOEModuleColumnComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(accentColourId));
    if (title.isEmpty())
        return;
    g.setColour(findColour(accentTextColourId));
    g.setFont(noeFont(16.0f, true, -0.04f));
    g.drawText(title, 3, 3, std::max(0, getWidth() - 6), std::max(0, std::min(getHeight(), 24) - 6),
               juce::Justification::centredLeft, true);
}
