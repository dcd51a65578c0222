// X events that another request's reply brought into Xlib's queue are still
// handled: JUCE reads its connection only when the socket is readable, and a
// close request read that way would wait for the next byte from the server,
// for ever on an idle program.
#include "app/X11Helpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

bool prepareBareXDisplay();
int queueCloseRequestBehindAReply(unsigned long window);

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
struct ClosableWindow : juce::Component
{
    ClosableWindow()
    {
        setSize(200, 100);
        addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
        setVisible(true);
    }
    ~ClosableWindow() override { removeFromDesktop(); }
    void userTriedToCloseWindow() override { closeRequested = true; }
    bool closeRequested = false;
};
} // namespace

TEST(X11QueuedEvents, ACloseRequestReadWithAnotherReplyIsHandled)
{
    if (!prepareBareXDisplay() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    ClosableWindow window;
    X11QueuedEventDispatcher dispatcher;
    int queued = -1;
    // From a message, as the program's own round trips come.
    juce::MessageManager::callAsync(
        [&] { queued = queueCloseRequestBehindAReply((unsigned long) (juce::pointer_sized_uint) window.getWindowHandle()); });
    // The program's loop: whatever is ready, until the request is handled
    // (a generous limit; without the dispatcher it would never be).
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (!window.closeRequested && juce::Time::getMillisecondCounter() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    EXPECT_GT(queued, 0) << "the close request was not left in Xlib's queue: the case is not made";
    EXPECT_TRUE(window.closeRequested);
}
