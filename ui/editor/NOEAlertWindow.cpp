#include "ui/editor/NOEAlertWindow.h"

#include "ui/components/NOEColours.h"
#include "ui/editor/NOEForeground.h"
#include "ui/editor/NOESavedFiles.h"

#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------
// Blur
// ---------------------------------------------------------------------------
void noeStackBlurLine(uint8_t* v, int n, int stride)
{
    if (n < 1)
        return;
    constexpr int r = 16, size = 2 * r + 1;
    auto at = [v, stride](int i) -> uint8_t& { return v[(size_t) i * (size_t) stride]; };
    uint32_t stack[size];
    const uint32_t first = at(0);
    uint32_t sumOut = (r + 1) * first, sum = (uint32_t) ((r + 1) * (r + 2) / 2) * first, sumIn = 0;
    for (int i = 0; i <= r; ++i)
        stack[i] = first;
    for (int i = 1; i <= r; ++i)
    {
        const uint32_t p = at(juce::jmin(i, n - 1));
        stack[r + i] = p;
        sum += p * (uint32_t) (r + 1 - i);
        sumIn += p;
    }
    int sp = r, xp = juce::jmin(r, n - 1);
    for (int x = 0; x < n; ++x)
    {
        // sum / 289 as a multiply and shift.
        at(x) = (uint8_t) ((sum * 454u) >> 17);
        sum -= sumOut;
        int s = sp + r + 1;
        if (s >= size)
            s -= size;
        sumOut -= stack[s];
        if (xp < n - 1)
            ++xp;
        stack[s] = at(xp);
        sumIn += stack[s];
        sum += sumIn;
        if (++sp == size)
            sp = 0;
        sumOut += stack[sp];
        sumIn -= stack[sp];
    }
}

void noeStackBlur(juce::Image& image)
{
    if (!image.isValid())
        return;
    int channels = 0;
    switch (image.getFormat())
    {
    case juce::Image::RGB:
        channels = 3;
        break;
    case juce::Image::ARGB:
        channels = 4;
        break;
    case juce::Image::SingleChannel:
        channels = 1;
        break;
    default:
        return;
    }
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int c = 0; c < channels; ++c)
            noeStackBlurLine(data.getLinePointer(y) + c, data.width, data.pixelStride);
    for (int x = 0; x < data.width; ++x)
        for (int c = 0; c < channels; ++c)
            noeStackBlurLine(data.getPixelPointer(x, 0) + c, data.height, data.lineStride);
}

// ---------------------------------------------------------------------------
// Overlay
// ---------------------------------------------------------------------------
DimmingOverlay::DimmingOverlay(juce::Component& o) : owner(o) {}

void DimmingOverlay::show(const juce::String& t, const juce::String& m)
{
    juce::Image picture;
    if (owner.getWidth() > 0 && owner.getHeight() > 0)
        picture = owner.createComponentSnapshot(owner.getLocalBounds(), true, 0.5f);
    {
        std::lock_guard<std::mutex> l(mutex);
        snapshot = picture;
        title = t;
        message = m;
        blurred = false;
    }
    owner.repaint();
}

void DimmingOverlay::hide()
{
    {
        std::lock_guard<std::mutex> l(mutex);
        snapshot = {};
    }
    owner.repaint();
}

bool DimmingOverlay::isShown() const
{
    std::lock_guard<std::mutex> l(mutex);
    return snapshot.isValid();
}

static int truncated(double v)
{
    return (int) v;
}

