// The table of the text form: for each cluster size what it wastes, then a line for each format
// that can be made with it, with its overhead, what it leaves free or why it does not hold the
// files, and the marks; a bar of what the size costs, to one scale.
#include <algorithm>
#include <array>
#include <vector>

#include "compare/text_parts.h"
#include "compare/units.h"

namespace compare::text {
namespace {

constexpr std::size_t kGap = 2;
constexpr std::size_t kLeastBar = 4;
constexpr std::size_t kWidestBar = 24;

struct Line {
  std::string cluster{}, wasted{}, percent{};  // the size's first line only
  std::string format{}, overhead{}, free{};    // where a volume is planned for
  std::string why{};                           // where the format does not hold the files
  bool fits = true;    // false: `why` says what the format lacks, in place of a free figure
  bool holds = false;  // the line of a format that holds the files
  std::vector<std::string> marks{};
  std::uint64_t cost = 0;  // wasted, overhead and folders: what the bar shows
};

std::string DefaultMark(FileSystem fs) {
  return fs == FileSystem::kExfat ? "default (mkfs.exfat)" : "default (mkfs.fat)";
}

bool Listed(const Comparison& c, FileSystem fs) {
  return c.default_cluster.count(fs) > 0;
}

std::vector<std::string> MarksOf(const Comparison& c, const SizeRow& row, const FileSystem* fs,
                                 const Fit* fit, bool first_line) {
  const Request& r = c.request;
  std::vector<std::string> marks;
  // The actual size on the line of the volume's own format, where that is listed.
  if (r.actual_cluster == row.cluster &&
      (r.actual_fs ? Listed(c, *r.actual_fs) && (fs == nullptr || *fs == *r.actual_fs)
                   : first_line)) {
    marks.emplace_back("actual");
  }
  if (fs == nullptr) {
    if (row.nt_only) marks.emplace_back("NT only");
    return marks;
  }
  const bool tool_default = c.default_cluster.at(*fs) == row.cluster;
  if (tool_default) marks.push_back(DefaultMark(*fs));
  if (*fs == FileSystem::kFat16 && !tool_default && c.dos_default_cluster == row.cluster) {
    marks.emplace_back("default (DOS)");
  }
  if (c.most_free == Choice{row.cluster, *fs}) marks.emplace_back("most free");
  if (fit->edge) marks.emplace_back("edge");
  if (*fs == FileSystem::kFat16 && row.nt_only) marks.emplace_back("NT only");
  return marks;
}

std::vector<Line> LinesOf(const Comparison& c, const SizeRow& row, const TextStyle& style) {
  Line size{.cluster = ClusterName(row.cluster),
            .wasted = Figure(row.wasted, style),
            .percent = Tenths(row.PercentTenths()),
            .cost = row.wasted};
  if (!c.request.volume_bytes) {
    size.marks = MarksOf(c, row, nullptr, nullptr, true);
    return {size};
  }
  std::vector<Line> lines;
  for (const auto& [fs, fit] : row.fits) {
    if (!fit) continue;
    Line line = lines.empty() ? size : Line{};
    line.format = NameOf(fs);
    line.overhead = Figure(fit->overhead_bytes + fit->folder_bytes, style);
    line.fits = fit->fits;
    line.holds = fit->fits;
    if (fit->fits) {
      line.free = Figure(fit->free_bytes, style);
    } else {
      line.why = ShortReason(fit->why_not.front(), style);
    }
    line.marks = MarksOf(c, row, &fs, &*fit, lines.empty());
    line.cost = row.wasted + fit->overhead_bytes + fit->folder_bytes;
    lines.push_back(line);
  }
  if (lines.empty()) {  // no format listed can be made with this size: nothing to mark
    size.format = "-";
    lines.push_back(size);
  }
  return lines;
}

// The bar of a cost to the scale of `largest` in `width` columns, in eighths of a column
// with block elements, else in whole columns of "#"; a cost beyond the scale fills the bar
// and ends in ">".
std::string Bar(std::uint64_t cost, std::uint64_t largest, std::size_t width, bool unicode) {
  if (largest == 0 || width == 0) return {};
  if (cost > largest) {
    std::string bar;
    for (std::size_t i = 0; i + 1 < width; ++i) bar += unicode ? "█" : "#";
    return bar + ">";
  }
  const auto eighths = static_cast<std::uint64_t>(static_cast<long double>(cost) /
                                                      static_cast<long double>(largest) *
                                                      static_cast<long double>(width) * 8 +
                                                  0.5L);
  if (!unicode) return std::string(static_cast<std::size_t>((eighths + 4) / 8), '#');
  static constexpr std::array<const char*, 8> kPartial = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  std::string bar;
  for (std::uint64_t i = 0; i < eighths / 8; ++i) bar += "█";
  return bar + kPartial[eighths % 8];
}

struct Widths {
  std::size_t cluster = 0, wasted = 0, percent = 0, bar = 0, format = 0, overhead = 0, free = 0;
};

constexpr std::string_view kDoesNotFit = "does not fit:";

// What stands after the overhead: the free figure, or "does not fit:" and the first reason,
// then the marks; broken onto lines of their own, under the first, where they would pass the
// width.
std::string Tail(const Line& line, std::size_t at, std::size_t width, std::size_t free_width) {
  std::string text;
  std::size_t column = at;
  const auto put = [&](const std::string& part, std::string_view separator) {
    if (column > at && column + separator.size() + Columns(part) > width) {
      text += (separator == ", " ? ",\n" : "\n") + std::string(at, ' ');
      column = at;
    } else if (column > at) {
      text += separator;
      column += separator.size();
    }
    text += part;
    column += Columns(part);
  };
  if (!line.fits) {
    put(std::string(kDoesNotFit), "");
    put(line.why, " ");
  } else if (!line.free.empty()) {
    put(Right(line.free, free_width), "");
  }
  for (std::size_t i = 0; i < line.marks.size(); ++i) put(line.marks[i], i == 0 ? "  " : ", ");
  return text;
}

// The columns a line's tail wants unbroken: the free figure and the first mark, or the
// reason it does not fit.
std::size_t TailWidth(const Line& line, std::size_t free_width) {
  if (!line.fits) return kDoesNotFit.size() + 1 + Columns(line.why);
  return free_width + (line.marks.empty() ? 0 : kGap + Columns(line.marks.front()));
}

}  // namespace

std::string SizeTable(const Comparison& c, const TextStyle& style) {
  const bool planned = c.request.volume_bytes.has_value();
  std::vector<Line> lines;
  for (const SizeRow& row : c.sizes) {
    for (Line& line : LinesOf(c, row, style)) lines.push_back(std::move(line));
  }
  const Line heads{.cluster = "Cluster",
                   .wasted = "Wasted",
                   .percent = "%",
                   .format = planned ? "Format" : "",
                   .overhead = planned ? "Overhead" : "",
                   .free = planned ? "Free" : "",
                   .marks = {"Marks"}};
  Widths w;
  std::vector<const Line*> all = {&heads};
  for (const Line& line : lines) all.push_back(&line);
  for (const Line* line : all) {
    w.cluster = std::max(w.cluster, Columns(line->cluster));
    w.wasted = std::max(w.wasted, Columns(line->wasted));
    w.percent = std::max(w.percent, Columns(line->percent));
    w.format = std::max(w.format, Columns(line->format));
    w.overhead = std::max(w.overhead, Columns(line->overhead));
    if (line->fits) w.free = std::max(w.free, Columns(line->free));
  }
  // The bars' scale is the largest cost of a format that holds the files, so that those read
  // best; a larger cost (of one that does not) is cut short. Where none holds them, the
  // largest cost, at most the volume.
  std::uint64_t largest = 0;
  std::uint64_t largest_held = 0;
  std::size_t widest_tail = 0;
  for (const Line& line : lines) {
    largest = std::max(largest, line.cost);
    if (line.holds) largest_held = std::max(largest_held, line.cost);
    widest_tail = std::max(widest_tail, TailWidth(line, w.free));
  }
  if (planned) largest = std::min(largest, *c.request.volume_bytes);
  if (largest_held > 0) largest = largest_held;
  std::size_t fixed = w.cluster + kGap + w.wasted + kGap + w.percent + kGap;
  if (planned) fixed += w.format + kGap + w.overhead + kGap;
  const auto width = static_cast<std::size_t>(style.width);
  const std::size_t room =
      width > fixed + widest_tail + kGap ? width - fixed - widest_tail - kGap : 0;
  // Where the tails leave less than the least bar, the table goes without bars.
  w.bar = room < kLeastBar ? 0 : std::min(room, kWidestBar);

  bool cut = false;
  std::string out;
  for (const Line* line : all) {
    std::string text = Right(line->cluster, w.cluster) + std::string(kGap, ' ') +
                       Right(line->wasted, w.wasted) + std::string(kGap, ' ') +
                       Right(line->percent, w.percent) + std::string(kGap, ' ');
    if (w.bar > 0) {
      const std::string bar =
          line == &heads ? "Cost" : Bar(line->cost, largest, w.bar, style.unicode);
      cut = cut || (line != &heads && line->cost > largest);
      text += Left(bar, w.bar) + std::string(kGap, ' ');
    }
    if (planned) {
      text += Left(line->format, w.format) + std::string(kGap, ' ') +
              Right(line->overhead, w.overhead) + std::string(kGap, ' ');
    }
    text += Tail(*line, Columns(text), width, w.free);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  if (w.bar > 0) {
    std::string key = planned
                          ? "Cost: wasted + overhead (the format's own structures and the folders)"
                          : "Cost: the bytes wasted";
    if (cut) key += "; a bar ending in > is cut short";
    out += Wrapped(key + ".", width);
  }
  return out;
}

}  // namespace compare::text
