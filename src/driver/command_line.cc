// The command tail, read by position and by searching for marker characters.
#include "driver/command_line.h"

#include "analysis/number_reading.h"
#include "driver/traps.h"
#include "host/text.h"
#include "menu/color_schemes.h"

namespace driver {

using analysis::StoreSingle;
using host::EndsWith;
using host::StartsWith;
using host::Trim;
using host::TrimLeft;
using host::TrimRight;
using host::UpperCase;
using run::Attempt;
using run::Run;
using run::RunSettings;
namespace {

// Turns the raw command tail into fields of RunSettings. TakeSystemPrefix stores the tail in
// cmdtail, TakeDebugSuffixAndQuotes tidies it there, and ParseTarget or ParseSwitches reads it
// from there. ParseTarget depends on windows9x and debugmode, so the prefix and suffix must be
// taken before it runs. Functions that return lines report a refusal that way; an empty list means
// the input was accepted.
const std::vector<std::string> kSizeRefusal = {
    "Invalid cluster size ...", "[Size list: 512, 1024, 2048, 4096, 8192, 16384, 32768]"};

struct ClusterRow {
  float low;
  float high;
  float size;
};

// Each range starts at the round thousands and includes both ends: 4000, 4096 and 4192 all select
// 4096, while 4200 falls in a gap and is refused.
constexpr ClusterRow kClusterRows[] = {
    {500, 524, 512},    {1000, 1048, 1024},    {2000, 2096, 2048},    {4000, 4192, 4096},
    {8000, 8384, 8192}, {16000, 16768, 16384}, {32000, 33536, 32768},
};

bool Holds(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

/// Cuts a trailing " @"; returns whether it was there.
bool CutAtSign(std::string& text) {
  // The space is required, so an "@" that ends a name stays part of it.
  if (!EndsWith(text, " @")) return false;
  text = std::string(TrimRight(std::string_view(text).substr(0, text.size() - 2)));
  return true;
}

/// The slash part: "//", the cluster argument and its check. Returns refusal lines.
std::vector<std::string> TakeClusterArgument(Run& run, std::string& text) {
  RunSettings& s = run.settings;
  const auto slash = text.find('/');
  if (slash == std::string::npos) return {};
  if (slash + 1 < text.size() && text[slash + 1] == '/') {
    s.nosubdirsasked = true;
    s.doubleslash = true;
    // Blanking the second slash lets the trim below remove it: "//4096" leaves "4096".
    text[slash + 1] = ' ';
  }
  s.clustertext = std::string(Trim(std::string_view(text).substr(slash + 1)));
  Attempt(run, [&] { s.clusterarg = StoreSingle(analysis::ReadNumber(s.clustertext)); });
  text = std::string(TrimRight(std::string_view(text).substr(0, slash)));
  return CheckClusterArgument(s);
}

/// A target holding characters that a short-name system refuses. Returns refusal lines.
std::vector<std::string> CheckCharacters(RunSettings& s, std::string_view text) {
  static const std::string kUnacceptable = "Invalid filespec - unacceptable character(s)";
  if (Holds(text, "|<>")) return {kUnacceptable};
  if (Holds(text, ",;= ")) {
    if (s.windows9x) {
      // Windows 9x accepts these characters, so the target is only marked for quoting.
      s.quotetarget = true;
    } else {
      std::vector<std::string> lines = {kUnacceptable};
      if (s.debugmode) lines.push_back("Filespec contains long filename chars: ' ; = <space>");
      return lines;
    }
  }
  if (!s.windows9x && Holds(text, "+[]")) {
    std::vector<std::string> lines = {kUnacceptable};
    if (s.debugmode) lines.push_back("Filespec contains long filename chars: ] [ + ");
    return lines;
  }
  return {};
}

/// Every target begins with the drive, ":" and "\"; a trailing "\" is dropped.
std::string NormalForm(std::string text) {
  if (text.size() > 3 && text.back() == '\\') text.pop_back();
  // "C:X" becomes "C:\X". The length test above keeps the "\" of a bare root such as "C:\".
  if (text.size() >= 3 && text[2] != '\\') text.insert(2, 1, '\\');
  return text;
}

}  // namespace

// Upper case here lets the later steps compare with capitals only, so "/v" works as "/V".
std::string ReadTail(std::string_view raw) {
  return UpperCase(TrimLeft(raw));
}

bool TakeSystemPrefix(RunSettings& settings, std::string_view tail) {
  if (!StartsWith(tail, "/98")) {
    settings.cmdtail = std::string(tail);
    return false;
  }
  // A space after "/98" stays at the front until TakeDebugSuffixAndQuotes trims it.
  settings.cmdtail = std::string(tail.substr(3));
  settings.windows9x = true;
  settings.tracetext = "DOS version not checked";
  return true;
}

HelpRequest FindHelpRequest(std::string_view cmdtail) {
  // "/?" may be followed by anything, but "/HELP" must be the whole tail.
  if (StartsWith(cmdtail, "/?") || cmdtail == "/HELP") return HelpRequest::kUsage;
  if (StartsWith(cmdtail, "/ ?")) return HelpRequest::kReferenceAlone;
  return HelpRequest::kNone;
}

void TakeDebugSuffixAndQuotes(RunSettings& settings) {
  std::string& tail = settings.cmdtail;
  tail = std::string(Trim(tail));
  // This comes before the quotes are removed: in "C:\MY D" with quotes around it, the closing
  // quote keeps the D from being taken as the debug suffix.
  if (EndsWith(tail, " D")) {
    settings.debugmode = true;
    tail = std::string(TrimRight(std::string_view(tail).substr(0, tail.size() - 1)));
  }
  if (tail.find('"') != std::string::npos) {
    std::erase(tail, '"');
    tail = std::string(Trim(tail));
  }
}

bool IsCommandModeTail(std::string_view cmdtail) {
  return cmdtail.size() > 1 && cmdtail.front() != '/';
}

std::vector<std::string> ParseTarget(Run& run) {
  RunSettings& s = run.settings;
  std::string text = s.cmdtail;
  // The sign may stand after the cluster argument or before it. This catches the first; the second
  // shows only once the slash part is gone.
  if (CutAtSign(text)) {
    s.wildcard = true;
    s.waswildcard = true;
  }
  if (auto refusal = TakeClusterArgument(run, text); !refusal.empty()) return refusal;
  if (s.debugmode) s.tracetext = "step2";
  // The sign is cut from the target in either case, but after "//" it no longer sets the wildcard
  // flags.
  if (CutAtSign(text) && !s.doubleslash) {
    s.wildcard = true;
    s.waswildcard = true;
  }
  if (text.size() == 2 && text.back() == ':') text += '\\';
  if (text.size() < 2 || text[1] != ':') return {"Invalid filespec - no target drive:"};
  if (auto refusal = CheckCharacters(s, text); !refusal.empty()) return refusal;
  s.target = NormalForm(std::move(text));
  if (s.debugmode) s.tracetext = "step3";
  return {};
}

std::vector<std::string> CheckClusterArgument(RunSettings& settings) {
  RunSettings& s = settings;
  // Text that reads as 0 is an invalid command, not a missing size.
  if (!s.clustertext.empty() && s.clusterarg == 0) return {"Invalid command ..."};
  s.sizegiven = false;
  if (s.clusterarg == 0) {
    // A "//" without a number is accepted, and sizegiven stays false.
    if (s.nosubdirsasked) return {};
    return kSizeRefusal;
  }
  for (const ClusterRow& row : kClusterRows) {
    if (s.clusterarg >= row.low && s.clusterarg <= row.high) {
      s.sizegiven = true;
      s.clustersize = row.size;
      return {};
    }
  }
  return kSizeRefusal;
}

void ParseSwitches(RunSettings& settings) {
  RunSettings& s = settings;
  // These views point into cmdtail, so it must not change before the function returns.
  const std::string_view tail = s.cmdtail;
  const std::string_view sw = tail.substr(0, 2);
  std::string_view remainder = tail;
  if (sw == "/M" || sw == "/W") {
    remainder = TrimLeft(tail.substr(2));
    s.colorscheme = sw == "/M" ? 1 : 2;
    menu::ApplyScheme(s);
    (sw == "/M" ? s.monoswitch : s.whiteswitch) = true;
  } else {
    s.colorscheme = 11;
    menu::ApplyScheme(s);
  }
  const std::string_view first3 = tail.substr(0, 3);
  if (!first3.empty() && first3.front() == '/') {
    const double v = analysis::ReadNumber(first3.size() >= 3 ? first3.substr(1) : first3);
    if (v >= 1 && v <= 11) {
      const int number = static_cast<int>(v);
      // The numbers are shifted by one: 1 gives scheme 11, the default, 2 gives 1, and 11 gives
      // 10.
      s.colorscheme = number == 1 ? 11 : number - 1;
      menu::ApplyScheme(s);
      s.colorswitch = true;
      // Three characters go, enough for "/11" or for "/5" and its space, so a "/V" can follow.
      remainder = TrimLeft(tail.substr(3));
    }
  }
  if (StartsWith(remainder, "/V")) {
    s.viewlog = true;
    s.viewer = std::string(TrimLeft(remainder.substr(2)));
  }
  // The viewer gets a name even when "/V" is absent or names none.
  if (s.viewer.empty()) s.viewer = "EDIT";
}

}  // namespace driver
