// One folder's listing: a folder read as a stream, a window of names at a time, is listed
// exactly as the same folder held whole, as DIR's text and as the walk's records.
#include "host/commands/folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_selection.h"
#include "host/commands/dir_switches.h"
#include "host/commands/walk_records.h"
#include "host/files/drive_table.h"
#include "support/captured_output.h"
#include "support/temp_tree.h"

namespace host {
namespace {

struct Listing {
  std::string out;
  std::vector<std::string> below;  // the sub-folders to walk, host name and short name
  DirCounts counts;
  std::uint64_t met = 0;
};

// The walk's events as text, one line each.
struct EventText : WalkReceiver {
  void Folder(std::string_view path) override { (text += "D ") += std::string(path) + "\n"; }
  void Entry(const WalkEntry& entry) override {
    text += (entry.folder ? "d " : "f ") + std::string(entry.name) + " " +
            std::to_string(entry.size) + "\n";
  }
  void Unreadable(std::string_view, int) override { text += "!\n"; }
  std::string text;
};

// Lists the folder at `path` with `arguments` (switches, and a pattern as the target), a
// folder of more than `stream_above` names read as a stream; with `records` as the walk's
// records, given as their events.
Listing ListOnce(const std::string& path, const std::string& arguments, Personality personality,
                 std::size_t stream_above, unsigned helpers = 1, bool records = false) {
  const DirArguments parsed = ParseDirArguments("", arguments);
  DriveTable drives;
  test_support::CapturedOutput output;
  CommandContext context{drives, personality, output};
  DirSelection selection(parsed.switches, personality);
  selection.TakePattern(SplitTarget(parsed.target));
  EventText events;
  FolderListingSettings settings(context, parsed.switches, selection, helpers,
                                 records ? &events : nullptr);
  settings.stream_above = stream_above;
  settings.stream_window = stream_above;
  FolderLister lister(settings, ListingThread::kWriter);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FolderLevel level;
  Listing listing;
  EXPECT_EQ(lister.List(FolderJob{fd, "C:\\TOP", 946684800, 946684800, false}, level, listing.out),
            Listed::kWhole);
  close(fd);
  listing.out.insert(0, output.out);
  if (records) {
    HandRecords(listing.out, events);
    listing.out = events.text;
  }
  for (const std::uint32_t i : level.below)
    listing.below.push_back(std::string(level.names.Name(i)) + " " +
                            std::string(level.short_names[i].view()));
  listing.counts = level.counts;
  listing.met = level.met;
  return listing;
}

TEST(FolderListing, AFolderReadAsAStreamIsListedAsTheFolderHeldWhole) {
  test_support::TempTree tree("stream");
  test_support::ScopedEnvironment env;
  env.Set("TZ", "UTC");
  tzset();
  const std::string top = tree.Path("top");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    names.push_back("Long File Name " + std::to_string(i) + ".text");   // ~N tails
    names.push_back("f" + std::to_string(i) + ".txt");                  // valid, other case
    if (i % 3 == 0) names.push_back("F" + std::to_string(i) + ".TXT");  // and its exact twin
    if (i % 7 == 0) names.push_back(".hidden" + std::to_string(i));
    if (i % 11 == 0) names.push_back("LONGFI~" + std::to_string(i + 1) + ".TEX");  // a real tail
  }
  for (const std::string& name : names) {
    const int fd = open((top + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(name.size() * 100)), 0);
    close(fd);
  }
  for (const char* folder : {"Sub Folder One", "SUB2", "sub3", ".hidden folder"})
    ASSERT_EQ(mkdir((top + "/" + folder).c_str(), 0755), 0);
  for (const char* arguments :
       {"/s", "/a /s", "/a", "/s /b", "/ad /s", "*.TXT /s", "*.text /a", "F1*.* /l", "/-s /a:-d"}) {
    for (const Personality personality : {Personality::kWindows95, Personality::kMsDos622}) {
      for (const bool records : {false, true}) {
        SCOPED_TRACE(std::string(arguments) +
                     (personality == Personality::kMsDos622 ? " 6.22" : " 95") +
                     (records ? " records" : ""));
        const Listing whole = ListOnce(top, arguments, personality, 1 << 16, 1, records);
        ASSERT_FALSE(whole.out.empty());
        for (const std::size_t window : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
          const Listing streamed = ListOnce(top, arguments, personality, window, 1, records);
          EXPECT_EQ(streamed.out, whole.out) << window;
          EXPECT_EQ(streamed.below, whole.below) << window;
          EXPECT_EQ(streamed.counts.files, whole.counts.files);
          EXPECT_EQ(streamed.counts.directories, whole.counts.directories);
          EXPECT_EQ(streamed.counts.bytes, whole.counts.bytes);
          EXPECT_EQ(streamed.counts.listed, whole.counts.listed);
          EXPECT_EQ(streamed.counts.blocks, whole.counts.blocks);
          EXPECT_EQ(streamed.met, whole.met);
        }
      }
    }
  }
}

// Windows wide enough to be looked at and written in pieces on several threads: the pieces
// are put out in order.
TEST(FolderListing, AStreamedFolderWrittenOnSeveralThreadsKeepsItsOrder) {
  test_support::TempTree tree("streamwide");
  test_support::ScopedEnvironment env;
  env.Set("TZ", "UTC");
  tzset();
  const std::string top = tree.Path("top");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  for (int i = 0; i < 9000; ++i) {
    const std::string name = i % 4 == 0 ? "Report number " + std::to_string(i) + ".docx"
                                        : "r" + std::to_string(i) + ".txt";
    const int fd = open((top + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(ftruncate(fd, i % 1000), 0);
    close(fd);
  }
  ASSERT_EQ(mkdir((top + "/below").c_str(), 0755), 0);
  for (const char* arguments : {"/s /a", "/b", "/s /a records"}) {
    SCOPED_TRACE(arguments);
    std::string switches = arguments;
    const bool records = switches.ends_with(" records");
    if (records) switches.resize(switches.size() - 8);
    const Listing whole = ListOnce(top, switches, Personality::kWindows95, 1 << 16, 1, records);
    const Listing streamed = ListOnce(top, switches, Personality::kWindows95, 4096, 4, records);
    EXPECT_TRUE(streamed.out == whole.out);
    EXPECT_EQ(streamed.below, whole.below);
    EXPECT_EQ(streamed.counts.bytes, whole.counts.bytes);
    EXPECT_EQ(streamed.met, whole.met);
  }
}

}  // namespace
}  // namespace host
