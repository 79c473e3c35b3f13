// Whole Command Mode runs on the in-memory host over listings and reports that the genuine
// samples do not show: names and folder paths holding "-", sizes and allocation units that no
// disk holds.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "driver/program.h"
#include "host/commands/dir_layout.h"
#include "host/hosts/memory_host.h"
#include "support/run_texts.h"
#include "support/scripted_run.h"

namespace driver {
namespace {

using host::MemoryHost;

using test_support::Heading;
using test_support::kFlat;
using test_support::kHeader;
using test_support::kRule;
using test_support::kTree;
const std::string kNoShortFiles =
    " Short files                  0                0       0.0        0 \n";

struct Entry {
  const char* base;
  const char* extension;
  std::uint64_t size;
};

/// A listing block in the long-name layout, as DIR writes it.
std::string Block(const std::string& folder, const std::vector<Entry>& entries) {
  std::string text;
  host::AppendDirectoryOf(text, folder);
  text += "\r\n";
  for (const Entry& e : entries) {
    std::string long_name = std::string(e.base) + "." + e.extension;
    host::AppendEntry(text, host::Personality::kWindows95,
                      {e.base, e.extension, false, e.size, {1999, 12, 31, 13, 0}, long_name});
  }
  host::AppendFileCount(text, host::Personality::kWindows95, entries.size(), 0);
  return text;
}

std::string Listing(const std::string& folder, const std::vector<Entry>& entries) {
  std::string text;
  host::AppendHeader(text, 'E', 0x12345678);
  text += Block(folder, entries);
  host::AppendFree(text, host::Personality::kWindows95, 0, 1000000);
  return text;
}

class ListingRun : public test_support::ScriptedRun {
 protected:
  void SetUp() override { System(host_); }
  static void System(MemoryHost& host) {
    host.OnCommand("ver > c:\\~tmp.tmp", {"\r\nWindows 95. [Version 4.00.950]\r\n\r\n", "", {}});
    host.OnCommand("set > c:\\tmp.tm~", {"PATH=C:\\WINDOWS\r\n", "", {}});
  }
};

const std::string kGiven4096 = " Selected Cluster Size ..... 4096 bytes";

// A single file whose name holds "-" is measured as that one file.
TEST_F(ListingRun, SingleFileWithADashInItsName) {
  Dir("E:\\DOCS\\MY-FILE.TXT", kFlat, Listing("E:\\DOCS", {{"MY-FILE", "TXT", 5000}}));
  EXPECT_EQ(RunTail("E:\\DOCS\\MY-FILE.TXT /4096"), 0);
  EXPECT_EQ(host_.out,
            Heading("E:\\DOCS\\MY-FILE.TXT", kGiven4096) + kHeader + kNoShortFiles +
                " Long files               8,192            3,192      39.0        1 \n" + kRule +
                " All files                8,192            3,192      39.0        1 \n");
  EXPECT_EQ(host_.commands.back(), std::string("dir E:\\DOCS\\MY-FILE.TXT") + kFlat);
}

// A pattern and a folder whose every name holds "-" find their files.
TEST_F(ListingRun, PatternAndFolderOfDashedNames) {
  const std::vector<Entry> entries = {{"MY-A", "TXT", 5000}, {"MY-B", "T-T", 100}};
  const std::string table =
      kHeader + " Short files              4,096            3,996      97.6        1 \n" +
      " Long files               8,192            3,192      39.0        1 \n" + kRule +
      " All files               12,288            7,188      58.5        2 \n";
  for (const std::string target : {"E:\\DOCS\\MY-*.*", "E:\\DOCS"}) {
    SCOPED_TRACE(target);
    host_.out.clear();
    Dir(target, kFlat, Listing("E:\\DOCS", entries));
    Dir(target, kTree, Listing("E:\\DOCS", entries));
    EXPECT_EQ(RunTail(target + " /4096"), 0);
    ASSERT_GE(host_.out.size(), table.size());
    EXPECT_EQ(host_.out.substr(host_.out.size() - table.size()), table);
    EXPECT_EQ(host_.commands.back(), "dir " + target + kTree);
  }
}

// The line that names a folder with a "-" at column 30 or later is no entry: the file is a
// single file, listed without the sub-folders that hold the same name.
TEST_F(ListingRun, FolderPathWithADashFarRight) {
  const std::string target = "E:\\AAAAAAAA\\BBBBBBBB\\CC-D\\FILE.TXT";
  Dir(target, kFlat, Listing("E:\\AAAAAAAA\\BBBBBBBB\\CC-D", {{"FILE", "TXT", 100}}));
  std::string tree = Listing("E:\\AAAAAAAA\\BBBBBBBB\\CC-D", {{"FILE", "TXT", 100}});
  tree += Block("E:\\AAAAAAAA\\BBBBBBBB\\CC-D\\SUB", {{"FILE", "TXT", 100}});
  Dir(target, kTree, tree);
  EXPECT_EQ(RunTail(target + " /4096"), 0);
  EXPECT_NE(
      host_.out.find(" All files                4,096            3,996      97.6        1 \n"),
      std::string::npos);
  EXPECT_EQ(host_.commands.back(), "dir " + target + kFlat);
}

// A size or a unit beyond single precision ends the run with the overflow error under the trap
// in force (the step trace shows it), never with infinity in the table; a unit that no
// allocation unit can be is not found.
TEST_F(ListingRun, SizesAndUnitsNoDiskHolds) {
  struct Case {
    const char* name;
    std::string size;  // the size field of the one file
    const char* tail;
    const char* unit_line;  // the disk-check report, for a tail without a size
    std::string out_end;
  };
  const std::string no_files = "\nNo file(s) found\nstep9; errtrap: Error No. 6 \n";
  const std::string not_detected = "Cluster size not detected --- selected size required.\n";
  const Case cases[] = {
      {"1E300 bytes", "1E300", "E:\\ /4096", nullptr, no_files},
      {"forty 9s", std::string(40, '9'), "E:\\ /4096", nullptr, no_files},
      {"a unit of 3.4E38 bytes", "300", "E:\\ //", "3.4E38 bytes in each allocation unit",
       no_files},
      {"a unit of -4096 bytes", "300", "E:\\ //", "-4,096 bytes in each allocation unit",
       not_detected},
      {"a unit of .5 bytes", "300", "E:\\ //", ".5 bytes in each allocation unit", not_detected},
      {"a unit of 1E-45 bytes", "300", "E:\\ //", "1E-45 bytes in each allocation unit",
       not_detected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.out.clear();
    const std::string padding(c.size.size() < 13 ? 13 - c.size.size() : 0, ' ');
    const std::string line = "HUGE     DAT " + padding + c.size + "  12-31-99  1:00p HUGE.DAT\r\n";
    const std::string listing = "\r\n V\r\n S\r\n Directory of E:\\\r\n\r\n" + line + line;
    Dir("E:\\", kFlat, listing);
    Dir("E:\\", kTree, listing);
    if (c.unit_line != nullptr) {
      host_.OnCommand("chkdsk E: > c:\\tempchk.tm~", {std::string(c.unit_line) + "\r\n", "", {}});
    }
    EXPECT_EQ(RunTail(c.tail + std::string(" D")), 1);
    ASSERT_GE(host_.out.size(), c.out_end.size());
    EXPECT_EQ(host_.out.substr(host_.out.size() - c.out_end.size()), c.out_end);
    EXPECT_EQ(host_.out.find("INF"), std::string::npos);
    EXPECT_EQ(host_.out.find("NAN"), std::string::npos);
    EXPECT_FALSE(host_.File("c:\\tempdir.tm~"));
  }
}

// A signal that arrives while any line of the run is read (the system report, the
// environment, the listings' checks, the evaluation pass) ends the run: the terminal given
// back, the listing deleted, no table.
TEST_F(ListingRun, SignalDuringAnyLineReadEndsTheRun) {
  std::vector<Entry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({"FILE", "TXT", 100u + static_cast<unsigned>(i)});
  const std::string listing = Listing("E:\\DOCS", entries);
  int interrupted = 0;
  for (int line = 1; line < 1000; ++line) {
    SCOPED_TRACE(line);
    MemoryHost host;
    System(host);
    test_support::ScriptDir(host, "E:\\DOCS", kFlat, listing);
    test_support::ScriptDir(host, "E:\\DOCS", kTree, listing);
    host.tail = "E:\\DOCS /4096";
    host.InterruptAtLine(line, SIGTERM);
    try {
      RunProgram(host);
      break;  // the run read fewer lines than that
    } catch (const host::Interrupted& signal) {
      EXPECT_EQ(signal.signal, SIGTERM);
    }
    ++interrupted;
    EXPECT_TRUE(host.left);
    EXPECT_EQ(host.out.find("File Type"), std::string::npos);
    EXPECT_FALSE(host.File("c:\\tempdir.tm~"));
  }
  EXPECT_GT(interrupted, 4 * 20);  // both checks and the pass of the main listing among them
}

}  // namespace
}  // namespace driver
