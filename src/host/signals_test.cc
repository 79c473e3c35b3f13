// Tests of the signal handlers, each in a child process of its own.
#include "host/signals.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(SignalsDeathTest, EndSignalsOnlyLeaveTheirNumber) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          raise(signal);
          _exit(PendingSignal() == signal && *InterruptFlag() == signal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

void WriteRestored() {
  constexpr char kText[] = "terminal restored\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
}

TEST(SignalsDeathTest, CrashRestoresTheTerminalAndStillCrashes) {
  EXPECT_EXIT(
      {
        SetRestoreHook(WriteRestored);
        InstallSignalHandlers();
        InstallSignalHandlers();  // a second time changes nothing
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "terminal restored");
}

}  // namespace
}  // namespace host
