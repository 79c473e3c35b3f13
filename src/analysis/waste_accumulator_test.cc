// The evaluation pass: Short and Long files at the cluster boundaries, files beyond 2 GiB,
// whole passes over genuine listings, and the pass's trace and errors.
#include "analysis/waste_accumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/listing_parser.h"
#include "host/dos_error.h"
#include "host/hosts/memory_host.h"
#include "host/text_line_reader.h"
#include "support/sample_totals.h"
#include "support/samples.h"

namespace analysis {
namespace {
using run::WasteTotals;

struct Category {
  float shortwasted;
  std::int64_t shortcount;
  float longwasted;
  std::int64_t longcount;
  float longclusters;
};

run::WasteTotals OneFile(float size, float clustersize) {
  run::WasteTotals totals;
  AddFile(totals, size, clustersize);
  return totals;
}

TEST(AddFile, ShortOrLongAtTheClusterBoundaries) {
  static const struct {
    float size, clustersize;
    Category expected;
  } kCases[] = {
      {1, 4096, {4095, 1, 0, 0, 0}},
      {4096, 4096, {0, 1, 0, 0, 0}},     // fills its one cluster
      {4097, 4096, {0, 0, 4095, 1, 2}},  // c + 1
      {8192, 4096, {0, 0, 0, 1, 2}},     // 2c
      {700, 512, {0, 0, 324, 1, 2}},     // remainder 188
      {0.5f, 512, {511.5f, 1, 0, 0, 0}},
      // Beyond 2 GiB the remainder still comes out right.
      {2147483648.0f, 4096, {0, 0, 0, 1, 524288}},
      {4294967295.0f, 4096, {0, 0, 0, 1, 1048576}},    // stored as 2^32
      {2500000000.0f, 4096, {0, 0, 1792, 1, 610352}},  // 610,351 x 4096 + 2,304
      {4294967295.0f, 32768, {0, 0, 0, 1, 131072}},
      // A disk report claiming clusters under half a byte must not divide by zero.
      {100, 0.25f, {0, 0, 0, 1, 400}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes in clusters of " + std::to_string(c.clustersize));
    const run::WasteTotals t = OneFile(c.size, c.clustersize);
    EXPECT_EQ(t.shortwasted, c.expected.shortwasted);
    EXPECT_EQ(t.shortcount, c.expected.shortcount);
    EXPECT_EQ(t.longwasted, c.expected.longwasted);
    EXPECT_EQ(t.longcount, c.expected.longcount);
    EXPECT_EQ(t.longclusters, c.expected.longclusters);
  }
}

TEST(AddFile, SumsStaySinglePrecisionAndCountsGoPast32767) {
  run::WasteTotals totals;
  totals.shortwasted = 16777216;  // 2^24: the next whole number has no single-precision value
  totals.shortcount = 32767;
  totals.longcount = 32767;
  AddFile(totals, 4095, 4096);
  AddFile(totals, 8193, 4096);
  EXPECT_EQ(totals.shortwasted, 16777216);
  EXPECT_EQ(totals.shortcount, 32768);
  EXPECT_EQ(totals.longcount, 32768);
}

// Values that single precision, or the 64-bit division, cannot hold raise the overflow error
// instead of reaching the table as infinity.
TEST(AddFile, SumsBeyondSinglePrecisionRaiseOverflow) {
  static const struct {
    float size, clustersize;
    WasteTotals start;
  } kCases[] = {
      {300, 3.4e38f, {.shortwasted = 3.4e38f}},  // Short: the wasted sum
      {1e30f, 4096, {.longclusters = 3.4e38f}},  // Long: the clusters
      {9.3e18f, 4096, {}},                       // beyond the 64-bit remainder
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.size) + " in " + std::to_string(c.clustersize));
    WasteTotals totals = c.start;
    try {
      AddFile(totals, c.size, c.clustersize);
      FAIL() << "no error";
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number, host::kOverflow);
    }
  }
  WasteTotals within;  // the largest size the remainder takes
  AddFile(within, 9.2e18f, 4096);
  EXPECT_EQ(within.longcount, 1);
}

