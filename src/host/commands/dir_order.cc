// The comparison of DIR's /O.
#include "host/commands/dir_order.h"

#include "host/commands/dir_switches.h"

namespace host {

// Walks the sort keys from left to right and lets the first key on which the two entries differ
// decide. Later keys only break ties, and a full tie gives false, as a strict ordering needs.
bool OrdersBefore(std::string_view keys, const OrderKey& a, const OrderKey& b) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const bool reverse = keys[k] == '-';
    if (reverse && ++k == keys.size()) break;
    int order = 0;
    switch (keys[k]) {
      case 'N': order = a.name.base().compare(b.name.base()); break;
      case 'E': order = a.name.extension().compare(b.name.extension()); break;
      case 'S': order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
      case 'D': order = a.time < b.time ? -1 : (a.time > b.time ? 1 : 0); break;
      case 'G':
        // The operands are swapped to put folders first: a folder against a file gives 0 - 1 = -1.
        order = static_cast<int>(b.attributes & kAttributeDirectory) -
                static_cast<int>(a.attributes & kAttributeDirectory);
        break;
      default: break;
    }
    if (order != 0) return reverse ? order > 0 : order < 0;
  }
  return false;
}

}  // namespace host
