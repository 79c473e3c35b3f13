// Short names for the entries of a directory, and reading a directory's names.
#include "host/names/short_names.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/cp437.h"
#include "host/text.h"

namespace host {
namespace {

// The name split as a long-name system splits it for its basis name: the first 8 characters
// of the base and the first 3 of the extension, with every change noted as "lossy".
struct Basis {
  std::array<char, 8> primary{};
  std::uint8_t primary_size = 0;
  std::array<char, 3> extension{};
  std::uint8_t extension_size = 0;
  bool lossy = false;
};

// The character as a short name holds it; '_' (and lossy) for one a short name cannot hold.
char CleanCharacter(char c, bool& lossy) {
  const auto byte = static_cast<unsigned char>(c);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || IsShortNameSpecial(c)) return c;
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (byte >= 0x80) return UpperCp437(c);
  lossy = true;
  return '_';
}

// Adds the characters of part to field (blanks and dots dropped), noting overflow as lossy.
template <std::size_t N>
void FillField(std::string_view part, std::array<char, N>& field, std::uint8_t& size, bool& lossy) {
  for (char c : part) {
    if (c == ' ' || c == '.') {
      lossy = true;
      continue;
    }
    const char clean = CleanCharacter(c, lossy);
    if (size < N)
      field[size++] = clean;
    else
      lossy = true;
  }
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Basis MakeBasis(std::string_view host_name) {
  // Characters code page 437 cannot show (and invalid UTF-8) become byte 0, which cleans to '_'.
  // One buffer for every name, so a directory of accented names costs no allocation each.
  thread_local std::string converted;
  std::string_view name = host_name;
  if (!IsAscii(name)) {
    converted.clear();
    AppendUtf8AsCp437(converted, host_name, '\0');
    name = converted;
  }
  Basis basis;
  const std::size_t first = name.find_first_not_of('.');
  if (first != 0) basis.lossy = true;
  name = first == std::string_view::npos ? std::string_view() : name.substr(first);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    FillField(name, basis.primary, basis.primary_size, basis.lossy);
  } else {
    FillField(name.substr(0, dot), basis.primary, basis.primary_size, basis.lossy);
    FillField(name.substr(dot + 1), basis.extension, basis.extension_size, basis.lossy);
    if (dot + 1 == name.size()) basis.lossy = true;
  }
  if (basis.primary_size == 0) {
    basis.primary[0] = '_';
    basis.primary_size = 1;
    basis.lossy = true;
  }
  return basis;
}

ShortName Compose(std::string_view base, std::string_view extension) {
  ShortName name;
  std::copy(base.begin(), base.end(), name.text.begin());
  name.base_size = static_cast<std::uint8_t>(base.size());
  name.size = name.base_size;
  if (!extension.empty()) {
    name.text[name.size++] = '.';
    for (const char c : extension) name.text[name.size++] = c;
  }
  return name;
}

ShortName Plain(const Basis& basis) {
  return Compose(std::string_view(basis.primary.data(), basis.primary_size),
                 std::string_view(basis.extension.data(), basis.extension_size));
}

// The basis's base cut short enough for "~" and the number to fit in 8 characters.
ShortName WithTail(const ShortName& basis, std::uint32_t number) {
  char digits[12];
  int count = 0;
  for (std::uint32_t n = number; n > 0 || count == 0; n /= 10)
    digits[count++] = static_cast<char>('0' + n % 10);
  std::array<char, 8> base{};
  const std::size_t keep =
      std::min<std::size_t>(basis.base_size, static_cast<std::size_t>(7 - count));
  std::copy_n(basis.text.begin(), keep, base.begin());
  std::size_t size = keep;
  base[size++] = '~';
  while (count > 0) base[size++] = digits[--count];
  return Compose(std::string_view(base.data(), size), basis.extension());
}

std::array<char, 12> NameKey(const ShortName& name) {
  std::array<char, 12> key{};
  std::copy_n(name.text.begin(), name.size, key.begin());
  return key;
}

// Names that share the first six characters of the base and the extension share a counter,
// so a directory of many similar long names costs no repeated search from ~1. The key begins
// with a control character, which no short name holds.
std::array<char, 12> StemKey(const ShortName& basis) {
  std::array<char, 12> key{};
  key[0] = '\x01';
  const std::size_t keep = std::min<std::size_t>(basis.base_size, 6);
  std::copy_n(basis.text.begin(), keep, key.begin() + 1);
  key[7] = '.';
  const std::string_view extension = basis.extension();
  std::copy(extension.begin(), extension.end(), key.begin() + 8);
  return key;
}

std::uint64_t Hash(const std::array<char, 12>& key) {
  std::uint64_t a = 0;
  std::uint32_t b = 0;
  std::memcpy(&a, key.data(), 8);
  std::memcpy(&b, key.data() + 8, 4);
  std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

constexpr std::uint32_t kLastTail = 9'999'999;

// What an entry still needs while ShortNamer::Assign works.
constexpr unsigned char kSettled = 0;
constexpr unsigned char kNeedsTail = 1;
constexpr unsigned char kOtherCase = 2;  // a valid 8.3 name written in other case
constexpr unsigned char kExact = 3;      // a valid 8.3 name written as its short name

}  // namespace

void NameList::Clear() {
  text_.clear();
  items_.clear();
}

void NameList::Add(std::string_view name, unsigned char type) {
  items_.push_back({text_.size(), static_cast<std::uint32_t>(name.size()), type});
  text_.append(name);
  text_ += '\0';
}

bool ReadDirectory(int fd, NameList& names) {
  DirectoryStream stream(fd);
  return stream.Next(names, static_cast<std::size_t>(-1));
}

// The system call itself, from the start as a rewind would: a stream would cost a duplicate
// descriptor, its checks and its closing for every folder.
DirectoryStream::DirectoryStream(int fd) : fd_(fd) {
  Rewind();
}

void DirectoryStream::Rewind() {
  lseek(fd_, 0, SEEK_SET);
  at_ = got_ = 0;
  end_ = false;
}

bool DirectoryStream::Next(NameList& names, std::size_t most) {
  names.Clear();
  while (names.size() < most) {
    if (at_ == got_) {
      if (end_) return true;
      const ssize_t got = getdents64(fd_, buffer_, sizeof buffer_);
      if (got < 0) return false;
      at_ = 0;
      got_ = static_cast<std::size_t>(got);
      if (got == 0) {
        end_ = true;
        return true;
      }
    }
    const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + at_);
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.Add(name, entry->d_type);
    at_ += entry->d_reclen;
  }
  return true;
}

