// JUCE's own dialogs under the editor's look-and-feel: the file chooser (a
// folder with a few files, a name typed) and the Audio/MIDI settings dialog,
// painted in the light and the dark appearance, every text measured against
// the background it sits on. Also the settings dialog's window: its title,
// its Close button and the call when it closes.
#include "editor_commands_test_support.h"
#include "editor_test_support.h"
#include "message_loop_support.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/editor/NOEAudioSettingsDialog.h"
#include "ui/editor/NOEBankSlotMenu.h"

#include <gtest/gtest.h>

#include <map>

bool prepareBareXDisplay();

namespace
{
using namespace editor_test;

bool haveDisplay()
{
    return prepareBareXDisplay() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The look-and-feel as the editor installs it: JUCE's default, so that the
// dialogs JUCE builds itself use it.
struct DefaultLook
{
    explicit DefaultLook(NOEColourScheme scheme) : lookAndFeel(createLookAndFeel(scheme))
    {
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    std::unique_ptr<NOELookAndFeel> lookAndFeel;
};

struct TextArea
{
    juce::String what;
    juce::Rectangle<int> area; // in the root's coordinates
};

bool visibleUpTo(const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        if (!p->isVisible())
            return false;
    return true;
}

// Where each text of the tree is drawn, without outlines, arrows, tick boxes
// and file icons (which would read as ink of their own).
void collectTexts(juce::Component& c, juce::Component& root, std::vector<TextArea>& out)
{
    for (auto* child : c.getChildren())
        collectTexts(*child, root, out);
    if (&c == &root || !visibleUpTo(c, root))
        return;
    const auto inRoot = [&](juce::Rectangle<int> local) { return root.getLocalArea(&c, local); };
    const auto b = c.getLocalBounds();
    if (auto* label = dynamic_cast<juce::Label*>(&c))
    {
        if (label->getText().isNotEmpty() && !label->isBeingEdited())
            out.push_back({ "label " + label->getText(), inRoot(b) });
    }
    else if (auto* editor = dynamic_cast<juce::TextEditor*>(&c))
    {
        if (editor->getText().isNotEmpty())
            out.push_back({ "text field " + editor->getText(), inRoot(b.reduced(4)) });
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(&c))
    {
        const int tick = (int) std::ceil(std::min(15.0f, (float) b.getHeight() * 0.75f) * 1.1f) + 8;
        out.push_back({ "toggle " + toggle->getButtonText(), inRoot(b.withTrimmedLeft(tick)) });
    }
    else if (auto* button = dynamic_cast<juce::TextButton*>(&c))
    {
        out.push_back({ "button " + button->getButtonText(), inRoot(b.reduced(4)) });
    }
    else if (auto* list = dynamic_cast<juce::ListBox*>(&c))
    {
        const int rows = list->getModel() != nullptr ? list->getModel()->getNumRows() : 0;
        if (rows == 0)
            out.push_back({ "empty list", inRoot(b.withHeight(b.getHeight() / 2).reduced(4, 2)) });
        auto* files = dynamic_cast<juce::FileListComponent*>(list);
        for (int row = 0; row < rows; ++row)
        {
            const auto r = list->getRowPosition(row, true);
            if (!r.intersects(b))
                continue;
            // File rows: the icon is left of x 32; sizes and dates lie past 70% of wide rows.
            if (files != nullptr && files->directoryContentsList.getFile(row).isDirectory())
                out.push_back({ "folder row " + juce::String(row), inRoot(r.withLeft(32)) });
            else if (files != nullptr && r.getWidth() > 450)
            {
                out.push_back({ "file name, row " + juce::String(row),
                                inRoot(r.withLeft(32).withRight(juce::roundToInt(r.getWidth() * 0.7f))) });
                out.push_back({ "file details, row " + juce::String(row),
                                inRoot(r.withLeft(juce::roundToInt(r.getWidth() * 0.7f)).withTrimmedRight(8)) });
            }
            else
                out.push_back({ "list row " + juce::String(row), inRoot(r.withLeft(files != nullptr ? 32 : r.getX())) });
        }
    }
}

// Contrast of the strongest ink against the most common colour of the area.
double inkContrast(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    std::map<uint32_t, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).withAlpha((juce::uint8) 255).getARGB()];
    if (counts.empty())
        return 0.0;
    uint32_t background = counts.begin()->first;
    for (const auto& [colour, n] : counts)
        if (n > counts[background])
            background = colour;
    double best = 1.0;
    for (const auto& entry : counts)
        best = std::max(best, noeContrastRatio(juce::Colour(entry.first), juce::Colour(background)));
    return best;
}

void expectEveryTextReadable(juce::Component& root, const juce::Image& image, const juce::String& scheme,
                             const juce::StringArray& mustHave)
{
    std::vector<TextArea> texts;
    collectTexts(root, root, texts);
    juce::StringArray seen;
    for (const auto& t : texts)
    {
        seen.add(t.what);
        EXPECT_GE(inkContrast(image, t.area), 4.5) << t.what << " (" << scheme << ")";
    }
    for (const auto& m : mustHave)
        EXPECT_TRUE(seen.contains(m)) << m << " (" << scheme << ") among " << seen.joinIntoString(", ");
}

const struct Appearance
{
    const char* name;
    uint32_t row;
} appearances[] = { { "light", 0 }, { "dark", 1 } };
} // namespace