DimmingOverlay::BoxLayout DimmingOverlay::layoutBox(int ownerWidth, int ownerHeight, const juce::String& title,
                                                    const juce::String& message)
{
    BoxLayout b;
    const int W = juce::jmax(0, ownerWidth - 20), H = juce::jmax(0, ownerHeight - 20), m = juce::jmin(W, H);
    b.pad = juce::jmax(10, truncated(m * 0.025));
    b.stroke = juce::jmax(2, truncated(b.pad * 0.25));
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    b.titleFont = juce::Font(sans, (float) juce::jmin(10000, juce::jmax(22, truncated(m * 0.04))), juce::Font::bold)
                      .withExtraKerningFactor(-0.03f);
    b.messageFont = juce::Font(sans, (float) juce::jmin(10000, juce::jmax(14, truncated(m * 0.022))), juce::Font::bold)
                        .withExtraKerningFactor(-0.02f);
    const int tw = truncated(std::ceil(b.titleFont.getStringWidthFloat(title)));
    const int mw = truncated(std::ceil(b.titleFont.getStringWidthFloat(message)));
    const int textW = juce::jmax(tw, juce::jmin(truncated(W * 0.6), juce::jmax(mw, truncated(tw * 2.5))));
    const int boxW = juce::jmin(W, juce::jmax(400, textW + 2 * b.pad));
    const int boxH = juce::jmin(
        H, juce::jmax(100, truncated(3 * b.pad + b.titleFont.getHeight() + b.messageFont.getHeight())));
    const int x0 = (W - boxW) / 2 + 10, y0 = (H - boxH) / 2 + 10;
    b.box = { x0 - b.pad, y0 - b.pad, juce::jmax(0, boxW + 2 * b.pad), juce::jmax(0, boxH + 2 * b.pad) };
    const int th = juce::jmin(boxH, truncated(2 * b.titleFont.getHeight())), half = b.pad / 2;
    b.titleArea = { x0, y0, boxW, juce::jmax(0, th - half) };
    b.messageArea = { x0, y0 + th + half, boxW, juce::jmax(0, boxH - th - half) };
    return b;
}

void DimmingOverlay::paint(juce::Graphics& g)
{
    juce::Image picture;
    juce::String t, m;
    {
        std::lock_guard<std::mutex> l(mutex);
        if (!snapshot.isValid())
            return;
        if (!blurred)
        {
            noeStackBlur(snapshot);
            blurred = true;
        }
        picture = snapshot;
        t = title;
        m = message;
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        const float sx = picture.getWidth() < 1 ? 1.0f : (float) owner.getWidth() / (float) picture.getWidth();
        const float sy = picture.getHeight() < 1 ? 1.0f : (float) owner.getHeight() / (float) picture.getHeight();
        g.drawImageTransformed(picture, juce::AffineTransform::scale(sx, sy));
    }
    if (t.isEmpty() && m.isEmpty())
        return;
    const BoxLayout b = layoutBox(owner.getWidth(), owner.getHeight(), t, m);
    const juce::Colour background = owner.findColour(backgroundColourId);
    g.setColour(background.withAlpha((uint8_t) juce::jmin(255, juce::roundToInt(background.getAlpha() * 0.7))));
    g.fillRoundedRectangle(b.box.toFloat(), (float) b.pad);
    g.setColour(background);
    g.drawRoundedRectangle(b.box.toFloat(), (float) b.pad, (float) b.stroke);
    g.setColour(owner.findColour(textColourId));
    g.setFont(b.titleFont);
    g.drawFittedText(t, b.titleArea, juce::Justification::centredBottom, 1);
    g.setFont(b.messageFont);
    g.drawFittedText(m, b.messageArea, juce::Justification::centredTop, 3);
}

// ---------------------------------------------------------------------------
// Alert window
// ---------------------------------------------------------------------------
NOEAlertWindow::NOEAlertWindow(const juce::String& title, const juce::String& message,
                               juce::Component* associatedComponent)
    : juce::AlertWindow(title, message, juce::MessageBoxIconType::NoIcon, associatedComponent)
{
    // Every alert the program shows is made here (the forms have no message).
    if (message.isNotEmpty())
    {
        NOESavedFiles::logAlert(title, message);
        NOESavedFiles::told(message);
    }
    if (associatedComponent != nullptr)
        setLookAndFeel(&associatedComponent->getLookAndFeel());
    setOpaque(false);
}

NOEAlertWindow::~NOEAlertWindow()
{
    // Before the deletions: a look-and-feel change lays out the custom components again.
    setLookAndFeel(nullptr);
    for (int i = owned.size(); --i >= 0;)
        delete owned[i];
}

void NOEAlertWindow::addCustomComponent(juce::Component* component)
{
    owned.add(component);
    juce::AlertWindow::addCustomComponent(component);
}

void NOEAlertWindow::addChildItem(juce::Component* component)
{
    owned.add(component);
    if (component != nullptr)
    {
        component->setVisible(true);
        addChildComponent(component, -1);
    }
}

void NOEAlertWindow::inputAttemptWhenModal()
{
    exitModalState(0);
}

void NOEAlertWindow::setTextEditorHeight(const juce::String& name, int height)
{
    textEditorHeights.set(name, juce::String(height));
    applyTextEditorHeights();
}

