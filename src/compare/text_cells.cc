// The cells of the text form.
#include <vector>

#include "compare/text_parts.h"
#include "compare/units.h"
#include "host/utf8.h"

namespace compare::text {

// Makes the small pieces of the text form: figures, counts, lists, padded cells and wrapped
// sentences. Padding and wrapping both measure with Columns, in terminal columns rather than
// bytes, so names beyond ASCII still line up. A caller that wants a blank kept on its line passes
// kUnbroken instead, and Wrapped turns it back into a blank once the lines are set.
std::string Figure(std::uint64_t bytes, const TextStyle& style) {
  return style.exact_bytes ? GroupedBytes(bytes) : IecBytes(bytes);
}

std::string Amount(std::uint64_t bytes, const TextStyle& style) {
  return Figure(bytes, style) + (style.exact_bytes ? " bytes" : "");
}

std::string Plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupedBytes(count) + " " + std::string(count == 1 ? one : many);
}

// Gives "a", "a and b" or "a, b and c", and an empty text for no names.
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

namespace {

// The characters a terminal gives two columns: the East Asian wide and fullwidth ones (Hangul
// Jamo, CJK and its punctuation, kana, Hangul syllables, fullwidth forms, the emoji of
// U+1F300 to U+1F64F and U+1F900 to U+1F9FF, the ideographs past U+FFFF).
bool IsWide(long c) {
  return c >= 0x1100 &&
         (c <= 0x115F || c == 0x2329 || c == 0x232A ||
          (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
          (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) ||
          (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF60) ||
          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
          (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD));
}

}  // namespace

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++columns;
      ++i;
      continue;
    }
    // DecodeUtf8 has to move i past the character, as this branch has no step of its own.
    columns += IsWide(host::DecodeUtf8(text, i)) ? 2 : 1;
  }
  return columns;
}

std::string Right(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  // Text as wide as the column or wider comes back whole, and the test also keeps the unsigned
  // subtraction from wrapping round.
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

namespace {

// "%" and the units stay on the line of the figure before them.
bool StaysWithItsFigure(std::string_view word) {
  // Strips closing marks one by one, so "GiB)." is still seen as "GiB".
  while (!word.empty() && (word.back() == ')' || word.back() == '.' || word.back() == ',' ||
                           word.back() == ';' || word.back() == ':')) {
    word.remove_suffix(1);
  }
  for (const std::string_view unit :
       {"%", "B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "bytes"}) {
    if (word == unit) return true;
  }
  return false;
}

}  // namespace

std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // The <= lets an empty text through once, as one empty word, so it comes out as a single line
  // break.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (!words.empty() && StaysWithItsFigure(word)) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
    start = end + 1;
  }
  std::string out;
  std::string line;
  for (const std::string& word : words) {
    // The 1 is the blank between: 4 columns and a word of 5 fill a width of 10 exactly and stay
    // together. A word wider than the width is not split but gets a line to itself. The indent
    // goes on the lines after the first.
    if (!line.empty() && Columns(line) + 1 + Columns(word) > width) {
      out += line + "\n";
      line = std::string(indent, ' ');
      line += word;
      continue;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  out += line + "\n";
  // Done last, as a plain blank any earlier would be a place to break.
  for (char& ch : out) ch = ch == kUnbroken ? ' ' : ch;
  return out;
}

}  // namespace compare::text
