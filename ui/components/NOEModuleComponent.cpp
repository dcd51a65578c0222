#include "ui/components/NOEModuleComponent.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOEIconFont.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamDestinationSelector.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/components/NOEParamListWidgets.h"
#include "ui/components/NOEParamSpinner.h"
#include "ui/components/NOEPopupMenu.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int titleHeight = 20;
constexpr int rowHeight = 58;
constexpr int noMonitorPoint = 11;
constexpr juce::juce_wchar headphonesGlyph = 0xF025;

juce::String latin1(const char* text)
{
    return NOEParamComponent::latin1(text);
}

bool isMappingSection(metapatch_module_coords_t c)
{
    return c.section == METAPATCH_SECTION_MAPPINGS;
}

// The monitor tap of a module: oscillators, effects and the three mixers.
int monitorPointOf(metapatch_module_coords_t c)
{
    if (c.section == METAPATCH_SECTION_GENERAL && c.slot >= 2 && c.slot <= 4)
        return 8 + (c.slot - 2);
    if (c.section == METAPATCH_SECTION_OSC && c.slot < METAPATCH_OSC_SLOTS)
        return c.slot;
    if (c.section == METAPATCH_SECTION_FX && c.slot < METAPATCH_FX_SLOTS)
        return c.slot + 3;
    return noMonitorPoint;
}
} // namespace

const char* const monitorPointNames[11] = { "OSC1", "OSC2", "OSC3", "FX1", "FX2", "FX3", "FX4", "FX5",
                                            "Main (Pre-FX)", "Aux (Pre-FX)", "Reverb" };

std::unique_ptr<NOEParamComponent> createWidgetForParam(NOEEditor& editor, metapatch_param_coords_t coords,
                                                        const metapatch_param_t& param)
{
    const metapatch_value_type_t* vt = param.value_type;
    if (vt == nullptr)
        return std::make_unique<NOEParamComponent>(editor, coords, param);
    if (vt->kind == 1)
        return std::make_unique<NOEParamSpinner>(editor, coords, param);
    if (vt->kind == 2)
    {
        if (vt->entry_count == 2 && vt->role == 2)
            return std::make_unique<NOEParamCheckbox>(editor, coords, param);
        if (vt->entry_count == 2)
            return std::make_unique<NOEParamSwitchbox>(editor, coords, param);
        return std::make_unique<NOEParamSelector>(editor, coords, param);
    }
    return std::make_unique<NOEParamKnob>(editor, coords, param);
}

// --- Activity indicator ---------------------------------------------------------------------------

NOEModuleComponent::TitlebarActivityIndicator::TitlebarActivityIndicator(NOEEditor& e) : editor(e)
{
    setInterceptsMouseClicks(false, false);
}

void NOEModuleComponent::TitlebarActivityIndicator::paint(juce::Graphics& g)
{
    const auto back = findColour(selected ? accentColourId : lightAccentColourId);
    const auto fore = findColour(selected ? accentTextColourId : lightAccentTextColourId);
    const float amount = std::min(1.0f, std::abs(level));
    const auto ring = level < 0.0f ? fore.interpolatedWith(findColour(accentColourId), amount) : fore;
    g.fillAll(back);
    const juce::Rectangle<float> dot((float) ((getWidth() - 4) / 2), (float) ((getHeight() - 4) / 2), 4.0f, 4.0f);
    g.setColour(ring);
    g.drawEllipse(dot, 2.0f);
    g.setColour(back.interpolatedWith(fore, amount));
    g.fillEllipse(dot);
}

// --- Listen button --------------------------------------------------------------------------------

NOEModuleComponent::Titlebar::IconPushButton::IconPushButton(NOEEditor& e)
    : editor(e), glyph(juce::String::charToString(headphonesGlyph))
{
    setOpaque(true);
}

