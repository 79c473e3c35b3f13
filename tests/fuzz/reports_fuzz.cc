// The reports of the other commands, as a foreign interpreter may give them, in whole Command
// Mode runs on the in-memory host: the disk-check report that gives the cluster size, the
// listing itself, and the version and environment reports. Every run ends with status 0, 1
// or 2, and every row of a table it prints holds figures only (never INF or NaN).
// The first byte picks the report; the rest is its text, and the other reports are genuine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/program.h"
#include "fuzz_check.h"
#include "host/dos_error.h"
#include "host/hosts/memory_host.h"
#include "probes/dircmd_check.h"
#include "probes/system_check.h"
#include "run/run_settings.h"

namespace {

constexpr const char* kListingCommand = "dir C:\\DATA /a /-w /-p /-o /-b /-s > c:\\tempdir.tm~";
constexpr const char* kChkdskCommand = "chkdsk C: > c:\\tempchk.tm~";
constexpr const char* kListing =
    "\r\n Volume in drive C is MS-DOS_6\r\n Volume Serial Number is 5B8F-88E6\r\n"
    " Directory of C:\\DATA\r\n\r\nDOS          <DIR>         12-15-25   5:07p\r\n"
    "COMMAND  COM        54,645 05-31-94   6:22a\r\nFLAG     TXT            22 12-16-25   6:11a\r\n"
    "        3 file(s)         54,667 bytes\r\n                      10,432,512 bytes free\r\n";
constexpr const char* kChkdsk =
    "\r\n      362,496 bytes total disk space\r\n      358,400 bytes available on disk\r\n\r\n"
    "        1,024 bytes in each allocation unit\r\n          354 total allocation units on "
    "disk\r\n";

/// The rows of the results table, below its heading, hold blanks and figures after their label.
void CheckTableRows(std::string_view out) {
  const std::size_t heading = out.find(" File Type ");
  if (heading == std::string_view::npos) return;
  std::string_view rest = out.substr(heading);
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    const std::string_view row = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    for (const std::string_view label : {" Short files ", " Long files ", " All files "}) {
      if (row.substr(0, label.size()) != label) continue;
      FUZZ_CHECK(row.find_first_not_of("0123456789,. \r", label.size()) == std::string_view::npos,
                 "a table row holding something other than figures");
    }
  }
}

struct Reports {
  std::string version = "\r\nMS-DOS Version 6.22\r\n\r\n";
  std::string environment = "PATH=C:\\DOS\r\nPROMPT=$P$G\r\n";
  std::string listing = kListing;
  std::string chkdsk = kChkdsk;
};

void WholeRun(const Reports& reports) {
  host::MemoryHost host;
  host.OnCommand("ver > c:\\~tmp.tmp", {reports.version, "", {}});
  host.OnCommand("set > c:\\tmp.tm~", {reports.environment, "", {}});
  host.OnCommand(kListingCommand, {reports.listing, "", {}});
  host.OnCommand(kChkdskCommand, {reports.chkdsk, "", {}});
  host.tail = "C:\\DATA //";
  const int status = driver::RunProgram(host);
  FUZZ_CHECK(status >= 0 && status <= 2, "an exit status out of 0, 1, 2");
  CheckTableRows(host.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Reports reports;
  switch (data[0] % 4) {
    case 0: reports.chkdsk = text; break;
    case 1: reports.listing = text; break;
    case 2: {
      reports.version = text;
      run::RunSettings settings;
      try {
        probes::JudgeVersionReport(text, settings);
        FUZZ_CHECK(settings.tracetext.find_first_of("\r\n") == std::string::npos,
                   "a version text holding a line end");
      } catch (const host::DosError& error) {
        FUZZ_CHECK(error.number == host::kOverflow, "a version judged with an unexpected error");
      }
      break;
    }
    default: {
      reports.environment = text;
      std::string_view rest = text;
      while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        probes::DircmdLineVerbose(rest.substr(0, lf));
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
      }
    }
  }
  WholeRun(reports);
  return 0;
}
