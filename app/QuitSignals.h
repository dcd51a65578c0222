#pragma once
// The signals a desktop user or the session sends to end a program end the
// standalone application as its Quit does: the document is saved when it can
// be, and the process ends either way.
//  - SIGTERM: `kill`, a logout, a shutdown.
//  - SIGHUP: the terminal it was started from closes. Started under `nohup`
//    (SIGHUP ignored), it stays running, as nohup asks.
//  - SIGINT, SIGQUIT: Ctrl+C and Ctrl+\ in that terminal.
// The handler itself only writes a byte to a pipe; the message thread
// watches the pipe and runs the quit. While that quit is on its way, a
// second Ctrl+C or Ctrl+\ ends the process at once with the signal's default
// action (Ctrl+\ leaves a core dump where they are enabled); SIGTERM and
// SIGHUP, which the system sends in pairs (a logout sends both, a closing
// terminal's hang-up can arrive twice), let it finish. A quit that has not
// ended some seconds after the first signal is ended by SIGALRM.
#include <functional>

// Message thread, once the message manager runs. Returns false when the pipe
// or the handlers could not be set up (the signals then keep their defaults).
bool installQuitSignalHandlers(std::function<void()> quitOnMessageThread);
// Message thread; restores the default actions (an ignored SIGHUP stays ignored).
void removeQuitSignalHandlers();

// A write past the file-size limit (`ulimit -f`) fails with EFBIG and is
// reported like a full disk, instead of SIGXFSZ killing the process mid-save.
void ignoreFileSizeSignal();

// Seconds a quit started by a signal may take before the process is ended.
inline constexpr unsigned quitSignalGraceSeconds = 15;
