// The editor window with its real views on a real processor, headless: the
// views it builds, an edit reaching the editor view's panel and the signal
// view, the matrix view, the bank list, the scopes and the live displays;
// painted light and dark. Timers are driven by hand.
#include "editor_real_window_support.h"

#include "ui/components/NOEAdvancedViewComponent.h"
#include "ui/components/NOEBankComponent.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/components/NOEScopeComponent.h"
#include "ui/components/NOESignalComponent.h"
#include "ui/components/NOEStatusBarComponent.h"
#include "ui/components/NOESimpleViewComponent.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEEditorViews.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
using editor_test::RealWindow;
using editor_test::slotOfTestPatch;
using editor_test::testPatchName;
using editor_test::sameImages;

uint8_t knobValue(NOEParamComponent* widget)
{
    auto* knob = dynamic_cast<NOEParamKnob*>(widget);
    return knob != nullptr ? knob->value : 255;
}

juce::Image rowImage(NOEBankComponent& bank, int row, int width = 0)
{
    juce::Image image(juce::Image::ARGB, width > 0 ? width : bank.getWidth(), bank.listBox.getRowHeight(), true);
    juce::Graphics g(image);
    bank.paintListBoxItem(row, g, image.getWidth(), image.getHeight(), false);
    return image;
}

// The columns of `area` that hold ink: a pixel far from the background.
struct Ink
{
    int first = -1, last = -1, columns = 0;
};

Ink inkIn(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    Ink ink;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto c = image.getPixelAt(x, y);
            const int far = std::max({ std::abs(c.getRed() - background.getRed()),
                                       std::abs(c.getGreen() - background.getGreen()),
                                       std::abs(c.getBlue() - background.getBlue()) });
            if (far > 64)
            {
                ink.first = ink.first < 0 ? x : ink.first;
                ink.last = x;
                ++ink.columns;
                break;
            }
        }
    return ink;
}

// A number drawn alone, uncut, in the swatch's colours: the ink it makes.
Ink wholeNumberInk(const juce::String& text, int rowHeight, const uint32_t* palette)
{
    juce::Image image(juce::Image::ARGB, 80, rowHeight, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(palette[2]));
    g.setColour(juce::Colour(palette[3]));
    g.setFont(NOEBankComponent::numberFont());
    g.drawSingleLineText(text, 10, rowHeight - 6);
    return inkIn(image, image.getBounds(), juce::Colour(palette[2]));
}

} // namespace

TEST(EditorRealViews, BuildsTheRealViews)
{
    RealWindow w;
    ASSERT_NE(nullptr, w.advanced());
    ASSERT_NE(nullptr, w.matrix());
    ASSERT_NE(nullptr, w.bank());
    ASSERT_NE(nullptr, w.scope(0));
    ASSERT_NE(nullptr, w.scope(1));
    ASSERT_NE(nullptr, w.signal());
    // Scope 1 follows the focused modulator (none yet); scope 2 shows source 1.
    EXPECT_TRUE(w.scope(0)->follow);
    EXPECT_EQ(NOEScopeComponent::noSource, w.scope(0)->source);
    EXPECT_FALSE(w.scope(1)->follow);
    EXPECT_EQ(1, w.scope(1)->source);
    EXPECT_FALSE(w.scope(1)->title.isEmpty());
    // The views fill the area the window gives them.
    EXPECT_EQ(w.e().viewContainer.getLocalBounds(), w.advanced()->getBounds());
    EXPECT_GT(w.signal()->effects[4]->getWidth(), 0);
}

