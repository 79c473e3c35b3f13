// The command tail and the start-up that reads it. The first byte picks the system the
// version report names; the rest is the tail. Each step of the tail's reading leaves it in
// the form the next one relies on, an accepted target has its normal form and a cluster
// size from the size list, the Menu Mode switches give a scheme and a viewer; then the
// whole run on the in-memory host ends with status 0, 1 or 2 and never writes an escape
// sequence to the terminal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/command_line.h"
#include "driver/program.h"
#include "driver/traps.h"
#include "fuzz_check.h"
#include "host/hosts/memory_host.h"

namespace {

constexpr const char* kVersionReports[] = {
    "\r\nMS-DOS Version 6.22\r\n\r\n",
    "\r\nWindows 95. [Version 4.00.950]\r\n\r\n",
    "\r\nMS-DOS Version 5.00\r\n\r\n",
};

bool IsClusterSize(float size) {
  for (const float s : {512.0f, 1024.0f, 2048.0f, 4096.0f, 8192.0f, 16384.0f, 32768.0f})
    if (size == s) return true;
  return false;
}

void Script(host::MemoryHost& host, const char* version_report) {
  host.OnCommand("ver > c:\\~tmp.tmp", {version_report, "", {}});
  host.OnCommand("set > c:\\tmp.tm~", {"PATH=C:\\DOS\r\nPROMPT=$P$G\r\n", "", {}});
}

/// The steps of the start-up that read the tail, one after the other, as StartUp takes them.
void ReadTailSteps(std::string_view raw, const char* version_report) {
  host::MemoryHost host;
  Script(host, version_report);
  run::Run run{host};
  run::RunSettings& s = run.settings;

  const std::string tail = driver::ReadTail(raw);
  FUZZ_CHECK(tail.empty() || tail.front() != ' ', "a leading blank kept");
  FUZZ_CHECK(std::none_of(tail.begin(), tail.end(), [](char c) { return c >= 'a' && c <= 'z'; }),
             "a lower-case letter kept");
  const bool prefixed = driver::TakeSystemPrefix(s, tail);
  FUZZ_CHECK(prefixed == s.windows9x, "the system prefix and the system disagree");
  FUZZ_CHECK(s.cmdtail.size() == tail.size() - (prefixed ? 3 : 0), "the tail lost characters");
  if (driver::FindHelpRequest(s.cmdtail) != driver::HelpRequest::kNone) return;
  driver::TakeDebugSuffixAndQuotes(s);
  FUZZ_CHECK(s.cmdtail.find('"') == std::string::npos, "a quote kept");
  FUZZ_CHECK(s.cmdtail.empty() || (s.cmdtail.front() != ' ' && s.cmdtail.back() != ' '),
             "a blank kept at an end");

  if (!driver::IsCommandModeTail(s.cmdtail)) {
    driver::ParseSwitches(s);
    FUZZ_CHECK(s.colorscheme >= 1 && s.colorscheme <= 11, "a colour scheme out of the list");
    FUZZ_CHECK(!s.viewer.empty(), "no viewer");
    return;
  }
  try {
    if (!driver::ParseTarget(run).empty()) return;
  } catch (const run::TrapDecided&) {
    return;  // the cluster argument overflowed with no trap in force
  }
  const std::string& target = s.target;
  FUZZ_CHECK(target.size() >= 3 && target[1] == ':' && target[2] == '\\',
             "a target without drive, colon and backslash");
  FUZZ_CHECK(target.find_first_of("\"|<>") == std::string::npos, "a refused character kept");
  FUZZ_CHECK(s.sizegiven == (s.clustersize != 0), "a cluster size without its flag");
  FUZZ_CHECK(!s.sizegiven || IsClusterSize(s.clustersize), "a cluster size not in the list");
}

void WholeRun(std::string_view raw, const char* version_report) {
  host::MemoryHost host;
  Script(host, version_report);
  host.tail = std::string(raw);
  int status = 0;
  try {
    status = driver::RunProgram(host);
  } catch (const host::KeysExhausted&) {
    return;  // Menu Mode waits for keys
  }
  FUZZ_CHECK(status >= 0 && status <= 2, "an exit status out of 0, 1, 2");
  FUZZ_CHECK(host.out.find('\x1b') == std::string::npos, "an escape sequence on standard output");
  FUZZ_CHECK(host.err.find('\x1b') == std::string::npos, "an escape sequence on standard error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* version_report = kVersionReports[data[0] % std::size(kVersionReports)];
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  ReadTailSteps(raw, version_report);
  WholeRun(raw, version_report);
  return 0;
}