void NOEModuleComponent::Titlebar::IconPushButton::mouseEnter(const juce::MouseEvent&)
{
    if (!noeHoverEnter(*this, editor, statusName, statusDescription))
        return;
    hovered = true;
    repaint();
}

void NOEModuleComponent::Titlebar::IconPushButton::enablementChanged()
{
    if (isEnabled())
        return;
    noeHoverDropped(*this, editor);
    hovered = false;
    repaint();
}

void NOEModuleComponent::Titlebar::IconPushButton::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
    hovered = false;
    repaint();
}

void NOEModuleComponent::Titlebar::IconPushButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    pressed = true;
    repaint();
    if (onPress)
        onPress();
}

void NOEModuleComponent::Titlebar::IconPushButton::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !pressed || !e.mods.isLeftButtonDown())
        return;
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != hovered)
    {
        hovered = over;
        repaint();
    }
}

void NOEModuleComponent::Titlebar::IconPushButton::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !pressed)
        return;
    if (onRelease)
        onRelease();
    pressed = false;
    if (hovered)
        mouseExit(e);
    repaint();
}

void NOEModuleComponent::Titlebar::IconPushButton::paint(juce::Graphics& g)
{
    const auto normal = findColour(selected ? accentColourId : lightAccentColourId);
    const auto hoverFill = findColour(selected ? lightAccentColourId : accentColourId);
    const auto pressedFill = findColour(darkAccentColourId);
    const auto normalGlyph = findColour(selected ? accentTextColourId : lightAccentTextColourId);
    const auto hoverGlyph = findColour(selected ? lightAccentTextColourId : accentTextColourId);
    const auto pressedGlyph = findColour(darkAccentTextColourId);

    juce::Colour fill = normal, glyphColour = normalGlyph;
    if (pressed && hovered)
        fill = pressedFill, glyphColour = pressedGlyph;
    else if (hovered)
        fill = hoverFill, glyphColour = hoverGlyph;
    g.fillAll(normal);
    g.setColour(fill);
    g.fillRoundedRectangle(getLocalBounds().reduced(2).toFloat(), 2.0f);
    if (!isEnabled())
        glyphColour = glyphColour.interpolatedWith(fill, 0.5f);
    const float scale = 2.0f * juce::Component::getApproximateScaleFactorForComponent(this);
    NOEIconFont::drawIcon(g, glyph, glyphColour.getARGB(), 0, 0, getWidth(), getHeight(), getHeight() * 0.5f,
                          scale);
}

// --- Title bar ------------------------------------------------------------------------------------

NOEModuleComponent::Titlebar::Titlebar(NOEModuleComponent& o)
    : owner(o), activityIndicator(o.editor), listenButton(o.editor)
{
    setOpaque(true);
    listenButton.onPress = [this] { owner.editor.setTemporaryMonitorPoint(monitorPoint); };
    listenButton.onRelease = [this] { owner.editor.setTemporaryMonitorPoint(noMonitorPoint); };
    addChildComponent(listenButton);
    addChildComponent(activityIndicator);
}

void NOEModuleComponent::Titlebar::mouseEnter(const juce::MouseEvent&)
{
    noeHoverEnter(*this, owner.editor, statusName, statusDescription);
}

void NOEModuleComponent::Titlebar::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, owner.editor);
}

void NOEModuleComponent::Titlebar::enablementChanged()
{
    // A module emptied under the pointer disables its title bar: its help goes.
    if (!isEnabled())
        noeHoverDropped(*this, owner.editor);
}

void NOEModuleComponent::Titlebar::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        mouseExit(e);
        owner.showModulePopupMenu(e.getEventRelativeTo(&owner), isEnabled());
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    if (owner.draggable)
        beginDragAutoRepeat(0);
    else
        owner.mouseDown(e.getEventRelativeTo(&owner));
}

