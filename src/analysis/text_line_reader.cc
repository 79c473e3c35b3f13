// Line reading over a text in memory.
#include "analysis/text_line_reader.h"

#include <cstring>

#include "host/dos_error.h"

namespace analysis {

// Cuts the text into lines as views, copying nothing, and moves position_ past each line feed.
std::string_view TextLineReader::ReadLine() {
  if (AtEnd()) throw host::DosError(host::kInputPastEnd);
  const char* start = text_.data() + position_;
  const std::size_t left = text_.size() - position_;
  const void* found = std::memchr(start, '\n', left);
  std::size_t length =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : left;
  position_ += found ? length + 1 : length;
  // A last line without a line feed keeps its CR: "A\r\n" gives "A", but "A\r" stays whole.
  if (found && length > 0 && start[length - 1] == '\r') --length;
  return {start, length};
}

}  // namespace analysis
