// The command tail: its prefix, help and debug forms, the Command Mode target with its cluster
// size, and the Menu Mode colour and viewer switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace driver {

using run::Run;
using run::RunSettings;

/// Leading blanks dropped, the letters a to z upper-cased, trailing blanks kept.
std::string ReadTail(std::string_view raw);

/// "/98" as the first three characters: `cmdtail` becomes the rest, `windows9x` TRUE and
/// `tracetext` "DOS version not checked"; the system check is then skipped. Returns whether
/// the prefix was there.
bool TakeSystemPrefix(RunSettings& settings, std::string_view tail);

enum class HelpRequest { kNone, kUsage, kReferenceAlone };
/// The help switches, tested on `cmdtail` before it is trimmed.
HelpRequest FindHelpRequest(std::string_view cmdtail);

/// Trims `cmdtail`, takes a trailing " D" as debug mode, then removes every double quote.
void TakeDebugSuffixAndQuotes(RunSettings& settings);

/// A tail longer than one character that does not begin with "/" names a target.
bool IsCommandModeTail(std::string_view cmdtail);

/// Parses `cmdtail` into the target and its options. Returns the lines a refusal prints (the
/// run then ends), empty when the command line is accepted. The conversion of the cluster
/// argument goes through `attempt`, so the trap in force may pass over its failure.
std::vector<std::string> ParseTarget(Run& run);

/// Checks `clustertext` and `clusterarg`: sets `sizegiven` and `clustersize`, or returns the
/// refusal lines.
std::vector<std::string> CheckClusterArgument(RunSettings& settings);

/// Menu Mode: the colour switches (each applies its scheme) and the viewer switch.
void ParseSwitches(RunSettings& settings);

}  // namespace driver