void NOEModuleComponent::Titlebar::mouseDrag(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;
    if (!owner.draggable)
    {
        owner.mouseDrag(e.getEventRelativeTo(&owner));
        return;
    }
    if (owner.container == nullptr)
        return;
    auto* dnd = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (dnd == nullptr)
        return;
    if (owner.dragging)
    {
        owner.container->autoScrollForDrag(e.getEventRelativeTo(&owner));
        return;
    }
    const auto offset = e.getOffsetFromDragStart();
    const int distance = (int) std::hypot((double) offset.x, (double) offset.y);
    if (!dnd->isDragAndDropActive() && distance > 3)
    {
        dnd->startDragging("(unused)", &owner);
        // JUCE refuses a drag that no real mouse press started.
        owner.dragging = dnd->isDragAndDropActive();
        if (owner.dragging)
            beginDragAutoRepeat(100);
    }
}

void NOEModuleComponent::Titlebar::mouseUp(const juce::MouseEvent& e)
{
    owner.dragging = false;
    const auto offset = e.getOffsetFromDragStart();
    if (e.mods.isLeftButtonDown() && !e.mods.isPopupMenu() && offset.x == 0 && offset.y == 0)
        owner.editor.setSelectedModule(owner.coords);
    if (!owner.draggable)
        owner.mouseUp(e.getEventRelativeTo(&owner));
}

void NOEModuleComponent::Titlebar::resized()
{
    const int s = std::min(getWidth(), getHeight());
    int right = getWidth();
    if (listenButton.isVisible())
    {
        listenButton.setBounds(right - s, 0, s, getHeight());
        right -= s;
    }
    if (activityIndicator.isVisible())
        activityIndicator.setBounds(right - s, 0, s, getHeight());
}

void NOEModuleComponent::Titlebar::paint(juce::Graphics& g)
{
    const bool sel = owner.selected;
    const auto back = findColour(sel ? accentColourId : lightAccentColourId);
    const auto fore = findColour(sel ? accentTextColourId : lightAccentTextColourId);
    g.fillAll(back);
    const int y = 2, h = std::max(0, getHeight() - 4);
    int x = 2, avail = std::max(0, getWidth() - 4);
    if (prefix.isNotEmpty())
    {
        const auto font = noeFont(14.0f, true, -0.04f);
        const int w = std::min(avail, (int) std::ceil(font.getStringWidthFloat(prefix)) + 3);
        g.setFont(font);
        g.setColour(back.interpolatedWith(fore, 0.5f));
        g.drawText(prefix, x, y, w, h, juce::Justification::centredLeft, true);
        avail -= w;
        x += w + 2;
        avail = std::max(0, avail - 2);
    }
    if (title.isNotEmpty())
    {
        const auto font = noeFont(14.0f, true, -0.03f);
        const int w = std::min(avail, (int) std::ceil(font.getStringWidthFloat(title)));
        g.setFont(font);
        g.setColour(fore);
        g.drawText(title, x, y, w, h, juce::Justification::centredLeft, true);
    }
}

// --- Panel ----------------------------------------------------------------------------------------

NOEModuleComponent::NOEModuleComponent(NOEEditor& e, metapatch_module_coords_t c)
    : editor(e), titlebar(*this), coords(c)
{
    setOpaque(true);
    typedSection = c.section < METAPATCH_SECTION_COUNT && metapatch_sections[c.section].typed != 0;
    clearRows();
    addAndMakeVisible(titlebar);
}

NOEModuleComponent::~NOEModuleComponent()
{
    // Widgets before labels before the title bar, as they were made.
    gridCells.clear();
    widgets.clear();
    labels.clear();
}

bool NOEModuleComponent::resolve(const uint8_t*& bytes, const metapatch_module_type_t*& type)
{
    const metapatch_patch_t* patch = editor.getCurrentPatch();
    if (patch == nullptr)
        return false;
    const metapatch_param_coords_t pc{ coords.section, coords.slot, 0 };
    bytes = NOEParamComponent::moduleBytes(*patch, pc);
    type = NOEParamComponent::moduleType(*patch, pc);
    return bytes != nullptr && type != nullptr;
}

