// The checks of the walk's names and sizes.
#include "compare/name_checks.h"

#include <algorithm>
#include <tuple>

#include "host/unicode_case.h"
#include "host/utf8.h"

namespace compare {
namespace {

constexpr std::size_t kLongestName = 255;  // UTF-16 units

void Count(Found& found, std::string path) {
  if (found.count++ < kExamples) found.examples.push_back(std::move(path));
}

// Calls take(unit) for each UTF-16 unit of a UTF-8 name, upper-cased as the formats compare
// names; the name must be UTF-8.
template <typename Take>
void ForEachFoldedUnit(std::string_view name, Take take) {
  for (std::size_t i = 0; i < name.size();) {
    const long c = host::DecodeUtf8(name, i);
    if (c < 0x10000) {
      take(host::UpperCaseUnit(static_cast<char16_t>(c)));
    } else {  // a pair of surrogates, which have no case
      take(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      take(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
}

std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the units
  ForEachFoldedUnit(name, [&hash](char16_t unit) { hash = (hash ^ unit) * 1099511628211ull; });
  return hash;
}

std::u16string FoldedUnits(std::string_view name) {
  std::u16string units;
  ForEachFoldedUnit(name, [&units](char16_t unit) { units += unit; });
  return units;
}

}  // namespace

bool FatAndExfatHold(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size();) {
    const long c = host::DecodeUtf8(name, i);
    if (c < 0x20) return false;  // not UTF-8 too
    if (c < 0x80 &&
        std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
    units += c < 0x10000 ? 1 : 2;
  }
  return units <= kLongestName;
}

void NameChecks::Folder(std::string_view path) {
  CompareFolder();
  folder_ = path;
}

void NameChecks::Entry(const host::WalkEntry& entry) {
  if (!entry.folder && entry.size > kLargestFatFile) Count(found_.large_files, PathOf(entry.name));
  if (!FatAndExfatHold(entry.name)) {
    Count(found_.bad_names, PathOf(entry.name));
    return;
  }
  folded_.push_back({FoldedHash(entry.name), static_cast<std::uint32_t>(names_.size()),
                     static_cast<std::uint32_t>(entry.name.size())});
  names_.append(entry.name);
}

const NameFindings& NameChecks::Findings() {
  CompareFolder();
  return found_;
}

// Names of one fold sort together, each after the one it follows in the folder; a name
// whose hash and fold equal the one before it is lost beside the first of its fold.
void NameChecks::CompareFolder() {
  std::sort(folded_.begin(), folded_.end(), [](const Folded& a, const Folded& b) {
    return std::tie(a.hash, a.at) < std::tie(b.hash, b.at);
  });
  const auto name = [this](const Folded& f) {
    return std::string_view(names_).substr(f.at, f.size);
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // the first's place, the other's
  for (std::size_t i = 1, first = 0; i < folded_.size(); ++i) {
    if (folded_[i].hash != folded_[first].hash ||
        FoldedUnits(name(folded_[i])) != FoldedUnits(name(folded_[first]))) {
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
