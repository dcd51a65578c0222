#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A scrolling component that shows text written in a small line-based markup:
// paragraphs, bullet and numbered items, admonition boxes, images, tables,
// headings, bold, italic, colour tags and links. Markdown is converted into
// the markup by convertFromMarkdown. Message thread only.
//
// Markup, one block per line (paragraphs span lines up to an empty line):
//   "- item", "  - nested", "3. numbered"       list items (leading blanks indent)
//   "INFO: ", "HINT: ", "IMPORTANT: ", "CAUTION: ", "WARNING: "   admonition boxes
//   "{{file?maxWidth}}", "[[target|{{file}}]]"  images
//   "^head^head^" / "|cell|cell|"               table rows (^ opens a header cell)
//   "[[target|shown text]]"                     a link; the whole block is clickable
// Inline: "# " .. "##### " headings, "*" bold toggle, "_" italic toggle,
//   "<c:name>", "<c#RGB>", "</c>" colour tags, "\\" (two backslashes) line break.
class RichTextDisplay : public juce::Component
{
public:
    // Supplies the pictures of image blocks and image cells.
    class FileSource
    {
    public:
        virtual ~FileSource() = default;
        // An empty result means the file is not available.
        virtual std::unique_ptr<juce::Drawable> getDrawableForFile(const juce::String& fileName) = 0;
    };

    // Gets the first chance at a clicked link; true means it was handled.
    class LinkHandler
    {
    public:
        virtual ~LinkHandler() = default;
        virtual bool handleLink(const juce::String& target) = 0;
    };

    enum class AdmonitionType
    {
        info = 0,
        hint = 1,
        important = 2,
        caution = 3,
        warning = 4
    };

    // One displayed block; stacked vertically inside the display's content.
    class Block : public juce::Component
    {
    public:
        Block() = default;

        virtual void parseMarkup(const juce::StringArray& lines, juce::Font font);
        virtual float getHeightRequired(float width) = 0;
        // True for blocks that span the display's full width, margins included.
        virtual bool canExtend() const;

        void mouseDown(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;

        // Stores the table and takes its "default" entry as the default colour.
        void setColours(const juce::StringPairArray* table);

        // Converts the first "[[target|text]]" of the line and returns the
        // line with the link replaced by its shown text. The target goes to
        // *cellLink when given (table cells), else to this block's link.
        juce::String parseLink(const juce::String& line, juce::String* cellLink = nullptr);

        juce::Colour defaultColour { 0xff000000 };
        juce::Colour currentColour { 0xff000000 };
        const juce::StringPairArray* colours = nullptr;
        RichTextDisplay* owner = nullptr;
        juce::String link;
        juce::Point<float> mouseDownPosition;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Block)
    };

    class TextBlock : public Block
    {
    public:
        void parseMarkup(const juce::StringArray& lines, juce::Font font) override;
        float getHeightRequired(float width) override;
        void paint(juce::Graphics&) override;

        juce::AttributedString text;
    };

    class ListItem : public Block
    {
    public:
        float getHeightRequired(float width) override;
        void paint(juce::Graphics&) override;

        juce::AttributedString text;
        juce::AttributedString label;
        int indent = 0;
        int labelWidth = 0;
    };

    class AdmonitionBlock : public Block
    {
    public:
        float getHeightRequired(float width) override;
        void paint(juce::Graphics&) override;

        juce::AttributedString text;
        AdmonitionType type = AdmonitionType::info;
        int iconSize = 0;
        int padding = 0;
        int lineWidth = 0;
    };

    class ImageBlock : public Block
    {
    public:
        float getHeightRequired(float width) override;
        void paint(juce::Graphics&) override;
        void resized() override {}

        juce::AttributedString text; // the error message when the picture is missing
        std::unique_ptr<juce::Drawable> drawable;
        int maxWidth = -1; // -1: none
    };

    class TableBlock : public Block
    {
    public:
        struct Cell
        {
            juce::AttributedString text;
            std::unique_ptr<juce::Drawable> drawable;
            juce::String link;
            bool isHeader = false;
            float width = 0.0f;  // content size, without padding
            float height = 0.0f;
        };

        struct Row
        {
            juce::OwnedArray<Cell> cells;
        };

