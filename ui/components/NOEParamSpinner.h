#pragma once
// The spinner of integer-range parameters: a value box with up and down
// arrows (auto-repeat while held), vertical drag, and typed entry in place.
// One press is one undo step.
#include "ui/components/NOEParamComponent.h"

class NOEParamSpinner : public NOEParamComponent, public juce::Timer
{
public:
    NOEParamSpinner(NOEEditor& editor, metapatch_param_coords_t coords, const metapatch_param_t& param);
    ~NOEParamSpinner() override;

    // The in-place editor. While it has a parent it hears every mouse press in
    // the application: one outside it ends the edit without committing.
    class FocusAwareTextEditor : public juce::TextEditor
    {
    public:
        void mouseDown(const juce::MouseEvent&) override;
        void parentHierarchyChanged() override;

    private:
        bool listening = false;
        juce::Time lastPress;
    };

    void setValue(uint8_t value, int parameterIndex) override;
    void timerCallback() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;

    void showTextEditor();
    // Ends an open edit; commits the typed number when asked and it is in range.
    void closeTextEditor(bool commit);
    void handleContextMenuResult(int result);

    // Press handling by zone, for the mouse and for tests.
    enum Zone
    {
        upZone,
        downZone,
        valueZone
    };
    Zone zoneAt(juce::Point<int> position) const;
    void press(Zone zone, bool doubleClick);
    void dragBy(int pixels);
    void release();

    // Leading blanks, an optional sign, digits; anything else ends the
    // number; no digits gives 0.
    static int parseTypedNumber(const juce::String& text);

    juce::String valueText;
    juce::Rectangle<float> boxBounds;
    FocusAwareTextEditor textEditor;
    int minimum = 0, maximum = 10;
    int value = 0;
    int dragDirection = 0;
    int valueAtPress = 0;
    int repeatStep = 0;
    int repeatCount = 0;
    bool showsInfinite = false;
    bool pressed = false;
    bool undoSuppressed = false;
    bool editing = false;

private:
    void updateText();
    void computeBox();
    void setAndCommit(int newValue);
};
