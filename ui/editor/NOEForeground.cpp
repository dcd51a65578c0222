#include "ui/editor/NOEForeground.h"

#include <algorithm>

// JUCE's own X declarations: its display, its Xlib entry points and its lock.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

NOEFocusHolder noeFocusHolderOf(const std::vector<uint64_t>& focusAndAncestors, const std::vector<uint64_t>& ours,
                                const std::vector<uint64_t>& aroundOurs)
{
    if (focusAndAncestors.empty())
        return NOEFocusHolder::nobody;
    for (const auto window : focusAndAncestors)
        if (std::find(ours.begin(), ours.end(), window) != ours.end())
            return NOEFocusHolder::thisProgram;
    // A window manager that gives the focus to the frame around our window.
    if (std::find(aroundOurs.begin(), aroundOurs.end(), focusAndAncestors.front()) != aroundOurs.end())
        return NOEFocusHolder::thisProgram;
    return NOEFocusHolder::anotherProgram;
}

NOEFocusHolder noeDisplayFocusHolder()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return NOEFocusHolder::nobody;
    std::vector<uint64_t> ours;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer(i))
            ours.push_back((uint64_t) (juce::pointer_sized_uint) peer->getNativeHandle());

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ::Window root = x->xDefaultRootWindow(display);
    ::Window focus = None;
    int revert = 0;
    x->xGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot)
    {
        // The keys go to the window under the pointer.
        ::Window pointerRoot = None, child = None;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        focus = x->xQueryPointer(display, root, &pointerRoot, &child, &rx, &ry, &wx, &wy, &mask) ? child : None;
    }
    // A window and its parents below the root: a few levels at most (a
    // window manager's frame, an embedded window).
    const auto ancestry = [&](::Window from)
    {
        std::vector<uint64_t> chain;
        for (::Window w = from; w != None && w != root && chain.size() < 64;)
        {
            chain.push_back((uint64_t) w);
            ::Window treeRoot = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (!x->xQueryTree(display, w, &treeRoot, &parent, &children, &count))
                break;
            if (children != nullptr)
                x->xFree(children);
            w = parent;
        }
        return chain;
    };
    const auto chain = ancestry(focus);
    auto holder = noeFocusHolderOf(chain, ours);
    if (holder != NOEFocusHolder::anotherProgram)
        return holder;
    std::vector<uint64_t> around;
    for (const auto window : ours)
    {
        const auto up = ancestry((::Window) window);
        around.insert(around.end(), up.begin() + (up.empty() ? 0 : 1), up.end());
    }
    return noeFocusHolderOf(chain, ours, around);
#else
    return NOEFocusHolder::nobody;
#endif
}
