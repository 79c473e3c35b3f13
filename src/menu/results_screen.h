// The results screen of Menu Mode: the table, its command line, the log entry and the keys
// that lead on from there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"

namespace menu {

inline constexpr std::string_view kCommandLine =
    " <C> - change cluster    <D> - change drive    <Esc> - exit    <F2> - DOS Shell";
inline constexpr std::string_view kLogNote =
    " NOTE: Results saved to file 'tallygap.log' in root directory of current drive. ";

/// Draws the results, writes the log entry unless they are only shown again, and waits for
/// a key: C and D lead back to the menus, F2 and Alt+C to the screen start, Esc and Alt+T end
/// the run (Esc deletes the listing file, raising 53 when it is gone).
run::Point ShowResults(run::Run& run);

}  // namespace menu
