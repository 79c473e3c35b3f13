// Line reading over a text in memory.
#include "host/text_line_reader.h"

#include "host/dos_error.h"

namespace host {

std::string_view TextLineReader::ReadLine() {
  if (AtEnd()) throw DosError(kInputPastEnd);
  return NextLine(text_, position_).text;
}

}  // namespace host
