// The lines of a text held in memory, read as the listing file is read.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace analysis {

/// Reads lines ending in CR LF or a bare LF out of a text that the caller keeps alive.
class TextLineReader : public host::LineReader {
 public:
  explicit TextLineReader(std::string_view text) : text_(text) {}
  bool AtEnd() override { return position_ >= text_.size(); }
  /// Raises 62 past the end of the text.
  std::string_view ReadLine() override;
  std::int64_t Length() override { return static_cast<std::int64_t>(text_.size()); }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace analysis
