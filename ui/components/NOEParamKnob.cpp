#include "ui/components/NOEParamKnob.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOEDragLaw.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEPopupMenu.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int repaintDelayMs = 30;
constexpr int bubbleDelayMs = 350;
} // namespace

NOEParamKnob::PopupDisplay::PopupDisplay(NOEParamKnob& owner)
    : NOEValueBubble(owner, juce::BubbleComponent::left | juce::BubbleComponent::right)
{
}

// --- Knob ---------------------------------------------------------------------------------------

uint8_t NOEParamKnob::valueSourceFor(metapatch_param_coords_t c, const metapatch_param_t& p)
{
    if (p.value_type == nullptr || p.value_type->role != METAPATCH_ROLE_MACRO || c.section != METAPATCH_SECTION_GENERAL)
        return 0;
    if (c.slot == METAPATCH_GENERAL_MACROS && c.param < 15 && ((0x77FF >> c.param) & 1) != 0)
        return (uint8_t) (c.param <= 10 ? 28 + c.param : 39 + (c.param - 12));
    if (c.slot == METAPATCH_GENERAL_MACROS2 && c.param < 14)
        return (uint8_t) (28 + c.param);
    return 0;
}

NOEParamKnob::NOEParamKnob(NOEEditor& e, metapatch_param_coords_t c, const metapatch_param_t& p)
    : NOEParamComponent(e, c, p), bubble(*this)
{
    bubbleTimer.callback = [this] { showBubble(); };
    bipolar = p.value_type != nullptr && p.value_type->bipolar != 0;
    valueSource = valueSourceFor(c, p);
    hasValueSource = valueSource != 0;
}

NOEParamKnob::~NOEParamKnob()
{
    if (inGesture)
        editor.endParameterGesture(coords);
    bubbleTimer.stopTimer();
    hideBubble();
    stopTimer();
}

bool NOEParamKnob::resolves() const
{
    const auto* patch = editor.getCurrentPatch();
    if (patch == nullptr)
        return false;
    const auto* type = moduleType(*patch, coords);
    const auto* p = metapatch_type_param(type, coords.param);
    return p != nullptr && p->value_type != nullptr;
}

void NOEParamKnob::scheduleRepaint()
{
    if (!isTimerRunning())
        startTimer(repaintDelayMs);
}

void NOEParamKnob::timerCallback()
{
    stopTimer();
    repaint();
    if (bubbleShown)
        bubble.repaint();
}

void NOEParamKnob::setValue(uint8_t v, int)
{
    // The editor's refresh after each edit must not fight the mouse.
    if (dragArmed)
        return;
    const bool changed = v != value;
    value = v;
    repaint();
    // An undo, a redo or a patch change under the pointer: the bubble follows.
    if (changed && bubbleShown)
    {
        updateBubbleText();
        bubble.repaint();
    }
}

// --- Bubble handling ----------------------------------------------------------------------------

void NOEParamKnob::showBubble()
{
    bubbleTimer.stopTimer();
    if (!hovered)
        return;
    bubbleShown = true;
    if (auto* parent = getParentComponent())
        bubble.attach(*parent);
    updateBubbleText();
}

void NOEParamKnob::hideBubble()
{
    bubble.detach();
    bubbleShown = false;
}

void NOEParamKnob::updateBubbleText()
{
    const auto* vt = param->value_type;
    if (vt == nullptr || vt->formatter == nullptr)
        return;
    char buffer[256] = {};
    if (vt->formatter(buffer, sizeof(buffer), value, coords, editor.getCurrentPatch()) <= 0)
        return;
    buffer[sizeof(buffer) - 1] = 0;
    bubble.text = latin1(buffer);
    if (bubble.getParentComponent() != nullptr)
        bubble.setPosition(this, 2);
}

// --- Mouse --------------------------------------------------------------------------------------

void NOEParamKnob::mouseEnter(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    NOEParamComponent::mouseEnter(e);
    if (!bubbleTimer.isTimerRunning())
        bubbleTimer.startTimer(bubbleDelayMs);
}

void NOEParamKnob::mouseExit(const juce::MouseEvent& e)
{
    // The bubble goes with the pointer also while a dialog disables the knob.
    bubbleTimer.stopTimer();
    hideBubble();
    if (!isEnabled())
        return;
    NOEParamComponent::mouseExit(e);
}

