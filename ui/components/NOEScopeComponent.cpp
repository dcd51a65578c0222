#include "ui/components/NOEScopeComponent.h"

#include "ui/components/NOEColours.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEPopupMenu.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t pitchBendSource = 7;
constexpr uint8_t velocityEnvelopeSource = 11;
constexpr uint8_t firstModulatorSource = 12;
} // namespace

NOEScopeComponent::NOEScopeComponent(NOEEditor& e) : editor(e), samples(storage) {}

void NOEScopeComponent::emptyRing()
{
    readIndex = writeIndex = 0;
}

void NOEScopeComponent::clear(bool alsoBipolar)
{
    emptyRing();
    flat = false;
    if (alsoBipolar)
        bipolar = false;
    repaint();
}

int NOEScopeComponent::sampleCount() const
{
    return (writeIndex - readIndex + capacity) % capacity;
}

float NOEScopeComponent::sample(int k) const
{
    // Only held samples are read; anything else is the newest or nothing.
    const int n = sampleCount();
    if (n == 0)
        return 0.0f;
    k = std::clamp(k, 0, n - 1);
    return samples[(readIndex + k) % capacity];
}

void NOEScopeComponent::followFocus()
{
    uint8_t derived = source;
    if (focusedModule.section == METAPATCH_SECTION_MOD && focusedModule.slot < METAPATCH_MOD_SLOTS)
        derived = (uint8_t) (firstModulatorSource + focusedModule.slot);
    else if (focusedModule.section == METAPATCH_SECTION_GENERAL && focusedModule.slot == 1)
        derived = velocityEnvelopeSource;
    if (derived == source)
        return;
    source = derived;
    bipolar = false;
    flat = false;
    emptyRing();
}

void NOEScopeComponent::setFocusedModule(metapatch_module_coords_t c)
{
    if (c == focusedModule)
        return;
    focusedModule = c;
    if (follow)
    {
        followFocus();
        setSource();
    }
}

void NOEScopeComponent::setSource()
{
    const auto* entry = valueSourceEntry(source);
    if (source >= noSource || entry == nullptr)
        return;
    title = NOEParamComponent::latin1(entry->label) + (follow ? "*" : "");
    name = NOEParamComponent::latin1(entry->label);
    description = NOEParamComponent::latin1(entry->description);
    repaint();
}

juce::PopupMenu NOEScopeComponent::createSourceMenu() const
{
    const juce::String followLabel = "Last focused modulator";
    return createValueMenu(metapatch_vt_value_source, follow ? 0 : source, editor.getCurrentPatch(), &followLabel);
}

void NOEScopeComponent::handleSourceMenuResult(int r)
{
    if (r <= 0 || (r & NOEMenuValueBase) == 0)
        return;
    const int e = r & 0xFF;
    if (e >= 1 && e < noSource)
    {
        follow = false;
        source = (uint8_t) e;
        bipolar = e == pitchBendSource;
        flat = false;
        emptyRing();
        setSource();
    }
    else if (e == 0)
    {
        follow = true;
        followFocus();
        setSource();
    }
    repaint();
}

void NOEScopeComponent::mouseEnter(const juce::MouseEvent&)
{
    noeHoverEnter(*this, editor, name, description);
}

void NOEScopeComponent::mouseExit(const juce::MouseEvent&)
{
    noeHoverExit(*this, editor);
}

void NOEScopeComponent::mouseDown(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    auto menu = createSourceMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    juce::Component::SafePointer<NOEScopeComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self](int result) {
        if (self != nullptr)
            self->handleSourceMenuResult(result);
    });
}

void NOEScopeComponent::resized()
{
    if (displayWidth != getWidth())
    {
        displayWidth = getWidth();
        emptyRing();
        flat = false;
    }
    threshold = getHeight() > 0 ? 1.0f / (float) getHeight() : 0.001f;
}

void NOEScopeComponent::pushFeedback(const synth_feedback_t& snapshot)
{
    if (displayWidth <= 0 || source >= noSource)
        return;
    float x = snapshot.sources[source];
    // A broken level is held at the nearest drawable value rather than poisoning the trace.
    if (std::isnan(x))
        x = 0.0f;
    x = std::clamp(x, -1.0f, 1.0f);
    if (!bipolar && x < 0.0f)
        bipolar = true;
    const int n = sampleCount();
    if (n > 0 && flat && std::abs(sample(0) - x) < threshold)
        return;
    flat = false;
    if (n >= displayWidth)
        readIndex = (readIndex + 1) % capacity;
    if (sampleCount() < capacity - 1)
    {
        samples[writeIndex] = x;
        writeIndex = (writeIndex + 1) % capacity;
    }
    repaint();
}

void NOEScopeComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(findColour(accentColourId));
    g.setColour(findColour(lightAccentColourId));
    g.setFont(noeFont(11.0f, true, -0.02f));
    g.drawText(title, 2, 2, w - 4, std::min(h - 4, 16), juce::Justification::centredLeft, true);
    const int n = sampleCount();
    if (n == 0)
        return;
    auto yOf = [&](float v) {
        const float vv = bipolar ? (v + 1.0f) * 0.5f : v;
        return (float) (int) ((1.0f - vv) * (float) h);
    };
    juce::Path path;
    path.startNewSubPath((float) (w - 1), yOf(sample(n - 1)));
    for (int k = 2; k <= n; ++k)
        path.lineTo((float) (w - k), yOf(sample(n - k)));
    if (n < displayWidth)
    {
        const float baseline = bipolar ? (float) (h / 2) : (float) h;
        path.lineTo((float) (w - n), baseline);
        path.lineTo(0.0f, baseline);
    }
    g.setColour(findColour(accentTextColourId));
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    const float newest = sample(n - 1);
    flat = true;
    for (int k = 0; k < n && flat; ++k)
        flat = std::abs(sample(k) - newest) < threshold;
}
