#pragma once

// Shared pieces of the editor component tests: a fake editor that records
// every call, headless snapshots, pixel sampling and synthetic mouse events.
#include "patch/default_patch.h"
#include "patch/edit.h"
#include "ui/components/NOEEditorInterfaces.h"
#include "ui/components/NOELookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace editor_test
{
// Records every call as one line; editPatch applies the edit to its own patch.
class FakeEditor : public NOEEditor
{
public:
    FakeEditor() { metapatch_make_empty_patch(&patch); }

    void showStatusMessage(const juce::String& name, const juce::String& description) override
    {
        log.push_back("status " + name.toStdString() + " | " + description.toStdString());
    }
    void clearStatusMessage() override { log.push_back("clear"); }
    const metapatch_patch_t* getCurrentPatch() override { return &patch; }
    int getCurrentPatchIndex() override { return 0; }
    void setSelectedModule(metapatch_module_coords_t c) override
    {
        log.push_back("select " + std::to_string(c.section) + "/" + std::to_string(c.slot));
    }
    void editPatch(const metapatch_edit_t& edit) override
    {
        log.push_back("edit op" + std::to_string(edit.op) + " " + std::to_string(edit.section) + "/" +
                      std::to_string(edit.slot) + "/" + std::to_string(edit.param) + "=" +
                      std::to_string(edit.value) + (suppressUndo ? " (no undo)" : ""));
        metapatch_change_set_t changes;
        metapatch_change_set_clear(&changes);
        metapatch_apply_edit(&patch, &edit, &changes);
    }
    void setSuppressUndo(bool s) override
    {
        suppressUndo = s;
        if (logSuppress)
            log.push_back(s ? "suppress" : "release");
    }
    void copyModule(metapatch_module_coords_t) override {}
    bool pasteModule(metapatch_module_coords_t) override { return false; }
    bool canCopyModule(metapatch_module_coords_t) override { return false; }
    bool canPasteModule(metapatch_module_coords_t) override { return false; }
    void beginParameterGesture(metapatch_param_coords_t c) override { log.push_back("begin " + text(c)); }
    void notifyHostParameterChanged(metapatch_param_coords_t c) override { log.push_back("notify " + text(c)); }
    void endParameterGesture(metapatch_param_coords_t c) override { log.push_back("end " + text(c)); }
    void setTemporaryMonitorPoint(int point) override { log.push_back("monitor " + std::to_string(point)); }
    // Sources 1-5 and 7 have MIDI items, as in the editor.
    bool addMidiMappingItems(juce::PopupMenu& menu, synth_source_t source, bool, const juce::String&) override
    {
        if (source < 1 || source > 7 || source == 6)
            return false;
        menu.addItem(0x7000 + source, "Controller");
        return true;
    }
    void setMatrixAlternate(bool a) override { alternate = a; }
    bool isMatrixAlternate() override { return alternate; }

    static std::string text(metapatch_param_coords_t c)
    {
        return std::to_string(c.section) + "/" + std::to_string(c.slot) + "/" + std::to_string(c.param);
    }

    metapatch_patch_t patch{};
    std::vector<std::string> log;
    bool suppressUndo = false;
    bool logSuppress = false;
    bool alternate = false;
};

// A look-and-feel for one test, detached from the component before either dies.
struct Themed
{
    explicit Themed(juce::Component& c, NOEColourScheme scheme = makeColourScheme(0, 6))
        : component(c), lookAndFeel(createLookAndFeel(scheme))
    {
        component.setLookAndFeel(lookAndFeel.get());
    }
    ~Themed() { component.setLookAndFeel(nullptr); }

    juce::Colour colour(int id) const { return lookAndFeel->findColour(id); }

    juce::Component& component;
    std::unique_ptr<NOELookAndFeel> lookAndFeel;
};

// Paints a component (and its children) headless at a scale.
inline juce::Image snapshot(juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

inline uint32_t pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> position,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                   juce::Point<float> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks, false);
}

// Writes a snapshot beside the test binary, for looking at by hand.
inline void saveForViewing(const juce::Image& image, const juce::String& name)
{
    auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                    .getParentDirectory()
                    .getChildFile("snapshots")
                    .getChildFile(name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

// The first component of type T below `c`, depth first.
template <typename T>
T* findDescendant(juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* t = dynamic_cast<T*>(child))
            return t;
        if (auto* t = findDescendant<T>(*child))
            return t;
    }
    return nullptr;
}
} // namespace editor_test
