// Standard output and standard error as plain UTF-8 streams, for the commands that print
// their own text (not the DOS console): writing, whether they are terminals, the locale's
// character set, and a status line on a terminal.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "host/target_system.h"

namespace host {

/// Writes every byte to standard output; false when it could not be written.
bool WriteOut(std::string_view bytes);
/// Writes a line (a line end added) to standard error.
void WriteErrorLine(std::string_view line);
/// Whether the locale's character set (LC_CTYPE from the environment) is UTF-8.
bool LocaleIsUtf8();

/// One line of progress on standard error, shown only when it is a terminal: redrawn at most
/// ten times a second, erased by Clear.
class StatusLine : public Progress {
 public:
  StatusLine();
  ~StatusLine() override { Clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  bool active() const override { return active_; }
  bool Due() const override;
  void Show(std::string_view text) override;
  void Clear() override;

 private:
  bool active_ = false;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace host