void NOEAlertWindow::lookAndFeelChanged()
{
    juce::AlertWindow::lookAndFeelChanged();
    applyTextEditorHeights();
}

void NOEAlertWindow::applyTextEditorHeights()
{
    for (const auto& name : textEditorHeights.getAllKeys())
        if (auto* field = getTextEditor(name))
            field->setBounds(field->getBounds().withHeight(textEditorHeights[name].getIntValue()));
}

std::unique_ptr<NOEAlertWindow> noeLoneAlert(const juce::String& title, const juce::String& message)
{
    // Nothing behind it to see through: without a compositor the box's
    // translucent fill would darken whatever the screen held.
    struct Lone final : public NOEAlertWindow
    {
        using NOEAlertWindow::NOEAlertWindow;
        void paint(juce::Graphics& g) override
        {
            g.fillAll(findColour(backgroundColourId).withAlpha(1.0f));
            NOEAlertWindow::paint(g);
        }
    };
    auto window = std::make_unique<Lone>(title, message, nullptr);
    window->setOpaque(true);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    return window;
}

juce::TextEditor* noeChooserNameField(juce::Component& chooserWindow)
{
    // The browser's only text field is the file name's.
    std::function<juce::TextEditor*(juce::Component&, bool)> find = [&find](juce::Component& c, bool inBrowser)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* field = dynamic_cast<juce::TextEditor*>(child); field != nullptr && inBrowser)
                return field;
            if (auto* found = find(*child, inBrowser || dynamic_cast<juce::FileBrowserComponent*>(child) != nullptr))
                return found;
        }
        return static_cast<juce::TextEditor*>(nullptr);
    };
    return find(chooserWindow, dynamic_cast<juce::FileBrowserComponent*>(&chooserWindow) != nullptr);
}

void noeShowRefusalAbove(juce::AlertWindow& window, const juce::String& fieldName,
                         std::unique_ptr<juce::AlertWindow> refusal)
{
    if (refusal == nullptr)
        return;
    juce::Component::SafePointer<juce::AlertWindow> safe(&window);
    refusal->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    if (window.isAlwaysOnTop()) // in a plug-in host: else it could open behind the dialog
        refusal->setAlwaysOnTop(true);
    // Not through the editor's modal forms, which would enable the editor
    // and hide the overlay under the still open dialog when it goes.
    refusal.release()->enterModalState(true,
                                       juce::ModalCallbackFunction::create(
                                           [safe, fieldName](int)
                                           {
                                               if (safe == nullptr)
                                                   return;
                                               if (auto* f = safe->getTextEditor(fieldName))
                                               {
                                                   if (f->isShowing())
                                                       f->grabKeyboardFocus();
                                                   f->selectAll();
                                               }
                                           }),
                                       true);
}

void noeCloseOnlyWhenValid(juce::AlertWindow& window, const juce::String& okName, int okResult,
                           const juce::String& fieldName, std::function<bool(const juce::String&)> accepts,
                           std::function<std::unique_ptr<juce::AlertWindow>(const juce::String&)> makeRefusal)
{
    juce::Component::SafePointer<juce::AlertWindow> safe(&window);
    auto check = [safe, okResult, fieldName, accepts, makeRefusal]
    {
        if (safe == nullptr)
            return;
        const juce::TextEditor* field = safe->getTextEditor(fieldName);
        if (field != nullptr && accepts && accepts(field->getText()))
        {
            safe->exitModalState(okResult);
            return;
        }
        if (makeRefusal)
            noeShowRefusalAbove(*safe, fieldName, makeRefusal(field != nullptr ? field->getText() : juce::String()));
    };
    // The window's own button, which its shortcut key triggers too.
    for (auto* child : window.getChildren())
        if (auto* ok = dynamic_cast<juce::TextButton*>(child); ok != nullptr && ok->getName() == okName)
            ok->onClick = check;
}

// ---------------------------------------------------------------------------
// Modal forms
// ---------------------------------------------------------------------------
void noeShowModalAboveOverlay(DimmingOverlay& overlay, const juce::String& title, const juce::String& message)
{
    juce::Component::SafePointer<juce::Component> editor(&overlay.getOwner());
    juce::MessageManager::callAsync(
        [editor, o = &overlay, title, message]
        {
            if (editor == nullptr)
                return;
            auto* window = new NOEAlertWindow(title, message, editor.getComponent());
            window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
            noeShowModalAboveOverlay(*o, window, {});
        });
}

