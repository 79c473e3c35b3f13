// SET's environment listing.
#include "host/commands/dos_set.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(SetTest, ListsEntriesInOrderWithCrLf) {
  const char* environment[] = {"PATH=/usr/bin", "DIRCMD=/O /V", "EMPTY=", nullptr};
  EXPECT_EQ(SetListing(environment), "PATH=/usr/bin\r\nDIRCMD=/O /V\r\nEMPTY=\r\n");
}

TEST(SetTest, EmptyEnvironmentListsNothing) {
  const char* environment[] = {nullptr};
  EXPECT_EQ(SetListing(environment), "");
}

// A value holding a line break must not start a line of its own that a reader could take
// for another variable.
TEST(SetTest, TextIsCodePage437AndLineBreaksStayInsideTheirEntry) {
  const char* environment[] = {"NAME=caf\xC3\xA9 \xE2\x82\xAC", "X=a\nDIRCMD=/V\r", nullptr};
  EXPECT_EQ(SetListing(environment), "NAME=caf\x82 ?\r\nX=a?DIRCMD=/V?\r\n");
}

}  // namespace
}  // namespace host
