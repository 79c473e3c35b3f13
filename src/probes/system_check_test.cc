// The system check on genuine version reports: which systems are accepted, and the lines that
// refuse the others.
#include "probes/system_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/hosts/memory_host.h"
#include "support/samples.h"

namespace probes {
namespace {

using test_support::SampleLines;

const std::string kUnsuitable = "Unsuitable operating system .... ";

TEST(SystemCheck, GenuineReports) {
  struct Verdict {
    bool windows9x;
    std::vector<std::string> refusal;
  };
  const std::vector<std::string> lines = SampleLines("ver-samples.txt");
  const Verdict verdicts[] = {
      {false, {}},  // MS-DOS Version 6.0
      {false, {}},  // MS-DOS Version 6.22
      {true, {}},   // Windows 95. [Version 4.00.950]
      {true, {}},   // Windows 95. [Version 4.00.1111]
      {true, {}},   // Windows 98 [Version 4.10.1998]
      {true, {}},   // Windows 98 [Version 4.10.2222]
      {false, {"System using Windows Millennium [Version 4.90.3000] ....", kUnsuitable}},
      {false, {"System using Windows NT Version 4.0 ....", kUnsuitable}},
      {false, {"Not MS-DOS operating system ...."}},  // Microsoft Windows 2000
      {false, {"Not MS-DOS operating system ...."}},  // Microsoft Windows XP
      {false, {}},                                    // MS-DOS Version 5.00.500
  };
  ASSERT_EQ(lines.size(), std::size(verdicts));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    run::RunSettings s;
    // VER prints its text between empty lines.
    EXPECT_EQ(JudgeVersionReport("\r\n" + lines[i] + "\r\n\r\n", s), verdicts[i].refusal);
    EXPECT_EQ(s.windows9x, verdicts[i].windows9x);
    EXPECT_EQ(s.tracetext, lines[i]);
  }
}

TEST(SystemCheck, EdgeReports) {
  struct Case {
    const char* report;
    std::vector<std::string> refusal;
    const char* tracetext;
  };
  const Case cases[] = {
      {"", {kUnsuitable}, ""},
      {"\r\n\r\n", {kUnsuitable}, ""},
      {"\r\nMS-DOS Version 4.01\r\n",
       {"System using MS-DOS Version 4.01 ....", kUnsuitable},
       "MS-DOS Version 4.01"},
      // The genuine 6.22 session line, trailing blanks and all.
      {"MS-DOS Version 6.22  \n", {}, "MS-DOS Version 6.22  "},
      {"ms-dos version 6.22\r\n", {}, "ms-dos version 6.22"},
      {"\r\nWINDOWS 98\r\n", {}, "WINDOWS 98"},
      {"\r\nPC DOS Version 7.0\r\n", {"Not MS-DOS operating system ...."}, "PC DOS Version 7.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    run::RunSettings s;
    EXPECT_EQ(JudgeVersionReport(c.report, s), c.refusal);
    EXPECT_EQ(s.tracetext, c.tracetext);
  }
}

// The report comes through VER into its scratch file, which is deleted in every case.
TEST(SystemCheck, RunsVerAndDeletesTheScratchFile) {
  for (const char* report : {"\r\nMS-DOS Version 6.22\r\n", ""}) {
    SCOPED_TRACE(report);
    host::MemoryHost host;
    host.OnCommand("ver > c:\\~tmp.tmp", {report, "", {}});
    run::RunSettings s;
    SystemCheck(host, s);
    EXPECT_EQ(host.commands, std::vector<std::string>{"ver > c:\\~tmp.tmp"});
    EXPECT_EQ(host.deleted, std::vector<std::string>{"C:\\~TMP.TMP"});
    EXPECT_FALSE(host.File("c:\\~tmp.tmp"));
  }
}

}  // namespace
}  // namespace probes