void noeShowModalAboveOverlay(DimmingOverlay& overlay, NOEAlertWindow* window,
                              std::function<void(NOEAlertWindow&, int)>&& callback)
{
    std::shared_ptr<NOEAlertWindow> owned(window);
    juce::Component& owner = overlay.getOwner();
    juce::Component::SafePointer<juce::Component> editor(&owner);
    owner.setEnabled(false);
    overlay.showPlain();
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        window->setAlwaysOnTop(true);
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [editor, o = &overlay, owned, cb = std::move(callback)](int result)
                                {
                                    if (editor == nullptr)
                                        return; // the overlay went with the editor
                                    editor->setEnabled(true);
                                    if (cb)
                                        cb(*owned, result);
                                    if (editor != nullptr)
                                        o->hide();
                                }),
                            false);
}

namespace
{
int keeperTicksAway = 0, keepersAlive = 0;

// Each time a keeper asks who holds the focus; for the checks on the real
// program, with NORVA_FOCUS_LOG naming a file, one line there: "away" or "front".
void noeFocusKeeperTicked(bool away)
{
    keeperTicksAway += away ? 1 : 0;
    const auto path = juce::SystemStats::getEnvironmentVariable("NORVA_FOCUS_LOG", {});
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path))
        juce::File(path).appendText(away ? "away\n" : "front\n", false, false, nullptr);
}

// While an entry window is up (a dialog's text field, a chooser's file name)
// its field holds the keys. The window takes the focus as it opens, before it
// is on screen; without a window manager, or when a window closing just
// before (the overwrite question that reopens the chooser) hands the focus
// back to the window behind, the keys then reach the window as its modal
// component's and only its shortcut keys (Return, Escape) did anything. The
// keeper gives the field its focus back, with what was typed and the caret as
// they were, and passes it the keys that came meanwhile, so that nothing
// typed is lost. It stands back while another program holds the keyboard
// focus (the user went to another window): the focus comes back with the
// user. With `escapeCancels`, Escape in the field presses the window's
// Escape button (the field would only unselect its text). It goes when the
// window leaves its modal state, or with it.
class FieldFocusKeeper final : private juce::Timer, private juce::KeyListener
{
public:
    FieldFocusKeeper(juce::Component& w, std::function<juce::TextEditor*(juce::Component&)> find,
                     bool escapeCancels = false)
        : window(&w), findField(std::move(find))
    {
        ++keepersAlive;
        w.addKeyListener(this);
        if (escapeCancels)
            if (auto* f = findField(w))
            {
                escapeField = f;
                f->addKeyListener(this);
            }
        // First on the next turn: the window is up by then.
        juce::MessageManager::callAsync(
            [self = juce::WeakReference<FieldFocusKeeper>(this)]
            {
                if (self != nullptr && !self->anotherProgramInFront())
                    self->keepField();
            });
        startTimer(100);
    }
    ~FieldFocusKeeper() override
    {
        --keepersAlive;
        if (window != nullptr)
            window->removeKeyListener(this);
        if (escapeField != nullptr)
            escapeField->removeKeyListener(this);
    }

private:
    // Asked at the moment of acting: the user may have gone to another
    // program's window since the last tick.
    static bool anotherProgramInFront()
    {
        const bool away = noeDisplayFocusHolder() == NOEFocusHolder::anotherProgram;
        noeFocusKeeperTicked(away);
        return away;
    }

    // The field, holding the focus where the window is the one in front;
    // nullptr while it is not on screen.
    juce::TextEditor* keepField()
    {
        auto* field = window != nullptr ? findField(*window) : nullptr;
        if (field == nullptr || !field->isShowing())
            return nullptr;
        if (!window->isCurrentlyModal(true))
            return field; // another window (a refusal, a question) is above it
        if (!placed)
        {
            // At first the text is selected: what is typed replaces it.
            if (!field->hasKeyboardFocus(false))
            {
                field->grabKeyboardFocus();
                field->selectAll();
            }
            // From now on the focus coming back, however it comes, keeps what
            // was typed and where the caret was.
            field->setSelectAllWhenFocused(false);
            placed = true;
        }
        else if (!field->hasKeyboardFocus(false))
            field->grabKeyboardFocus();
        // JUCE may still count the field focused when the display's focus
        // went elsewhere before the window's own focus event came (JUCE then
        // hears of neither): the display's focus is taken for it.
        if (auto* peer = field->getPeer(); peer != nullptr && field->hasKeyboardFocus(false) && !peer->isFocused())
            peer->grabFocus();
        return field;
    }

