// The one place that names the classes of the window's views. Each factory
// and accessor below is the whole contract between the window and a view.
// The stand-ins answer only while the window's own tests ask for them.
#include "ui/editor/NOEEditorViews.h"

#include "ui/components/NOEAdvancedViewComponent.h"
#include "ui/components/NOEBankComponent.h"
#include "ui/components/NOEScopeComponent.h"
#include "ui/components/NOESignalComponent.h"
#include "ui/components/NOESimpleViewComponent.h"
#include "ui/editor/NOEViewPlaceholders.h"

#include <algorithm>
#include <cmath>

namespace NOEEditorViews
{
std::unique_ptr<juce::Component> createAdvancedView(NOEEditor& editor)
{
    if (useStandIns)
        return std::make_unique<NOEViewPlaceholder>("EDITOR VIEW");
    return std::make_unique<NOEAdvancedViewComponent>(editor);
}

std::unique_ptr<juce::Component> createSimpleView(NOEEditor& editor)
{
    if (useStandIns)
        return std::make_unique<NOEViewPlaceholder>("MATRIX VIEW");
    return std::make_unique<NOESimpleViewComponent>(editor);
}

std::unique_ptr<juce::Component> createBankList(NOEBankComponentDelegate& delegate, NOEEditor& editor)
{
    if (useStandIns)
        return std::make_unique<NOEBankListPlaceholder>(delegate);
    return std::make_unique<NOEBankComponent>(delegate, editor);
}

std::unique_ptr<juce::Component> createScope(NOEEditor& editor, bool followFocusedModule, int source)
{
    if (useStandIns)
        return std::make_unique<NOEScopePlaceholder>(followFocusedModule, source);
    auto scope = std::make_unique<NOEScopeComponent>(editor);
    scope->follow = followFocusedModule;
    scope->source = (uint8_t) std::clamp(source, 0, (int) NOEScopeComponent::noSource);
    scope->setSource();
    return scope;
}

std::unique_ptr<juce::Component> createSignalView(NOEEditor& editor)
{
    if (useStandIns)
        return std::make_unique<NOESignalPlaceholder>();
    return std::make_unique<NOESignalComponent>(editor);
}

void applySimpleViewScheme(juce::Component& simpleView, uint64_t scheme)
{
    if (auto* v = dynamic_cast<NOESimpleViewComponent*>(&simpleView))
    {
        v->colourScheme = scheme;
        v->updateMatrixColours();
    }
    else if (auto* p = dynamic_cast<NOEViewPlaceholder*>(&simpleView))
        p->scheme = scheme;
}

// Another row loaded (a key, a command, undo, a program change): the list
// keeps it in view. The same row refreshed (an edit, Save Patch, a bank
// change) leaves the list where the user scrolled it.
static void followLoadedRow(juce::ListBox& list, int row)
{
    const bool moved = list.getSelectedRow() != row;
    list.updateContent();
    list.selectRow(row, true, true);
    if (moved)
        list.scrollToEnsureRowIsOnscreen(row);
}

void refreshBankList(juce::Component& bankList, int row)
{
    if (auto* b = dynamic_cast<NOEBankComponent*>(&bankList))
    {
        followLoadedRow(b->listBox, row);
        b->repaint();
    }
    else if (auto* p = dynamic_cast<NOEBankListPlaceholder*>(&bankList))
    {
        followLoadedRow(p->list, row);
        p->refreshed();
    }
}

// --- Scopes ---------------------------------------------------------------------------------------

void scopePushFeedback(juce::Component& scope, const synth_feedback_t& snapshot)
{
    if (auto* real = dynamic_cast<NOEScopeComponent*>(&scope))
    {
        real->pushFeedback(snapshot);
        return;
    }
    auto* s = dynamic_cast<NOEScopePlaceholder*>(&scope);
    if (s == nullptr || s->source < 0 || s->source >= SYNTH_SOURCE_COUNT)
        return;
    const float x = snapshot.sources[s->source];
    if (!std::isfinite(x))
        return;
    s->trace.push_back(x);
    if (s->trace.size() > 2048)
        s->trace.erase(s->trace.begin());
    s->repaint();
}

void scopeSetFocusedModule(juce::Component& scope, metapatch_module_coords_t coords)
{
    if (auto* real = dynamic_cast<NOEScopeComponent*>(&scope))
    {
        real->setFocusedModule(coords);
        return;
    }
    auto* s = dynamic_cast<NOEScopePlaceholder*>(&scope);
    if (s == nullptr || s->focused == coords)
        return;
    s->focused = coords;
    if (!s->follow)
        return;
    int derived = s->source;
    if (coords.section == METAPATCH_SECTION_MOD && coords.slot < 16)
        derived = 12 + coords.slot;
    else if (coords.section == METAPATCH_SECTION_GENERAL && coords.slot == 1)
        derived = 11;
    if (derived != s->source)
    {
        s->source = derived;
        s->trace.clear();
        s->repaint();
    }
}

int scopeSource(juce::Component& scope)
{
    if (auto* real = dynamic_cast<NOEScopeComponent*>(&scope))
        return real->source;
    auto* s = dynamic_cast<NOEScopePlaceholder*>(&scope);
    return s != nullptr ? s->source : 47;
}

void scopeClear(juce::Component& scope, bool alsoBipolar)
{
    if (auto* real = dynamic_cast<NOEScopeComponent*>(&scope))
        real->clear(alsoBipolar);
    else if (auto* s = dynamic_cast<NOEScopePlaceholder*>(&scope))
    {
        s->trace.clear();
        ++s->clearCount;
        s->repaint();
    }
}

// --- Signal view ----------------------------------------------------------------------------------

static_assert(std::tuple_size_v<decltype(NOESignalComponent::signalLevels)> == signalLevelCount);

float* signalLevels(juce::Component& signal)
{
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
        return real->signalLevels.data();
    auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal);
    return s != nullptr ? s->levels : nullptr;
}