std::string TypedShortForm(std::string_view component) {
  std::string form = UpperCaseCp437(component);
  while (!form.empty() && form.back() == '.') form.pop_back();
  return form;
}

std::optional<ShortName> ValidAsciiShortName(std::string_view host_name) {
  if (host_name.empty() || host_name.size() > 12) return std::nullopt;
  ShortName name;
  std::size_t dot = host_name.size();
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    const char c = host_name[i];
    if (c == '.') {
      if (dot != host_name.size()) return std::nullopt;
      dot = i;
    } else if (c >= 'a' && c <= 'z') {
      name.text[i] = static_cast<char>(c - 'a' + 'A');
      continue;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || IsShortNameSpecial(c))) {
      return std::nullopt;
    }
    name.text[i] = c;
  }
  const std::size_t extension = dot == host_name.size() ? 0 : host_name.size() - dot - 1;
  if (dot == 0 || dot > 8 || extension > 3 || (dot < host_name.size() && extension == 0))
    return std::nullopt;
  name.size = static_cast<std::uint8_t>(host_name.size());
  name.base_size = static_cast<std::uint8_t>(dot);
  return name;
}

ShortName BasisName(std::string_view host_name, bool& lossy) {
  const Basis basis = MakeBasis(host_name);
  lossy = basis.lossy;
  return Plain(basis);
}

ShortName ShortNameOf(std::string_view host_name) {
  if (const auto valid = ValidAsciiShortName(host_name)) return *valid;
  bool lossy = false;
  const ShortName basis = BasisName(host_name, lossy);
  return lossy ? WithTail(basis, 1) : basis;
}

namespace {

std::size_t CapacityFor(std::size_t entries) {
  return entries + entries / 2 + 16;
}

}  // namespace

void ShortNamer::Reset(std::size_t entries) {
  const std::size_t capacity = CapacityFor(entries);
  if (slots_.size() >= capacity && slots_.size() <= 8 * capacity) {
    for (Slot& slot : slots_) slot.key[0] = '\0';
  } else {
    slots_.assign(capacity, Slot{});
  }
}