void NOEModuleComponent::clearRows()
{
    gridCells.clear();
    paramWidgets.fill(nullptr);
    widgets.clear();
    labels.clear();
    setSize(getWidth(), titleHeight);
}

void NOEModuleComponent::addRow(std::unique_ptr<NOEParamComponent> widget, std::unique_ptr<NOELabelComponent> label,
                                int k)
{
    if (label != nullptr)
    {
        addAndMakeVisible(*label);
        labels.push_back(std::move(label));
    }
    if (widget != nullptr)
    {
        addAndMakeVisible(*widget);
        if (k >= 0 && k < (int) paramWidgets.size())
            paramWidgets[(size_t) k] = widget.get();
        widgets.push_back(std::move(widget));
    }
}

bool NOEModuleComponent::updateFromPatch(uint8_t changeFlag, NOETextButton* sideButton)
{
    const uint8_t* bytes = nullptr;
    const metapatch_module_type_t* type = nullptr;
    if (changeFlag < 32)
    {
        if (paramWidgets[changeFlag] != nullptr && resolve(bytes, type) && changeFlag < type->param_count)
            paramWidgets[changeFlag]->setValue(bytes[changeFlag], changeFlag);
        return false;
    }
    if (!resolve(bytes, type))
        return false;
    paramCount = (int) std::min<uint64_t>(type->param_count, 32);

    bool rebuild = needsRebuild;
    if ((typedSection || isMappingSection(coords)) && bytes[0] != lastTypeByte)
    {
        lastTypeByte = bytes[0];
        empty = bytes[0] == 0;
        rebuild = true;
    }
    if (!rebuild)
    {
        for (int k = 0; k < paramCount; ++k)
            if (paramWidgets[(size_t) k] != nullptr)
                paramWidgets[(size_t) k]->setValue(bytes[k], k);
        return false;
    }

    needsRebuild = false;
    clearRows();
    if (isMappingSection(coords))
        layoutMapping(*type);
    else
        layoutGrid(*type);
    for (int k = 0; k < paramCount; ++k)
        if (paramWidgets[(size_t) k] != nullptr)
            paramWidgets[(size_t) k]->setValue(bytes[k], k);
    if (typedSection && paramWidgets[0] != nullptr)
        paramWidgets[0]->setSelected(selected);
    updateTitle();
    updateTitlebarInfo(sideButton);
    repaint();
    return true;
}

void NOEModuleComponent::layoutGrid(const metapatch_module_type_t& type)
{
    const int shown = empty ? std::min(1, paramCount) : paramCount;
    if (shown == 0)
    {
        setSize(getWidth(), titleHeight + 50);
        return;
    }
    int lastRow = 0;
    for (int k = 0; k < shown; ++k)
    {
        const metapatch_param_t& p = type.params[k];
        // A parameter that no cell shows gets no widget rather than one far below the panel.
        if (p.display_cell >= METAPATCH_EMPTY_CELL)
            continue;
        auto widget = createParamComponent(p, (uint8_t) k);
        auto label = createLabel(p);
        gridCells.push_back({ widget.get(), label.get(), (int) p.display_cell });
        lastRow = std::max(lastRow, (int) p.display_cell / 4);
        addRow(std::move(widget), std::move(label), k);
    }
    placeGrid();
    setSize(getWidth(), std::max(titleHeight, lastRow * rowHeight + 20) + 50);
}

void NOEModuleComponent::placeGrid()
{
    // Four columns across the panel's width, whatever width its column gives it.
    const int colWidth = std::max(0, getWidth() - 8) / 4;
    for (const auto& cell : gridCells)
    {
        const int row = cell.displayCell / 4, x = (cell.displayCell % 4) * colWidth;
        if (cell.label != nullptr)
            cell.label->setBounds(x, row * rowHeight + 54, colWidth, 12);
        if (cell.widget != nullptr)
            cell.widget->setBounds(x, row * rowHeight + 20, colWidth, 34);
    }
}

