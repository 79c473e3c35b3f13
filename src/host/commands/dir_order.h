// DIR's /O sort order, one rule for every lister.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/names/short_names.h"

namespace host {

/// What /O compares of an entry.
struct OrderKey {
  const ShortName& name;
  unsigned attributes;  // DirAttribute bits
  std::uint64_t size;
  std::int64_t time;  // any value that grows with the entry's date and time
};

/// True when `a` comes before `b` under the sort keys of /O ("GN", "-D", ...): N the short
/// name's base, E its extension, S the size, D the date, G directories first, "-" reversing
/// the key that follows. Entries equal under every key keep their order (sort stably).
bool OrdersBefore(std::string_view keys, const OrderKey& a, const OrderKey& b);

}  // namespace host