void ShortNamer::Reserve(std::size_t entries) {
  const std::size_t capacity = CapacityFor(entries);
  if (slots_.size() >= capacity) return;
  std::vector<Slot> old(capacity, Slot{});
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (Used(slot)) Find(slot.key) = slot;
  }
}

ShortNamer::Slot& ShortNamer::Find(const std::array<char, 12>& key) {
  return FindIn(slots_, key, Hash(key));
}

ShortNamer::Slot& ShortNamer::FindIn(std::vector<Slot>& slots, const std::array<char, 12>& key,
                                     std::uint64_t hash) {
  const std::size_t size = slots.size();
  // The table's size need not be a power of two.
  for (std::size_t i = hash % size;; i = i + 1 == size ? 0 : i + 1) {
    Slot& slot = slots[i];
    if (!Used(slot) || slot.key == key) return slot;
  }
}

namespace {

// In the streamed naming a name's slot holds the position of the entry that owns the name,
// with this bit for one written exactly as its short name; a generated name holds kGenerated.
constexpr std::uint32_t kExactOwner = 0x80000000u;
constexpr std::uint32_t kClaimedTwice = 0x40000000u;
constexpr std::uint32_t kPosition = 0x3FFFFFFFu;
constexpr std::uint32_t kGenerated = 0xFFFFFFFFu;

}  // namespace

void ShortNamer::StartClaims() {
  parts_.assign(std::size_t{1} << kPartBits, std::vector<Slot>(16, Slot{}));
  part_used_.assign(parts_.size(), 0);
  to_generate_ = 0;
}

// Once every name is claimed, only the claims a generated name could meet stay: those with a
// "~" (generated names all have one) and those of names claimed more than once (the others
// lose them). Room is made for the names still to generate and their stems.
void ShortNamer::ReserveNames() {
  std::size_t kept = 0;
  for (const std::vector<Slot>& slots : parts_) {
    for (const Slot& slot : slots) {
      if (Used(slot) && Matters(slot)) ++kept;
    }
  }
  const std::size_t entries = kept + to_generate_ + to_generate_ / 4;
  // The parts share them about evenly.
  const std::size_t capacity = CapacityFor(entries / parts_.size() + entries / 2048 + 16);
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    std::vector<Slot> kept_slots(capacity, Slot{});
    std::size_t used = 0;
    for (const Slot& slot : parts_[part]) {
      if (!Used(slot) || !Matters(slot)) continue;
      FindIn(kept_slots, slot.key, Hash(slot.key)) = slot;
      ++used;
    }
    parts_[part].swap(kept_slots);
    part_used_[part] = used;
  }
}

bool ShortNamer::Matters(const Slot& slot) {
  return (slot.value & kClaimedTwice) != 0 ||
         std::find(slot.key.begin(), slot.key.end(), '~') != slot.key.end();
}

void ShortNamer::EndClaims() {
  parts_.clear();
  parts_.shrink_to_fit();
  part_used_.clear();
}

ShortNamer::Slot& ShortNamer::FindStreamed(const std::array<char, 12>& key) {
  const std::uint64_t hash = Hash(key);
  return FindIn(parts_[hash >> (64 - kPartBits)], key, hash);
}

ShortNamer::Slot& ShortNamer::FindToAdd(const std::array<char, 12>& key) {
  const std::uint64_t hash = Hash(key);
  const std::size_t part = hash >> (64 - kPartBits);
  std::vector<Slot>& slots = parts_[part];
  if (3 * (part_used_[part] + 1) > 2 * slots.size()) {
    std::vector<Slot> grown(slots.size() + slots.size() / 2, Slot{});
    for (const Slot& slot : slots) {
      if (Used(slot)) FindIn(grown, slot.key, Hash(slot.key)) = slot;
    }
    slots.swap(grown);
  }
  Slot& slot = FindIn(slots, key, hash);
  if (!Used(slot)) ++part_used_[part];
  return slot;
}

