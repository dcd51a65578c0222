#pragma once
// The panel of one module in the advanced view: a title bar (names, context
// menu, drag handle, listen button, mapping activity) over one widget and label
// per parameter of the module's current type. Panels read the patch through the
// editor and change it only through editPatch / copyModule / pasteModule; the
// column that holds them is reached through NOEModuleComponentContainer.
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEStatusBarComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The widget a parameter gets from its value type (a bare widget without one).
std::unique_ptr<NOEParamComponent> createWidgetForParam(NOEEditor& editor, metapatch_param_coords_t coords,
                                                        const metapatch_param_t& param);

// Names of the monitor points 0..10, as the listen buttons describe them.
extern const char* const monitorPointNames[11];

class NOEModuleComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    class TitlebarActivityIndicator : public juce::Component
    {
    public:
        explicit TitlebarActivityIndicator(NOEEditor& editor);
        void paint(juce::Graphics&) override;

        NOEEditor& editor;
        float level = 0.0f; // -1..1
        bool selected = false;
    };

    class Titlebar : public juce::Component
    {
    public:
        class IconPushButton : public juce::Component
        {
        public:
            explicit IconPushButton(NOEEditor& editor);
            void mouseEnter(const juce::MouseEvent&) override;
            void mouseExit(const juce::MouseEvent&) override;
            void mouseDown(const juce::MouseEvent&) override;
            void mouseDrag(const juce::MouseEvent&) override;
            void mouseUp(const juce::MouseEvent&) override;
            void enablementChanged() override;
            void lookAndFeelChanged() override { repaint(); }
            void paint(juce::Graphics&) override;

            std::function<void()> onPress, onRelease;
            NOEEditor& editor;
            juce::String statusName, statusDescription;
            juce::String glyph;
            bool pressed = false, hovered = false, selected = false;
        };

        explicit Titlebar(NOEModuleComponent& owner);
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint(juce::Graphics&) override;
        void resized() override;

        NOEModuleComponent& owner;
        TitlebarActivityIndicator activityIndicator;
        IconPushButton listenButton;
        juce::String title, prefix, statusName, statusDescription;
        int monitorPoint = 11;
    };

    NOEModuleComponent(NOEEditor& editor, metapatch_module_coords_t coords);
    ~NOEModuleComponent() override;

    // changeFlag: a parameter index (< 32) or '!'. True when the widgets were rebuilt.
    virtual bool updateFromPatch(uint8_t changeFlag, NOETextButton* sideButton);
    virtual void setSelected(bool selected);
    virtual void clearRealtimeFeedback();
    virtual void updateRealtimeFeedback(const synth_feedback_t& snapshot);

    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    virtual void updateTitle();
    virtual void updateTitlebarInfo(NOETextButton* sideButton);

    std::unique_ptr<NOEParamComponent> createParamComponent(const metapatch_param_t& param, uint8_t paramIndex);
    std::unique_ptr<NOELabelComponent> createLabel(const metapatch_param_t& param);

    // The context menu of the title bar, built and handled by plain functions
    // (showModulePopupMenu only adds the asynchronous show).
    struct PopupContext
    {
        bool hasSource = false;
        int source = 0;
        int freeMapping = METAPATCH_MAPPING_SLOTS; // none
    };
    juce::PopupMenu createModulePopupMenu(bool enabled, PopupContext& context);
    void handleModulePopupResult(int result, const PopupContext& context);
    void showModulePopupMenu(const juce::MouseEvent&, bool enabled);

    // Where a drop from slot `from` onto this panel lands; -1 when nowhere new.
    int dropTarget(int from, bool before) const;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

    // The module's bytes and type in the current patch; false when it does not resolve.
    bool resolve(const uint8_t*& bytes, const metapatch_module_type_t*& type);

    NOEEditor& editor;
    Titlebar titlebar;
    std::vector<std::unique_ptr<NOEParamComponent>> widgets;
    std::vector<std::unique_ptr<NOELabelComponent>> labels;
    std::array<NOEParamComponent*, 32> paramWidgets{};
    NOEModuleComponentContainer* container = nullptr;
    const metapatch_module_coords_t coords;
    bool selected = false;
    bool dropHover = false;
    bool insertBefore = false;
    bool draggable = false;
    bool emptyDraggable = false;
    bool dragging = false;
    bool typedSection = false;
    bool empty = false;
    bool needsRebuild = true;
    int paramCount = 0;
    uint8_t lastTypeByte = 255;

    // The grid layout's widgets and labels with their display cells, placed
    // again whenever the panel's width changes.
    struct GridCell
    {
        NOEParamComponent* widget;
        NOELabelComponent* label;
        int displayCell;
    };
    std::vector<GridCell> gridCells;

private:
    void clearRows();
    void layoutGrid(const metapatch_module_type_t& type);
    void placeGrid();
    void layoutMapping(const metapatch_module_type_t& type);
    void addRow(std::unique_ptr<NOEParamComponent> widget, std::unique_ptr<NOELabelComponent> label, int k);
    bool beforeAt(juce::Point<int> position) const;
    void sendDefaults(const metapatch_module_type_t& type);
};
