// What a DIR listing selects in its folders (a pattern, one name, the attributes /A asks for),
// and the strides of its output and of its looks at the signal mark: one home for the folder
// lister and the volume listers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/names/short_names.h"
#include "host/names/wildcard.h"

namespace host {

/// Listing text is handed on to the command's output whenever this much is held.
inline constexpr std::size_t kListingChunk = std::size_t{1} << 20;
/// Entries met between two looks at the signal mark.
inline constexpr unsigned kInterruptStride = 4096;

class DirSelection {
 public:
  DirSelection(const DirSwitches& switches, Personality personality);

  /// Where a target takes the listing: into the folder it names (listed whole), into the
  /// folder its last component stands in (which then chooses the entries), or nowhere (the
  /// path is not found).
  enum class Start { kThere, kInParent, kNotFound };
  /// The first step of taking a target: a last component with wildcards is a pattern, and the
  /// listing starts in the folder before it (true).
  bool TakePattern(const TargetSplit& split);
  /// The second, for a target without wildcards, `found` or not and a `folder` or not;
  /// `one_name` is what Chooses compares for the one file a target names.
  Start TakeFound(const TargetSplit& split, bool found, bool folder, std::string one_name);

  DirSelect select() const { return select_; }
  /// The pattern (when select() is kPattern), copied by every thread that matches it.
  const DosPattern* pattern() const { return pattern_.get(); }

  /// Whether the attributes pass /A.
  bool Passes(unsigned attributes) const {
    return (attributes & switches_.required) == switches_.required &&
           (attributes & switches_.excluded) == 0;
  }
  /// Whether an entry is chosen: `one_key` its name as the one file named is compared,
  /// `long_name` its long (host, UTF-8) name. `pattern` is the caller's copy of pattern(),
  /// since matching uses room of its own.
  bool Chooses(const DosPattern* pattern, std::string_view one_key, std::string_view long_name,
               const ShortName& short_name) const;
  /// Whether a block below the start shows "." and "..": when every entry is chosen, or a
  /// pattern that takes every entry, and /A lets folders pass.
  bool ShowsDots() const {
    return (select_ == DirSelect::kAll ||
            (select_ == DirSelect::kPattern && pattern_->MatchesEverything())) &&
           Passes(kAttributeDirectory);
  }

 private:
  const DirSwitches& switches_;
  const bool dos_;
  DirSelect select_ = DirSelect::kAll;
  std::unique_ptr<DosPattern> pattern_;
  std::string one_name_;
};

}  // namespace host
