// DOS-style matching of "*" and "?" against the short and the long name of an entry.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/names/short_names.h"

namespace host {

/// True when the text holds "*" or "?".
bool HasWildcards(std::string_view text);

/// The last component of a DIR target as a pattern (code page 437).
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);

  /// "*" and "*.*": every entry, "." and ".." included.
  bool MatchesEverything() const { return everything_; }
  /// The short-name rule: name and extension fields compared position by position, "?" taking
  /// any character (a blank of the padding too), "*" filling its field with "?". The pattern is
  /// cut at its first dot; one without a dot asks for names without extension. Fields longer
  /// than 8 and 3 characters are cut, as DOS cuts them.
  bool MatchesShort(const ShortName& name) const;
  /// True when the pattern has the form of an 8.3 pattern (fields within 8 and 3 characters),
  /// so a long-name system also tries it on short names.
  bool FitsShortForm() const { return fits_short_; }
  /// The long-name rule: "*" any run of characters, "?" one character, letters case-blind;
  /// "NAME.*" also matches NAME without a dot and "NAME." matches NAME. The name is the host's
  /// (UTF-8).
  bool MatchesLong(std::string_view host_name) const;

 private:
  std::string upper_;
  mutable std::string name_;  // the name being matched, reused from entry to entry
  std::array<char, 11> fields_{};
  bool everything_ = false;
  bool fits_short_ = false;
};

}  // namespace host
