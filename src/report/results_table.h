// The results table in its three renderings: Command Mode lines, log lines, the results screen.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"
#include "run/run_settings.h"
#include "run/waste_totals.h"

namespace report {

/// Header, rule, Short, Long, rule, All: the table as Command Mode prints it. A field too
/// wide for its picture pushes the rest of its line to the right.
std::vector<std::string> TableLines(const run::WasteTotals& totals);

/// The line under the results (row 24 of the screen, the line after the table in Command
/// Mode) when the listing left out folders it could not read.
std::string LeftOutNote(std::uint64_t folders);

/// The table as a log entry holds it: the Command Mode lines and one empty line.
std::vector<std::string> LogTableLines(const run::WasteTotals& totals);

/// The table on the results screen (rows 13 and 18 to 23) in the normal text colours; every
/// field keeps its column. After a pass, `clear_progress_rows` blanks the bar's rows first.
void DrawScreenTable(host::Console& console, const run::RunSettings& settings,
                     const run::WasteTotals& totals, bool clear_progress_rows);

}  // namespace report
