// The standard report names the error's number and text; host errors map onto the numbers.
#include "host/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace host {
namespace {

// Pins the report's exact wording and the errno mapping, with the expected numbers written as
// literals, so that a changed enum value fails here too. The mapping runs from one table through
// one loop.
TEST(ErrorReport, NamesTextAndNumber) {
  EXPECT_EQ(ErrorReport(61), "Disk full (error 61)");
  EXPECT_EQ(ErrorReport(53), "File not found (error 53)");
  // 245 has no text of its own, so the fallback phrase must still carry the number.
  EXPECT_EQ(ErrorReport(245), "Unprintable error (error 245)");
}

TEST(DosErrorFromErrnoTest, MapsHostErrorsOntoPlatformNumbers) {
  static const struct {
    int error;
    bool parent_missing;
    int number;
  } kCases[] = {
      {ENOENT, false, 53}, {ENOENT, true, 76},        {ENOTDIR, true, 76}, {ENOTDIR, false, 75},
      {EACCES, false, 70}, {EPERM, false, 70},        {EROFS, false, 70},  {ENOSPC, false, 61},
      {EDQUOT, false, 61}, {EFBIG, false, 61},        {EIO, false, 57},    {EMFILE, false, 67},
      {ENFILE, false, 67}, {ENAMETOOLONG, false, 64}, {EINVAL, false, 64}, {EILSEQ, false, 64},
      {EISDIR, false, 75}, {EBUSY, false, 75},
  };
  for (const auto& c : kCases) {
    // Names the errno and the parent flag in a failure, since the table's rows share one
    // expectation.
    SCOPED_TRACE(std::to_string(c.error) + (c.parent_missing ? " parent missing" : ""));
    EXPECT_EQ(DosErrorFromErrno(c.error, c.parent_missing), c.number);
  }
}

}  // namespace
}  // namespace host
