#pragma once
// SIGTERM and SIGINT (a logout, a session manager, `kill`, Ctrl+C) quit the
// standalone application the way closing its window does, so the document is
// saved. The handler itself only writes a byte to a pipe; the message thread
// watches the pipe and runs the quit.
#include <functional>

// Message thread, once the message manager runs. Returns false when the pipe
// or the handlers could not be set up (the signals then keep their defaults).
bool installQuitSignalHandlers(std::function<void()> quitOnMessageThread);
// Message thread; restores the default actions.
void removeQuitSignalHandlers();