// Every colour JUCE's dialogs draw text in reads on the background it meets,
// in every scheme and patch colour.
TEST(NOEDialogColours, TextColoursReadOnTheirBackgrounds)
{
    using namespace juce;
    const struct
    {
        const char* what;
        int text, background;
    } pairs[] = {
        { "file list", DirectoryContentsDisplayComponent::textColourId, ListBox::backgroundColourId },
        { "selected file", DirectoryContentsDisplayComponent::highlightedTextColourId,
          DirectoryContentsDisplayComponent::highlightColourId },
        { "file name box", FileBrowserComponent::filenameBoxTextColourId,
          FileBrowserComponent::filenameBoxBackgroundColourId },
        { "path box", FileBrowserComponent::currentPathBoxTextColourId,
          FileBrowserComponent::currentPathBoxBackgroundColourId },
        { "chooser title", FileChooserDialogBox::titleTextColourId, ResizableWindow::backgroundColourId },
        { "tick box caption", ToggleButton::textColourId, ResizableWindow::backgroundColourId },
        { "label", Label::textColourId, ResizableWindow::backgroundColourId },
        { "label being edited", Label::textWhenEditingColourId, Label::backgroundWhenEditingColourId },
        { "list", ListBox::textColourId, ListBox::backgroundColourId },
        { "text field", TextEditor::textColourId, TextEditor::backgroundColourId },
        { "combo box", ComboBox::textColourId, ComboBox::backgroundColourId },
        { "button", TextButton::textColourOffId, TextButton::buttonColourId },
        { "tooltip", TooltipWindow::textColourId, TooltipWindow::backgroundColourId },
        { "window title", DocumentWindow::textColourId, ResizableWindow::backgroundColourId },
        { "group", GroupComponent::textColourId, ResizableWindow::backgroundColourId },
        { "link", HyperlinkButton::textColourId, ResizableWindow::backgroundColourId },
        { "menu", PopupMenu::textColourId, PopupMenu::backgroundColourId },
    };
    auto lookAndFeel = createLookAndFeel(0);
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t colour = 0; colour < 9; ++colour)
        {
            lookAndFeel->setColourScheme(makeColourScheme(row, colour));
            for (const auto& p : pairs)
                EXPECT_GE(noeContrastRatio(lookAndFeel->findColour(p.text), lookAndFeel->findColour(p.background)),
                          4.5)
                    << p.what << ", row " << row << ", colour " << colour;
        }
    EXPECT_NEAR(21.0, noeContrastRatio(Colours::black, Colours::white), 1e-9);
    EXPECT_EQ(Colours::black, noeReadableOn(Colour(0xFFFF0000), Colours::white));
    EXPECT_EQ(Colours::white, noeReadableOn(Colour(0xFF3A3A3A), Colour(0xFF555555)));
}