void NOEModuleComponent::layoutMapping(const metapatch_module_type_t& type)
{
    setSize(230, getHeight());
    if (type.param_count != 11)
        return;
    struct Cell
    {
        juce::Rectangle<int> widget, label;
        int justification;
        float fontHeight; // 0: the label's default
    };
    const int left = juce::Justification::centredLeft, right = juce::Justification::centredRight;
    // The smoothing label reaches to the panel's edge: "SMOOTH" reads whole in the row's font.
    static const Cell cells[11] = {
        { { 40, 20, 180, 24 }, { 0, 27, 36, 10 }, right, 0.0f },  { { 40, 44, 156, 24 }, { 0, 51, 36, 10 }, right, 0.0f },
        { {}, {}, 0, 0.0f },                                      { { 196, 44, 24, 24 }, {}, 0, 0.0f },
        { { 8, 68, 24, 24 }, { 32, 68, 24, 24 }, left, 10.0f },    { { 56, 68, 24, 24 }, { 80, 68, 24, 24 }, left, 10.0f },
        { { 104, 68, 24, 24 }, { 128, 68, 32, 24 }, left, 10.0f }, { { 160, 68, 24, 24 }, { 184, 68, 44, 24 }, left, 10.0f },
        { { 8, 92, 24, 24 }, { 32, 92, 36, 24 }, left, 10.0f },    { { 100, 92, 98, 24 }, { 72, 92, 24, 24 }, right, 10.0f },
        { { 198, 92, 24, 24 }, {}, 0, 0.0f },
    };
    const int last = empty ? 1 : 11;
    for (int k = 0; k < last; ++k)
    {
        if (k == 2)
            continue; // shares the destination selector of parameter 1
        const metapatch_param_t& p = type.params[k];
        std::unique_ptr<NOEParamComponent> widget;
        if (k == 1)
        {
            widget = std::make_unique<NOEParamDestinationSelector>(
                editor, metapatch_param_coords_t{ coords.section, coords.slot, 1 }, p);
            widget->setBufferedToImage(true);
        }
        else
            widget = createParamComponent(p, (uint8_t) k);
        widget->setBounds(cells[k].widget);
        std::unique_ptr<NOELabelComponent> label;
        if (!cells[k].label.isEmpty())
        {
            label = createLabel(p);
            label->setBounds(cells[k].label);
            label->justification = cells[k].justification;
            if (cells[k].fontHeight > 0.0f)
                label->fontHeight = cells[k].fontHeight;
        }
        if (k == 1)
            paramWidgets[2] = widget.get();
        addRow(std::move(widget), std::move(label), k);
    }
}

std::unique_ptr<NOEParamComponent> NOEModuleComponent::createParamComponent(const metapatch_param_t& param,
                                                                            uint8_t paramIndex)
{
    return createWidgetForParam(editor, { coords.section, coords.slot, paramIndex }, param);
}

std::unique_ptr<NOELabelComponent> NOEModuleComponent::createLabel(const metapatch_param_t& param)
{
    auto label = std::make_unique<NOELabelComponent>(editor);
    label->text = latin1(param.short_label);
    label->name = latin1(param.label);
    label->description = latin1(param.description);
    return label;
}

void NOEModuleComponent::setSelected(bool s)
{
    if (selected == s)
        return;
    selected = s;
    if (titlebar.listenButton.selected != s)
    {
        titlebar.listenButton.selected = s;
        titlebar.listenButton.repaint();
    }
    if (titlebar.activityIndicator.selected != s)
    {
        titlebar.activityIndicator.selected = s;
        titlebar.activityIndicator.repaint();
    }
    if (typedSection && paramWidgets[0] != nullptr)
        paramWidgets[0]->setSelected(s);
    titlebar.repaint();
    repaint();
}

