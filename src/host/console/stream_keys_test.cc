// Tests of the stream form's key reading from a pipe and from a pseudo-terminal of the test's
// own.
#include "host/console/stream_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "host/keys.h"

namespace host {
namespace {

TEST(StreamKeysTest, PipeBytesAreKeysAndTheEndIsEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string bytes = "a\x1b[A\n\x1b";
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  StreamKeys keys(fds[0]);
  EXPECT_EQ(keys.Read(30), "a");
  EXPECT_EQ(keys.Read(30), keys::kUp);
  EXPECT_EQ(keys.Read(30), keys::kEnter);
  EXPECT_EQ(keys.Read(30), keys::kEsc);  // a lone Esc once nothing follows
  EXPECT_EQ(keys.Read(0), "");           // the pipe is still open: no key
  close(fds[1]);
  EXPECT_EQ(keys.Read(30), keys::kEsc);
  EXPECT_EQ(keys.Read(30), keys::kEsc);
  close(fds[0]);
}

TEST(StreamKeysTest, TerminalIsReadWithoutALineEndAndRestoredAfterEachRead) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

  StreamKeys keys(terminal);
  EXPECT_EQ(keys.Read(0), "");
  ASSERT_EQ(write(master, "x\x1bOQ", 4), 4);  // no line end: canonical mode would hold it
  EXPECT_EQ(keys.Read(200), "x");
  EXPECT_EQ(keys.Read(200), keys::kF2);
  termios mode{};
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  EXPECT_NE(mode.c_lflag & ICANON, 0u);
  EXPECT_NE(mode.c_lflag & ECHO, 0u);
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace host