void NOEParamKnob::enablementChanged()
{
    // A dialog disables the whole editor: no bubble stays above the dimmed window.
    NOEParamComponent::enablementChanged();
    if (isEnabled())
        return;
    bubbleTimer.stopTimer();
    hideBubble();
}

void NOEParamKnob::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (e.mods.isPopupMenu())
    {
        mouseExit(e);
        int freeSlot = METAPATCH_MAPPING_SLOTS;
        auto menu = createContextMenu(freeSlot);
        if (menu.getNumItems() == 0)
            return;
        menu.setLookAndFeel(&getLookAndFeel());
        juce::Component::SafePointer<NOEParamKnob> self(this);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                           [self, freeSlot](int result)
                           {
                               if (self != nullptr)
                                   self->handleMenuResult(result, freeSlot);
                           });
        return;
    }
    if (e.mods.isLeftButtonDown())
    {
        dragArmed = true;
        movedSinceDown = false;
        lastDragOffset = 0.0f;
        if (!bubbleShown)
        {
            bubbleTimer.stopTimer();
            showBubble();
        }
        return;
    }
    lastDragOffset = 0.0f;
}

float NOEParamKnob::speedFactor(int step)
{
    return noeDragSpeedFactor(step);
}

void NOEParamKnob::dragTo(int offset, bool fine)
{
    // The first change of the press opens the gesture, also when it comes on
    // an event back at the press point after a push against the limit.
    const bool firstMovement = !movedSinceDown;
    int step = offset - (int) lastDragOffset;
    if (fine)
        step = (step > 0) - (step < 0);
    lastDragOffset = (float) offset;

    float next = (float) value - speedFactor(step) * (float) step;
    if (std::isnan(next))
        next = 0.0f;
    next = std::clamp(next, 0.0f, 127.0f);
    if (next == (float) value)
        return;
    value = (uint8_t) next;
    if (bubbleShown)
        updateBubbleText();
    scheduleRepaint();
    if (firstMovement)
    {
        movedSinceDown = true;
        editor.beginParameterGesture(coords);
        inGesture = true;
    }
    commitValue(value);
    editor.notifyHostParameterChanged(coords);
    // The first change pushed the drag's one undo snapshot.
    if (firstMovement)
        editor.setSuppressUndo(true);
}

void NOEParamKnob::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !dragArmed)
        return;
    dragTo(juce::roundToInt(e.position.y - e.mouseDownPosition.y), e.mods.isShiftDown());
}

void NOEParamKnob::mouseUp(const juce::MouseEvent& e)
{
    if (inGesture)
    {
        editor.endParameterGesture(coords);
        inGesture = false;
    }
    if (!isEnabled() || !e.mods.isLeftButtonDown())
        return;
    const bool wasArmed = dragArmed;
    dragArmed = false;
    if (e.getNumberOfClicks() == 2)
    {
        resetToDefault();
        value = param->default_value;
        updateBubbleText();
        scheduleRepaint();
    }
    if (wasArmed)
        editor.setSuppressUndo(false);
}

// --- Menu ---------------------------------------------------------------------------------------

int NOEParamKnob::firstFreeMapping(const metapatch_patch_t& patch)
{
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        if (patch.slot(METAPATCH_SECTION_MAPPINGS, i)[METAPATCH_MAPPING_SOURCE] == 0)
            return i;
    return METAPATCH_MAPPING_SLOTS;
}

juce::PopupMenu NOEParamKnob::createContextMenu(int& freeSlot)
{
    juce::PopupMenu menu;
    freeSlot = METAPATCH_MAPPING_SLOTS;
    if (!resolves())
        return menu;
    const auto& patch = *editor.getCurrentPatch();
    menu.addItem(1, "Reset");
    freeSlot = firstFreeMapping(patch);
    if (hasValueSource && freeSlot < METAPATCH_MAPPING_SLOTS)
    {
        menu.addSubMenu("Add mapping to...", createDestinationMenu(NOENoCurrentEntry, NOENoCurrentEntry, patch));
        auto goTo = createSourceMappingListMenu(valueSource, patch);
        if (goTo.getNumItems() > 0)
            menu.addSubMenu("Go to...", goTo);
    }
    if (param->value_type->numeric)
    {
        if (freeSlot < METAPATCH_MAPPING_SLOTS)
            menu.addSubMenu("Add mapping from...",
                            createValueMenu(metapatch_vt_value_source, NOENoCurrentEntry, &patch));
        auto goTo = createParamMappingListMenu(coords, patch);
        if (goTo.getNumItems() > 0)
            menu.addSubMenu("Go to...", goTo);
    }
    return menu;
}