void NOEModuleComponent::clearRealtimeFeedback()
{
    for (auto& w : widgets)
        w->clearRealtimeFeedback();
}

void NOEModuleComponent::updateRealtimeFeedback(const synth_feedback_t& snapshot)
{
    for (auto& w : widgets)
        w->updateRealtimeFeedback(snapshot);
    if (!isMappingSection(coords) || snapshot.mappingLevels == nullptr || coords.slot >= METAPATCH_MAPPING_SLOTS)
        return;
    const float level = snapshot.mappingLevels[coords.slot];
    if (!std::isfinite(level))
        return; // a broken level never reaches the comparison or the drawing
    const float v = std::clamp(level, -1.0f, 1.0f);
    auto& indicator = titlebar.activityIndicator;
    const int now = (uint8_t) (int) (v * 25.0f), before = (uint8_t) (int) (indicator.level * 25.0f);
    if (std::abs(now - before) >= 2)
    {
        indicator.level = v;
        indicator.repaint();
    }
}

// --- Titles ---------------------------------------------------------------------------------------

void NOEModuleComponent::updateTitle()
{
    const uint8_t* bytes = nullptr;
    const metapatch_module_type_t* type = nullptr;
    if (!resolve(bytes, type))
        return;
    const auto* entry = moduleListEntry(metapatch_module_code(coords.section, coords.slot));
    const juce::String entryLabel = entry != nullptr ? latin1(entry->label) : juce::String();
    auto& t = titlebar;
    bool enabled = true;
    if (isMappingSection(coords))
    {
        t.title = entryLabel;
        t.prefix = {};
        t.statusName = entryLabel;
        t.statusDescription = {};
        draggable = true;
        enabled = !empty;
    }
    else if (typedSection)
    {
        t.title = empty ? juce::String() : latin1(type->label);
        t.prefix = entry != nullptr ? latin1(entry->short_label) : juce::String();
        t.statusName = empty ? juce::String() : latin1(type->label);
        t.statusDescription = empty ? juce::String() : latin1(type->description);
        draggable = true;
        enabled = !empty;
    }
    else
    {
        t.title = latin1(type->label);
        t.prefix = latin1(type->short_label);
        t.statusName = latin1(type->label);
        t.statusDescription = latin1(type->description);
        draggable = false;
    }
    emptyDraggable = draggable && empty;
    t.setEnabled(enabled);
    t.repaint();

    t.monitorPoint = monitorPointOf(coords);
    const bool tap = t.monitorPoint < noMonitorPoint;
    t.listenButton.setEnabled(tap);
    t.listenButton.setVisible(tap);
    if (tap)
    {
        t.listenButton.statusName = "Monitor (keep pressed)";
        t.listenButton.statusDescription = juce::String("Long press to listen to ") + monitorPointNames[t.monitorPoint];
        t.listenButton.repaint();
    }
    else
        editor.setTemporaryMonitorPoint(noMonitorPoint);

    t.resized();
    t.activityIndicator.setVisible(isMappingSection(coords) && !empty);
    t.resized();
}

void NOEModuleComponent::updateTitlebarInfo(NOETextButton* sideButton)
{
    if (sideButton == nullptr)
        return;
    const uint8_t* bytes = nullptr;
    const metapatch_module_type_t* type = nullptr;
    const bool resolves = resolve(bytes, type);
    const metapatch_patch_t* patch = editor.getCurrentPatch();
    const uint8_t* raw = patch != nullptr
                             ? NOEParamComponent::moduleBytes(*patch, { coords.section, coords.slot, 0 })
                             : nullptr;
    const bool dimmed = (typedSection || isMappingSection(coords)) && raw != nullptr && raw[0] == 0;
    if (sideButton->dimmed != dimmed)
    {
        sideButton->dimmed = dimmed;
        sideButton->repaint();
    }
    if (!resolves)
        return;
    if (typedSection && bytes[0] != 0)
    {
        sideButton->name = latin1(type->label);
        sideButton->description = latin1(type->description);
        return;
    }
    const auto* entry = moduleListEntry(metapatch_module_code(coords.section, coords.slot));
    sideButton->name = entry != nullptr ? latin1(entry->label) : juce::String();
    const juce::String entryDescription = entry != nullptr ? latin1(entry->description) : juce::String();
    sideButton->description = entryDescription.isNotEmpty() ? entryDescription : latin1(type->description);
}

