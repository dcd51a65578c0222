// The real editor window laid out at its smallest, default and larger sizes,
// in both views and both appearances, and painted: every part of the window
// is drawn by the component meant for it (no gap where only a background
// shows, the module columns across the whole editor view), nothing runs past
// the window's edge, and no caption is cut. The corner grip stops the window
// at the edge of the screen.
#include "editor_real_window_support.h"

#include "ui/editor/NOEEditorCommands.h"
#include "ui/editor/NOEEditorLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using editor_test::RealWindow;

// A colour that no part of the window paints.
const juce::Colour sentinel(0xff01fe03);

struct Undrawn
{
    int count = 0;
    juce::Point<int> first;
};

// Paints each of `parts` (whole, with its children) where it lies inside
// `area` of `reference` (in reference's coordinates), over the sentinel
// colour, and counts the pixels that no part painted.
Undrawn undrawnPixels(juce::Component& reference, juce::Rectangle<int> area, const std::vector<juce::Component*>& parts)
{
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(sentinel);
        for (auto* part : parts)
        {
            if (part == nullptr || !part->isVisible() || part->getWidth() <= 0 || part->getHeight() <= 0)
                continue;
            const auto at = reference.getLocalArea(part, part->getLocalBounds()).getPosition() - area.getPosition();
            g.drawImageAt(part->createComponentSnapshot(part->getLocalBounds()), at.x, at.y);
        }
    }
    Undrawn out;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour(x, y) == sentinel && out.count++ == 0)
                out.first = area.getPosition() + juce::Point<int>(x, y);
    return out;
}

std::vector<juce::Component*> visibleChildren(juce::Component& c)
{
    std::vector<juce::Component*> out;
    for (auto* child : c.getChildren())
        if (child->isVisible())
            out.push_back(child);
    return out;
}

bool insideViewport(const juce::Component& c, const juce::Component& root)
{
    for (auto* p = c.getParentComponent(); p != nullptr && p != &root; p = p->getParentComponent())
        if (dynamic_cast<const juce::Viewport*>(p) != nullptr)
            return true;
    return false;
}

// Every shown component outside the scrolling areas lies inside the window.
void expectInsideWindow(juce::Component& c, juce::Component& root, const juce::String& where)
{
    for (auto* child : c.getChildren())
    {
        if (!child->isVisible() || insideViewport(*child, root))
            continue;
        const auto bounds = root.getLocalArea(child, child->getLocalBounds());
        if (!bounds.isEmpty())
        {
            EXPECT_TRUE(root.getLocalBounds().contains(bounds))
                << child->getName() << " " << typeid(*child).name() << " at " << bounds.toString() << ", " << where;
        }
        expectInsideWindow(*child, root, where);
    }
}

struct Size
{
    int w, h;
    const char* name;
};
const Size sizes[] = { { 1175, 650, "smallest" }, { 1250, 768, "default" }, { 1600, 1000, "large" },
                       { 2560, 1440, "large screen" }, { 3120, 3120, "largest" } };
} // namespace

