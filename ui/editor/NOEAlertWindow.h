#pragma once
// Modal dialogs above a dimmed, blurred picture of the editor, and the
// overlay itself (also drawn, with a message box, while a file is dragged
// over the window). Message thread, except DimmingOverlay::paint, which may
// run on the OpenGL render thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>

class DimmingOverlay
{
public:
    explicit DimmingOverlay(juce::Component& owner);

    void show(const juce::String& title, const juce::String& message);
    void showPlain() { show({}, {}); }
    void hide();
    bool isShown() const;
    // Called from the owner's paintOverChildren.
    void paint(juce::Graphics& g);

    juce::Component& getOwner() const { return owner; }

    // The message box and its text areas, for an owner of the given size.
    struct BoxLayout
    {
        juce::Rectangle<int> box; // the rounded rectangle
        juce::Rectangle<int> titleArea, messageArea;
        int pad = 0, stroke = 0;
        juce::Font titleFont, messageFont;
    };
    static BoxLayout layoutBox(int ownerWidth, int ownerHeight, const juce::String& title,
                               const juce::String& message);

private:
    juce::Component& owner;
    // Guards the fields below against a paint on the render thread.
    mutable std::mutex mutex;
    juce::Image snapshot;
    juce::String title, message;
    bool blurred = false;
};

// Stack blur of radius 16, rows then columns, every byte channel on its own;
// images of an unknown format are left alone.
void noeStackBlur(juce::Image& image);
// One channel of one line (n values, `stride` bytes apart).
void noeStackBlurLine(uint8_t* v, int n, int stride);

class NOEAlertWindow : public juce::AlertWindow
{
public:
    NOEAlertWindow(const juce::String& title, const juce::String& message, juce::Component* associatedComponent);
    ~NOEAlertWindow() override;

    // Owned; laid out with the other items.
    void addCustomComponent(juce::Component* component);
    // Owned; a plain child the caller positions.
    void addChildItem(juce::Component* component);

    // A click on the blocked editor dismisses the window with result 0.
    void inputAttemptWhenModal() override;

    // Keeps a text field at its own height; the window's layouts give every
    // field the default height, so call it after the last item is added.
    void setTextEditorHeight(const juce::String& name, int height);
    void lookAndFeelChanged() override;

private:
    void applyTextEditorHeights();

    juce::Array<juce::Component*> owned;
    juce::StringPairArray textEditorHeights;
};

// An alert of its own, with no editor behind it (a start that ends before
// the editor exists): opaque in the look-and-feel's background, "OK" on
// Return and Escape; closing it dismisses it as well.
std::unique_ptr<NOEAlertWindow> noeLoneAlert(const juce::String& title, const juce::String& message);

// While the window is up, the named text field takes the keys: the focus as
// the window opens, its text selected, and the keys that reach the window.
void noeKeepTextFieldFocused(juce::AlertWindow& window, const juce::String& fieldName);
// Right after a chooser is launched: JUCE's own chooser window (when no
// desktop chooser serves) takes the keys in its name field, and Escape
// there cancels it.
void noeChooserTakesKeys();
// How many times a keeper of the focus stood back because another program
// held the keyboard focus (for tests).
int noeFocusKeeperTicksAway();
// How many keepers are there (each goes at its first tick after its window
// left its modal state; for tests).
int noeFocusKeepersAlive();
// The file name field of JUCE's own file chooser window; null when it has none.
juce::TextEditor* noeChooserNameField(juce::Component& chooserWindow);

// An entry dialog that keeps its entry: the window's button `okName` (and its
// key) closes it with `okResult` only when `accepts` takes the text of the
// field `fieldName`. Otherwise the alert that `makeRefusal` returns for that
// text (if any)
// gets an "OK" and shows above the still open window, which keeps the editor
// dimmed and disabled meanwhile; when the alert goes, the field has the focus
// again with its text selected.
void noeCloseOnlyWhenValid(juce::AlertWindow& window, const juce::String& okName, int okResult,
                           const juce::String& fieldName, std::function<bool(const juce::String&)> accepts,
                           std::function<std::unique_ptr<juce::AlertWindow>(const juce::String&)> makeRefusal);
// That alert shown alone (null: nothing), with its "OK", above the still open
// `window`; when it goes, the field `fieldName` has the focus again with its
// text selected.
void noeShowRefusalAbove(juce::AlertWindow& window, const juce::String& fieldName,
                         std::unique_ptr<juce::AlertWindow> refusal);

// The three modal forms. The overlay's owner is the editor, which is
// disabled while the dialog is up.
// A plain message with "OK", created on a later turn of the message loop.
void noeShowModalAboveOverlay(DimmingOverlay& overlay, const juce::String& title, const juce::String& message);
// Takes ownership of the window; the callback runs with the window still alive.
void noeShowModalAboveOverlay(DimmingOverlay& overlay, NOEAlertWindow* window,
                              std::function<void(NOEAlertWindow&, int)>&& callback);
// Takes ownership of the chooser; the overlay is hidden before the callback runs.
void noeShowModalAboveOverlay(DimmingOverlay& overlay, juce::FileChooser* chooser, int flags,
                              std::function<void(const juce::FileChooser&)>&& callback);