TEST(NOEDialogColours, FileChooserReadableInBothAppearances)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    juce::TemporaryFile temp;
    const juce::File folder = temp.getFile();
    folder.createDirectory();
    for (const char* name : { "Bells.nvp", "Drones.nvp", "Pads and strings.nvp" })
        folder.getChildFile(name).replaceWithText("x");
    folder.getChildFile("Factory").createDirectory();

    for (const auto& a : appearances)
    {
        SCOPED_TRACE(a.name);
        DefaultLook look(makeColourScheme(a.row, 0));
        juce::WildcardFileFilter filter("*.nvp", "*", "patches");
        juce::FileBrowserComponent browser(juce::FileBrowserComponent::saveMode
                                               | juce::FileBrowserComponent::canSelectFiles,
                                           folder.getChildFile("Drones.nvp"), &filter, nullptr);
        juce::FileChooserDialogBox box("Export Patch", {}, browser, false,
                                       browser.findColour(juce::AlertWindow::backgroundColourId), nullptr);
        box.centreWithSize(700, 500);
        auto& list = browser.getDisplayComponent()->directoryContentsList;
        // The listing runs on a thread of its own: a generous limit for a busy machine.
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while ((list.isStillLoading() || list.getNumFiles() < 4) && juce::Time::getMillisecondCounter() < until)
        {
            dispatchPending();
            juce::Thread::sleep(2);
        }
        dispatchPending();
        ASSERT_EQ(4, list.getNumFiles());
        if (auto* rows = dynamic_cast<juce::ListBox*>(browser.getDisplayComponent()))
            rows->selectRow(1); // a highlighted row as well
        dispatchPending();
        // Typed, as a user would: setFileName would clear the highlight.
        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                field->setText("New patch.nvp", false);
        box.setVisible(true);

        const juce::Image image = box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
        saveForViewing(image, juce::String("file_chooser_") + a.name);
        expectEveryTextReadable(box, image, a.name,
                                { "text field New patch.nvp", "file name, row 1", "file details, row 1",
                                  "folder row 2", "button Cancel" });
        box.setVisible(false);
    }
}

TEST(NOEDialogColours, AudioSettingsDialogReadableInBothAppearances)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    // ALSA chosen, no device opened: the first run on a machine without sound card.
    juce::AudioDeviceManager devices;
    devices.initialise(0, 2, nullptr, false);
    juce::Value mute(true);
    for (const auto& a : appearances)
    {
        SCOPED_TRACE(a.name);
        DefaultLook look(makeColourScheme(a.row, 0));
        NOEAudioSettingsOptions options;
        options.muteInput = &mute;
        NOEAudioSettingsComponent content(devices, options);
        const juce::Image image = snapshot(content);
        saveForViewing(image, juce::String("audio_settings_") + a.name);
        expectEveryTextReadable(content, image, a.name,
                                { "toggle Mute audio input", "label Feedback Loop:", "button Close" });
    }
}

// The first-run dialog: its own title bar with the title and a close button,
// a Close button of its own, and the closing call.
TEST(NOEAudioSettingsDialog, TitleAndCloseButton)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    DefaultLook look(makeColourScheme(0, 0));
    juce::AudioDeviceManager devices;
    for (const bool viaTitleBar : { false, true })
    {
        SCOPED_TRACE(viaTitleBar ? "title bar" : "Close button");
        int closed = 0;
        auto* window = noeLaunchAudioSettingsDialog(devices, {}, [&closed] { ++closed; });
        ASSERT_NE(nullptr, window);
        juce::Component::SafePointer<juce::DialogWindow> safe(window);
        EXPECT_EQ(noeAudioSettingsTitle, window->getName());
        EXPECT_FALSE(window->isUsingNativeTitleBar());
        EXPECT_GT(window->getTitleBarHeight(), 0);
        ASSERT_NE(nullptr, window->getCloseButton());
        EXPECT_TRUE(window->getCloseButton()->isVisible());
        EXPECT_TRUE(window->isCurrentlyModal());
        auto* content = dynamic_cast<NOEAudioSettingsComponent*>(window->getContentComponent());
        ASSERT_NE(nullptr, content);
        EXPECT_TRUE(content->closeButton.isVisible());
        EXPECT_EQ(juce::String("Close"), content->closeButton.getButtonText());
        EXPECT_TRUE(window->getLocalArea(content, content->closeButton.getBounds())
                        .intersects(window->getLocalBounds()));
        if (viaTitleBar)
        {
            const juce::Image image = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
            saveForViewing(image, "audio_settings_window");
            const int w = window->getWidth();
            EXPECT_GE(inkContrast(image, { w / 5, 0, w * 3 / 5, window->getTitleBarHeight() }), 4.5) << "title";
            auto* close = window->getCloseButton();
            EXPECT_GE(inkContrast(image, window->getLocalArea(close, close->getLocalBounds())), 4.5) << "close button";
        }

        (viaTitleBar ? static_cast<juce::Button&>(*window->getCloseButton()) : content->closeButton).triggerClick();
        dispatchPending();
        EXPECT_EQ(1, closed);
        EXPECT_EQ(nullptr, safe.getComponent());
    }
}

