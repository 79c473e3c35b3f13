// UTF-16 names into UTF-8.
#include "host/volume/utf16_names.h"

#include "host/cp437.h"

namespace host {

// Joins surrogate pairs into one code point and passes each result to AppendUtf8, stopping at the
// first 0.
std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = U'_';
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace host
