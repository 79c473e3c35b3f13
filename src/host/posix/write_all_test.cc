// Writing a whole buffer: through short writes to a pipe, and the failures said with errno.
#include "host/posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "host/posix/unique_fd.h"

namespace host {
namespace {

TEST(WriteAll, WritesEveryByteAndSaysWhyItCannot) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  const std::string text(1 << 20, 'w');  // more than a pipe holds: the writes come short
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(read_end.get(), buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(WriteAll(write_end.get(), text));
  write_end.reset();
  reader.join();
  EXPECT_EQ(got, text);

  const UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  errno = 0;
  EXPECT_FALSE(WriteAll(full.get(), "x"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write: nothing fails
}

}  // namespace
}  // namespace host