TEST(EditorRealViews, EditsReachTheEditorViewAndTheSignalView)
{
    RealWindow w;
    auto& e = w.e();
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::editorView));
    ASSERT_TRUE(w.advanced()->isVisible());
    EXPECT_FALSE(w.matrix()->isVisible());

    // Every section of the patch is on its panel, and on the signal view.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(w.processor->document.currentPatch.bytes[128 + 20 * s],
                  w.panel({ METAPATCH_SECTION_OSC, (uint8_t) s })->lastTypeByte);
    EXPECT_TRUE(w.signal()->effects[4]->active);
    const auto* fx5 = metapatch_type_by_index(METAPATCH_SECTION_FX, 34);
    EXPECT_EQ(NOEParamComponent::latin1(fx5->short_label), w.signal()->effects[4]->title);

    // A parameter edit through the editor refreshes its widget on the panel.
    const metapatch_param_coords_t volume{ METAPATCH_SECTION_GENERAL, 0, 2 };
    auto* patchPanel = w.panel({ METAPATCH_SECTION_GENERAL, 0 });
    ASSERT_NE(nullptr, patchPanel);
    w.edit(volume, 37);
    EXPECT_EQ(37, knobValue(patchPanel->paramWidgets[2]));

    // A type change rebuilds the panel and retitles its signal-view block.
    const metapatch_module_coords_t osc3{ METAPATCH_SECTION_OSC, 2 };
    auto* oscPanel = w.panel(osc3);
    const int heightBefore = oscPanel->getHeight();
    const int countBefore = oscPanel->paramCount;
    w.edit({ METAPATCH_SECTION_OSC, 2, 0 }, 20);
    EXPECT_EQ(20, oscPanel->lastTypeByte);
    EXPECT_TRUE(oscPanel->paramCount != countBefore || oscPanel->getHeight() != heightBefore);
    const auto* type = metapatch_type_by_index(METAPATCH_SECTION_OSC, 20);
    EXPECT_EQ(NOEParamComponent::latin1(type->short_label), w.signal()->oscillators[2]->title);

    // Undo and the refresh that follows bring the old type back on the panel.
    w.processor->undo();
    e.onPatchReplacedTimer();
    EXPECT_EQ(1, oscPanel->lastTypeByte);
    EXPECT_EQ(countBefore, oscPanel->paramCount);

    // A new module that nothing else follows becomes the selection everywhere.
    const metapatch_module_coords_t fx4{ METAPATCH_SECTION_FX, 3 };
    w.edit({ METAPATCH_SECTION_FX, 3, 0 }, 6);
    EXPECT_TRUE(w.e().selectedModule == fx4);
    EXPECT_TRUE(w.panel(fx4)->selected);
    EXPECT_FALSE(oscPanel->selected);
    EXPECT_TRUE(w.signal()->effects[3]->selected);
    EXPECT_FALSE(w.signal()->oscillators[2]->selected);

    // An effect on the aux bus moves its block down to the aux line.
    uint8_t busType = 0;
    for (uint8_t t = 1; t <= 35 && busType == 0; ++t)
        if (const auto* fx = metapatch_type_by_index(METAPATCH_SECTION_FX, t);
            fx != nullptr && metapatch_param_value_type(metapatch_type_param(fx, 1)) == &metapatch_vt_bus)
            busType = t;
    ASSERT_NE(0, busType);
    w.edit({ METAPATCH_SECTION_FX, 0, 0 }, busType);
    w.edit({ METAPATCH_SECTION_FX, 0, 1 }, 0);
    EXPECT_EQ(1, w.signal()->effectRouting[0]);
    const int mainY = w.signal()->effects[0]->getY();
    w.edit({ METAPATCH_SECTION_FX, 0, 1 }, 1);
    EXPECT_EQ(2, w.signal()->effectRouting[0]);
    EXPECT_GT(w.signal()->effects[0]->getY(), mainY);
}

// The value bubble shown over a knob follows the knob's value when an undo,
// a redo or an edit elsewhere changes it under a still pointer.
TEST(EditorRealViews, ValueBubbleFollowsUndoAndRedo)
{
    RealWindow w;
    auto& e = w.e();
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::editorView));
    const metapatch_param_coords_t timbre{ METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS, 0 };
    w.edit(timbre, 0);
    auto* panel = w.panel({ METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS });
    ASSERT_NE(nullptr, panel);
    auto* knob = dynamic_cast<NOEParamKnob*>(panel->paramWidgets[0]);
    ASSERT_NE(nullptr, knob);
    const auto shown = [&](uint8_t v)
    {
        char buffer[256] = {};
        const auto* vt = knob->param->value_type;
        vt->formatter(buffer, sizeof(buffer), v, timbre, &w.processor->document.currentPatch);
        return NOEParamComponent::latin1(buffer);
    };

    knob->mouseEnter(editor_test::mouseEvent(*knob, { 5, 5 }));
    knob->bubbleTimer.callback();
    ASSERT_TRUE(knob->bubbleShown);
    EXPECT_EQ(shown(0), knob->bubble.text);

    // A drag under the pointer, then Ctrl+Z and Ctrl+Shift+Z.
    knob->mouseDown(editor_test::mouseEvent(*knob, { 5, 5 }));
    knob->dragTo(-10, false);
    knob->mouseUp(editor_test::mouseEvent(*knob, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
    e.onEditFlushTimer();
    const uint8_t dragged = knob->value;
    ASSERT_GT(dragged, 0);
    EXPECT_EQ(shown(dragged), knob->bubble.text);

    ASSERT_TRUE(e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::undo)));
    e.onPatchReplacedTimer();
    EXPECT_EQ(0, knob->value);
    EXPECT_TRUE(knob->bubbleShown);
    EXPECT_EQ(shown(0), knob->bubble.text);

    ASSERT_TRUE(e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::redo)));
    e.onPatchReplacedTimer();
    EXPECT_EQ(dragged, knob->value);
    EXPECT_EQ(shown(dragged), knob->bubble.text);

    // An edit from elsewhere (the matrix view's knob, a host automation).
    w.edit(timbre, 100);
    EXPECT_EQ(100, knob->value);
    EXPECT_EQ(shown(100), knob->bubble.text);
    knob->mouseExit(editor_test::mouseEvent(*knob, { 60, 5 }));
    EXPECT_FALSE(knob->bubbleShown);
}


