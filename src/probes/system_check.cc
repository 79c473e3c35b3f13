// The system check.
#include "probes/system_check.h"

#include "analysis/number_reading.h"
#include "host/text.h"
#include "run/scratch_files.h"

namespace probes {
namespace {

// Decides from the text of VER whether the system is accepted, and returns the lines to print if
// it is not. SystemCheck runs the command and passes the bytes to JudgeVersionReport, which also
// stores the text and the Windows 9x flag in the settings.
const std::string kUnsuitable = "Unsuitable operating system .... ";

}  // namespace

std::vector<std::string> JudgeVersionReport(std::string_view report, run::RunSettings& settings) {
  // Returns before the settings are touched; a report of line ends alone goes on and sets them.
  if (report.empty()) return {kUnsuitable};
  std::string text;
  std::string digits;
  for (const char c : report) {
    if (c == '\n' || c == '\r') continue;
    text += c;
    if (c == '.' || (c >= '0' && c <= '9')) digits += c;
  }
  settings.tracetext = text;
  const float version = analysis::StoreSingle(analysis::ReadNumber(digits));
  const std::string upper = host::UpperCase(text);
  settings.windows9x = host::StartsWith(upper, "WINDOWS 9");
  // The number is judged before the name: MS-DOS 4.01 is refused here, whereas PC DOS 7.0 passes
  // and is refused by name below.
  if (version < 5 && !settings.windows9x) {
    std::vector<std::string> lines;
    if (!text.empty()) lines.push_back("System using " + text + " ....");
    lines.push_back(kUnsuitable);
    return lines;
  }
  if (!host::StartsWith(upper, "MS-DOS") && !settings.windows9x) {
    return {"Not MS-DOS operating system ...."};
  }
  return {};
}

std::vector<std::string> SystemCheck(host::Host& host, run::RunSettings& settings) {
  host.Run("ver" + run::Into(run::kVersionReport));
  const std::string report = host.ReadBytes(run::kVersionReport);
  // An empty report refuses the system too, and its scratch file goes like any other.
  std::vector<std::string> refusal = JudgeVersionReport(report, settings);
  host.Delete(run::kVersionReport);
  return refusal;
}

}  // namespace probes
