// The signals that end a run: SIGINT, SIGTERM and SIGHUP only leave a mark that the key read
// and long commands check, so the run ends through its ordinary exit with the terminal
// restored; crash signals restore the terminal and then crash as they would have.
#pragma once

#include <csignal>

namespace host {

/// Installs the handlers (again without harm). Call before the full screen starts, so the
/// terminal library keeps its hands off SIGINT and SIGTERM.
void InstallSignalHandlers();

/// The number of the last SIGINT, SIGTERM or SIGHUP received; 0 while none came.
const volatile std::sig_atomic_t* InterruptFlag();
int PendingSignal();

/// What a crash signal calls before the crash goes on (the curses renderer's endwin); only
/// async-signal-tolerant work. nullptr removes it.
using RestoreHook = void (*)();
void SetRestoreHook(RestoreHook hook);

}  // namespace host