bool* signalLiveLevelsReceived(juce::Component& signal)
{
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
        return &real->liveLevels;
    auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal);
    return s != nullptr ? &s->liveLevelsReceived : nullptr;
}

void signalRepaintLevels(juce::Component& signal, bool mixerLinesOnly)
{
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
    {
        // The mixer levels are the lines from the oscillators to the two mixers.
        if (mixerLinesOnly)
            real->background.repaint(real->repaintRegions[0]);
        else
            real->background.repaint();
    }
    else if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
    {
        ++(mixerLinesOnly ? s->mixerLineRepaints : s->levelRepaints);
        s->repaint();
    }
}

void signalSetMonitorPoint(juce::Component& signal, int point)
{
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
        real->setMonitorPoint(point);
    else if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
        s->monitorPoint = point;
}

void signalSetSelectedModule(juce::Component& signal, metapatch_module_coords_t coords)
{
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
        real->setSelectedModule(coords);
    else if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
    {
        s->selected = coords;
        s->repaint();
    }
}

void signalSetBlock(juce::Component& signal, int block, const juce::String& title, const juce::String& name,
                    const juce::String& help, bool active)
{
    if (block < 0 || block >= 8)
        return;
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
    {
        auto& b = block < 3 ? *real->oscillators[(size_t) block] : *real->effects[(size_t) block - 3];
        b.title = title;
        b.setTexts(name, help);
        b.active = active;
        b.repaint();
    }
    else if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
    {
        s->blocks[block] = { title, name, help, active };
        s->repaint();
    }
}

void signalSetRouting(juce::Component& signal, int effectSlot, uint8_t busCode)
{
    if (effectSlot < 0 || effectSlot >= 5)
        return;
    if (auto* real = dynamic_cast<NOESignalComponent*>(&signal))
    {
        real->effectRouting[(size_t) effectSlot] = busCode;
        real->resized();
    }
    else if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
    {
        s->routing[effectSlot] = busCode;
        s->resized();
    }
}
} // namespace NOEEditorViews
