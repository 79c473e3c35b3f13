// DOS patterns matched against short names field by field and against long names as runs.
#include "host/names/wildcard.h"

#include <algorithm>

#include "host/cp437.h"
#include "host/text.h"

namespace host {
namespace {

// Fills an 8.3 field from a part of the pattern: "*" turns the rest of the field into "?".
template <std::size_t N>
void FillField(std::string_view part, char* field) {
  // A part longer than N is cut without notice, and a shorter one is padded with blanks, so
  // patterns and names can be compared position by position.
  std::size_t i = 0;
  for (char c : part) {
    if (i == N) break;
    if (c == '*') {
      while (i < N) field[i++] = '?';
      break;
    }
    field[i++] = c;
  }
  while (i < N) field[i++] = ' ';
}

// Counts up to and including the first "*", since FillField ignores what follows it: "AB*CDEFGHIJ"
// counts as 3.
std::size_t FieldLength(std::string_view part) {
  const std::size_t star = part.find('*');
  return star == std::string_view::npos ? part.size() : star + 1;
}

// "*" any run, "?" exactly one character; the text is already upper-cased code page 437.
bool Glob(std::string_view pattern, std::string_view text) {
  // On a mismatch only the latest "*" is retried, taking one more character each time. For "*AB"
  // on "AAB", B fails against the second A, so resume moves to 1 and the rest matches.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

DosPattern::DosPattern(std::string_view pattern) {
  upper_ = UpperCaseCp437(pattern);
  // Without this, "*" would leave the extension field blank and match only short names that have
  // no extension.
  everything_ = upper_ == "*" || upper_ == "*.*";
  const std::size_t dot = upper_.find('.');
  const std::string_view text = upper_;
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  FillField<8>(base, fields_.data());
  FillField<3>(extension, fields_.data() + 8);
  // The split is at the first dot, so "A.B.C" leaves a dot in the extension and does not fit.
  fits_short_ = !base.empty() && FieldLength(base) <= 8 && FieldLength(extension) <= 3 &&
                extension.find('.') == std::string_view::npos;
}

bool DosPattern::MatchesShort(const ShortName& name) const {
  if (everything_) return true;
  std::array<char, 11> fields;
  FillField<8>(name.base(), fields.data());
  FillField<3>(name.extension(), fields.data() + 8);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A "?" also accepts the padding blank: "A?.TXT" matches A.TXT here, while Glob needs a real
    // character for it.
    if (fields_[i] != '?' && fields_[i] != fields[i]) return false;
  }
  return true;
}

bool DosPattern::MatchesLong(std::string_view host_name) const {
  if (everything_) return true;
  // The buffer is a member reused across calls, so two threads must not match with the same
  // pattern object at once.
  name_.clear();
  AppendUtf8AsCp437(name_, host_name, '\0');
  std::transform(name_.begin(), name_.end(), name_.begin(), UpperCp437);
  const std::string_view name = name_;
  if (Glob(upper_, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  const std::string_view text = upper_;
  // A name without a dot counts as having an empty extension: "FOO.*" is retried as "FOO" and
  // matches foo.
  if (text.size() >= 2 && text.substr(text.size() - 2) == ".*")
    return Glob(text.substr(0, text.size() - 2), name);
  if (!text.empty() && text.back() == '.') return Glob(text.substr(0, text.size() - 1), name);
  return false;
}

}  // namespace host
