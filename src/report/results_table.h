// The results table in its three renderings: Command Mode lines, log lines, the results screen.
#pragma once

#include <string>
#include <vector>

#include "analysis/waste_totals.h"
#include "driver/run_settings.h"
#include "host/host.h"

namespace report {

/// Header, rule, Short, Long, rule, All: the table as Command Mode prints it. A field too
/// wide for its picture pushes the rest of its line to the right.
std::vector<std::string> TableLines(const analysis::WasteTotals& totals);

/// The table as a log entry holds it: the Command Mode lines and one empty line.
std::vector<std::string> LogTableLines(const analysis::WasteTotals& totals);

/// The table on the results screen (rows 13 and 18 to 23) in the normal text colours; every
/// field keeps its column. After a pass, `clear_progress_rows` blanks the bar's rows first.
void DrawScreenTable(host::Console& console, const driver::RunSettings& settings,
                     const analysis::WasteTotals& totals, bool clear_progress_rows);

}  // namespace report