TEST(EditorLayoutPainted, EveryAreaDrawnAndNothingCutAtEverySize)
{
    RealWindow w;
    auto& e = w.e();
    auto& view = *w.advanced();
    auto& matrix = *w.matrix();
    // A mapping with all its widgets, and every column's panels built.
    w.edit({ METAPATCH_SECTION_MAPPINGS, 0, 0 }, 12);

    float defaultHeadingHeight = 0.0f;
    for (const auto& size : sizes)
        for (const auto appearance : { NOECommands::appearanceLight, NOECommands::appearanceDark })
            for (const auto shownView : { NOECommands::matrixView, NOECommands::editorView })
            {
                e.perform(juce::ApplicationCommandTarget::InvocationInfo(appearance));
                e.perform(juce::ApplicationCommandTarget::InvocationInfo(shownView));
                e.setSize(size.w, size.h);
                e.layoutTimer.timerCallback();
                const bool editorView = shownView == NOECommands::editorView;
                const juce::String where = juce::String(size.name) + " " + juce::String(size.w) + "x"
                                           + juce::String(size.h) + (editorView ? " editor view" : " matrix view")
                                           + (appearance == NOECommands::appearanceDark ? " dark" : " light");
                SCOPED_TRACE(where);
                ASSERT_EQ(size.w, e.getWidth());
                ASSERT_EQ(size.h, e.getHeight());

                // The window's parts cover it: nowhere only the window's own background shows.
                auto children = visibleChildren(e);
                children.erase(std::remove(children.begin(), children.end(), e.productLogo.get()), children.end());
                const auto window = undrawnPixels(e, e.getLocalBounds(), children);
                EXPECT_EQ(0, window.count) << "first at " << window.first.toString();

                // The logo sits on the toolbar, whole.
                const auto logo = e.getLocalArea(e.productLogo.get(), e.productLogo->getLocalBounds());
                EXPECT_TRUE(e.toolbar.getBounds().contains(logo)) << logo.toString();
                EXPECT_GT(logo.getWidth(), 40);

                expectInsideWindow(e, e, where);
                // Whole everywhere; at the default size also in the size each caption asks
                // for (a very tall window may draw a caption smaller than its label's height
                // asks, so that it fits the label's width).
                int measured = 0;
                editor_test::expectCaptionsWhole(e, e, where, measured, size.w == 1250);
                EXPECT_GT(measured, editorView ? 100 : 30);

                if (editorView)
                {
                    // The four columns cover the whole view above the mapping strip and the
                    // scroll bar: no area beside them is left empty.
                    auto columnsArea = view.viewport.getBounds();
                    if (view.viewport.getHorizontalScrollBar().isVisible())
                        columnsArea.removeFromBottom(view.viewport.getScrollBarThickness());
                    const auto columns = undrawnPixels(view, columnsArea, { view.columns.begin(), view.columns.end() });
                    EXPECT_EQ(0, columns.count) << "first at " << columns.first.toString();
                    EXPECT_EQ(view.getLocalBounds().removeFromBottom(view.mappingColumn.getHeight()),
                              view.mappingColumn.getBounds());
                    for (auto* column : view.columns)
                        EXPECT_GE(column->getWidth(), NOEAdvancedViewComponent::columnWidth);
                    // A panel's widgets spread over its whole width.
                    auto* panel = w.panel({ METAPATCH_SECTION_GENERAL, 0 });
                    int right = 0;
                    for (auto& widget : panel->widgets)
                        right = std::max(right, widget->getRight());
                    EXPECT_GE(right, panel->getWidth() - 8 - 3) << "panel " << panel->getWidth() << " wide";
                }
                else
                {
                    // The section headings read whole; a larger window never draws them smaller.
                    const auto headings = NOESimpleViewComponent::layoutHeadings(matrix.metrics);
                    for (size_t s = 0; s < 4; ++s)
                        EXPECT_LE(headings.font.getStringWidthFloat(headings.texts[s]),
                                  (float) headings.boxes[s].getWidth())
                            << headings.texts[s] << " in " << headings.font.getHeight();
                    if (size.w == 1250)
                        defaultHeadingHeight = headings.font.getHeight();
                    else if (size.w > 1250)
                    {
                        EXPECT_GE(headings.font.getHeight(), defaultHeadingHeight);
                    }
                    // The layout area lies inside the view.
                    const auto& m = matrix.metrics;
                    EXPECT_TRUE(matrix.getLocalBounds().contains(
                        juce::Rectangle<int>(m.X0 - m.M, m.Y0 - m.M, m.LW + 2 * m.M, m.LH + 2 * m.M)));
                }
            }
}

