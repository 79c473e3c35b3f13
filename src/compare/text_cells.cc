// The cells of the text form.
#include <vector>

#include "compare/text_parts.h"
#include "compare/units.h"

namespace compare::text {

std::string Figure(std::uint64_t bytes, const TextStyle& style) {
  return style.exact_bytes ? GroupedBytes(bytes) : IecBytes(bytes);
}

std::string Amount(std::uint64_t bytes, const TextStyle& style) {
  return Figure(bytes, style) + (style.exact_bytes ? " bytes" : "");
}

std::string Plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupedBytes(count) + " " + std::string(count == 1 ? one : many);
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char ch : text) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

std::string Right(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

namespace {

// "%" and the units stay on the line of the figure before them.
bool StaysWithItsFigure(std::string_view word) {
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
    if (!line.empty() && Columns(line) + 1 + Columns(word) > width) {
      out += line + "\n";
      line = std::string(indent, ' ');
      line += word;
      continue;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  out += line + "\n";
  for (char& ch : out) ch = ch == kUnbroken ? ' ' : ch;
  return out;
}

}  // namespace compare::text
