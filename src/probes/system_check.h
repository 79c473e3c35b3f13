// The system check: the version report decides whether the program may run and whether long
// file names are available.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "run/run_settings.h"

namespace probes {

/// Judges the bytes of a version report: sets `tracetext` (the report without its line ends)
/// and `windows9x`. Returns the lines a refusal prints, empty when the system is accepted.
std::vector<std::string> JudgeVersionReport(std::string_view report, run::RunSettings& settings);

/// Runs VER into "c:\~tmp.tmp", judges it and deletes the file. Returns the refusal lines.
std::vector<std::string> SystemCheck(host::Host& host, run::RunSettings& settings);

}  // namespace probes
