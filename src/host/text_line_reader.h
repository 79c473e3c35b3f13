// The lines of a text held in memory, read as a file is read by lines: the one line split of
// the host layer and of everything that reads DOS text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"

namespace host {

/// A line without the CR of its CR LF end.
inline std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

struct TextLine {
  std::string_view text;  // without its line end
  bool ended = false;     // an LF ended it (not the end of the text)
};

/// The line of `text` that starts at `position`, which moves past it and its line end. Lines
/// end in CR LF or a bare LF; a CR at the very end of the text is a line end too. Inline: the
/// readers split every line of a listing with it.
inline TextLine NextLine(std::string_view text, std::size_t& position) {
  const char* start = text.data() + position;
  const std::size_t left = text.size() - position;
  const void* found = std::memchr(start, '\n', left);
  std::size_t length =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : left;
  position += found ? length + 1 : length;
  return {WithoutCr({start, length}), found != nullptr};
}

/// Reads the lines of a text, which the caller keeps alive, or which the reader holds. Signals
/// do not end its reading.
class TextLineReader : public LineReader {
 public:
  explicit TextLineReader(std::string_view text) : text_(text) { MoveTo(text_.data()); }
  /// A reader that holds the text itself.
  struct Held {
    std::string text;
  };
  explicit TextLineReader(Held held) : held_(std::move(held.text)), text_(held_) {
    MoveTo(text_.data());
  }
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  std::int64_t Length() override { return static_cast<std::int64_t>(text_.size()); }

 private:
  bool AtEndBeyondHeld() override { return next() == text_.data() + text_.size(); }
  /// The next lines held, or the last one, without a line end; raises 62 past the end of the
  /// text.
  std::string_view ReadLineBeyondHeld() override;

  std::string held_;
  std::string_view text_;
};

}  // namespace host
