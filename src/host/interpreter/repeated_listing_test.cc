// A flat DIR run twice into the same file: the second run leaves the file as it is only while
// nothing the listing shows, or the file itself, has changed.
#include "host/interpreter/repeated_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/interpreter/command_interpreter.h"
#include "support/stand_in.h"
#include "support/temp_tree.h"

namespace host {
namespace {

class Recorder : public InterpreterOutput {
 public:
  std::vector<std::string> messages;
  void Out(std::string_view) override {}
  void Message(std::string_view line) override { messages.emplace_back(line); }
};

constexpr char kFlat[] = "dir d:\\ /a /-s > c:\\tempdir.tm~";

class RepeatedListingTest : public testing::Test {
 protected:
  void SetUp() override {
    data_.Put("a.txt", "12345");
    mkdir(data_.Path("sub").c_str(), 0755);
    data_.Put("sub/b.txt", "x");
    drives_.Map('C', scratch_.root());
    drives_.Map('D', data_.root());
    WaitForTheClock();
  }

  // Lets the coarse clock pass the last change of the trees, as a real run meets folders
  // changed long before it.
  static void WaitForTheClock() {
    timespec start{};
    clock_gettime(CLOCK_REALTIME, &start);
    timespec now{};
    do {
      usleep(1000);
      clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < start.tv_sec ||
             (now.tv_sec == start.tv_sec && now.tv_nsec <= start.tv_nsec));
  }

  // Grows a.txt without touching its folder: only a new listing shows the new size.
  void GrowBehindItsBack() { data_.Put("a.txt", "1234567890"); }
  bool ShowsGrownSize() { return scratch_.Get("tempdir.tm~").find("   10 ") != std::string::npos; }

  test_support::TempTree scratch_{"repeat-c"};
  test_support::TempTree data_{"repeat-d"};
  DriveTable drives_;
  InterpreterOptions options_;
  Recorder output_;
  CommandInterpreter interpreter_{drives_, options_, output_};
};

TEST_F(RepeatedListingTest, SameFlatListingIntoAnUntouchedFileIsNotTakenAgain) {
  interpreter_.Run(kFlat);
  const std::string first = scratch_.Get("tempdir.tm~");
  ASSERT_NE(first.find("A        TXT"), std::string::npos);
  GrowBehindItsBack();
  interpreter_.Run(kFlat);
  EXPECT_EQ(scratch_.Get("tempdir.tm~"), first);
  interpreter_.Run(kFlat);
  EXPECT_EQ(scratch_.Get("tempdir.tm~"), first);
  EXPECT_TRUE(output_.messages.empty());
}

TEST_F(RepeatedListingTest, AnyChangeBetweenTheRunsListsAgain) {
  const struct {
    const char* name;
    std::function<void()> change;
    const char* line;  // the second line, when it is not the first one again
  } kCases[] = {
      {"an entry added to the folder", [this] { data_.Put("new.txt", ""); }, nullptr},
      {"an entry removed",
       [this] {
         unlink(data_.Path("sub/b.txt").c_str());
         rmdir(data_.Path("sub").c_str());
       },
       nullptr},
      {"the file written by someone else", [this] { scratch_.Put("tempdir.tm~", "stale"); },
       nullptr},
      {"the file removed", [this] { unlink(scratch_.Path("tempdir.tm~").c_str()); }, nullptr},
      {"another command between", [this] { interpreter_.Run("ver > c:\\ver.txt"); }, nullptr},
      {"the program writing a file itself", [this] { interpreter_.ForgetListing(); }, nullptr},
      {"another DIRCMD", [] { setenv("DIRCMD", "/-p", 1); }, nullptr},
      {"the same listing with /S", nullptr, "dir d:\\ /a /s > c:\\tempdir.tm~"},
      {"the same listing appended", nullptr, "dir d:\\ /a /-s >> c:\\tempdir.tm~"},
      {"the same listing written otherwise", nullptr, "dir d:\\ /a /-s >  c:\\tempdir.tm~"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedEnvironment environment;
    environment.Set("DIRCMD", nullptr);
    interpreter_.ForgetListing();
    data_.Put("a.txt", "12345");
    mkdir(data_.Path("sub").c_str(), 0755);
    data_.Put("sub/b.txt", "x");
    unlink(data_.Path("new.txt").c_str());
    WaitForTheClock();
    interpreter_.Run(kFlat);
    ASSERT_FALSE(ShowsGrownSize());
    GrowBehindItsBack();
    if (c.change) c.change();
    interpreter_.Run(c.line != nullptr ? c.line : kFlat);
    EXPECT_TRUE(ShowsGrownSize());
  }
}

TEST_F(RepeatedListingTest, ListingOfTheFilesOwnFolderIsAlwaysTakenAgain) {
  // Its own entry shows the time the second run empties it.
  scratch_.Put("a.txt", "12345");
  scratch_.Put("tempdir.tm~", "");
  WaitForTheClock();
  const char* const line = "dir c:\\ /a > c:\\tempdir.tm~";
  interpreter_.Run(line);
  scratch_.Put("a.txt", "1234567890");
  interpreter_.Run(line);
  EXPECT_NE(scratch_.Get("tempdir.tm~").find("   10 "), std::string::npos);
}

TEST_F(RepeatedListingTest, ListingWithAMessageRunsAgainAndSaysItAgain) {
  const char* const line = "dir d:\\*.none > c:\\tempdir.tm~";
  interpreter_.Run(line);
  interpreter_.Run(line);
  EXPECT_EQ(output_.messages, (std::vector<std::string>{"File not found", "File not found"}));
}

TEST_F(RepeatedListingTest, StandInInterpreterRunsEveryLineEveryTime) {
  options_.comspec = test_support::StandIn(data_.Path("command.sh"),
                                           "printf '%s\\n' \"$2\" >> " + data_.Path("lines"));
  CommandInterpreter stand_in(drives_, options_, output_);
  stand_in.Run(kFlat);
  stand_in.Run(kFlat);
  EXPECT_EQ(data_.Get("lines"), std::string(kFlat) + "\n" + kFlat + "\n");
}

}  // namespace
}  // namespace host
