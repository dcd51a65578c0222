#pragma once
// The advanced editor view: four module columns side by side in a horizontally
// scrolling area (sharing the view's width when it is wider than they are),
// and the strip of the thirty-two mappings across the bottom.
#include "ui/components/NOEModuleColumnComponent.h"

#include <array>

class NOEAdvancedViewComponent : public juce::Component, public NOEEditorView
{
public:
    class AdvancedViewViewport : public juce::Viewport
    {
    public:
        AdvancedViewViewport() = default;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void paint(juce::Graphics&) override;
    };

    class AdvancedViewViewportContents : public juce::Component
    {
    public:
        explicit AdvancedViewViewportContents(NOEAdvancedViewComponent& owner);
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void paint(juce::Graphics&) override;
        NOEAdvancedViewComponent& owner;
    };

    explicit NOEAdvancedViewComponent(NOEEditor& editor);

    void updateRealtimeFeedback(const synth_feedback_t& snapshot) override;
    void clearRealtimeFeedback() override;
    void patchChanged(const metapatch_change_set_t& changes) override;
    void selectModule(metapatch_module_coords_t coords) override;

    void layoutColumns();

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override {}
    void paint(juce::Graphics&) override;
    void resized() override;

    // The width of a column while the view is narrower than the four of them.
    static constexpr int columnWidth = 264;
    static constexpr int stripMaxHeight = 146;

    NOEEditor& editor;
    AdvancedViewViewport viewport;
    AdvancedViewViewportContents contents;
    NOEModuleColumnComponent generalColumn, oscillatorColumn, effectColumn, modulatorColumn;
    NOEModuleColumnComponent mappingColumn;
    std::array<NOEModuleColumnComponent*, 4> columns{};
    int lastDragX = 0;

private:
    template <typename Fn>
    void forEachPanel(Fn&& fn);
};