TEST(FormTotals, AllocatedBytesBeyondSinglePrecisionRaiseOverflow) {
  static const WasteTotals kCases[] = {
      {.shortcount = 2},                                                 // 2 x 3.4E38 short
      {.longclusters = 2},                                               // 2 clusters of 3.4E38
      {.shortcount = 1, .longclusters = 1},                              // the sum of both
      {.shortwasted = 3.4e38f, .longwasted = 3.4e38f, .shortcount = 0},  // All files' waste
  };
  for (const WasteTotals& start : kCases) {
    WasteTotals totals = start;
    try {
      FormTotals(totals, 3.4e38f);
      FAIL() << "no error for " << start.shortcount << " " << start.longclusters;
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number, host::kOverflow);
    }
  }
  WasteTotals one{.shortwasted = 3.4e38f - 300, .shortcount = 1};
  FormTotals(one, 3.4e38f);
  EXPECT_EQ(one.allallocated, 3.4e38f);
}

using test_support::Sample;

/// The listing check, the pass and the totals over a listing, without a screen.
run::WasteTotals Evaluate(std::string_view listing, float clustersize, run::RunSettings& settings) {
  host::TextLineReader check(listing);
  settings.datecolumn = CheckLines(check).datecolumn;
  settings.clustersize = clustersize;
  host::TextLineReader pass(listing);
  run::WasteTotals totals;
  EvaluateLines(pass, settings, totals);
  FormTotals(totals, clustersize);
  return totals;
}

void ExpectTotals(const run::WasteTotals& t, const run::WasteTotals& expected) {
  EXPECT_EQ(t.shortwasted, expected.shortwasted);
  EXPECT_EQ(t.shortcount, expected.shortcount);
  EXPECT_EQ(t.shortallocated, expected.shortallocated);
  EXPECT_EQ(t.longwasted, expected.longwasted);
  EXPECT_EQ(t.longcount, expected.longcount);
  EXPECT_EQ(t.longclusters, expected.longclusters);
  EXPECT_EQ(t.longallocated, expected.longallocated);
  EXPECT_EQ(t.allcount, expected.allcount);
  EXPECT_EQ(t.allallocated, expected.allallocated);
}

TEST(EvaluateLines, GenuineShortNameListing) {
  run::RunSettings settings;
  const std::string listing = Sample("dir-msdos622-1.txt");
  const run::WasteTotals t = Evaluate(listing, 4096, settings);
  // The <DIR> line is no file.
  ExpectTotals(t, test_support::kMsDos622At4096);
  // 13 lines, each counted with 2 bytes for its line end, the file's 12 LF included.
  EXPECT_EQ(settings.bytesread, static_cast<float>(listing.size() + 13));
}

TEST(EvaluateLines, GenuineLongNameListingWithSubdirectories) {
  run::RunSettings settings;
  const run::WasteTotals t = Evaluate(Sample("dir-win95-s-1.txt"), 4096, settings);
  // Short: 512 bytes, 3,584 wasted. CREATIVE.TXT (0 bytes) and the <DIR> lines are no files.
  // Long, as clusters x 4096 + remainder -> wasted, clusters:
  //   1,070,208 = 261 x 4096 + 1,152 -> 2,944, 262     1,430,016 = 349 x 4096 +   512 -> 3,584, 350
  //      21,504 =   5 x 4096 + 1,024 -> 3,072,   6        11,264 =   2 x 4096 + 3,072 -> 1,024,   3
  //   1,889,280 = 461 x 4096 + 1,024 -> 3,072, 462       562,320 = 137 x 4096 + 1,168 -> 2,928, 138
  //     128,512 =  31 x 4096 + 1,536 -> 2,560,  32       380,928 =  93 x 4096         ->     0,  93
  //      57,600 =  14 x 4096 +   256 -> 3,840,  15
  //   wasted 23,024; clusters 1,361 = 5,574,656 bytes; 9 files.
  ExpectTotals(t, {.shortwasted = 3584,
                   .longwasted = 23024,
                   .shortcount = 1,
                   .longcount = 9,
                   .longclusters = 1361,
                   .allcount = 10,
                   .shortallocated = 4096,
                   .longallocated = 5574656,
                   .allallocated = 5578752});
}

