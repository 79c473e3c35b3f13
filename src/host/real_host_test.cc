// The real host's clock: local time, to the nearest second.
#include "host/real_host.h"

#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(LocalDateTime, RoundsToTheNearestSecond) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    long long seconds;
    long nanoseconds;
    DateTime expected;
  } const cases[] = {
      {86399, 499'999'999, {1970, 1, 1, 23, 59, 59}},
      {86399, 500'000'000, {1970, 1, 2, 0, 0, 0}},  // the date rounds with the time
      {1798000000, 0, {2026, 12, 23, 4, 26, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const DateTime t = LocalDateTime(c.seconds, c.nanoseconds);
    EXPECT_EQ(t.year, c.expected.year);
    EXPECT_EQ(t.month, c.expected.month);
    EXPECT_EQ(t.day, c.expected.day);
    EXPECT_EQ(t.hour, c.expected.hour);
    EXPECT_EQ(t.minute, c.expected.minute);
    EXPECT_EQ(t.second, c.expected.second);
  }
}

}  // namespace
}  // namespace host