    // The field holds the keys: JUCE's focus and the display's are in the window.
    bool fieldHoldsKeys() const
    {
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        return placed && window->isParentOf(juce::Component::getCurrentlyFocusedComponent()) && peer != nullptr
               && peer->isFocused();
    }

    void timerCallback() override
    {
        const bool modal = window != nullptr && window->isCurrentlyModal(false);
        if (window == nullptr || (wasModal && !modal))
        {
            delete this; // JUCE allows it in the callback
            return;
        }
        wasModal = wasModal || modal;
        if (modal && !fieldHoldsKeys() && !anotherProgramInFront())
            keepField();
    }

    // The window's button that Escape presses; null when it has none.
    juce::Button* escapeButton() const
    {
        const juce::KeyPress escape(juce::KeyPress::escapeKey);
        std::function<juce::Button*(juce::Component&)> find = [&](juce::Component& parent) -> juce::Button*
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->isRegisteredForShortcut(escape))
                    return b;
                if (auto* found = find(*child))
                    return found;
            }
            return nullptr;
        };
        return window != nullptr ? find(*window) : nullptr;
    }

    // Keys that reached the window itself: the field's while it is up, but
    // the keys the window's buttons answer to. Escape in the field, when it
    // cancels, before the field takes it.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override
    {
        const int code = key.getKeyCode();
        if (origin != nullptr && origin == escapeField.getComponent())
        {
            if (code != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
                return false;
            if (auto* cancel = escapeButton(); cancel != nullptr && cancel->isEnabled())
            {
                cancel->triggerClick();
                return true;
            }
            return false;
        }
        if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey || code == juce::KeyPress::tabKey)
            return false;
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (window == nullptr || (focused != nullptr && window->isParentOf(focused)))
            return false; // the focus is in the window, on the list or a button
        auto* field = keepField();
        return field != nullptr && field->keyPressed(key);
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::Component::SafePointer<juce::TextEditor> escapeField;
    std::function<juce::TextEditor*(juce::Component&)> findField;
    bool placed = false;
    bool wasModal = false;
    JUCE_DECLARE_WEAK_REFERENCEABLE(FieldFocusKeeper)
};
} // namespace

void noeKeepTextFieldFocused(juce::AlertWindow& window, const juce::String& fieldName)
{
    // The field before the buttons (JUCE gives them the first place in the
    // focus order): the window taking the focus as it opens gives it to the
    // field at once, before any key can come.
    if (auto* field = window.getTextEditor(fieldName))
    {
        field->setExplicitFocusOrder(1);
        // Setting the text left a notice for a later message turn that sets it
        // again, to the text it had then: keys typed before that turn came
        // would be undone. It is delivered now.
        field->getTextValue().getValueSource().sendChangeMessage(true);
    }
    new FieldFocusKeeper(window, [fieldName](juce::Component& w)
                         { return static_cast<juce::AlertWindow&>(w).getTextEditor(fieldName); });
}

void noeShowModalAboveOverlay(DimmingOverlay& overlay, juce::FileChooser* chooser, int flags,
                              std::function<void(const juce::FileChooser&)>&& callback)
{
    juce::Component& owner = overlay.getOwner();
    juce::Component::SafePointer<juce::Component> editor(&owner);
    owner.setEnabled(false);
    overlay.showPlain();
    chooser->launchAsync(flags,
                         [editor, o = &overlay, chooser, cb = std::move(callback)](const juce::FileChooser& fc)
                         {
                             if (editor != nullptr)
                             {
                                 editor->setEnabled(true);
                                 o->hide();
                                 if (cb)
                                     cb(fc);
                             }
                             // Not inside its own completion.
                             juce::MessageManager::callAsync([chooser] { delete chooser; });
                         });
    noeChooserTakesKeys();
}

void noeChooserTakesKeys()
{
    // JUCE's own chooser (no desktop one) is the modal window now: its name
    // field takes the keys, the name selected, as the entry dialogs' fields
    // do, and Escape there cancels it, as it does every other dialog.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent()))
        new FieldFocusKeeper(*box, [](juce::Component& w) { return noeChooserNameField(w); }, true);
}

int noeFocusKeeperTicksAway()
{
    return keeperTicksAway;
}

int noeFocusKeepersAlive()
{
    return keepersAlive;
}