// The corner grip drags the window larger only up to the edge of its screen;
// a resize that does not come from the grip keeps only the size limits.
TEST(EditorLayoutPainted, CornerGripStopsAtTheScreenEdge)
{
    RealWindow w;
    auto& e = w.e();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE(nullptr, constrainer);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(nullptr, display);
    const auto area = display->userArea;
    if (area.getWidth() < 1400 || area.getHeight() < 900)
        GTEST_SKIP() << "the display is smaller than the window";

    e.addToDesktop(0);
    e.setBounds(area.getRight() - 1300, area.getBottom() - 800, 1250, 768);
    // The grip drags 300 pixels right and down: 50 and 32 are left on the screen.
    constrainer->resizeStart();
    constrainer->setBoundsForComponent(&e, e.getBounds().withSize(1550, 1068), false, false, true, true);
    constrainer->resizeEnd();
    EXPECT_EQ(area.getRight(), e.getScreenBounds().getRight());
    EXPECT_EQ(area.getBottom(), e.getScreenBounds().getBottom());
    // Shrinking is never held back.
    constrainer->resizeStart();
    constrainer->setBoundsForComponent(&e, e.getBounds().withSize(1200, 700), false, false, true, true);
    constrainer->resizeEnd();
    EXPECT_EQ(juce::Rectangle<int>(area.getRight() - 1300, area.getBottom() - 800, 1200, 700), e.getScreenBounds());
    // Near the edge the minimum size still holds.
    e.setBounds(area.getRight() - 1000, area.getBottom() - 600, 1175, 650);
    constrainer->resizeStart();
    constrainer->setBoundsForComponent(&e, e.getBounds().withSize(1300, 700), false, false, true, true);
    constrainer->resizeEnd();
    EXPECT_EQ(1175, e.getWidth());
    EXPECT_EQ(650, e.getHeight());
    // A resize by the window manager or the host is held to the limits only.
    e.setBoundsConstrained(e.getBounds().withSize(1600, 1000));
    EXPECT_EQ(1600, e.getWidth());
    EXPECT_EQ(1000, e.getHeight());
    e.removeFromDesktop();
}

namespace
{
// The window at start on a screen's usable area: the default size where it
// fits, cut to the area where it does not (never below the smallest), and
// inside the area, or from its top-left corner where the area is smaller
// than the smallest window.
TEST(EditorStartWindow, FitsTheUsableArea)
{
    using R = juce::Rectangle<int>;
    const juce::Point<int> minimum(1175, 650);
    struct Case
    {
        R wanted, area;
        bool centre;
        R expected;
    };
    const Case cases[] = {
        // The window as JUCE sized it for its own title bar, on 1280 x 800.
        { { 14, 2, 1258, 802 }, { 0, 0, 1280, 800 }, true, { 11, 0, 1258, 800 } },
        { { 0, 0, 1250, 768 }, { 0, 0, 1280, 800 }, true, { 15, 16, 1250, 768 } },
        // A panel on top, a laptop screen: cut to the area.
        { { 0, 0, 1250, 768 }, { 0, 32, 1366, 736 }, true, { 58, 32, 1250, 736 } },
        // Smaller than the smallest window: the smallest, from the top-left corner.
        { { 0, 0, 1250, 768 }, { 0, 27, 1024, 573 }, true, { 0, 27, 1175, 650 } },
        // A saved place kept where the window fits there, moved in where it does not.
        { { 100, 50, 1250, 768 }, { 0, 0, 1920, 1080 }, false, { 100, 50, 1250, 768 } },
        { { 1500, 900, 1250, 768 }, { 0, 0, 1920, 1080 }, false, { 670, 312, 1250, 768 } },
        { { -300, -40, 1250, 768 }, { 0, 0, 1920, 1080 }, false, { 0, 0, 1250, 768 } },
        // On a second screen to the right.
        { { 1900, 10, 1250, 768 }, { 1920, 0, 1280, 1024 }, false, { 1920, 10, 1250, 768 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(noeStartWindowBounds(c.wanted, c.area, minimum, c.centre), c.expected)
            << c.wanted.toString() << " in " << c.area.toString();

    // Every area from 800 x 500 to 2600 x 1600 and every place: inside
    // wherever the smallest window fits, never below it, never above the size asked.
    for (int aw = 800; aw <= 2600; aw += 37)
        for (int ah = 500; ah <= 1600; ah += 29)
            for (const R wanted : { R(-500, -500, 1250, 768), R(3000, 3000, 1250, 768), R(7, 9, 3120, 3120) })
                for (const bool centre : { false, true })
                {
                    const R area(13, 27, aw, ah);
                    const R got = noeStartWindowBounds(wanted, area, minimum, centre);
                    ASSERT_GE(got.getWidth(), minimum.x);
                    ASSERT_GE(got.getHeight(), minimum.y);
                    ASSERT_LE(got.getWidth(), std::max(minimum.x, wanted.getWidth()));
                    ASSERT_LE(got.getHeight(), std::max(minimum.y, wanted.getHeight()));
                    ASSERT_EQ(got.getTopLeft(), area.getConstrainedPoint(got.getTopLeft())) << area.toString();
                    if (aw >= minimum.x && ah >= minimum.y)
                    {
                        ASSERT_TRUE(area.contains(got)) << got.toString() << " in " << area.toString();
                    }
                }
}
} // namespace
