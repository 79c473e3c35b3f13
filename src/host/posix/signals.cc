// The signal handlers: a mark for the signals that end a run, terminal restoration for crashes.
#include "host/posix/signals.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>

namespace host {
namespace {

volatile std::sig_atomic_t pending_signal = 0;
std::atomic<const CrashRestore*> crash_restore{nullptr};
static_assert(std::atomic<const CrashRestore*>::is_always_lock_free);
std::atomic<void (*)()> crash_cleanup{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

constexpr std::array kEndSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
std::array<struct sigaction, kCrashSignals.size()> previous_crash_actions{};
bool crash_handlers_installed = false;
constexpr std::size_t kAlternateStack = 64 * 1024;

extern "C" void OnEndSignal(int signal) {
  pending_signal = signal;
}

extern "C" void OnCrashSignal(int signal) {
  if (const CrashRestore* restore = crash_restore.exchange(nullptr); restore != nullptr) {
    const char* bytes = restore->reset.data();
    std::size_t left = restore->reset_size;
    while (left > 0) {
      const ssize_t n = write(restore->fd, bytes, left);
      if (n <= 0) break;
      bytes += n;
      left -= static_cast<std::size_t>(n);
    }
    if (restore->has_modes) tcsetattr(restore->fd, TCSANOW, &restore->modes);
  }
  if (void (*cleanup)() = crash_cleanup.load(); cleanup != nullptr) cleanup();
  // The handler that was there before (a sanitizer's, or the default) sees the crash: a
  // fault happens again on return, a raised signal is raised again.
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == signal) sigaction(signal, &previous_crash_actions[i], nullptr);
  }
  raise(signal);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction end {};
  end.sa_handler = OnEndSignal;
  sigemptyset(&end.sa_mask);
  end.sa_flags = SA_RESTART;  // file operations go on; the key poll times out and sees the mark
  for (int signal : kEndSignals) sigaction(signal, &end, nullptr);

  if (crash_handlers_installed) return;
  // A stack overflow still reaches the handler: it runs on a stack of its own.
  // The stack lives as long as the process, in static storage.
  alignas(16) static char alternate_stack[kAlternateStack];
  stack_t alternate{};
  alternate.ss_size = kAlternateStack;
  alternate.ss_sp = alternate_stack;
  const bool on_stack = alternate.ss_sp != nullptr && sigaltstack(&alternate, nullptr) == 0;
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = static_cast<int>(SA_RESETHAND | (on_stack ? SA_ONSTACK : 0));
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &crash, &previous_crash_actions[i]);
  }
  crash_handlers_installed = true;
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

const volatile std::sig_atomic_t* InterruptFlag() {
  return &pending_signal;
}

int PendingSignal() {
  return pending_signal;
}

void SetCrashRestore(const CrashRestore* restore) {
  crash_restore.store(restore);
}

void SetCrashCleanup(void (*cleanup)()) {
  crash_cleanup.store(cleanup);
}

}  // namespace host
