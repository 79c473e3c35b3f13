// Reads the directory listing: which lines are entries, the date column, each entry's size.
#pragma once

#include <optional>
#include <string_view>

#include "host/host.h"
#include "run/run_settings.h"

namespace analysis {

/// What the listing check finds.
struct ListingCheck {
  float datecolumn = 0;  // column of the date's first "-" on the last entry line, 0 for none
  float entrycount = 0;  // entry lines
  float sizedcount = 0;  // entry lines whose text from column 13 reads above 0
};

/// Discards three lines, then takes every line (leading blanks removed) that carries an entry's
/// date as an entry line: the first "-" after the 12 columns of the name field stands at
/// column 30 or later, after a digit and before "NN-NN". A " Directory of" line is never an
/// entry line. Raises 62 when the text has fewer than three lines.
ListingCheck CheckLines(host::LineReader& lines);

/// The listing check of "c:\tempdir.tm~": its three results go into the settings fields of the
/// same names, which are 0 from the moment the file is open.
void CheckListing(host::Host& host, run::RunSettings& settings);

/// Whether a listing line is an entry, with the entry's size in `size` when it is: the line,
/// leading blanks removed, must have "-" at `datecolumn` after a first date number of 0 to 31
/// (0 only as digits, as a month of 0 is written), and the size stands between column 13 and
/// the two columns of that number. A line too short to hold the name field and the number
/// (fewer than 15 characters up to the "-") is no entry.
bool ParseEntrySize(std::string_view line, int datecolumn, float& size);

/// The same as a value: the size, or nothing when the line is no entry. The pass calls the form
/// above: an optional returned from a call is written to memory in parts and read back whole,
/// a stall on every line.
inline std::optional<float> ParseEntrySize(std::string_view line, int datecolumn) {
  float size = 0;
  if (!ParseEntrySize(line, datecolumn, size)) return std::nullopt;
  return size;
}

}  // namespace analysis
