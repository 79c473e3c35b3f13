// The 8.3 short names of a directory's entries, and its names read in directory order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/text.h"  // UpperCp437, the upper case of short names

namespace host {

/// A short name: base of 1-8 characters, optional extension of 1-3, code page 437, upper case.
struct ShortName {
  std::array<char, 12> text{};  // "NAME.EXT" or "NAME"
  std::uint8_t size = 0;
  std::uint8_t base_size = 0;

  std::string_view view() const { return {text.data(), size}; }
  std::string_view base() const { return {text.data(), base_size}; }
  std::string_view extension() const {
    return size > base_size ? std::string_view(text.data() + base_size + 1, size - base_size - 1u)
                            : std::string_view();
  }
};

/// The names of one directory in directory order ("." and ".." left out), kept in one buffer
/// so that reading a directory costs no allocation per name once the buffers have grown.
class NameList {
 public:
  void Clear();
  void Add(std::string_view name, unsigned char type);
  std::size_t size() const { return items_.size(); }
  /// The name; its data() ends in a NUL, so it can be handed to the system as it is.
  std::string_view Name(std::size_t i) const {
    return {text_.data() + items_[i].offset, items_[i].length};
  }
  /// The dirent type (DT_DIR, DT_REG, DT_UNKNOWN, ...).
  unsigned char Type(std::size_t i) const { return items_[i].type; }

 private:
  struct Item {
    std::size_t offset;
    std::uint32_t length;
    unsigned char type;
  };
  std::string text_;
  std::vector<Item> items_;
};

/// Reads the names of the directory open at fd from its start; fd stays open. Needs read
/// permission only. Returns false, with errno set, when the directory cannot be read.
bool ReadDirectory(int fd, NameList& names);

/// Gives the entries of a directory their short names, unique within the directory: a name that
/// already is a valid 8.3 name keeps itself upper-cased (the first of several that differ only
/// in case); every other one gets a base cut short and a "~N" tail, in directory order.
/// Reusable from one directory to the next without new allocations.
class ShortNamer {
 public:
  /// out[i] becomes the short name of names.Name(i).
  void Assign(const NameList& names, std::vector<ShortName>& out);

 private:
  // A key is a name or a stem (never empty, so its first byte is never 0): an unused slot
  // has 0 there.
  struct Slot {
    std::array<char, 12> key;
    std::uint32_t value;
  };
  static bool Used(const Slot& slot) { return slot.key[0] != '\0'; }
  /// An empty table with room for `entries` at a load of at most two thirds.
  void Reset(std::size_t entries);
  /// Grows the table, keeping its entries, to hold `entries` at that load.
  void Reserve(std::size_t entries);
  Slot& Find(const std::array<char, 12>& key);
  std::vector<Slot> slots_;
  std::vector<unsigned char> pending_;
};

/// The short name of one host name (UTF-8) on its own, as the first entry of a directory
/// would get it.
ShortName ShortNameOf(std::string_view host_name);

/// A typed path component as the short names show it: upper case, without trailing dots
/// ("foo." names FOO).
std::string TypedShortForm(std::string_view component);

/// The two ways to a name's basis, the short name before any "~N" tail. The quick one takes
/// only names that are valid 8.3 names in ASCII (their short name is the name upper-cased)
/// and gives nothing for any other; the general one takes every name and says whether
/// anything was lost on the way (then the name needs a tail). Both give the same basis.
std::optional<ShortName> ValidAsciiShortName(std::string_view host_name);
ShortName BasisName(std::string_view host_name, bool& lossy);

}  // namespace host
