#pragma once
// A titled, scrolling strip of module panels with one tab button per panel.
// Vertical for the four module columns, horizontal for the mapping strip. It is
// the container its panels talk to and the drag-and-drop container in which
// they are moved.
#include "ui/components/NOEModuleComponent.h"

#include <memory>
#include <vector>

class NOEModuleColumnComponent : public juce::Component,
                                 public juce::ComponentListener,
                                 public NOEModuleComponentContainer,
                                 public juce::DragAndDropContainer
{
public:
    class ColumnScrollBar : public juce::ScrollBar
    {
    public:
        ColumnScrollBar(bool vertical, NOEModuleColumnComponent& owner);
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        NOEModuleColumnComponent& owner;
    };

    class ColumnViewport : public juce::Viewport
    {
    public:
        ColumnViewport(NOEModuleColumnComponent& owner, bool horizontal);
        juce::ScrollBar* createScrollBarComponent(bool vertical) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint(juce::Graphics&) override;
        NOEModuleColumnComponent& owner;
        const bool horizontal;
    };

    class ColumnViewportContents : public juce::Component
    {
    public:
        explicit ColumnViewportContents(NOEModuleColumnComponent& owner);
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void paint(juce::Graphics&) override;
        NOEModuleColumnComponent& owner;
        int lastDragX = 0, lastDragY = 0;
    };

    NOEModuleColumnComponent(NOEEditor& editor, const char* title, bool horizontal, bool forwardMouseToParent);
    ~NOEModuleColumnComponent() override;

    void addModule(NOEModuleComponent* panel);
    void selectModule(metapatch_module_coords_t coords);
    void layoutPanels();

    int getNumPanels() const { return (int) panels.size(); }
    NOEModuleComponent* getPanel(int i) const { return panels[(size_t) i].get(); }
    NOETextButton* getButton(int i) const { return buttons[(size_t) i].get(); }

    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component&) override;

    bool isHorizontal() override { return horizontal; }
    void autoScrollForDrag(const juce::MouseEvent&) override;
    void beginScrollDrag(const juce::MouseEvent&) override;
    void scrollDrag(const juce::MouseEvent&) override;
    void endScrollDrag(const juce::MouseEvent&) override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    // The new view start along one axis that brings [q, q + Q) into the view
    // [v, v + V) with the least movement.
    static int scrollToShow(int v, int V, int q, int Q);

    NOEEditor& editor;
    ColumnViewport viewport;
    ColumnViewportContents contents;
    std::vector<std::unique_ptr<NOETextButton>> buttons;
    std::vector<std::unique_ptr<NOEModuleComponent>> panels;
    const juce::String title;
    const bool horizontal;
    const bool forwardMouseToParent;
    bool layingOut = false;
};
