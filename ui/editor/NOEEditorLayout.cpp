#include "ui/editor/NOEEditorLayout.h"

#include <algorithm>

NOEWindowLayout computeWindowLayout(int w, int h, bool menuBar, bool keyboard)
{
    using std::max;
    using std::min;
    NOEWindowLayout L;
    w = max(0, w);
    int H = max(0, h);
    int top = 0;
    if (menuBar)
    {
        const int m = min(H, 24);
        L.menuBar = { 0, 0, w, m };
        H -= m;
        const int b = min(w, 200);
        L.textLogo = { w + 4 - b - (200 - b) / 2, (m - 18) / 2 + 4, 192, 10 };
        top = m;
    }
    if (keyboard)
    {
        const int k = min(H, 48);
        H -= k;
        L.keyboard = { 0, top + H, w, k };
    }
    const int s = min(H, 24);
    H -= s;
    L.statusBar = { 0, top + H, w, s };
    const int t = min(H, 32);
    L.toolbar = { 0, top, w, t };
    const int y0 = top + t;
    H -= t;
    const int l = min(w, 94);
    L.productLogo = { w - l + 4, top + 4, max(0, l - 8), max(0, t - 8) };
    const int b = min(w, 194);
    L.bankList = { 0, y0, b, H };
    const int R = w - b;
    const int v = min(H, 80);
    const int r = min(R, 200);
    const int s1 = min(H, 40);
    L.scope1 = { w - r, y0, r, s1 };
    L.scope2 = { w - r, y0 + s1, r, v - s1 };
    L.signalView = { b, y0, R - r, v };
    L.viewContainer = { b, y0 + v, R, H - v };
    return L;
}

juce::Rectangle<int> noeStartWindowBounds(juce::Rectangle<int> wanted, juce::Rectangle<int> area,
                                          juce::Point<int> minimum, bool centre)
{
    const int w = std::max(minimum.x, std::min(wanted.getWidth(), area.getWidth()));
    const int h = std::max(minimum.y, std::min(wanted.getHeight(), area.getHeight()));
    int x = centre ? area.getX() + (area.getWidth() - w) / 2 : wanted.getX();
    int y = centre ? area.getY() + (area.getHeight() - h) / 2 : wanted.getY();
    // Right and bottom edges in first, then the top-left corner wins.
    x = std::max(area.getX(), std::min(x, area.getRight() - w));
    y = std::max(area.getY(), std::min(y, area.getBottom() - h));
    return { x, y, w, h };
}

void NOEWindowConstrainer::applyBoundsToComponent(juce::Component& component, juce::Rectangle<int> bounds)
{
    auto* window = component.getTopLevelComponent();
    if (dragging && window != nullptr && window->isOnDesktop())
    {
        const auto screen = window->getScreenBounds();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(screen))
        {
            // How far the window's right and bottom edges may still move out.
            const auto area = display->userArea;
            const int w = component.getWidth(), h = component.getHeight();
            if (bounds.getWidth() > w)
                bounds.setWidth(std::max({ w, getMinimumWidth(),
                                           std::min(bounds.getWidth(), w + area.getRight() - screen.getRight()) }));
            if (bounds.getHeight() > h)
                bounds.setHeight(std::max({ h, getMinimumHeight(),
                                            std::min(bounds.getHeight(), h + area.getBottom() - screen.getBottom()) }));
        }
    }
    juce::ComponentBoundsConstrainer::applyBoundsToComponent(component, bounds);
}
