// The results log, \tallygap.log: its header, written once when Menu Mode starts, and one
// entry per evaluation.
#pragma once

#include <string>
#include <string_view>

#include "run/run.h"

namespace report {

inline constexpr std::string_view kLogPath = "\\tallygap.log";

/// The four header lines, each with CR LF.
std::string LogHeader(const host::DateTime& now);

/// Creates or empties the log, writes its header and sets `logready`. Host errors (a
/// write-protected disk, a read-only log) are raised to the trap in force.
void StartLog(run::Run& run);

/// Appends one entry for the totals shown when `logready` is set and `redraw` is clear;
/// otherwise does nothing.
void WriteEntry(run::Run& run);

/// The entry's text: target, cluster size, mode lines, an empty line and the table.
std::string LogEntry(const run::Run& run);

}  // namespace report
