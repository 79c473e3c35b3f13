// Plain writes to the standard streams and the status line.
#include "host/console/plain_streams.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "host/posix/write_all.h"

namespace host {
namespace {

// Writes bytes straight to the standard descriptors and keeps a status line that Show redraws in
// place and Clear erases; Show does not limit its own rate, Due tells when the interval has
// passed.
constexpr auto kInterval = std::chrono::milliseconds(100);
constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

bool WriteOut(std::string_view bytes) {
  return WriteAll(STDOUT_FILENO, bytes);
}

void WriteErrorLine(std::string_view line) {
  WriteAll(STDERR_FILENO, std::string(line) + "\n");
}

bool LocaleIsUtf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // Copied because the next setlocale call may overwrite the string that `previous` points to.
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

StatusLine::StatusLine() {
  const char* term = std::getenv("TERM");
  active_ = isatty(STDERR_FILENO) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

bool StatusLine::Due() const {
  return active_ && std::chrono::steady_clock::now() - last_ >= kInterval;
}

void StatusLine::Show(std::string_view text) {
  if (!active_) return;
  last_ = std::chrono::steady_clock::now();
  // No line end follows the text, so the cursor stays on this row and the next erase hits the
  // right line.
  WriteAll(STDERR_FILENO, std::string(kEraseLine) + std::string(text));
  shown_ = true;
}

void StatusLine::Clear() {
  if (!shown_) return;
  WriteAll(STDERR_FILENO, kEraseLine);
  shown_ = false;
}

}  // namespace host
