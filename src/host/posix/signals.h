// The signals that end a run: SIGINT, SIGTERM and SIGHUP only leave a mark that the key read
// and long commands check, so the run ends through its ordinary exit with the terminal
// restored; crash signals restore the terminal and then crash as they would have.
#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>

namespace host {

/// Installs the handlers (again without harm). Call before the full screen starts, so the
/// terminal library keeps its hands off SIGINT and SIGTERM.
void InstallSignalHandlers();

/// A write beyond the file-size limit (ulimit -f) fails as a full disk does instead of ending
/// the process by SIGXFSZ. Call before anything is written; programs the run starts get the
/// default back.
void IgnoreFileSizeSignal();

/// The number of the last SIGINT, SIGTERM or SIGHUP received; 0 while none came.
const volatile std::sig_atomic_t* InterruptFlag();
int PendingSignal();

/// What a crash gives back to the terminal before the crash goes on, prepared when the screen
/// starts: the bytes that reset the terminal and the modes it had before. The handler only
/// writes the bytes and sets the modes, both safe inside a signal handler.
struct CrashRestore {
  int fd = -1;
  std::array<char, 256> reset{};
  std::size_t reset_size = 0;
  bool has_modes = false;
  termios modes{};
};

/// The restore a crash carries out, until it is replaced; nullptr removes it. The record must
/// stay in place while it is set.
void SetCrashRestore(const CrashRestore* restore);

/// What a crash removes after the terminal is restored (the run's own scratch files), set by
/// the host that made them; it must be async-signal-safe. nullptr removes it.
void SetCrashCleanup(void (*cleanup)());

}  // namespace host
