#pragma once
// The bank as a list of its 200 slots: number swatch in the patch's colour,
// name, and an "EDIT" tag on the current patch. A click loads a slot; the
// current patch's row can be dragged to another slot or out of the window.
// Everything goes through NOEBankComponentDelegate; the row under the pointer
// tells the status bar what it is and what a click does.
#include "ui/components/NOEEditorInterfaces.h"

class NOEBankComponent : public juce::Component, public juce::ListBoxModel, public juce::DragAndDropContainer
{
public:
    class BankListBox : public juce::ListBox, public juce::DragAndDropTarget
    {
    public:
        explicit BankListBox(NOEBankComponent& owner);
        bool isInterestedInDragSource(const SourceDetails&) override;
        void itemDragEnter(const SourceDetails&) override;
        void itemDragMove(const SourceDetails&) override;
        void itemDragExit(const SourceDetails&) override;
        void itemDropped(const SourceDetails&) override;
        // A key held with Ctrl or Alt is a shortcut of the window (Ctrl+Up and
        // Ctrl+Down load a patch), never the list's own arrow key.
        bool keyPressed(const juce::KeyPress&) override;

        // The row boundary (0..200) nearest a position in list coordinates; -1 beside the rows.
        int boundaryAt(juce::Point<int> position) const;
        NOEBankComponent& owner;
    };

    NOEBankComponent(NOEBankComponentDelegate& delegate, NOEEditor& editor);
    ~NOEBankComponent() override;

    int getNumRows() override { return rowCount; }
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool selected) override;
    // The slot number's font, and its swatch in a row of the given height:
    // as wide as the widest number (200) needs, so every number reads whole.
    static juce::Font numberFont();
    static juce::Rectangle<float> numberBox(int rowHeight);
    // Where a row's name is drawn: right of the swatch and, on the edited
    // patch's row (tagged), left of the EDIT tag, whose box tagBox gives.
    static juce::Rectangle<int> nameArea(int rowWidth, int rowHeight, bool tagged = false);
    static juce::Rectangle<float> tagBox(int rowWidth, int rowHeight);
    // The row's font, smaller and then narrower when the name would not fit its area whole.
    static juce::Font nameFont(const juce::Font& rowFont, const juce::String& name, int areaWidth);
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    bool shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails&, juce::StringArray& files,
                                              bool& canMoveFiles) override;

    // Moves the patch of row `source` to boundary `boundary`; true when it moved.
    bool dropAt(int source, int boundary);
    void setDropRow(int row);

    // The hover help of a row: its slot and name, and what a click, a
    // right-click and (on the edited patch's row) a drag do.
    juce::String hoverTitle(int row);
    juce::String hoverText(int row);

    // The rows' pointer, heard through the list's nested mouse listener.
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void enablementChanged() override;

    void lookAndFeelChanged() override { repaint(); }
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

    static constexpr int rowCount = 200;

    NOEBankComponentDelegate& delegate;
    NOEEditor& editor;
    BankListBox listBox;
    int dropRow = -1;
    // The row whose help the status bar shows, or -1.
    int hoverRow = -1;

private:
    void hoverAt(const juce::MouseEvent&);
    void dropHover();
};