void NOEParamKnob::handleMenuResult(int r, int freeSlot)
{
    if (r <= 0 || !resolves())
        return;
    const auto& patch = *editor.getCurrentPatch();
    // The patch may have changed while the menu was open: a slot that was
    // free then may hold a mapping now, which must not be overwritten.
    auto stillFree = [&patch](int slot)
    {
        if (slot >= 0 && slot < METAPATCH_MAPPING_SLOTS &&
            patch.slot(METAPATCH_SECTION_MAPPINGS, slot)[METAPATCH_MAPPING_SOURCE] == 0)
            return slot;
        return firstFreeMapping(patch);
    };
    if (r == 1)
    {
        resetToDefault();
        return;
    }
    if ((r & NOEMenuParamMappingBase) != 0)
    {
        if ((r & 0xE0) == 0)
            editor.setSelectedModule({ METAPATCH_SECTION_MAPPINGS, (uint8_t) (r & 0xFF) });
        return;
    }
    if ((r & NOEMenuDestinationBase) != 0 && hasValueSource)
    {
        const int w = stillFree(freeSlot);
        if ((r & 0xFF) <= 128 && w < METAPATCH_MAPPING_SLOTS)
            writeMapping(w, valueSource, (r >> 8) & 0xFF, r & 0xFF);
        return;
    }
    // Value ids lie below the destination range, whose ids may carry bit 0x100 too.
    if (r < NOEMenuDestinationBase && (r & NOEMenuValueBase) != 0 && param->value_type->numeric)
    {
        const int source = r & 0xFF;
        const auto* type = moduleType(patch, coords);
        const int w = stillFree(freeSlot);
        if (source > 46 || w >= METAPATCH_MAPPING_SLOTS)
            return;
        for (size_t j = 0; j < type->destination_count; ++j)
            if (type->destinations[j] == coords.param)
            {
                writeMapping(w, source, metapatch_module_code(coords.section, coords.slot), (int) j);
                editor.setSelectedModule({ METAPATCH_SECTION_MAPPINGS, (uint8_t) w });
                return;
            }
        return;
    }
    if ((r & NOEMenuSourceMappingBase) != 0 && hasValueSource && (r & 0xE0) == 0)
        editor.setSelectedModule({ METAPATCH_SECTION_MAPPINGS, (uint8_t) (r & 0xFF) });
}

void NOEParamKnob::writeMapping(int slot, int source, int moduleCode, int destinationIndex)
{
    const uint8_t bytes[11] = { (uint8_t) source, (uint8_t) moduleCode, (uint8_t) destinationIndex, 127, 0, 127, 64, 0,
                                127, 0, 64 };
    for (int k = 0; k < 11; ++k)
    {
        editor.editPatch(metapatch_edit_set({ METAPATCH_SECTION_MAPPINGS, (uint8_t) slot, (uint8_t) k }, bytes[k]));
        if (k == 0)
            editor.setSuppressUndo(true);
    }
    editor.setSuppressUndo(false);
}

// --- Live feedback ------------------------------------------------------------------------------

void NOEParamKnob::updateRealtimeFeedback(const synth_feedback_t& snapshot)
{
    const auto* patch = editor.getCurrentPatch();
    if (patch == nullptr)
        return;
    const auto* type = moduleType(*patch, coords);
    if (metapatch_type_param(type, coords.param) == nullptr)
        return;
    const int offset = metapatch_section_offset[coords.section] + coords.slot * metapatch_section_stride[coords.section] +
                       coords.param;
    uint8_t candidate = modulatedValue;
    bool shown = false;
    for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
        if (snapshot.modulatedOffsets[i] == offset)
        {
            candidate = snapshot.modulatedValues[i];
            shown = true;
            break;
        }
    bool inUse = false;
    if (hasValueSource)
        for (int i = 0; i < METAPATCH_MAPPING_SLOTS && !inUse; ++i)
        {
            const uint8_t* m = patch->slot(METAPATCH_SECTION_MAPPINGS, i);
            inUse = m[METAPATCH_MAPPING_SOURCE] != 0 &&
                    (m[METAPATCH_MAPPING_SOURCE] == valueSource || m[METAPATCH_MAPPING_SIDECHAIN] == valueSource);
        }
    if (matrixStyle && inUse && valueSource >= 28 && valueSource <= 41)
    {
        const float level = snapshot.sources[valueSource];
        candidate = (uint8_t) (std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) * 127.0f : 0.0f);
        shown = true;
    }
    if (((candidate ^ modulatedValue) & 0x7F) != 0 || shown != modulationShown || inUse != sourceInUse)
    {
        modulatedValue = candidate;
        modulationShown = shown;
        sourceInUse = inUse;
        scheduleRepaint();
    }
}

