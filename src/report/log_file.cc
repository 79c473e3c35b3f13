// The results log, \tallygap.log: its header, written once when Menu Mode starts, and one
// entry per evaluation.
#include "report/log_file.h"

#include <memory>

#include "report/number_format.h"
#include "report/results_table.h"

namespace report {
namespace {

// Builds the log's text in memory, then opens the file, writes the text once and closes it again,
// so no file stays open between entries. StartLog has to succeed first: it sets `logready` in the
// run's settings, and WriteEntry does nothing without that flag. The text comes from separate
// functions that only read their arguments, so it can be compared without a file.
constexpr std::string_view kLineEnd = "\r\n";

/// The value with leading zeros to `width` digits.
std::string Digits(int value, std::size_t width) {
  std::string text = std::to_string(value);
  // The size test keeps the unsigned subtraction from wrapping: 7 at width 2 becomes "07", while a
  // longer value is kept whole.
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string TwoDigits(int value) {
  return Digits(value, 2);
}

std::string Line(std::string_view text) {
  return std::string(text) + std::string(kLineEnd);
}

std::string TargetText(const std::string& targetshown) {
  // The result is at most 50 characters: 50 pass unchanged, 51 become 48 and the two dots.
  if (targetshown.size() <= 50) return targetshown;
  return targetshown.substr(0, 48) + "..";
}

void WriteAndClose(std::unique_ptr<host::TextWriter> file, std::string_view text) {
  file->Write(text);
  file->Close();
}

}  // namespace

std::string LogHeader(const host::DateTime& now) {
  std::string header = Line(std::string(14, ' ') + "    TALLYGAP 2.2 ---- Log of Results");
  header +=
      Line("Date: " + TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + Digits(now.year, 4));
  header += Line("Time: " + TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" +
                 TwoDigits(now.second));
  header += Line("");
  return header;
}

void StartLog(run::Run& run) {
  WriteAndClose(run.host.Create(kLogPath), LogHeader(run.host.Now()));
  // Set last, so an error raised while creating or writing the file leaves the flag as it was.
  run.settings.logready = true;
}

std::string LogEntry(const run::Run& run) {
  const run::RunSettings& s = run.settings;
  std::string entry = Line("Drive:\\path\\directory ... " + TargetText(s.targetshown));
  std::string size = "Cluster size (bytes) ...." + PlainReal(s.clustersize);
  // PlainReal ends in a blank, which separates the number from this note: " 4096 (actual size)".
  if (s.clustersize == s.actualcluster) size += "(actual size)";
  entry += Line(size);
  if (s.allsubdirs) entry += Line("All sub-dirs mode...");
  if (s.nosubdirs) entry += Line("No sub-dirs mode...");
  if (s.foldersleftout > 0)
    entry += Line("Folders left out (unreadable) " + std::to_string(s.foldersleftout));
  entry += Line("");
  for (const std::string& line : LogTableLines(run.totals)) entry += Line(line);
  return entry;
}

void WriteEntry(run::Run& run) {
  if (!run.settings.logready || run.settings.redraw) return;
  WriteAndClose(run.host.Append(kLogPath), LogEntry(run));
}

}  // namespace report
