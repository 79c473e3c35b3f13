// Line reading over a text in memory.
#include "host/text_line_reader.h"

#include "host/dos_error.h"

namespace host {

std::string_view TextLineReader::ReadLineBeyondHeld() {
  const char* end = text_.data() + text_.size();
  if (HoldLines(next(), end)) return ReadLine();
  if (AtEnd()) throw DosError(kInputPastEnd);
  const std::string_view last(next(), static_cast<std::size_t>(end - next()));
  MoveTo(end);
  return WithoutCr(last);
}

}  // namespace host