// Valid 8.3 names claim their names: of several that differ only in case, the one written
// as its short name, else the first in directory order, as Assign settles them.
void ShortNamer::Claim(std::string_view name, std::uint32_t position) {
  // An ASCII name longer than "NAME1234.EXT" loses something on its way to a basis.
  if (name.size() > 12 && IsAscii(name)) {
    ++to_generate_;
    return;
  }
  const std::optional<ShortName> valid = ValidAsciiShortName(name);
  ShortName short_name;
  if (valid) {
    short_name = *valid;
  } else {
    bool lossy = false;
    short_name = BasisName(name, lossy);
    if (lossy) {
      ++to_generate_;
      return;
    }
  }
  const bool exact = short_name.view() == name;
  const std::array<char, 12> key = NameKey(short_name);
  Slot& slot = FindToAdd(key);
  if (!Used(slot)) {
    slot = {key, position | (exact ? kExactOwner : 0)};
    return;
  }
  ++to_generate_;  // one of the two gets a tail
  if (exact && (slot.value & kExactOwner) == 0)
    slot.value = position | kExactOwner | kClaimedTwice;
  else
    slot.value |= kClaimedTwice;
}

ShortName ShortNamer::Name(std::string_view name, std::uint32_t position) {
  const std::optional<ShortName> valid = ValidAsciiShortName(name);
  bool lossy = false;
  const ShortName basis = valid ? *valid : BasisName(name, lossy);
  if (!lossy) {
    const std::array<char, 12> key = NameKey(basis);
    Slot& slot = FindStreamed(key);
    // A name claimed once and without "~" is no longer held: it is its owner's. (So is a name
    // added since the first reading.)
    if (!Used(slot)) return basis;
    if (slot.value != kGenerated && (slot.value & kPosition) == position) return basis;
  }
  return WithFreeTail(basis);
}

// The first free "~N" of the basis from where its stem's counter stands, as Assign gives it.
ShortName ShortNamer::WithFreeTail(const ShortName& basis) {
  const std::array<char, 12> stem_key = StemKey(basis);
  std::uint32_t number = 1;
  if (Slot& stem = FindStreamed(stem_key); Used(stem)) number = stem.value;
  ShortName name = WithTail(basis, number);
  for (;;) {
    Slot& slot = FindToAdd(NameKey(name));
    if (!Used(slot)) {
      slot = {NameKey(name), kGenerated};
      break;
    }
    if (number == kLastTail) break;
    name = WithTail(basis, ++number);
  }
  FindToAdd(stem_key) = {stem_key, number + 1};
  return name;
}

void ShortNamer::Assign(const NameList& names, std::vector<ShortName>& out) {
  const std::size_t count = names.size();
  out.resize(count);
  pending_.assign(count, 0);
  // Every name's basis is made once and kept in out[i] until the name is settled.
  std::size_t tails = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = names.Name(i);
    bool lossy = false;
    if (const auto valid = ValidAsciiShortName(name))
      out[i] = *valid;
    else
      out[i] = BasisName(name, lossy);
    if (lossy) {
      pending_[i] = kNeedsTail;
      ++tails;
    } else {
      pending_[i] = out[i].view() == name ? kExact : kOtherCase;
    }
  }
  // Every entry takes one name; each that needs a tail may add the counter of its stem.
  Reset(count + tails);
  // Valid 8.3 names claim their names first, so a generated name never takes the name of a
  // later entry; a name written exactly as its short name goes before one that differs in
  // case, so the name DIR shows reaches that entry, as an exact match wins when resolving.
  const auto claim = [&](std::size_t i) {
    const std::array<char, 12> key = NameKey(out[i]);
    Slot& slot = Find(key);
    if (Used(slot)) {
      ++tails;
      return kNeedsTail;
    }
    slot = {key, 0};
    return kSettled;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (pending_[i] == kExact) pending_[i] = claim(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (pending_[i] == kOtherCase) pending_[i] = claim(i);
  }
  Reserve(count + tails);
  for (std::size_t i = 0; i < count; ++i) {
    if (pending_[i] != kNeedsTail) continue;
    const ShortName basis = out[i];
    const std::array<char, 12> stem_key = StemKey(basis);
    std::uint32_t number = 1;
    if (Slot& stem = Find(stem_key); Used(stem)) number = stem.value;
    ShortName name = WithTail(basis, number);
    for (;;) {
      Slot& slot = Find(NameKey(name));
      if (!Used(slot)) {
        slot = {NameKey(name), 0};
        break;
      }
      if (number == kLastTail) break;
      name = WithTail(basis, ++number);
    }
    Find(stem_key) = {stem_key, number + 1};
    out[i] = name;
  }
}

}  // namespace host