TEST(EvaluateLines, DirectoriesAndEmptyFilesAreNoFiles) {
  run::RunSettings settings;
  const run::WasteTotals t = Evaluate(
      "\r\n\r\n\r\n"
      ".              <DIR>        06-28-96 11:31p\r\n"
      "CREATIVE TXT             0  06-29-96  8:43p\r\n"
      "USERS          <DIR>        06-28-96 11:31p\r\n",
      4096, settings);
  ExpectTotals(t, {});
}

TEST(EvaluateLines, StartsCountsAfreshAndAddsToTheWastedSums) {
  run::RunSettings settings;
  settings.datecolumn = 30;
  settings.clustersize = 512;
  run::WasteTotals totals{
      .shortwasted = 100, .longwasted = 200, .shortcount = 7, .longcount = 8, .longclusters = 9};
  host::TextLineReader lines("\r\n\r\n\r\nONE      TXT           700 05-31-94   6:22a\r\n");
  EvaluateLines(lines, settings, totals);
  EXPECT_EQ(totals.shortwasted, 100);
  EXPECT_EQ(totals.longwasted, 524);
  EXPECT_EQ(totals.shortcount, 0);
  EXPECT_EQ(totals.longcount, 1);
  EXPECT_EQ(totals.longclusters, 2);
}

// A date column that no line of a listing can reach (a check over a line of 3 GB) matches no
// line instead of being cut to an int.
TEST(EvaluateLines, DateColumnBeyondAnyLineMatchesNothing) {
  run::RunSettings settings;
  settings.datecolumn = 3e9f;
  settings.clustersize = 512;
  run::WasteTotals totals;
  host::TextLineReader lines("\r\n\r\n\r\nONE      TXT           700 05-31-94   6:22a\r\n");
  EvaluateLines(lines, settings, totals);
  EXPECT_EQ(totals.longcount, 0);
  EXPECT_EQ(totals.shortcount, 0);
}

TEST(FormTotals, CountsAndBytesAllocated) {
  run::WasteTotals totals{.shortcount = 3, .longcount = 2, .longclusters = 7};
  FormTotals(totals, 32768);
  EXPECT_EQ(totals.allcount, 5);
  EXPECT_EQ(totals.shortallocated, 98304);
  EXPECT_EQ(totals.longallocated, 229376);
  EXPECT_EQ(totals.allallocated, 327680);
}

TEST(EvaluationPass, DebugTraceOfThePassAndItsErrors) {
  host::MemoryHost host;
  std::string listing;
  for (int i = 0; i < 400; ++i) listing += "FILE     TXT           700 05-31-94   6:22a\r\n";
  host.PutFile("c:\\tempdir.tm~", listing);
  run::Run run{host};
  run.settings.datecolumn = 30;
  run.settings.clustersize = 4096;
  run.settings.cmdmode = true;
  run.settings.debugmode = true;
  EvaluationPass(run);
  EXPECT_EQ(run.settings.tracetext, "step9");
  FormTotals(run);
  EXPECT_EQ(run.settings.tracetext, "step10");
  EXPECT_EQ(run.totals.shortallocated, 400 * 4096);

  host.Fail(host::MemoryHost::Op::kReadLine, "c:\\tempdir.tm~", host::kDeviceIoError);
  try {
    EvaluationPass(run);
    FAIL() << "no error";
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number, host::kDeviceIoError);
    EXPECT_EQ(run.settings.tracetext, "step9");
  }
  host.Delete("c:\\tempdir.tm~");
  try {
    EvaluationPass(run);
    FAIL() << "no error";
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number, host::kFileNotFound);
    EXPECT_EQ(run.settings.tracetext, "step8");
    EXPECT_EQ(run.totals.shortcount, 0);
  }
}

}  // namespace
}  // namespace analysis