// At the default window size, in both appearances, in the editor view with
// every module type on its panel and in the matrix view: no caption is cut.
TEST(EditorRealViews, CaptionsReadWholeAtTheDefaultSize)
{
    RealWindow w;
    auto& e = w.e();
    e.setSize(1250, 768);
    for (const auto appearance : { NOECommands::appearanceLight, NOECommands::appearanceDark })
    {
        e.perform(juce::ApplicationCommandTarget::InvocationInfo(appearance));
        int measured = 0;
        e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::matrixView));
        editor_test::expectCaptionsWhole(e, e, "matrix view", measured);
        e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::editorView));
        w.edit({ METAPATCH_SECTION_MAPPINGS, 0, 0 }, 12); // a mapping with all its widgets
        editor_test::expectCaptionsWhole(e, e, "editor view", measured);
        for (const auto section : { METAPATCH_SECTION_OSC, METAPATCH_SECTION_FX, METAPATCH_SECTION_MOD })
            for (uint8_t t = 1; t < 128; ++t)
                if (const auto* type = metapatch_type_by_index(section, t))
                {
                    w.edit({ (uint8_t) section, 0, 0 }, t);
                    editor_test::expectCaptionsWhole(*w.panel({ (uint8_t) section, 0 }), e,
                                        "section " + juce::String((int) section) + " type "
                                            + NOEParamComponent::latin1(type->label),
                                        measured);
                }
        EXPECT_GT(measured, 500);
    }
}

TEST(EditorRealViews, MatrixViewAndItsScheme)
{
    RealWindow w;
    auto& e = w.e();
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::matrixView));
    auto* m = w.matrix();
    ASSERT_TRUE(m->isVisible());
    EXPECT_FALSE(w.advanced()->isVisible());
    EXPECT_EQ(w.e().viewContainer.getLocalBounds(), m->getBounds());

    // The header and the macros follow edits made through the editor.
    w.edit({ METAPATCH_SECTION_GENERAL, 0, 2 }, 41);
    EXPECT_EQ(41, knobValue(m->patchWidgets[1].get()));
    w.edit({ METAPATCH_SECTION_GENERAL, 6, 0 }, 99);
    EXPECT_EQ(99, knobValue(m->mainMacros[0].get()));
    EXPECT_EQ(0, w.processor->document.inAdvancedView);

    // The matrix takes the window's scheme: the patch colour, and the dark row.
    EXPECT_EQ(e.lookAndFeel->getColourScheme(), m->colourScheme);
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::appearanceDark));
    EXPECT_EQ(e.lookAndFeel->getColourScheme(), m->colourScheme);
    EXPECT_EQ(1, schemeRowOf(m->lookAndFeel->getColourScheme()));

    // The alternate matrix is stored in the document and recolours the view.
    m->toggleAlternate();
    EXPECT_EQ(1, w.processor->document.simpleMatrixIsAlternate);
    EXPECT_TRUE(m->altMacros[0]->isVisible());
    EXPECT_FALSE(m->mainMacros[0]->isVisible());
    EXPECT_EQ(alternatePatchColour(patchColourOf(m->colourScheme)), patchColourOf(m->lookAndFeel->getColourScheme()));
    // A new scheme from the window keeps the alternate colours.
    e.setPatchColour(5);
    EXPECT_EQ(alternatePatchColour(5), patchColourOf(m->lookAndFeel->getColourScheme()));

    // Selecting a module from the matrix view goes to the editor view.
    e.setSelectedModule({ METAPATCH_SECTION_MOD, 3 });
    EXPECT_TRUE(w.advanced()->isVisible());
    EXPECT_TRUE(w.panel({ METAPATCH_SECTION_MOD, 3 })->selected);
}