void NOEParamKnob::clearRealtimeFeedback()
{
    if (!modulationShown)
        return;
    modulationShown = false;
    sourceInUse = false;
    scheduleRepaint();
}

// --- Painting -----------------------------------------------------------------------------------

void NOEParamKnob::paint(juce::Graphics& g)
{
    const auto B = findColour(backgroundColourId);
    g.fillAll(B);
    const bool complementary = !matrixStyle && (modulationShown || sourceInUse);
    const auto V = findColour(complementary ? complementaryFillColourId : valueFillColourId);
    const auto P = findColour(complementary ? complementaryColourId : valueColourId);
    const auto T = V.interpolatedWith(B, 0.57f);

    auto fraction = [this](uint8_t v)
    {
        const int clamped = std::min<int>(v, 127);
        if (bipolar && clamped == 64)
            return 0.5f;
        return (float) clamped / 127.0f;
    };
    const float f = fraction(value);
    const float w = (float) std::max(0, getWidth() - 6), h = (float) std::max(0, getHeight() - 6);
    const float size = std::min(w, h);
    const float cx = w / 2.0f + 3.0f, cy = h / 2.0f + 3.0f;
    const float r = std::max(1.0f, size / 2.0f - 1.0f);
    const float t = std::max(size * 0.045f, 1.5f) * 1.25f;
    const float pi = juce::MathConstants<float>::pi;
    auto angleOf = [pi](float fr) { return 1.2f * pi + 1.6f * pi * fr; };
    // A radial line along angle a (clockwise from twelve o'clock).
    auto radial = [&](float a, float from, float to)
    {
        const float s = std::sin(a), c = -std::cos(a);
        g.drawLine(cx + from * s, cy + from * c, cx + to * s, cy + to * c, t);
    };
    const juce::PathStrokeType stroke(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (!matrixStyle)
    {
        g.setColour(T.interpolatedWith(B, 0.5f));
        for (float tick : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            radial(angleOf(tick), 0.55f * size, 0.7f * size - 2.0f);
    }
    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, 1.2f * pi, 2.8f * pi, true);
    g.setColour(T);
    g.strokePath(track, stroke);

    juce::Path arc;
    if (!bipolar && f > 0.0f)
        arc.addCentredArc(cx, cy, r, r, 0.0f, 1.2f * pi, angleOf(f), true);
    else if (bipolar && f > 0.5f)
        arc.addCentredArc(cx, cy, r, r, 0.0f, 2.0f * pi, angleOf(f), true);
    else if (bipolar && f < 0.5f)
        arc.addCentredArc(cx, cy, r, r, 0.0f, angleOf(f), 2.0f * pi, true);
    if (!arc.isEmpty())
    {
        g.setColour(V);
        g.strokePath(arc, stroke);
    }

    const float disc = std::max(0.0f, r - 0.1f * size);
    g.setColour(T.interpolatedWith(B, 0.65f));
    g.fillEllipse(cx - disc, cy - disc, 2.0f * disc, 2.0f * disc);

    if (modulationShown)
    {
        float mf = (float) std::min<int>(modulatedValue, 127) / 127.0f;
        if (bipolar && mf > 0.5f && mf < 0.507874f)
            mf = 0.5f;
        const int alpha = std::min(255, (int) ((float) P.getAlpha() * 0.35f));
        g.setColour(P.withAlpha((juce::uint8) alpha));
        radial(angleOf(mf), 0.1f * size, 0.325f * size);
    }
    g.setColour(P);
    radial(angleOf(f), 0.1f * size, 0.325f * size);

    if (matrixStyle && coords.section == METAPATCH_SECTION_GENERAL &&
        (coords.slot == METAPATCH_GENERAL_MACROS || coords.slot == METAPATCH_GENERAL_MACROS2) && !modulationShown &&
        !sourceInUse)
    {
        g.setColour(B.withMultipliedAlpha(0.75f));
        g.fillAll();
    }
}
