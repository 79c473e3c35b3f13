// What a walk's names and sizes keep off the formats, whatever the volume: files of 4 GiB or
// more (FAT), names neither FAT's long names nor exFAT can hold, and names a folder of either
// would take for one (they compare names without case). Takes the walk as its receiver, with
// the case-folded names of one folder at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/walk_entries.h"

namespace compare {

/// The most a FAT file can hold: a file of 4 GiB or more cannot be stored there.
inline constexpr std::uint64_t kLargestFatFile = 4294967295;
/// How many paths a finding keeps to name it by.
inline constexpr std::size_t kExamples = 3;

/// A count and the first few paths it counts (below the target, joined by "/").
struct Found {
  std::uint64_t count = 0;
  std::vector<std::string> examples;
};

struct NameFindings {
  Found large_files;  // FAT holds no file of more than kLargestFatFile bytes
  Found bad_names;    // names with a character neither format holds, too long, or ending in
                      // a dot or a blank (which Windows drops)
  /// Names that fold to one already met in their folder, each one a copy would lose, and the
  /// first few as the pair they make.
  std::uint64_t same_names = 0;
  std::vector<std::pair<std::string, std::string>> same_pairs;
};

/// Why FAT's long names and exFAT cannot hold a name: false for bytes that are not UTF-8, a
/// control character (1 to 31) or one of " * / : < > ? \ |, more than 255 UTF-16 units, a
/// last character that is a dot or a blank.
bool FatAndExfatHold(std::string_view name);

class NameChecks : public host::WalkReceiver {
 public:
  void Folder(std::string_view path) override;
  void Entry(const host::WalkEntry& entry) override;
  void Unreadable(std::string_view, int) override {}

  /// What was found, the last folder's names compared too.
  const NameFindings& Findings();

 private:
  // A name of the open folder, the first of its fold there.
  struct Held {
    std::uint64_t hash = 0;  // of its folded units
    std::uint32_t at = 0;    // its place in names_
    std::uint32_t size = 0;
    std::uint32_t slot = 0;  // its place in slots_
  };
  std::string_view NameOf(const Held& held) const;
  void Grow();
  void CloseFolder();
  std::string PathOf(std::string_view name) const;

  std::string folder_;
  std::string names_;  // the open folder's names, one after another
  std::vector<Held> held_;
  std::vector<std::uint32_t> slots_;  // open addressing by hash: 1 + a place in held_, 0 empty
  NameFindings found_;
};

}  // namespace compare