namespace
{
template <typename T>
void collect(juce::Component& c, std::vector<T*>& out)
{
    for (auto* child : c.getChildren())
    {
        if (auto* t = dynamic_cast<T*>(child))
            out.push_back(t);
        collect(*child, out);
    }
}

juce::Component* findByClassName(juce::Component& c, const char* part)
{
    for (auto* child : c.getChildren())
    {
        if (juce::String(typeid(*child).name()).contains(part))
            return child;
        if (auto* found = findByClassName(*child, part))
            return found;
    }
    return nullptr;
}

// The symbols a user must find, measured in the picture against the colour
// around them: 4.5:1 for small ones, 3:1 for large ones.
struct Symbol
{
    juce::String what;
    juce::Rectangle<int> area;
    double needs;
};

void expectSymbolsReadable(const juce::Image& image, const std::vector<Symbol>& symbols, const char* scheme)
{
    for (const auto& s : symbols)
        EXPECT_GE(inkContrast(image, s.area), s.needs) << s.what << " (" << scheme << ")";
}
} // namespace

// The symbols of our windows and dialogs, in both appearances and every
// patch colour: the title bar's buttons (close, and the others where a
// window has them) and the tick boxes, ticked and empty. (The combo boxes'
// arrow keeps the colour the design gives it.)
TEST(NOEDialogColours, SymbolsReadInBothAppearances)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    juce::AudioDeviceManager devices;
    devices.initialise(0, 2, nullptr, false);
    juce::Value mute(true);
    for (const auto& a : appearances)
        for (uint32_t colour = 0; colour < 9; ++colour)
        {
            SCOPED_TRACE(juce::String(a.name) + ", patch colour " + juce::String(colour));
            DefaultLook look(makeColourScheme(a.row, colour));
            mute = colour % 2 == 0; // the tick box ticked and empty

            // A window of ours with every title-bar button, as JUCE builds them.
            juce::DocumentWindow window("Norva V", look.lookAndFeel->findColour(juce::ResizableWindow::backgroundColourId),
                                        juce::DocumentWindow::allButtons, false);
            window.setUsingNativeTitleBar(false);
            window.setSize(400, 200);
            const juce::Image windowImage = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
            if (colour == 0)
                saveForViewing(windowImage, juce::String("title_bar_") + a.name);
            std::vector<Symbol> symbols;
            for (auto* b : { window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton() })
            {
                ASSERT_NE(nullptr, b);
                symbols.push_back({ "title bar " + b->getName(), window.getLocalArea(b, b->getLocalBounds()), 4.5 });
            }
            expectSymbolsReadable(windowImage, symbols, a.name);

            // The Audio/MIDI settings: tick boxes and the combo boxes' arrows.
            NOEAudioSettingsOptions options;
            options.muteInput = &mute;
            NOEAudioSettingsComponent content(devices, options);
            const juce::Image image = snapshot(content);
            symbols.clear();
            std::vector<juce::ToggleButton*> toggles;
            collect(content, toggles);
            for (auto* t : toggles)
            {
                const int box = (int) std::min(15.0f, (float) t->getHeight() * 0.75f);
                symbols.push_back({ "tick box " + t->getButtonText(),
                                    content.getLocalArea(t, juce::Rectangle<int>(2, (t->getHeight() - box) / 2, box + 4, box)), 3.0 });
            }
            ASSERT_FALSE(toggles.empty());
            expectSymbolsReadable(image, symbols, a.name);

            // The file chooser: the folder box's arrow and the "go up" button.
            juce::FileBrowserComponent browser(juce::FileBrowserComponent::saveMode
                                                   | juce::FileBrowserComponent::canSelectFiles,
                                               juce::File::getSpecialLocation(juce::File::tempDirectory), nullptr,
                                               nullptr);
            juce::FileChooserDialogBox box("Export Patch", {}, browser, false,
                                           browser.findColour(juce::AlertWindow::backgroundColourId), nullptr);
            box.setSize(700, 500);
            const juce::Image chooser = box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
            std::vector<juce::DrawableButton*> goUp;
            collect(box, goUp);
            std::vector<juce::ComboBox*> pathBox;
            collect(box, pathBox);
            ASSERT_EQ(1u, goUp.size());
            ASSERT_EQ(1u, pathBox.size());
            const auto* path = pathBox[0];
            const int m = path->getHeight() / 2;
            expectSymbolsReadable(chooser,
                                  { { "go up", box.getLocalArea(goUp[0], goUp[0]->getLocalBounds().reduced(3)), 3.0 },
                                    { "folder box arrow",
                                      box.getLocalArea(path, juce::Rectangle<int>(path->getWidth() - 19, m - 4, 12, 9)),
                                      3.0 } },
                                  a.name);
        }
}