TEST(EditorRealViews, UndoBringsBackTheDocumentsViewAndMatrix)
{
    RealWindow w;
    auto& e = w.e();
    // Matrix view, main matrix: an edit stores both in its undo step.
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::matrixView));
    w.edit({ METAPATCH_SECTION_GENERAL, 0, 2 }, 50);
    // Switching and toggling take no undo step of their own.
    w.matrix()->toggleAlternate();
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::editorView));
    ASSERT_TRUE(w.advanced()->isVisible());

    w.processor->undo();
    e.onPatchReplacedTimer();
    EXPECT_EQ(0, w.processor->document.inAdvancedView);
    EXPECT_TRUE(w.matrix()->isVisible());
    EXPECT_FALSE(w.advanced()->isVisible());
    EXPECT_EQ(0, w.processor->document.simpleMatrixIsAlternate);
    EXPECT_TRUE(w.matrix()->mainMacros[0]->isVisible());
    EXPECT_EQ(patchColourOf(e.lookAndFeel->getColourScheme()), patchColourOf(w.matrix()->lookAndFeel->getColourScheme()));

    // Later edits reach the view that is shown.
    w.edit({ METAPATCH_SECTION_GENERAL, 0, 2 }, 60);
    EXPECT_EQ(60, knobValue(w.matrix()->patchWidgets[1].get()));
}

TEST(EditorRealViews, BankListShowsTheCurrentPatch)
{
    RealWindow w;
    auto& bank = *w.bank();
    EXPECT_EQ(slotOfTestPatch, bank.listBox.getSelectedRow());
    EXPECT_STREQ(testPatchName, bank.delegate.getPatchName(slotOfTestPatch).name);
    EXPECT_EQ(3, bank.delegate.getPatchName(slotOfTestPatch).colour);

    // The row shows the slot's name: renaming the slot changes its row and nothing else.
    const auto before = rowImage(bank, slotOfTestPatch);
    auto& stored = w.processor->document.bank[slotOfTestPatch];
    std::memcpy(stored.name(), "Every sectioN", 13);
    EXPECT_FALSE(sameImages(before, rowImage(bank, slotOfTestPatch)));
    std::memcpy(stored.name(), testPatchName, 13);
    EXPECT_TRUE(sameImages(before, rowImage(bank, slotOfTestPatch)));

    // Loading another slot moves the selection (scrolled into view) and the EDIT tag.
    w.processor->loadPatch(150);
    w.e().onPatchReplacedTimer();
    w.e().onBankChangedTimer();
    EXPECT_EQ(150, bank.listBox.getSelectedRow());
    EXPECT_TRUE(bank.listBox.getLocalBounds().contains(bank.listBox.getRowPosition(150, true)));
    EXPECT_FALSE(sameImages(before, rowImage(bank, slotOfTestPatch)));
}

TEST(EditorRealViews, ScopesAndSignalViewGetTheLiveDisplays)
{
    RealWindow w;
    auto& e = w.e();
    // Focusing a modulator turns the following scope to it.
    e.setSelectedModule({ METAPATCH_SECTION_MOD, 3 });
    EXPECT_EQ(15, w.scope(0)->source);
    EXPECT_TRUE(w.scope(0)->title.endsWith("*"));
    EXPECT_EQ(1, w.scope(1)->source);

    // Feedback ticks fill the scopes and mark the signal levels live.
    for (int i = 0; i < 5; ++i)
        e.onFeedbackTimer();
    EXPECT_EQ(5, w.scope(1)->sampleCount());
    EXPECT_TRUE(w.signal()->liveLevels);

    // A new patch clears them.
    w.processor->loadPatch(3);
    e.onPatchReplacedTimer();
    EXPECT_EQ(0, w.scope(0)->sampleCount());
    EXPECT_EQ(0, w.scope(1)->sampleCount());
    EXPECT_FALSE(w.signal()->liveLevels);
    // Without live levels the oscillator lines show the mixer settings.
    EXPECT_FLOAT_EQ((float) w.processor->document.currentPatch.bytes[32] / 127.0f, w.signal()->signalLevels[0]);

    // Long-pressing a block listens to its point; the release returns to none.
    w.signal()->effects[1]->longPress();
    EXPECT_EQ(4, w.processor->monitorPoint.load());
    EXPECT_TRUE(w.signal()->effects[1]->monitored);
    e.setTemporaryMonitorPoint(11);
    EXPECT_FALSE(w.signal()->effects[1]->monitored);
}

