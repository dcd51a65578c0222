#pragma once
// A strip chart of one value source of the sounding voice: one pixel to the
// left per feedback tick, newest sample at the right edge. In follow mode the
// source is the modulator (or velocity envelope) last focused in the editor.
#include "ui/components/NOEEditorInterfaces.h"

#include <cstdint>

class NOEScopeComponent : public juce::Component
{
public:
    explicit NOEScopeComponent(NOEEditor& editor);

    void pushFeedback(const synth_feedback_t& snapshot);
    void setFocusedModule(metapatch_module_coords_t coords);
    void setSource();
    // Empties the trace and its flat state (and the bipolar state, when the
    // module behind the source changed); repaints.
    void clear(bool alsoBipolar);

    // The source menu, built and handled by plain functions.
    juce::PopupMenu createSourceMenu() const;
    void handleSourceMenuResult(int result);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    // The samples held, oldest first.
    int sampleCount() const;
    float sample(int k) const; // k = 0 the oldest

    static constexpr int capacity = 2049; // at most capacity - 1 samples held
    static constexpr uint8_t noSource = 47;

    NOEEditor& editor;
    juce::String title, name, description;
    float* samples;
    int writeIndex = 0, readIndex = 0;
    metapatch_module_coords_t focusedModule{ 0, 0 };
    int64_t displayWidth = 0;
    float threshold = 0.001f;
    uint8_t source = noSource;
    bool follow = false;
    bool bipolar = false;
    bool flat = false;

private:
    void emptyRing();
    void followFocus();
    float storage[capacity] = {};
};