// --- Context menu ---------------------------------------------------------------------------------

juce::PopupMenu NOEModuleComponent::createModulePopupMenu(bool enabled, PopupContext& context)
{
    juce::PopupMenu menu;
    context = {};
    if (editor.canCopyModule(coords))
    {
        menu.addItem(1, "Copy", enabled);
        menu.addItem(2, "Paste", editor.canPasteModule(coords));
    }
    if (!enabled)
        return menu;
    menu.addItem(3, "Reset");
    if (coords.section == METAPATCH_SECTION_GENERAL && coords.slot == 1)
        context.source = 1;
    else if (coords.section == METAPATCH_SECTION_MOD && lastTypeByte != 0)
        context.source = 12 + coords.slot;
    context.hasSource = context.source != 0;
    const metapatch_patch_t* patch = editor.getCurrentPatch();
    if (!context.hasSource || patch == nullptr)
        return menu;
    context.freeMapping = NOEParamKnob::firstFreeMapping(*patch);
    if (context.freeMapping < METAPATCH_MAPPING_SLOTS)
        menu.addSubMenu("Add mapping to...", createDestinationMenu(NOENoCurrentEntry, NOENoCurrentEntry, *patch));
    auto goTo = createSourceMappingListMenu(context.source, *patch);
    if (goTo.getNumItems() > 0)
        menu.addSubMenu("Go to...", goTo);
    return menu;
}

void NOEModuleComponent::sendDefaults(const metapatch_module_type_t& type)
{
    for (int k = 0; k < paramCount; ++k)
    {
        editor.editPatch(metapatch_edit_set({ coords.section, coords.slot, (uint8_t) k }, type.params[k].default_value));
        if (k == 0)
            editor.setSuppressUndo(true);
    }
    editor.setSuppressUndo(false);
}

void NOEModuleComponent::handleModulePopupResult(int r, const PopupContext& context)
{
    if (r <= 0)
        return;
    if (r == 1)
        editor.copyModule(coords);
    else if (r == 2)
        editor.pasteModule(coords);
    else if (r == 3)
    {
        const uint8_t* bytes = nullptr;
        const metapatch_module_type_t* type = nullptr;
        if (!resolve(bytes, type) || type->param_count == 0)
            return;
        paramCount = (int) std::min<uint64_t>(type->param_count, 32);
        if (typedSection)
            editor.editPatch(metapatch_edit_set({ coords.section, coords.slot, 0 }, type->params[0].default_value));
        else
            sendDefaults(*type);
    }
    else if ((r & NOEMenuDestinationBase) != 0 && context.hasSource)
    {
        const int index = r & 0xFF;
        if (index > 128 || context.freeMapping >= METAPATCH_MAPPING_SLOTS)
            return;
        const uint8_t bytes[11] = { (uint8_t) context.source, (uint8_t) ((r >> 8) & 0xFF), (uint8_t) index, 127, 0, 127,
                                    64, 0, 127, 0, 64 };
        for (int k = 0; k < 11; ++k)
        {
            editor.editPatch(
                metapatch_edit_set({ METAPATCH_SECTION_MAPPINGS, (uint8_t) context.freeMapping, (uint8_t) k }, bytes[k]));
            if (k == 0)
                editor.setSuppressUndo(true);
        }
        editor.setSuppressUndo(false);
    }
    else if ((r & NOEMenuSourceMappingBase) != 0 && (r & 0xE0) == 0 && context.hasSource)
        editor.setSelectedModule({ METAPATCH_SECTION_MAPPINGS, (uint8_t) (r & 0x1F) });
}

