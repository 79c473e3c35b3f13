// The checks of the walk's names and sizes.
#include "compare/name_checks.h"

#include <algorithm>
#include <array>

#include "host/unicode_case.h"
#include "host/utf8.h"

namespace compare {
namespace {

void Count(Found& found, std::string path) {
  if (found.count++ < kExamples) found.examples.push_back(std::move(path));
}

constexpr std::size_t kLongestName = 255;  // UTF-16 units

// Hands each UTF-16 unit of a name to `put`, upper-cased as the formats compare names; false
// for a name they cannot hold.
template <typename Put>
bool Fold(std::string_view name, Put put) {
  static constexpr auto kRefused = [] {
    std::array<bool, 128> refused{};
    for (int c = 0; c < 0x20; ++c) refused[static_cast<std::size_t>(c)] = true;
    for (const char c : std::string_view("\"*/:<>?\\|")) {
      refused[static_cast<std::size_t>(c)] = true;
    }
    return refused;
  }();
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size(); ++units) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {  // most names are ASCII, where a to z alone have capitals
      if (kRefused[byte]) return false;
      put(static_cast<char16_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte));
      ++i;
      continue;
    }
    const long c = host::DecodeUtf8(name, i);
    if (c < 0) return false;
    if (c < 0x10000) {
      put(host::UpperCaseUnit(static_cast<char16_t>(c)));
    } else {  // a pair of surrogates, which have no case
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      ++units;
    }
  }
  return units <= kLongestName;
}

// The hash of a name's folded units (FNV-1a); names whose hashes meet are compared whole.
bool FoldedHash(std::string_view name, std::uint64_t& hash) {
  hash = 14695981039346656037ull;
  return Fold(name, [&hash](char16_t unit) { hash = (hash ^ unit) * 1099511628211ull; });
}

std::u16string FoldedUnits(std::string_view name) {
  std::u16string units;
  Fold(name, [&units](char16_t unit) { units += unit; });
  return units;
}

}  // namespace

bool FatAndExfatHold(std::string_view name) {
  return Fold(name, [](char16_t) {});
}

void NameChecks::Folder(std::string_view path) {
  CloseFolder();
  folder_ = path;
}

void NameChecks::Entry(const host::WalkEntry& entry) {
  if (!entry.folder && entry.size > kLargestFatFile) Count(found_.large_files, PathOf(entry.name));
  std::uint64_t hash = 0;
  if (!FoldedHash(entry.name, hash)) {
    Count(found_.bad_names, PathOf(entry.name));
    return;
  }
  if ((held_.size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const Held& first = held_[slots_[slot] - 1];
    if (first.hash == hash && FoldedUnits(NameOf(first)) == FoldedUnits(entry.name)) {
      // The first of the fold stays; this one a copy would lose.
      if (found_.same_names++ < kExamples) {
        found_.same_pairs.emplace_back(PathOf(NameOf(first)), PathOf(entry.name));
      }
      return;
    }
  }
  held_.push_back({hash, static_cast<std::uint32_t>(names_.size()),
                   static_cast<std::uint32_t>(entry.name.size()),
                   static_cast<std::uint32_t>(slot)});
  slots_[slot] = static_cast<std::uint32_t>(held_.size());
  names_.append(entry.name);
}

const NameFindings& NameChecks::Findings() {
  CloseFolder();
  return found_;
}

std::string_view NameChecks::NameOf(const Held& held) const {
  return std::string_view(names_).substr(held.at, held.size);
}

// Twice the slots, the folder's names so far placed again.
void NameChecks::Grow() {
  slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    std::size_t slot = held_[i].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
    held_[i].slot = static_cast<std::uint32_t>(slot);
  }
}

// The slots the folder's names took are emptied; the table keeps its size for the next one.
void NameChecks::CloseFolder() {
  for (const Held& held : held_) slots_[held.slot] = 0;
  held_.clear();
  names_.clear();
}

std::string NameChecks::PathOf(std::string_view name) const {
  return folder_.empty() ? std::string(name) : folder_ + "/" + std::string(name);
}

}  // namespace compare
