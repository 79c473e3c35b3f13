// Tests of the signal handlers, each in a child process of its own.
#include "host/posix/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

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

TEST(SignalsDeathTest, CrashRestoresTheTerminalAndStillCrashes) {
  EXPECT_EXIT(
      {
        static CrashRestore restore;
        restore.fd = STDERR_FILENO;
        constexpr std::string_view kText = "terminal restored\n";
        kText.copy(restore.reset.data(), kText.size());
        restore.reset_size = kText.size();
        SetCrashRestore(&restore);
        InstallSignalHandlers();
        InstallSignalHandlers();  // a second time changes nothing
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "terminal restored");
}

}  // namespace
}  // namespace host