namespace
{
// A device type with one output and one input device that never runs: the
// settings dialog shows its input choice and level meter as for a sound card.
struct SilentDevice : juce::AudioIODevice
{
    SilentDevice(const juce::String& out, const juce::String& in) : juce::AudioIODevice(out, "Silent"), input(in) {}
    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override
    {
        return input.isEmpty() ? juce::StringArray() : juce::StringArray{ "In 1", "In 2" };
    }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        activeIns = ins, activeOuts = outs, opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* c) override
    {
        if (c != nullptr)
            c->audioDeviceAboutToStart(this);
        playing = c != nullptr;
    }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    juce::String input;
    juce::BigInteger activeIns, activeOuts;
    bool opened = false, playing = false;
};

struct SilentDeviceType : juce::AudioIODeviceType
{
    SilentDeviceType() : juce::AudioIODeviceType("Silent") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputs) const override
    {
        return { wantInputs ? "Silent In" : "Silent Out" };
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* d, bool asInput) const override
    {
        auto* silent = dynamic_cast<SilentDevice*>(d);
        return silent == nullptr || (asInput && silent->input.isEmpty()) ? -1 : 0;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& out, const juce::String& in) override
    {
        return new SilentDevice(out.isEmpty() ? juce::String("Silent Out") : out, in);
    }
};
} // namespace

// Without an input device ("<< none >>") and with the input muted, the input
// level meter of the Audio/MIDI settings is dark: no segment reads as lit.
// Lit segments read at 3:1.
TEST(NOEDialogColours, InputMeterDarkWithoutInput)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType(std::make_unique<SilentDeviceType>());
    devices.setCurrentAudioDeviceType("Silent", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Silent Out"; // and no input device: "<< none >>"
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    ASSERT_EQ(juce::String(), devices.setAudioDeviceSetup(setup, true));
    ASSERT_NE(nullptr, devices.getCurrentAudioDevice());
    ASSERT_TRUE(devices.getCurrentAudioDevice()->getInputChannelNames().isEmpty());
    juce::Value mute(true);
    for (const auto& a : appearances)
        for (uint32_t colour = 0; colour < 9; ++colour)
        {
            SCOPED_TRACE(juce::String(a.name) + ", patch colour " + juce::String(colour));
            DefaultLook look(makeColourScheme(a.row, colour));
            NOEAudioSettingsOptions options;
            options.muteInput = &mute;
            NOEAudioSettingsComponent content(devices, options);
            auto* meter = findByClassName(content, "InputLevelMeter");
            ASSERT_NE(nullptr, meter) << "no input level meter in the dialog";
            ASSERT_GT(meter->getWidth(), 14);
            const auto background = content.findColour(juce::ResizableWindow::backgroundColourId);

            // The segment centres of a meter w wide: 7 blocks between 2-pixel borders.
            const auto litSegments = [&](const juce::Image& image, juce::Point<int> origin, int w, int h)
            {
                int lit = 0;
                const float block = ((float) w - 4.0f) / 7.0f;
                for (int i = 0; i < 7; ++i)
                {
                    const auto c = image.getPixelAt(origin.x + juce::roundToInt(2.0f + block * ((float) i + 0.5f)),
                                                    origin.y + h / 2);
                    lit += noeContrastRatio(c, background) >= 1.5 ? 1 : 0;
                }
                return lit;
            };
            const juce::Image image = snapshot(content);
            if (colour == 0)
                saveForViewing(image, juce::String("audio_settings_meter_") + a.name);
            const auto at = content.getLocalPoint(meter, juce::Point<int>());
            EXPECT_EQ(0, litSegments(image, at, meter->getWidth(), meter->getHeight()));

            // The same drawing with a signal: as many segments lit as the level says, each readable.
            for (const auto& [level, expected] : { std::pair{ 0.0f, 0 }, std::pair{ 3.0f / 7.0f, 3 }, std::pair{ 1.0f, 7 } })
            {
                juce::Image drawn(juce::Image::ARGB, 120, 20, true);
                juce::Graphics g(drawn);
                g.fillAll(background);
                look.lookAndFeel->drawLevelMeter(g, 120, 20, level);
                EXPECT_EQ(expected, litSegments(drawn, {}, 120, 20)) << "level " << level;
                for (int i = 0; i < expected; ++i)
                    EXPECT_GE(noeContrastRatio(drawn.getPixelAt(juce::roundToInt(2.0f + 116.0f / 7.0f * ((float) i + 0.5f)), 10),
                                               background),
                              i < 6 ? 3.0 : 1.0)
                        << "segment " << i << " at level " << level;
            }
        }
}

