// The listing check, the line parse and the evaluation pass over any text: the check's counts
// agree with each other and with the lines, a size is read only from a line whose field (up to
// the date column) ends in the date "-", every entry line as DIR writes it is read (whatever
// its first date number from 00 to 31), and the sums of the pass are finite (or the run raises
// overflow, 6). The first byte picks the cluster size; the rest is the listing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/listing_parser.h"
#include "analysis/waste_accumulator.h"
#include "fuzz_check.h"
#include "host/dos_error.h"
#include "host/text_line_reader.h"
#include "run/run_settings.h"

namespace {

constexpr float kClusterSizes[] = {512, 1024, 2048, 4096, 8192, 16384, 32768};

std::string_view WithoutLeadingBlanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

/// A field of an entry as DIR writes it: the name field, digits, "," and blanks, then the first
/// date number in two digits from 00 to 31 (a month of 0 included) and the date's "-".
bool WrittenAsAnEntry(std::string_view field) {
  if (field.size() < 15 || field.back() != '-') return false;
  const char tens = field[field.size() - 3];
  const char ones = field[field.size() - 2];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  if ((tens - '0') * 10 + (ones - '0') > 31) return false;
  return field.substr(12, field.size() - 15).find_first_not_of("0123456789, ") ==
         std::string_view::npos;
}

bool Finite(const run::WasteTotals& t) {
  return std::isfinite(t.shortwasted) && std::isfinite(t.longwasted) &&
         std::isfinite(t.longclusters) && std::isfinite(t.shortallocated) &&
         std::isfinite(t.longallocated) && std::isfinite(t.allallocated);
}

/// The check, then the parse of every line after the first three. Returns the entry lines
/// that carry a size above 0.
std::int64_t CheckAndParse(std::string_view listing, analysis::ListingCheck& check) {
  host::TextLineReader lines(listing);
  check = analysis::CheckLines(lines);
  FUZZ_CHECK(check.sizedcount >= 0 && check.sizedcount <= check.entrycount,
             "more sized lines than entry lines");
  FUZZ_CHECK((check.datecolumn == 0) == (check.entrycount == 0),
             "a date column without entries, or entries without one");
  FUZZ_CHECK(check.datecolumn == 0 || check.datecolumn >= 30, "a date column left of 30");
  FUZZ_CHECK(check.datecolumn <= static_cast<float>(listing.size()),
             "a date column beyond the text");

  host::TextLineReader again(listing);
  for (int i = 0; i < 3; ++i) again.ReadLine();
  const int datecolumn = static_cast<int>(check.datecolumn);
  std::int64_t sized = 0;
  std::int64_t lines_left = 0;
  while (!again.AtEnd()) {
    const std::string_view line = again.ReadLine();
    ++lines_left;
    const auto size = analysis::ParseEntrySize(line, datecolumn);
    // The field is the line up to the date column, or the whole line when it is shorter.
    const std::string_view field =
        WithoutLeadingBlanks(line).substr(0, static_cast<std::size_t>(datecolumn));
    FUZZ_CHECK(size || datecolumn == 0 || !WrittenAsAnEntry(field),
               "an entry as DIR writes it, dated 00 to 31, read as no entry");
    if (!size) continue;
    FUZZ_CHECK(datecolumn > 0 && !field.empty() && field.back() == '-',
               "a size read from a line whose field does not end in the date \"-\"");
    FUZZ_CHECK(!std::isnan(*size), "a size read as NaN");
    if (*size > 0) ++sized;
  }
  FUZZ_CHECK(check.entrycount <= static_cast<float>(lines_left), "more entries than lines");
  return sized;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const float clustersize = kClusterSizes[data[0] % std::size(kClusterSizes)];
  const std::string_view listing(reinterpret_cast<const char*>(data) + 1, size - 1);

  analysis::ListingCheck check;
  std::int64_t sized = 0;
  try {
    sized = CheckAndParse(listing, check);
  } catch (const host::DosError& error) {
    // Fewer than three lines, or a value single precision cannot hold.
    FUZZ_CHECK(error.number == host::kInputPastEnd || error.number == host::kOverflow,
               "the listing check raised an unexpected error");
    return 0;
  }

  run::RunSettings settings;
  settings.datecolumn = check.datecolumn;
  settings.clustersize = clustersize;
  settings.listinglength = static_cast<float>(listing.size());
  run::WasteTotals totals;
  try {
    host::TextLineReader lines(listing);
    analysis::EvaluateLines(lines, settings, totals);
    analysis::FormTotals(totals, clustersize);
  } catch (const host::DosError& error) {
    FUZZ_CHECK(error.number == host::kOverflow, "the evaluation pass raised an unexpected error");
    return 0;
  }
  // The pass parses every line, the first three too, so it finds at least the sized entries.
  FUZZ_CHECK(totals.allcount >= sized, "the pass counted fewer files than the parse");
  FUZZ_CHECK(totals.shortcount >= 0 && totals.longcount >= 0, "a negative count");
  FUZZ_CHECK(Finite(totals), "a total that is not finite");
  FUZZ_CHECK(totals.shortwasted >= 0 && totals.longwasted >= 0, "negative waste");
  return 0;
}
