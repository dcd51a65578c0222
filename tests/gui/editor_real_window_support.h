#pragma once

// The editor window with its real views on a real processor, for the tests
// that lay it out, paint it and measure what it draws.
#include "editor_window_test_support.h"
#include "module_view_test_support.h"

#include "ui/components/NOEAdvancedViewComponent.h"
#include "ui/components/NOEBankComponent.h"
#include "ui/components/NOEScopeComponent.h"
#include "ui/components/NOESignalComponent.h"
#include "ui/components/NOESimpleViewComponent.h"
#include "ui/components/NOEStatusBarComponent.h"
#include "ui/components/NOEToolbarButton.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace editor_test
{
inline constexpr int slotOfTestPatch = 7;
inline const char* const testPatchName = "Every section";

struct RealWindow
{
    RealWindow()
    {
        NOEEditorViews::useStandIns = false;
        processor = std::make_unique<NorvaProcessor>();
        useSettingsFolder(*processor, folder);
        processor->settings.getUserSettings()->setValue(NOESettings::didFirstRun, true);

        metapatch_patch_t patch;
        fillEverySection(patch);
        std::memset(patch.name(), 0, 16);
        std::memcpy(patch.name(), testPatchName, std::strlen(testPatchName));
        patch.bytes[1] = 3; // colour
        processor->document.bank[slotOfTestPatch] = patch;
        processor->loadPatch(slotOfTestPatch);

        NorvaProcessorEditor::Options options;
        options.standalone = true;
        options.softwareRendererOnly = true;
        editor = std::make_unique<NorvaProcessorEditor>(*processor, options);
        editor->onPatchReplacedTimer();
        editor->onBankChangedTimer();
        editor->rebuildView();
    }
    ~RealWindow()
    {
        editor = nullptr;
        NOEEditorViews::useStandIns = previousStandIns;
    }

    NorvaProcessorEditor& e() { return *editor; }
    NOEAdvancedViewComponent* advanced() { return dynamic_cast<NOEAdvancedViewComponent*>(editor->advancedView.get()); }
    NOESimpleViewComponent* matrix() { return dynamic_cast<NOESimpleViewComponent*>(editor->simpleView.get()); }
    NOEBankComponent* bank() { return dynamic_cast<NOEBankComponent*>(editor->bankList.get()); }
    NOEScopeComponent* scope(int i) { return dynamic_cast<NOEScopeComponent*>(editor->scopes[(size_t) i].get()); }
    NOESignalComponent* signal() { return dynamic_cast<NOESignalComponent*>(editor->signalView.get()); }

    // The panel of a module in the editor view.
    NOEModuleComponent* panel(metapatch_module_coords_t c)
    {
        auto* view = advanced();
        for (auto* column : { &view->generalColumn, &view->oscillatorColumn, &view->effectColumn,
                              &view->modulatorColumn, &view->mappingColumn })
            for (int j = 0; j < column->getNumPanels(); ++j)
                if (column->getPanel(j)->coords == c)
                    return column->getPanel(j);
        return nullptr;
    }

    void edit(metapatch_param_coords_t c, uint8_t value)
    {
        editor->editPatch(metapatch_edit_set(c, value));
        editor->onEditFlushTimer();
    }

    const bool previousStandIns = NOEEditorViews::useStandIns;
    juce::TemporaryFile tempFolder;
    juce::File folder = tempFolder.getFile();
    std::unique_ptr<NorvaProcessor> processor;
    std::unique_ptr<NorvaProcessorEditor> editor;
};

// Two images of one size hold the same pixels.
inline bool sameImages(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

inline bool shownIn(const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        if (!p->isVisible())
            return false;
    return true;
}

// Every caption drawn by the editor's own text components, measured in the
// font it is drawn in against the width it is drawn in: whole, and in a
// readable size; with fullSize, also at (or a little below) the size its
// component asks for, not shrunk to fit.
inline void expectCaptionsWhole(juce::Component& c, juce::Component& root, const juce::String& where, int& measured,
                                bool fullSize = true)
{
    for (auto* child : c.getChildren())
        expectCaptionsWhole(*child, root, where, measured, fullSize);
    if (!shownIn(c, root))
        return;
    struct Caption
    {
        juce::String text;
        juce::Font font;
        int width = 0;
        float fullSize = 11.0f;
    };
    std::vector<Caption> captions;
    if (auto* button = dynamic_cast<NOETextButton*>(&c))
        captions.push_back({ button->text, button->captionFont(), button->captionArea().getWidth() });
    else if (auto* label = dynamic_cast<NOELabelComponent*>(&c))
        captions.push_back({ label->text, label->captionFont(), label->getWidth(),
                             label->fontHeight > 0.0f ? label->fontHeight : 0.75f * (float) label->getHeight() });
    else if (auto* meter = dynamic_cast<NOEValueMeterComponent*>(&c))
        captions.push_back({ meter->caption, meter->captionFont(), meter->captionArea().getWidth() });
    else if (auto* toolbarButton = dynamic_cast<NOEToolbarButton*>(&c);
             toolbarButton != nullptr && toolbarButton->mode == NOEToolbarButton::text)
    {
        const float size = toolbarButton->fullTextSize();
        captions.push_back({ toolbarButton->caption, toolbarButton->captionFont(),
                             toolbarButton->captionArea().getWidth(), size });
        captions.push_back({ toolbarButton->label, toolbarButton->labelFont(), toolbarButton->getWidth(), 0.9f * size });
    }
    for (const auto& caption : captions)
    {
        if (caption.text.isEmpty() || caption.width <= 0)
            continue;
        ++measured;
        const auto& [text, font, width, askedSize] = caption;
        EXPECT_LE(font.getStringWidthFloat(text), (float) width) << "\"" << text << "\" clipped, " << where;
        EXPECT_GE(font.getHeight(), std::min(askedSize, 7.5f)) << "\"" << text << "\" too small, " << where;
        // Beside captions of the full size, a caption is at most a little smaller.
        if (fullSize)
        {
            EXPECT_GE(font.getHeight(), 0.85f * askedSize) << "\"" << text << "\" shrunk, " << where;
        }
    }
}
} // namespace editor_test