TEST(EditorRealViews, PaintsLightAndDark)
{
    RealWindow w;
    auto& e = w.e();
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::editorView));
    e.setSelectedModule({ METAPATCH_SECTION_FX, 1 });
    // A point of the patch panel's body, left of its first widget.
    auto* patchPanel = w.panel({ METAPATCH_SECTION_GENERAL, 0 });
    const auto at = e.getLocalPoint(patchPanel, juce::Point<int>(3, patchPanel->getHeight() / 2));
    const auto probe = [&](const juce::Image& image) { return image.getPixelAt(at.x, at.y).getBrightness(); };

    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::appearanceLight));
    const auto light = editor_test::snapshot(e);
    editor_test::saveForViewing(light, "editor-real-views-light");
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::appearanceDark));
    const auto dark = editor_test::snapshot(e);
    editor_test::saveForViewing(dark, "editor-real-views-dark");
    EXPECT_GT(probe(light), 0.65f);
    EXPECT_LT(probe(dark), 0.35f);

    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::matrixView));
    editor_test::saveForViewing(editor_test::snapshot(e), "editor-real-views-matrix-dark");
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::appearanceLight));
    editor_test::saveForViewing(editor_test::snapshot(e), "editor-real-views-matrix-light");
}

// Every slot number 1-200 reads whole, in both appearances, at the smallest
// and the default window size: its text fits its box, the box sits beside
// the name, and the digits drawn are all there (the ink of the number in the
// row spans what the number drawn alone spans).
TEST(EditorRealViews, EverySlotNumberReadsWhole)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    const auto font = NOEBankComponent::numberFont();
    int measured = 0;
    for (const auto size : { juce::Point<int>(1175, 650), juce::Point<int>(1250, 768) })
        for (const auto appearance : { NOECommands::appearanceLight, NOECommands::appearanceDark })
        {
            const juce::String where = juce::String(size.x) + "x" + juce::String(size.y)
                                       + (appearance == NOECommands::appearanceLight ? " light" : " dark");
            e.setSize(size.x, size.y);
            e.layoutTimer.timerCallback();
            e.perform(juce::ApplicationCommandTarget::InvocationInfo(appearance));
            const int h = bank.listBox.getRowHeight();
            const int width = bank.listBox.getVisibleRowWidth();
            EXPECT_EQ(22, h) << where; // the rows keep their height
            const auto box = NOEBankComponent::numberBox(h);
            EXPECT_EQ(box.getHeight(), (float) (h - 6)) << where;
            EXPECT_GE((float) NOEBankComponent::nameArea(width, h).getX(), box.getRight() + 2.0f) << where;
            EXPECT_LE(NOEBankComponent::nameArea(width, h).getRight(), width + 2) << where;
            // The swatch's inside, within its 1-pixel outline.
            const auto inside = box.reduced(1.5f).getSmallestIntegerContainer();
            for (int row = 0; row < NOEBankComponent::rowCount; ++row)
            {
                const juce::String text(row + 1);
                EXPECT_LE(font.getStringWidthFloat(text) + 2.0f, box.getWidth()) << text << ", " << where;
                const int c = bank.delegate.getPatchName(row).colour;
                const uint32_t* palette = NOEAccentPalette[0][c < NOEPatchColourCount ? c : 0];
                const auto drawn = inkIn(rowImage(bank, row, width), inside, juce::Colour(palette[2]));
                const auto whole = wholeNumberInk(text, h, palette);
                EXPECT_NEAR(drawn.last - drawn.first, whole.last - whole.first, 1) << text << ", " << where;
                EXPECT_NEAR(drawn.columns, whole.columns, 3) << text << ", " << where;
                ++measured;
            }
            bank.listBox.scrollToEnsureRowIsOnscreen(NOEBankComponent::rowCount - 1);
            editor_test::saveForViewing(editor_test::snapshot(bank),
                                        "bank-list-bottom-" + where.replaceCharacter(' ', '-'));
        }
    EXPECT_EQ(800, measured);
}

// The window at a size, laid out as the layout pass after a resize does.
static void layOut(NorvaProcessorEditor& e, int width, int height)
{
    e.setSize(width, height);
    e.layoutTimer.timerCallback();
}

