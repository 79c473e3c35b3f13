// The up-case table of UTF-16 units.
#include "host/unicode_case.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <memory>

namespace host {
namespace {

using Table = std::array<char16_t, 0x10000>;

// Made once from the C.UTF-8 locale, whatever the user's own, because that locale carries
// Unicode's simple upper-case mapping, which the tables FAT and exFAT volumes use follow;
// where the system has no C.UTF-8, only a to z have capitals.
std::unique_ptr<const Table> MadeTable() {
  auto table = std::make_unique<Table>();
  for (std::size_t unit = 0; unit < table->size(); ++unit) {
    (*table)[unit] = static_cast<char16_t>(unit);
  }
  for (char16_t c = u'a'; c <= u'z'; ++c) (*table)[c] = static_cast<char16_t>(c - u'a' + u'A');
  const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (unicode == locale_t{}) return table;
  for (std::size_t unit = 0x80; unit < table->size(); ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), unicode);
    if (upper < 0x10000 && (upper < 0xD800 || upper > 0xDFFF)) {
      (*table)[unit] = static_cast<char16_t>(upper);
    }
  }
  freelocale(unicode);
  return table;
}

}  // namespace

char16_t UpperCaseUnit(char16_t unit) {
  static const std::unique_ptr<const Table> table = MadeTable();
  return (*table)[unit];
}

}  // namespace host
