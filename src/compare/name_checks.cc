// The checks of the walk's names and sizes.
#include "compare/name_checks.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "host/unicode_case.h"
#include "host/utf8.h"

namespace compare {
namespace {

void Count(Found& found, std::string path) {
  if (found.count++ < kExamples) found.examples.push_back(std::move(path));
}

// Folds a name into its UTF-16 units upper-cased, as the formats compare names, and hashes
// them four at a time; false for a name the formats cannot hold.
bool FoldHeld(std::string_view name, FoldedUnits& folded) {
  static constexpr auto kRefused = [] {
    std::array<bool, 128> refused{};
    for (int c = 0; c < 0x20; ++c) refused[static_cast<std::size_t>(c)] = true;
    for (const char c : std::string_view("\"*/:<>?\\|")) {
      refused[static_cast<std::size_t>(c)] = true;
    }
    return refused;
  }();
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  std::size_t count = 0;
  std::uint64_t hash = 0;
  std::uint64_t word = 0;
  int shift = 0;
  const auto put = [&](char16_t unit) {
    folded.units[count++] = unit;
    word |= std::uint64_t{unit} << shift;
    shift += 16;
    if (shift == 64) {
      hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
      hash ^= hash >> 32;
      word = 0;
      shift = 0;
    }
  };
  for (std::size_t i = 0; i < name.size();) {
    if (count + 2 > folded.units.size()) return false;  // more units than a name holds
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
    }
  }
  if (count > FoldedUnits::kMost) return false;
  folded.count = count;
  folded.hash = (hash ^ word ^ count) * 0x9E3779B97F4A7C15ull;
  return true;
}

}  // namespace

bool FatAndExfatHold(std::string_view name) {
  FoldedUnits folded;
  return FoldHeld(name, folded);
}

void NameChecks::Folder(std::string_view path) {
  CompareFolder();
  folder_ = path;
}

void NameChecks::Entry(const host::WalkEntry& entry) {
  if (!entry.folder && entry.size > kLargestFatFile) Count(found_.large_files, PathOf(entry.name));
  if (!FoldHeld(entry.name, units_)) {
    Count(found_.bad_names, PathOf(entry.name));
    return;
  }
  folded_.push_back({units_.hash, static_cast<std::uint32_t>(names_.size()),
                     static_cast<std::uint32_t>(entry.name.size())});
  names_.append(entry.name);
}

bool NameChecks::SameFold(std::string_view a, std::string_view b) {
  FoldedUnits other;
  FoldHeld(a, units_);
  FoldHeld(b, other);
  return std::equal(units_.units.begin(), units_.units.begin() + units_.count, other.units.begin(),
                    other.units.begin() + other.count);
}

const NameFindings& NameChecks::Findings() {
  CompareFolder();
  return found_;
}

// Names of one fold sort together, each after the one it follows in the folder; a name
// whose hash and fold equal the one before it is lost beside the first of its fold.
void NameChecks::CompareFolder() {
  if (folded_.size() < 2) {
    folded_.clear();
    names_.clear();
    return;
  }
  std::sort(folded_.begin(), folded_.end(), [](const Folded& a, const Folded& b) {
    return std::tie(a.hash, a.at) < std::tie(b.hash, b.at);
  });
  const auto name = [this](const Folded& f) {
    return std::string_view(names_).substr(f.at, f.size);
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // the first's place, the other's
  for (std::size_t i = 1, first = 0; i < folded_.size(); ++i) {
    if (folded_[i].hash != folded_[first].hash ||
        !SameFold(name(folded_[i]), name(folded_[first]))) {
      first = i;
      continue;
    }
    ++found_.same_names;
    pairs.emplace_back(folded_[first].at, folded_[i].at);
  }
  // The examples in the folder's order, as the walk met the second of each pair.
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [first, other] : pairs) {
    if (found_.same_pairs.size() >= kExamples) break;
    const auto at = [&](std::uint32_t place) {
      const auto f = std::find_if(folded_.begin(), folded_.end(),
                                  [place](const Folded& x) { return x.at == place; });
      return PathOf(name(*f));
    };
    found_.same_pairs.emplace_back(at(first), at(other));
  }
  folded_.clear();
  names_.clear();
}

std::string NameChecks::PathOf(std::string_view name) const {
  return folder_.empty() ? std::string(name) : folder_ + "/" + std::string(name);
}

}  // namespace compare