// The help of the edited patch's bank row and of every toolbar button reads
// whole in the status bar at the smallest and the default window size:
// beside the meters, never under them, at a readable size.
TEST(EditorRealViews, StatusHelpReadsWholeBesideTheMeters)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    for (const auto size : { juce::Point<int>(1175, 650), juce::Point<int>(1250, 768) })
    {
        const juce::String where = juce::String(size.x) + "x" + juce::String(size.y);
        layOut(e, size.x, size.y);
        int metersLeft = e.statusBar.getWidth();
        for (auto* child : e.statusBar.getChildren())
            if (child->isVisible())
                metersLeft = std::min(metersLeft, child->getX());
        ASSERT_LT(metersLeft, e.statusBar.getWidth() - 150) << where;

        const int current = e.getCurrentPatchIndex();
        std::vector<std::pair<juce::String, juce::String>> helps { { bank.hoverTitle(current),
                                                                     bank.hoverText(current) } };
        ASSERT_TRUE(helps[0].second.contains("or out of the window to make a patch file"));
        // The widest: the last slot's number and a full name of wide letters, edited.
        auto& last = w.processor->document.bank[NOEBankComponent::rowCount - 1];
        std::memcpy(last.name(), "WWWWWWWWWWWWWWWW", 16);
        w.processor->loadPatch(NOEBankComponent::rowCount - 1);
        helps.push_back({ bank.hoverTitle(NOEBankComponent::rowCount - 1), bank.hoverText(NOEBankComponent::rowCount - 1) });
        ASSERT_EQ(helps[0].second, helps[1].second);
        ASSERT_TRUE(helps[1].first.endsWith("WWWWWWWWWWWWWWWW")) << helps[1].first;
        w.processor->loadPatch((uint64_t) current);
        for (const auto& button : e.buttons)
            helps.push_back({ button->name, button->description });
        for (const auto& [title, text] : helps)
        {
            e.statusBar.setInfo(title, text);
            const auto l = e.statusBar.layout();
            EXPECT_LE(l.areas.title.getRight(), metersLeft) << title << ", " << where;
            EXPECT_LE(l.areas.text.getRight(), metersLeft) << title << ", " << where;
            EXPECT_LE(l.titleFont.getStringWidthFloat(title), (float) l.areas.title.getWidth()) << title << ", " << where;
            EXPECT_LE(l.textFont.getStringWidthFloat(text), (float) l.areas.text.getWidth()) << title << ", " << where;
            EXPECT_GE(l.textFont.getHeight(), NOEStatusBarComponent::minTextHeight) << title << ", " << where;
            EXPECT_GE(l.titleFont.getHeight(), NOEStatusBarComponent::minTextHeight) << title << ", " << where;
            EXPECT_LE(l.areas.title.getRight(), l.areas.text.getX()) << title << ", " << where;
        }
    }
}

// Ctrl+Down 45 times from slot 1 loads slot 46: after every step the list
// shows the loaded row (the patch's name shows nowhere else); a refresh of
// the same row leaves where the user scrolled to.
TEST(EditorRealViews, TheBankListKeepsTheLoadedRowInView)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    layOut(e, 1250, 768);
    const auto inView = [&](int row) {
        return bank.listBox.getLocalBounds().contains(bank.listBox.getRowPosition(row, true));
    };
    w.processor->loadPatch(0);
    e.onPatchReplacedTimer();
    e.onBankChangedTimer();
    ASSERT_TRUE(inView(0));
    for (int step = 1; step <= 45; ++step)
    {
        ASSERT_TRUE(e.commandManager.invokeDirectly(NOECommands::nextPatch, false));
        e.onPatchReplacedTimer(); // what a load brings; the bank itself is unchanged
        ASSERT_EQ(step, e.getCurrentPatchIndex());
        EXPECT_EQ(step, bank.listBox.getSelectedRow());
        EXPECT_TRUE(inView(step)) << "slot " << step + 1;
    }
    ASSERT_STREQ("Solo Cello", w.processor->document.bank[45].name());

    // Ctrl+Up back to the top keeps following.
    for (int step = 44; step >= 0; --step)
    {
        ASSERT_TRUE(e.commandManager.invokeDirectly(NOECommands::previousPatch, false));
        e.onPatchReplacedTimer();
        EXPECT_TRUE(inView(step)) << "slot " << step + 1;
    }

    // Scrolled away by the user, an edit's refresh of the same row stays there.
    bank.listBox.getViewport()->setViewPosition(0, 100 * bank.listBox.getRowHeight());
    e.onPatchReplacedTimer();
    EXPECT_EQ(100 * bank.listBox.getRowHeight(), bank.listBox.getViewport()->getViewPositionY());
}

