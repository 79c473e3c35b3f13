// The signal handlers: a mark for the signals that end a run, terminal restoration for crashes.
#include "host/signals.h"

#include <array>
#include <cstdlib>

#include "host/own_files.h"

namespace host {
namespace {

volatile std::sig_atomic_t pending_signal = 0;
volatile RestoreHook restore_hook = nullptr;

constexpr std::array kEndSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
std::array<struct sigaction, kCrashSignals.size()> previous_crash_actions{};
bool crash_handlers_installed = false;
constexpr std::size_t kAlternateStack = 64 * 1024;

extern "C" void OnEndSignal(int signal) { pending_signal = signal; }

extern "C" void OnCrashSignal(int signal) {
  const RestoreHook hook = restore_hook;
  restore_hook = nullptr;
  if (hook != nullptr) hook();
  own_files::RemoveAll();
  // The handler that was there before (a sanitizer's, or the default) sees the crash: a
  // fault happens again on return, a raised signal is raised again.
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == signal) sigaction(signal, &previous_crash_actions[i], nullptr);
  }
  raise(signal);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction end{};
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
  struct sigaction crash{};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = static_cast<int>(SA_RESETHAND | (on_stack ? SA_ONSTACK : 0));
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &crash, &previous_crash_actions[i]);
  }
  crash_handlers_installed = true;
}

const volatile std::sig_atomic_t* InterruptFlag() { return &pending_signal; }

int PendingSignal() { return pending_signal; }

void SetRestoreHook(RestoreHook hook) { restore_hook = hook; }

}  // namespace host