// The rename dialog says under its field which characters a name may hold
// and, the moment an entry leaves one out, which: readable in both
// appearances, inside the window, below the field.
TEST(NOEDialogColours, RenameHintReadableAndSaysWhatIsLeftOut)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    for (const auto& a : appearances)
    {
        SCOPED_TRACE(a.name);
        FakeCommandHost host;
        Themed themed(host.editor, makeColourScheme(a.row, 6));
        host.editor.addToDesktop(0);
        host.editor.setVisible(true);
        noeShowRenameDialog(host);
        auto* mcm = juce::ModalComponentManager::getInstance();
        auto* dialog = mcm->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*>(mcm->getModalComponent(0))
                                                        : nullptr;
        ASSERT_NE(nullptr, dialog);
        auto* hint = dialog->findChildWithID("nameHint");
        auto* field = dialog->getTextEditor("name");
        ASSERT_NE(nullptr, hint);
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(hint->getTitle(), noeRenameRuleText());
        EXPECT_GE(hint->getY(), field->getBottom());
        EXPECT_TRUE(dialog->getLocalBounds().contains(hint->getBoundsInParent()));
        for (auto* child : dialog->getChildren())
            if (dynamic_cast<juce::Button*>(child) != nullptr)
            {
                EXPECT_FALSE(child->getBounds().intersects(hint->getBoundsInParent())) << "a button over the hint";
            }
        const auto area = hint->getBoundsInParent();
        const juce::Image rule = dialog->createComponentSnapshot(dialog->getLocalBounds());
        EXPECT_GE(inkContrast(rule, area), 4.5);

        field->setText({});
        field->insertTextAtCaret(juce::String::fromUTF8("\xce\xa9x\xc3\xa9"));
        EXPECT_EQ(field->getText(), "xe");
        EXPECT_EQ(hint->getDescription(), juce::String::fromUTF8("Left out, not among a name's characters: \xce\xa9"));
        const juce::Image told = dialog->createComponentSnapshot(dialog->getLocalBounds());
        EXPECT_GE(inkContrast(told, area), 4.5);
        // The note is drawn: the hint's pixels changed.
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += rule.getPixelAt(x, y) != told.getPixelAt(x, y) ? 1 : 0;
        EXPECT_GT(changed, 100);
        // A letter the set holds clears the note.
        field->insertTextAtCaret("y");
        EXPECT_TRUE(hint->getDescription().isEmpty());

        dialog->exitModalState(0);
        dispatchPending();
        host.editor.removeFromDesktop();
    }
    EXPECT_TRUE(pumpUntil([] { return noeFocusKeepersAlive() == 0; })); // each goes with its dialog
}