// Scrolled away from the loaded row by the user, the list stays where it is
// through every refresh a command brings (Save Patch writes the bank,
// Randomize Patch renames the patch): only another row loaded moves it.
TEST(EditorRealViews, CommandsOnTheLoadedRowLeaveTheListWhereTheUserScrolled)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    layOut(e, 1250, 768);
    w.processor->loadPatch(45);
    e.onPatchReplacedTimer();
    const int rowHeight = bank.listBox.getRowHeight();
    // Randomize first, so that Save Patch has something to write.
    for (const int command : { (int) NOECommands::randomizePatch, (int) NOECommands::savePatch })
    {
        SCOPED_TRACE(NOECommands::findRow(command)->shortName);
        bank.listBox.getViewport()->setViewPosition(0, 150 * rowHeight);
        const metapatch_patch_t current = w.processor->document.currentPatch, stored = w.processor->document.bank[45];
        ASSERT_TRUE(e.commandManager.invokeDirectly(command, false));
        const bool changed = command == NOECommands::savePatch
                                 ? std::memcmp(&stored, &w.processor->document.bank[45], sizeof stored) != 0
                                 : std::memcmp(&current, &w.processor->document.currentPatch, sizeof current) != 0;
        EXPECT_TRUE(changed) << "the command did nothing";
        // Whatever refreshes the command sets going, each in turn.
        e.onEditFlushTimer();
        e.onPatchReplacedTimer();
        e.onBankChangedTimer();
        EXPECT_EQ(45, bank.listBox.getSelectedRow());
        EXPECT_EQ(150 * rowHeight, bank.listBox.getViewport()->getViewPositionY());
    }
}

// The window opening on a patch far down the bank shows its row: the
// refresh before the first layout has no rows to scroll, the layout does it.
TEST(EditorRealViews, TheFirstLayoutShowsTheLoadedRow)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    bank.setBounds({}); // as before the window's first layout
    ASSERT_EQ(0, bank.listBox.getHeight());
    w.processor->loadPatch(150);
    e.onPatchReplacedTimer();
    e.onBankChangedTimer();
    layOut(e, 1250, 768);
    EXPECT_TRUE(bank.listBox.getLocalBounds().contains(bank.listBox.getRowPosition(150, true)));
}

