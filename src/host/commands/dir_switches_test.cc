// DIR's switches and target as read from DIRCMD and the arguments.
#include "host/commands/dir_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Runs the parser on whole command lines and compares the target, switches and error messages that
// come back.
TEST(ParseDirArguments, ReadsPresetThenArguments) {
  const DirArguments listing = ParseDirArguments("", "C:\\DATA/a /-w /-p /-o /-b /s");
  EXPECT_TRUE(listing.errors.empty());
  EXPECT_EQ(listing.target, "C:\\DATA");
  EXPECT_TRUE(listing.switches.subdirectories);
  // A bare /a clears both masks, so hidden entries are no longer excluded.
  EXPECT_EQ(listing.switches.excluded, 0u);
  EXPECT_EQ(listing.switches.order, "");

  const DirArguments quoted = ParseDirArguments("/O /S /B", "\"C:\\MY FILES/X\"/a /-S /-b");
  EXPECT_EQ(quoted.target, "C:\\MY FILES/X");
  // The preset turned /S and /B on; the arguments are read later, so their "-" forms win, while /O
  // is not mentioned again and keeps its default keys.
  EXPECT_FALSE(quoted.switches.subdirectories);
  EXPECT_FALSE(quoted.switches.bare);
  EXPECT_EQ(quoted.switches.order, "GN");

  const DirArguments attributes = ParseDirArguments("", "/A:H-D /o:-d");
  EXPECT_EQ(attributes.target, "");
  EXPECT_EQ(attributes.switches.required, unsigned{kAttributeHidden});
  EXPECT_EQ(attributes.switches.excluded, unsigned{kAttributeDirectory});
  EXPECT_EQ(attributes.switches.order, "-D");

  EXPECT_EQ(ParseDirArguments("", "/A /-A").switches.excluded,
            unsigned{kAttributeHidden | kAttributeSystem});
  // The second "-" comes while one is still pending, so it is looked up as a letter and refused.
  EXPECT_EQ(ParseDirArguments("", "C:\\ /A--H").errors,
            std::vector<std::string>{"Invalid switch - /A--H"});
  EXPECT_EQ(ParseDirArguments("", "/O:X").errors,
            std::vector<std::string>{"Invalid switch - /O:X"});
  EXPECT_TRUE(ParseDirArguments("", "/?").switches.help);
}

}  // namespace
}  // namespace host
