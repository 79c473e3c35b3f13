// The standard report names the error's number and text.
#include "host/dos_error.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ErrorReport, NamesTextAndNumber) {
  EXPECT_EQ(ErrorReport(61), "Disk full (error 61)");
  EXPECT_EQ(ErrorReport(53), "File not found (error 53)");
  EXPECT_EQ(ErrorReport(245), "Unprintable error (error 245)");
}

}  // namespace
}  // namespace host