        // The table body, shown inside the block's viewport.
        class Table : public juce::Component
        {
        public:
            void paint(juce::Graphics&) override;
            void mouseDown(const juce::MouseEvent&) override;
            void mouseUp(const juce::MouseEvent&) override;

            // Row and cell under a point of the table, or false for gaps,
            // empty space and rows without that cell.
            bool findCell(juce::Point<float> position, int& row, int& cell) const;

            juce::OwnedArray<Row> rows;
            juce::Array<float> columnWidths;
            juce::Array<float> rowHeights;
            juce::Colour backgroundColours[2]; // 0 ordinary cells, 1 header cells
            int cellPadding = 0;
            int cellGap = 0;
            int leftMargin = 0;
            juce::Point<float> mouseDownPosition;
            RichTextDisplay* owner = nullptr;
        };

        // Scrolls the table sideways and hands mouse and wheel events on to
        // the display's own viewport, so the page still scrolls vertically.
        class InnerViewport : public juce::Viewport
        {
        public:
            void mouseDown(const juce::MouseEvent&) override;
            void mouseDrag(const juce::MouseEvent&) override;
            void mouseUp(const juce::MouseEvent&) override;
            void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        private:
            juce::Viewport* findOuterViewport() const;
        };

        TableBlock();
        ~TableBlock() override;

        void parseMarkup(const juce::StringArray& lines, juce::Font font) override;
        float getHeightRequired(float width) override;
        bool canExtend() const override { return true; }
        void resized() override;

        FileSource* fileSource = nullptr;
        InnerViewport viewport;
        Table table;
    };

    RichTextDisplay();
    ~RichTextDisplay() override;

    // Rebuilds every block from the markup and lays them out.
    void setMarkupString(const juce::String& markup);
    // setMarkupString of convertFromMarkdown(markdown).
    void setMarkdownString(const juce::String& markdown);

    static juce::String convertFromMarkdown(const juce::String& markdown);

    // "#RGB", "#ARGB", "#RRGGBB", "#AARRGGBB" or bare hexadecimal; only an
    // empty text (or "#" alone) gives the fallback.
    static juce::Colour parseColour(const juce::String& text, juce::Colour fallback);

    static juce::AttributedString parseInline(Block& block, const juce::StringArray& lines,
                                              juce::Font font, bool endLines);

    static bool isListItem(const juce::String& line);
    static bool isAdmonition(const juce::String& line);
    static bool isImage(const juce::String& line);
    static bool containsLink(const juce::String& line);

    // Gives the handler the first chance; otherwise opens web and mail
    // addresses in the system's browser and ignores everything else.
    static void openLink(LinkHandler* handler, const juce::String& target);
    // The address handed to the browser for a link target, with every
    // character outside a small safe set percent-encoded; empty for targets
    // that are not http, https or mailto addresses.
    static juce::String browserAddressFor(const juce::String& target);

    // A leading decimal number as the C library's atoi reads it, saturated
    // to the int range instead of overflowing.
    static int parseLeadingInt(const juce::String& text);

    void paint(juce::Graphics&) override;
    void resized() override;

    int getNumBlocks() const noexcept { return blocks.size(); }
    Block* getBlock(int index) const noexcept { return blocks[index]; }
    juce::Component& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    // Settings, read when blocks are built (sizes also during layout).
    juce::String markupString;
    juce::StringPairArray colours { true };
    juce::Colour backgroundColour { 0xffffffff };
    juce::Colour tableBackgroundColour;
    juce::Colour tableHeaderBackgroundColour;
    int tableCellPadding = 10;
    int tableCellGap = 2;
    int listIndent = 15;
    int listLabelWidth = 30;

private:
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<Block> blocks;

public:
    int margin = 20;
    int admonitionIconSize = 20;
    int admonitionPadding = 10;
    int admonitionLineWidth = 2;
    FileSource* fileSource = nullptr;   // not owned
    LinkHandler* linkHandler = nullptr; // not owned
    juce::Font font { 15.0f };

    // Number of entries of the built-in colour table.
    static constexpr int numBuiltInColours = 22;

private:
    void addBlock(Block* block);
    void addListItem(const juce::String& line);
    void addAdmonition(const juce::String& line);
    void addImage(const juce::String& line);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RichTextDisplay)
};
