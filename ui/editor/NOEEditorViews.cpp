// The one place that names the classes of the window's views. Each factory
// and accessor below is the whole contract between the window and a view.
// Until the real views exist the stand-ins serve in the program too.
#include "ui/editor/NOEEditorViews.h"

#include "ui/editor/NOEViewPlaceholders.h"

#include <algorithm>
#include <cmath>

namespace NOEEditorViews
{
std::unique_ptr<juce::Component> createAdvancedView(NOEEditor&)
{
    return std::make_unique<NOEViewPlaceholder>("EDITOR VIEW");
}

std::unique_ptr<juce::Component> createSimpleView(NOEEditor&)
{
    return std::make_unique<NOEViewPlaceholder>("MATRIX VIEW");
}

std::unique_ptr<juce::Component> createBankList(NOEBankComponentDelegate& delegate)
{
    return std::make_unique<NOEBankListPlaceholder>(delegate);
}

std::unique_ptr<juce::Component> createScope(NOEEditor&, bool followFocusedModule, int source)
{
    return std::make_unique<NOEScopePlaceholder>(followFocusedModule, source);
}

std::unique_ptr<juce::Component> createSignalView(NOEEditor&)
{
    return std::make_unique<NOESignalPlaceholder>();
}

void applySimpleViewScheme(juce::Component& simpleView, uint64_t scheme)
{
    if (auto* v = dynamic_cast<NOEViewPlaceholder*>(&simpleView))
        v->scheme = scheme;
}

void refreshBankList(juce::Component& bankList, int row, bool scrollToRow)
{
    if (auto* b = dynamic_cast<NOEBankListPlaceholder*>(&bankList))
        b->refresh(row, scrollToRow);
}

void scopePushFeedback(juce::Component& scope, const synth_feedback_t& snapshot)
{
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
    auto* s = dynamic_cast<NOEScopePlaceholder*>(&scope);
    return s != nullptr ? s->source : 47;
}

void scopeClear(juce::Component& scope, bool)
{
    if (auto* s = dynamic_cast<NOEScopePlaceholder*>(&scope))
    {
        s->trace.clear();
        ++s->clearCount;
        s->repaint();
    }
}

float* signalLevels(juce::Component& signal)
{
    auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal);
    return s != nullptr ? s->levels : nullptr;
}

bool* signalLiveLevelsReceived(juce::Component& signal)
{
    auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal);
    return s != nullptr ? &s->liveLevelsReceived : nullptr;
}

void signalRepaintLevels(juce::Component& signal, bool mixerLinesOnly)
{
    if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
    {
        ++(mixerLinesOnly ? s->mixerLineRepaints : s->levelRepaints);
        s->repaint();
    }
}

void signalSetMonitorPoint(juce::Component& signal, int point)
{
    if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
        s->monitorPoint = point;
}

void signalSetSelectedModule(juce::Component& signal, metapatch_module_coords_t coords)
{
    if (auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal))
    {
        s->selected = coords;
        s->repaint();
    }
}

void signalSetBlock(juce::Component& signal, int block, const juce::String& title, const juce::String& name,
                    const juce::String& help, bool active)
{
    auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal);
    if (s == nullptr || block < 0 || block >= 8)
        return;
    s->blocks[block] = { title, name, help, active };
    s->repaint();
}

void signalSetRouting(juce::Component& signal, int effectSlot, uint8_t busCode)
{
    auto* s = dynamic_cast<NOESignalPlaceholder*>(&signal);
    if (s == nullptr || effectSlot < 0 || effectSlot >= 5)
        return;
    s->routing[effectSlot] = busCode;
    s->resized();
}
} // namespace NOEEditorViews