void NOEModuleComponent::showModulePopupMenu(const juce::MouseEvent&, bool enabled)
{
    PopupContext context;
    auto menu = createModulePopupMenu(enabled, context);
    menu.setLookAndFeel(&getLookAndFeel());
    juce::Component::SafePointer<NOEModuleComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self, context](int result) {
        if (self != nullptr)
            self->handleModulePopupResult(result, context);
    });
}

// --- Drawing and mouse ----------------------------------------------------------------------------

void NOEModuleComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

void NOEModuleComponent::paintOverChildren(juce::Graphics& g)
{
    if (container == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    if (selected)
    {
        g.setColour(findColour(accentColourId));
        g.drawRect(getLocalBounds(), 2);
    }
    const bool horizontal = container->isHorizontal();
    if (horizontal)
    {
        g.setColour(findColour(selected ? accentColourId : lightAccentColourId));
        g.drawLine((float) w, 0.0f, (float) w, (float) h);
    }
    if (emptyDraggable)
        g.fillAll(findColour(backgroundColourId).withAlpha((uint8_t) 0x80));
    if (dropHover)
    {
        g.setColour(findColour(textColourId));
        if (horizontal)
            g.fillRect(insertBefore ? 0 : w - 5, 0, 5, h);
        else
            g.fillRect(0, insertBefore ? 0 : h - 5, w, 5);
    }
}

void NOEModuleComponent::resized()
{
    titlebar.setBounds(0, 0, getWidth(), std::min(getHeight(), titleHeight));
    placeGrid();
}

void NOEModuleComponent::mouseDown(const juce::MouseEvent& e)
{
    if (container != nullptr)
        container->beginScrollDrag(e);
}

void NOEModuleComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (container != nullptr)
        container->scrollDrag(e);
}

void NOEModuleComponent::mouseUp(const juce::MouseEvent& e)
{
    if (container != nullptr)
        container->endScrollDrag(e);
}

// --- Drag and drop --------------------------------------------------------------------------------

bool NOEModuleComponent::beforeAt(juce::Point<int> p) const
{
    return container != nullptr && container->isHorizontal() ? p.x < getWidth() / 2 : p.y < getHeight() / 2;
}

int NOEModuleComponent::dropTarget(int from, bool before) const
{
    int target = coords.slot + (before ? 0 : 1);
    if (from < target)
        --target;
    return target != from ? target : -1;
}

bool NOEModuleComponent::isInterestedInDragSource(const SourceDetails& details)
{
    const auto* source = dynamic_cast<NOEModuleComponent*>(details.sourceComponent.get());
    return source != nullptr && source != this && source->coords.section == coords.section;
}

void NOEModuleComponent::itemDragEnter(const SourceDetails& details)
{
    if (container == nullptr)
        return;
    dropHover = true;
    insertBefore = beforeAt(details.localPosition);
    repaint();
}

void NOEModuleComponent::itemDragMove(const SourceDetails& details)
{
    if (container == nullptr)
        return;
    const bool before = beforeAt(details.localPosition);
    if (before != insertBefore)
    {
        insertBefore = before;
        repaint();
    }
}

void NOEModuleComponent::itemDragExit(const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void NOEModuleComponent::itemDropped(const SourceDetails& details)
{
    dropHover = false;
    repaint();
    const auto* source = dynamic_cast<NOEModuleComponent*>(details.sourceComponent.get());
    if (source == nullptr || source->coords.section != coords.section)
        return;
    const int target = dropTarget(source->coords.slot, beforeAt(details.localPosition));
    if (target >= 0)
        editor.editPatch(metapatch_edit_move(coords.section, source->coords.slot, (uint8_t) target));
}
