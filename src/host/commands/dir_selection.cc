// What a DIR listing selects in its folders, for the folder lister and the volume listers.
#include "host/commands/dir_selection.h"

#include <optional>
#include <utility>

namespace host {

// Settles in two steps what a listing selects: TakePattern handles a last component with
// wildcards, and TakeFound the rest once the path has been looked up. Both leave their result in
// select_ with pattern_ or one_name_, which Chooses then tests for an entry. The switches are kept
// by reference, so they must outlive the selection.
DirSelection::DirSelection(const DirSwitches& switches, Personality personality)
    : switches_(switches), dos_(personality == Personality::kMsDos622) {}

bool DirSelection::TakePattern(const TargetSplit& split) {
  if (!HasWildcards(split.last)) return false;
  select_ = DirSelect::kPattern;
  pattern_ = std::make_unique<DosPattern>(split.last);
  return true;
}

DirSelection::Start DirSelection::TakeFound(const TargetSplit& split, bool found, bool folder,
                                            std::string one_name) {
  const std::optional<DirSelect> select = SelectFor(split, found, folder, switches_.subdirectories);
  // select_ is not touched here, so its initial kAll stands.
  if (select == DirSelect::kAll) return Start::kThere;
  if (!select) return Start::kNotFound;
  select_ = *select;
  if (select_ == DirSelect::kOneName)
    one_name_ = std::move(one_name);
  else
    pattern_ = std::make_unique<DosPattern>(split.last);
  return Start::kInParent;
}

bool DirSelection::Chooses(const DosPattern* pattern, std::string_view one_key,
                           std::string_view long_name, const ShortName& short_name) const {
  switch (select_) {
    case DirSelect::kAll: return true;
    case DirSelect::kOneName: return one_key == one_name_;
    case DirSelect::kPattern: break;
  }
  // Under MS-DOS 6.22 the long name is not tried, only the short one.
  if (dos_) return pattern->MatchesShort(short_name);
  return pattern->MatchesLong(long_name) ||
         (pattern->FitsShortForm() && pattern->MatchesShort(short_name));
}

}  // namespace host
