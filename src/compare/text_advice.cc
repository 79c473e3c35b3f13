// The text after the table: what keeps a format from the files at every size, then the
// suggestion with the command that formats a volume so, or why nothing fits.
#include <algorithm>
#include <vector>

#include "compare/name_checks.h"
#include "compare/shell_quoting.h"
#include "compare/text_parts.h"
#include "compare/units.h"

namespace compare::text {
namespace {

// A text the lines are never broken in: a path, a device.
std::string Unbroken(std::string text) {
  for (char& ch : text) ch = ch == ' ' ? kUnbroken : ch;
  return text;
}

// The first few paths of a finding, "..." after them where there are more.
std::string Paths(const WhyNot& why) {
  const auto shown = [](const std::string& path) {
    return Unbroken(path.empty() ? "." : ShownName(path));
  };
  std::vector<std::string> paths;
  for (const std::string& path : why.examples) paths.push_back(shown(path));
  for (const auto& [first, other] : why.pairs) {
    paths.push_back(shown(first) + " and " + shown(other));
  }
  std::string text;
  const char* separator = why.pairs.empty() ? ", " : "; ";
  for (const std::string& path : paths) text += (text.empty() ? "" : separator) + path;
  return text + (why.count > paths.size() ? std::string(separator) + "..." : "");
}

// The paths at the end of a sentence: its full stop, but none after the "..." of more paths.
std::string EndingPaths(const WhyNot& why) {
  const std::string paths = Paths(why);
  return paths.ends_with("...") ? paths : paths + ".";
}

// What keeps a format from the files, as a sentence whose subject, the formats, follows.
std::string Note(const WhyNot& why, FileSystem fs) {
  switch (why.lack) {
    case Lack::kFileSize:
      return " cannot hold " + Plural(why.count, "file", "files") + " of 4 GiB or more (" +
             GroupedBytes(kLargestFatFile) + " bytes at most): " + EndingPaths(why);
    case Lack::kFolderEntries:
      return " cannot hold " + Plural(why.count, "folder", "folders") +
             (host::IsFat(fs) ? " of more than 65,536 entries, long names taking several: "
                              : " whose entries pass 256 MiB: ") +
             EndingPaths(why);
    case Lack::kRootEntries:
      return ": the root holds " + GroupedBytes(why.limit) +
             " entries, and the names at the top of the target need " + GroupedBytes(why.count) +
             " (a long name takes several).";
    case Lack::kBadNames:
      return " cannot hold " + Plural(why.count, "name", "names") +
             " (a control character, one of " + Unbroken("\" * / : < > ? \\ |") +
             ", a byte that is not UTF-8, more than 255 UTF-16 units, or a last dot or blank): " +
             EndingPaths(why);
    case Lack::kSameNames:
      return " would lose " + Plural(why.count, "name", "names") +
             ", as FAT and exFAT compare names without case: " + EndingPaths(why);
    case Lack::kRoom: break;
  }
  return {};
}

std::string ToolOf(FileSystem fs) {
  return fs == FileSystem::kExfat ? "mkfs.exfat" : "mkfs.fat";
}

// "2 KiB" where the format is the one named before, else "2 KiB on exFAT".
std::string SizeOf(const Choice& choice, FileSystem named) {
  return ClusterName(choice.cluster) +
         (choice.fs == named ? "" : " on " + std::string(NameOf(choice.fs)));
}

// "4.30 MiB (0.2 % of the volume)".
std::string Share(const Comparison& c, std::uint64_t bytes, const TextStyle& style) {
  const std::uint64_t tenths = c.VolumeTenths(bytes);
  return Amount(bytes, style) + " (" + (tenths == 0 ? "less than 0.1" : Tenths(tenths)) +
         " % of the volume)";
}

// The suggestion, after `lead` ("Suggested: "), and how it stands to the most free and the
// usual choice.
std::string Suggestion(const Comparison& c, const Picks& p, const std::string& lead,
                       const TextStyle& style) {
  const Choice s = *p.suggested;
  const std::string what =
      lead + ClusterName(s.cluster) + " clusters on " + std::string(NameOf(s.fs));
  const std::uint64_t most = c.FitOf(*p.most_free)->free_bytes;
  const std::string margin = MarginFigure(c.request.margin_percent) + " %";
  if (p.usual == s) {
    const std::string text = what + ", " + ToolOf(s.fs) + "'s default";
    // A tie for the most free is marked on the larger size; the default leaves as much.
    if (c.FitOf(s)->free_bytes == most) return text + ", which also leaves most free.";
    const std::string cost = p.most_free->cluster < s.cluster
                                 ? "smaller clusters (a larger FAT, more and shorter writes)"
                                 : "leaving the size devices expect";
    return text + ". " + SizeOf(*p.most_free, s.fs) + " leaves most free, but only " +
           Share(c, most - c.FitOf(s)->free_bytes, style) + " more: within " + margin +
           ", not worth " + cost + ".";
  }
  std::string text =
      what + (*p.most_free == s ? ", which leaves most free"
                                : ", the largest size within " + margin + " of the most free (" +
                                      SizeOf(*p.most_free, s.fs) + ")");
  if (!p.usual) return text + "; no format's default holds the files here.";
  return text + ". " + SizeOf(*p.usual, s.fs) + ", " + ToolOf(p.usual->fs) + "'s default, leaves " +
         Share(c, most - c.FitOf(*p.usual)->free_bytes, style) + " less.";
}

// Where the volume is now of a listed format other than the one suggested, how to keep to it.
std::string KeepingTheFormat(const Comparison& c) {
  const auto& now = c.request.actual_fs;
  if (!now || *now == c.picks.suggested->fs) return {};
  const bool holds = std::any_of(c.sizes.begin(), c.sizes.end(), [&](const SizeRow& row) {
    const Fit* fit = c.FitOf({row.cluster, *now});
    return fit != nullptr && fit->fits && Suggestible({row.cluster, *now});
  });
  if (!holds) return {};
  const std::string name(NameOf(*now));
  return " It is " + name + " now: --fs " + std::string(KeyOf(*now)) + " keeps to " + name + ".";
}

std::string Command(const Comparison& c, const std::string& command, std::string_view when,
                    std::size_t width) {
  const Request& r = c.request;
  std::string how;
  if (!r.device.empty()) {
    how = "Formatting erases everything on " + Unbroken(ShownName(r.device)) + ". To format it so" +
          std::string(when) + ":";
  } else if (!r.partition_of.empty()) {
    how = "Formatting erases everything on the volume, a partition of " +
          Unbroken(ShownName(r.partition_of)) + ". To format it so" + std::string(when) +
          ", with DEVICE that partition's device (lsblk lists them; losetup --partscan makes "
          "them for an image):";
  } else {
    how = "Formatting erases everything on the volume. To format it so" + std::string(when) +
          ", with DEVICE its device (lsblk lists them):";
  }
  return Wrapped(how, width) + "  " + command + "\n";
}

// The size at which a format comes nearest to holding the files: the fewest reasons other
// than room, then the least short.
const SizeRow* NearestMiss(const Comparison& c, FileSystem fs) {
  const SizeRow* nearest = nullptr;
  const auto key = [&c, fs](const SizeRow& row) {
    const Fit& f = *c.FitOf({row.cluster, fs});
    return std::pair(f.why_not.size() - (f.short_bytes > 0 ? 1 : 0), f.short_bytes);
  };
  for (const SizeRow& row : c.sizes) {
    if (c.FitOf({row.cluster, fs}) != nullptr && (nearest == nullptr || key(row) < key(*nearest))) {
      nearest = &row;
    }
  }
  return nearest;
}

// Why the files fit no size: for each format its nearest miss, formats that miss alike named
// together.
std::string FitsNone(const Comparison& c, const TextStyle& style) {
  std::vector<std::pair<std::string, std::vector<std::string>>> misses;  // why, formats
  for (const auto& [fs, size] : c.default_cluster) {
    const SizeRow* row = NearestMiss(c, fs);
    if (row == nullptr) continue;
    const Fit& fit = *c.FitOf({row->cluster, fs});
    if (fit.fits) {
      return "Only FAT sizes above 32 KiB, which only Windows NT reads, hold the files.";
    }
    const auto other = std::find_if(fit.why_not.begin(), fit.why_not.end(),
                                    [](const WhyNot& why) { return why.lack != Lack::kRoom; });
    const std::string why =
        other == fit.why_not.end()
            ? Amount(fit.short_bytes, style) + " short at best (" + ClusterName(row->cluster) + ")"
            : ShortReason(*other, style);
    const auto same = std::find_if(misses.begin(), misses.end(),
                                   [&why](const auto& miss) { return miss.first == why; });
    if (same == misses.end()) {
      misses.push_back({why, {std::string(NameOf(fs))}});
    } else {
      same->second.emplace_back(NameOf(fs));
    }
  }
  if (misses.empty()) {
    return "No format listed can be made on " + Amount(*c.request.volume_bytes, style) +
           " with these cluster sizes.";
  }
  std::string text = "The files fit no size of the formats listed: ";
  for (std::size_t i = 0; i < misses.size(); ++i) {
    text += (i == 0 ? "" : "; ") + Listed(misses[i].second) + ", " + misses[i].first;
  }
  return text + ".";
}

}  // namespace

std::string ShortReason(const WhyNot& why, const TextStyle& style) {
  const auto counted = [&why](std::string_view one, std::string_view many) {
    return why.count == 1 ? std::string(one) : Plural(why.count, "", many);
  };
  switch (why.lack) {
    case Lack::kRoom: return "short " + Figure(why.count, style);
    case Lack::kFileSize: return counted("a file over 4 GiB", "files over 4 GiB");
    case Lack::kFolderEntries: return counted("a folder too full", "folders too full");
    case Lack::kRootEntries: return "root too full";
    case Lack::kBadNames: return counted("a bad name", "bad names");
    case Lack::kSameNames: break;
  }
  return counted("a name clash", "name clashes");
}

std::string CannotHoldNotes(const Comparison& c, const TextStyle& style) {
  struct Noted {
    Lack lack;
    std::string text;
    std::vector<std::string> formats;
  };
  std::vector<Noted> notes;  // the formats a note holds for alike named together
  const auto add = [&notes](const WhyNot& why, FileSystem fs) {
    std::string text = Note(why, fs);
    const auto same = std::find_if(notes.begin(), notes.end(),
                                   [&text](const Noted& note) { return note.text == text; });
    if (same == notes.end()) {
      notes.push_back({why.lack, std::move(text), {std::string(NameOf(fs))}});
    } else {
      same->formats.emplace_back(NameOf(fs));
    }
  };
  for (const auto& [fs, lacks] : c.cannot_hold) {
    // A format that cannot be made on the volume at any size has no line to explain.
    const FileSystem format = fs;  // a structured binding no lambda may capture
    const bool made = std::any_of(c.sizes.begin(), c.sizes.end(), [&c, format](const SizeRow& row) {
      return c.FitOf({row.cluster, format}) != nullptr;
    });
    if (c.request.volume_bytes && !made) continue;
    for (const WhyNot& why : lacks) add(why, fs);
    // A fixed root's entries, as the smallest size that has one counts them.
    for (const SizeRow& row : c.sizes) {
      const Fit* fit = c.FitOf({row.cluster, fs});
      if (fit == nullptr) continue;
      const auto root = std::find_if(fit->why_not.begin(), fit->why_not.end(),
                                     [](const WhyNot& w) { return w.lack == Lack::kRootEntries; });
      if (root == fit->why_not.end()) continue;
      add(*root, fs);
      break;
    }
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Noted& a, const Noted& b) { return a.lack < b.lack; });
  std::string out;
  for (const Noted& note : notes) {
    out += Wrapped(Listed(note.formats) + note.text, static_cast<std::size_t>(style.width), 2);
  }
  return out;
}

std::string Advice(const Comparison& c, const TextStyle& style) {
  if (!c.request.volume_bytes) return {};
  const auto width = static_cast<std::size_t>(style.width);
  if (c.once_renamed) {
    return Wrapped(FitsNone(c, style), width) +
           Wrapped(Suggestion(c, *c.once_renamed,
                              "Once the names above are changed, the suggestion would be ", style),
                   width) +
           Command(c, c.once_renamed->format_command, " then", width);
  }
  if (!c.picks.suggested) return Wrapped(FitsNone(c, style), width);
  return Wrapped(Suggestion(c, c.picks, "Suggested: ", style) + KeepingTheFormat(c), width) +
         Command(c, c.picks.format_command, "", width);
}

}  // namespace compare::text
