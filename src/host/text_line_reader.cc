// Line reading over a text in memory.
#include "host/text_line_reader.h"

#include <cstring>

#include "host/dos_error.h"

namespace host {

TextLine NextLine(std::string_view text, std::size_t& position) {
  const char* start = text.data() + position;
  const std::size_t left = text.size() - position;
  const void* found = std::memchr(start, '\n', left);
  std::size_t length =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : left;
  position += found ? length + 1 : length;
  return {WithoutCr({start, length}), found != nullptr};
}

std::string_view TextLineReader::ReadLine() {
  if (AtEnd()) throw DosError(kInputPastEnd);
  return NextLine(text_, position_).text;
}

}  // namespace host
