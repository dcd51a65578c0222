#pragma once
// SIGTERM and SIGINT (a logout, a session manager, `kill`, Ctrl+C) end the
// standalone application: the document is saved when it can be, and the
// process ends either way. The handler itself only writes a byte to a pipe;
// the message thread watches the pipe and runs the quit. A second signal, or
// a quit that has not ended some seconds after the first signal, ends the
// process at once with the signal's default action.
#include <functional>

// Message thread, once the message manager runs. Returns false when the pipe
// or the handlers could not be set up (the signals then keep their defaults).
bool installQuitSignalHandlers(std::function<void()> quitOnMessageThread);
// Message thread; restores the default actions.
void removeQuitSignalHandlers();

// A write past the file-size limit (`ulimit -f`) fails with EFBIG and is
// reported like a full disk, instead of SIGXFSZ killing the process mid-save.
void ignoreFileSizeSignal();

// Seconds a quit started by a signal may take before the process is ended.
inline constexpr unsigned quitSignalGraceSeconds = 15;
