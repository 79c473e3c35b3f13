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

/// A directory read from its start a window of names at a time, so that a folder of any
/// size is read without holding all its names.
class DirectoryStream {
 public:
  /// Starts at the beginning of the directory open at fd (fd stays open and is not owned).
  explicit DirectoryStream(int fd);
  /// The next names, at most `most` of them (none at the end); false, with errno set, when
  /// the directory cannot be read.
  bool Next(NameList& names, std::size_t most);
  bool AtEnd() const { return end_ && at_ == got_; }
  /// Back to the beginning of the directory.
  void Rewind();

 private:
  int fd_;
  std::size_t at_ = 0;   // in buffer_
  std::size_t got_ = 0;  // bytes in buffer_
  bool end_ = false;
  alignas(8) char buffer_[32768];
};

/// Gives the entries of a directory their short names, unique within the directory: a name that
/// already is a valid 8.3 name keeps itself upper-cased (the first of several that differ only
/// in case); every other one gets a base cut short and a "~N" tail, in directory order.
/// Reusable from one directory to the next without new allocations.
class ShortNamer {
 public:
  /// out[i] becomes the short name of names.Name(i).
  void Assign(const NameList& names, std::vector<ShortName>& out);

  /// The same names for a directory read twice, in directory order, rather than held: first
  /// every name is claimed with its position, then every name is named, getting what Assign
  /// gives. Holds one slot per name and per stem, in a table that grows a part at a time.
  void StartClaims();
  /// Between the claims and the names: keeps what the names need, and makes room for them.
  void ReserveNames();
  /// Gives the streamed naming's table back.
  void EndClaims();
  void Claim(std::string_view name, std::uint32_t position);
  ShortName Name(std::string_view name, std::uint32_t position);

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
  static Slot& FindIn(std::vector<Slot>& slots, const std::array<char, 12>& key,
                      std::uint64_t hash);
  /// The streamed naming's slot of a key, and one for a key that may be new (its part of
  /// the table grown first where it is full).
  Slot& FindStreamed(const std::array<char, 12>& key);
  Slot& FindToAdd(const std::array<char, 12>& key);
  ShortName WithFreeTail(const ShortName& basis);
  static bool Matters(const Slot& slot);
  std::vector<Slot> slots_;
  // The streamed naming's table, in parts chosen by the top bits of the hash, so that growing
  // one part costs a copy of that part alone.
  static constexpr unsigned kPartBits = 6;
  std::vector<std::vector<Slot>> parts_;
  std::vector<std::size_t> part_used_;
  std::size_t to_generate_ = 0;  // names that will get a tail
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