// A full 16-character name on the edited patch's row reads whole beside the
// EDIT tag at the smallest and the default size, as on any other row.
TEST(EditorRealViews, AFullNameReadsBesideTheEditTag)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    const juce::Font rowFont; // the font a row is painted with
    for (const auto size : { juce::Point<int>(1175, 650), juce::Point<int>(1250, 768) })
    {
        layOut(e, size.x, size.y);
        const int h = bank.listBox.getRowHeight(), width = bank.listBox.getVisibleRowWidth();
        const auto tag = NOEBankComponent::tagBox(width, h);
        for (const bool tagged : { true, false })
        {
            const auto area = NOEBankComponent::nameArea(width, h, tagged);
            if (tagged)
            {
                EXPECT_LE((float) area.getRight() + 2.0f, tag.getX());
            }
            for (int slot = 0; slot < 71; ++slot)
                for (const juce::String& name : { juce::String("ABCDEFGHIJKLMNOP"), juce::String("WWWWWWWWWWWWWWWW"),
                                                 juce::String(w.processor->document.bank[slot].name()) })
                {
                    const auto font = NOEBankComponent::nameFont(rowFont, name, area.getWidth());
                    EXPECT_LE(font.getStringWidthFloat(name), (float) area.getWidth()) << name << " " << size.x;
                    EXPECT_GE(font.getHeight(), 11.0f) << name;
                    // Narrowed only for the widest letters: 16 W's to about 0.69 beside the tag.
                    EXPECT_GE(font.getHorizontalScale(), name.containsOnly("W") ? 0.65f : 1.0f) << name << " " << size.x;
                    if (name.containsOnly("W"))
                        RecordProperty((tagged ? "wideNameScaleEdited" : "wideNameScale") + std::to_string(size.x),
                                       juce::String(font.getHorizontalScale(), 3).toStdString() + " in "
                                           + std::to_string(area.getWidth()) + " px, "
                                           + juce::String(rowFont.withHeight(11.0f).getStringWidthFloat(name), 1)
                                                 .toStdString()
                                           + " px at 11 px");
                }
            // The widest name as drawn: every W, no ellipsis; its ink as that of
            // the name laid out whole in the row's font and place.
            const juce::String wide("WWWWWWWWWWWWWWWW");
            auto& stored = w.processor->document.bank[tagged ? e.getCurrentPatchIndex() : 150];
            const auto kept = stored;
            std::memcpy(stored.name(), wide.toRawUTF8(), 16);
            const auto row = rowImage(bank, tagged ? e.getCurrentPatchIndex() : 150, width);
            stored = kept;
            juce::Image whole(juce::Image::RGB, width, h, true);
            {
                juce::Graphics g(whole);
                g.fillAll(juce::Colours::white);
                juce::GlyphArrangement glyphs;
                glyphs.addLineOfText(NOEBankComponent::nameFont(rowFont, wide, area.getWidth()), wide, 0.0f, 0.0f);
                glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), (float) area.getX(), (float) area.getY(),
                                     (float) area.getWidth(), (float) area.getHeight(), juce::Justification::left);
                g.setColour(juce::Colours::black);
                glyphs.draw(g);
            }
            const auto inRow = area.getIntersection(row.getBounds());
            const auto drawn = inkIn(row, inRow, bank.findColour(backgroundColourId));
            const auto expected = inkIn(whole, inRow, juce::Colours::white);
            EXPECT_GT(expected.columns, area.getWidth() * 3 / 4) << size.x;
            EXPECT_NEAR(drawn.first, expected.first, 1) << size.x << (tagged ? " edited" : "");
            EXPECT_NEAR(drawn.last, expected.last, 1) << size.x << (tagged ? " edited" : "");
            EXPECT_NEAR(drawn.columns, expected.columns, 2) << size.x << (tagged ? " edited" : "");
        }
    }

    // Drawn: no ink of the name inside the tag, and the name's last letter is drawn.
    auto& stored = w.processor->document.bank[slotOfTestPatch];
    std::memcpy(stored.name(), "ABCDEFGHIJKLMNOP", 16);
    const int h = bank.listBox.getRowHeight(), width = bank.listBox.getVisibleRowWidth();
    const auto withName = rowImage(bank, slotOfTestPatch, width);
    std::memcpy(stored.name(), "ABCDEFGHIJKLMNO ", 16);
    const auto withoutP = rowImage(bank, slotOfTestPatch, width);
    const auto tag = NOEBankComponent::tagBox(width, h).getSmallestIntegerContainer();
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < width; ++x)
            if (withName.getPixelAt(x, y) != withoutP.getPixelAt(x, y))
            {
                ++differing;
                EXPECT_LT(x, tag.getX()) << "the P drawn under the tag";
            }
    EXPECT_GT(differing, 5);
}

// Every bank row paints each of its pixels in the current appearance: the
// list's own background fill does not reach behind the rows (its viewport is
// opaque), so a row that left pixels unpainted showed, on the screen, the
// previous appearance's white behind the new white names after View >
// Appearance > Dark.
TEST(EditorRealViews, BankRowsPaintEveryPixel)
{
    RealWindow w;
    auto& e = w.e();
    auto& bank = *w.bank();
    layOut(e, 1250, 768);
    const int h = bank.listBox.getRowHeight(), width = bank.listBox.getVisibleRowWidth();
    const juce::Colour stale(0xffff00ffu); // what the back buffer held
    for (const auto appearance : { NOECommands::appearanceDark, NOECommands::appearanceLight })
    {
        e.perform(juce::ApplicationCommandTarget::InvocationInfo(appearance));
        for (const int row : { 0, 3, e.getCurrentPatchIndex(), 70, 150, 199 })
            for (const bool selected : { false, true })
            {
                juce::Image image(juce::Image::ARGB, width, h, false);
                image.clear(image.getBounds(), stale);
                {
                    juce::Graphics g(image);
                    bank.paintListBoxItem(row, g, width, h, selected);
                }
                int left = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < width; ++x)
                        left += image.getPixelAt(x, y) == stale ? 1 : 0;
                EXPECT_EQ(0, left) << "row " << row + 1 << (selected ? " selected" : "");
                // Away from the name, the swatch and the tag: the row's background.
                EXPECT_EQ(image.getPixelAt(width - h - 8, 1),
                          bank.findColour(selected ? lightAccentColourId : backgroundColourId))
                    << "row " << row + 1;
            }
    }
}
