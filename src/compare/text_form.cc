// The text form: what was read, one row per cluster size with a bar of what that size costs,
// the formats that fit and their free space, and one sentence on the choice.
#include <algorithm>
#include <array>
#include <vector>

#include "compare/forms.h"
#include "compare/units.h"

namespace compare {
namespace {

std::string Figure(std::uint64_t bytes, const TextStyle& style) {
  return style.exact_bytes ? GroupedBytes(bytes) : IecBytes(bytes);
}
std::string Figure(std::int64_t bytes, const TextStyle& style) {
  return style.exact_bytes ? GroupedBytes(bytes) : IecBytes(bytes);
}
// A figure in a sentence: exact counts say what they count.
template <typename Number>
std::string Amount(Number bytes, const TextStyle& style) {
  return Figure(bytes, style) + (style.exact_bytes ? " bytes" : "");
}

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return GroupedBytes(count) + " " + (count == 1 ? one : many);
}

std::string ReadAsLine(const Comparison& c) {
  const Request& r = c.request;
  switch (r.read_as) {
    case ReadAs::kFolder: return "Read as a folder: " + r.target;
    case ReadAs::kFile: return "Read as one file: " + r.target;
    case ReadAs::kDos: return "Read as a DOS target: " + r.target;
    case ReadAs::kVolume: break;
  }
  const std::string_view fs = r.actual_fs ? NameOf(*r.actual_fs) : "FAT";
  return (fs == "exFAT" ? "Read as an " : "Read as a ") + std::string(fs) + " volume: " + r.target;
}

std::string VolumeLine(const Comparison& c, const TextStyle& style) {
  const Request& r = c.request;
  std::string line;
  if (!r.volume_bytes) {
    line = "No volume to plan for: --volume SIZE (or a device or an image) shows the formats.";
  } else {
    line = "Volume: " + Amount(*r.volume_bytes, style);
    if (!r.volume_from.empty()) line += " (" + r.volume_from + ")";
    line += ".";
  }
  if (r.actual_cluster) {
    const std::string_view fs = r.actual_fs ? NameOf(*r.actual_fs) : "";
    line += " Formatted with " + ClusterName(*r.actual_cluster) + " clusters";
    if (!fs.empty()) line += " (" + std::string(fs) + ")";
    line += ".";
  }
  return line;
}

// The formats that fit a row, the one that leaves most free first.
std::vector<std::pair<FileSystem, Fit>> FitsOf(const SizeRow& row) {
  std::vector<std::pair<FileSystem, Fit>> fits;
  for (const auto& [fs, fit] : row.fits) {
    if (fit) fits.emplace_back(fs, *fit);
  }
  std::stable_sort(fits.begin(), fits.end(), [](const auto& a, const auto& b) {
    return a.second.free_bytes > b.second.free_bytes;
  });
  return fits;
}

std::string Marks(const Comparison& c, const SizeRow& row) {
  std::vector<std::string> marks;
  if (c.request.actual_cluster == row.cluster) marks.emplace_back("actual");
  const auto fits = FitsOf(row);
  // The default of the format the row shows is plain "default"; another's names its format. A
  // format that cannot be made with the row's size has no mark there, though its tool picks it.
  for (const auto& [fs, size] : c.default_cluster) {
    if (size != row.cluster) continue;
    const FileSystem format = fs;
    const auto fit = std::find_if(fits.begin(), fits.end(),
                                  [format](const auto& f) { return f.first == format; });
    if (fit == fits.end()) continue;
    marks.push_back(fit == fits.begin() ? "default" : std::string(NameOf(format)) + " default");
  }
  if (c.most_free && c.most_free->cluster == row.cluster) marks.emplace_back("most free");
  if (!fits.empty() && fits.front().second.edge) marks.emplace_back("edge");
  // Only Windows NT reads FAT16 with such clusters: said where the volume can be so made, or
  // where no volume is planned for.
  if (row.nt_only && (!c.request.volume_bytes || !fits.empty())) marks.emplace_back("NT only");
  std::string text;
  for (const std::string& mark : marks) text += (text.empty() ? "" : ", ") + mark;
  return text;
}

std::string Bar(std::uint64_t value, std::uint64_t largest, int width, bool unicode) {
  if (largest == 0 || width <= 0) return {};
  const auto eighths =
      static_cast<std::uint64_t>(static_cast<long double>(std::min(value, largest)) /
                                     static_cast<long double>(largest) * width * 8 +
                                 0.5L);
  std::string bar;
  if (!unicode) {
    bar.assign(static_cast<std::size_t>((eighths + 4) / 8), '#');
    return bar;
  }
  static constexpr std::array<const char*, 8> kPartial = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  for (std::uint64_t i = 0; i < eighths / 8; ++i) bar += "█";
  bar += kPartial[eighths % 8];
  return bar;
}

std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (const char ch : text) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

std::string Right(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}
std::string Left(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

// The text in lines of at most `width` columns, broken at blanks; "%" stays with its figure.
std::string Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (word.starts_with('%') && !words.empty()) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
    start = end + 1;
  }
  std::string out;
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && Columns(line) + 1 + Columns(word) > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n";
}

std::string Sentence(const Comparison& c, const TextStyle& style) {
  const Request& r = c.request;
  if (!r.volume_bytes) return {};
  if (!c.most_free) {
    return "No format listed can be made on " + Amount(*r.volume_bytes, style) +
           " with these cluster sizes.";
  }
  const Choice best = *c.most_free;
  const SizeRow* row = c.Row(best.cluster);
  const std::int64_t best_free = row->fits.at(best.fs)->free_bytes;
  const std::string where = ClusterName(best.cluster) + " on " + std::string(NameOf(best.fs));
  if (best_free < 0) {
    return "The files do not fit at any size; the closest is " + where + ", " +
           Amount(-best_free, style) + " short.";
  }
  std::string text = "Most free: " + where + ", " + Amount(best_free, style) + " free";
  const auto usual =
      c.default_cluster.count(best.fs) ? c.default_cluster.at(best.fs) : std::nullopt;
  if (!usual) return text + ".";
  if (*usual == best.cluster) return text + ", which is also the usual size.";
  const SizeRow* usual_row = c.Row(*usual);
  if (usual_row == nullptr || !usual_row->fits.at(best.fs)) return text + ".";
  const std::int64_t less = best_free - usual_row->fits.at(best.fs)->free_bytes;
  const auto tenths = static_cast<std::uint64_t>(
      (static_cast<long double>(less) * 1000 / static_cast<long double>(*r.volume_bytes)) + 0.5L);
  return text + "; the usual " + ClusterName(*usual) + " leaves " + Amount(less, style) + " (" +
         Tenths(tenths) + " %) less.";
}

}  // namespace

std::string TextForm(const Comparison& c, const TextStyle& style) {
  std::string out = ReadAsLine(c) + "\n";
  out += Plural(c.files, "file", "files") + ", " + Amount(c.file_bytes, style) + ", " +
         Plural(c.folders, "folder", "folders") + " below it.\n";
  out += Wrapped(VolumeLine(c, style), static_cast<std::size_t>(style.width)) + "\n";

  struct Cells {
    std::string cluster, wasted, percent, format, free, marks;
    std::uint64_t cost = 0;
    std::string short_format = "-";  // the format that leaves most, "+" when another fits too
  };
  std::vector<Cells> rows;
  std::uint64_t largest = 0;
  for (const SizeRow& row : c.sizes) {
    Cells cells{ClusterName(row.cluster),
                Figure(row.wasted, style),
                Tenths(row.PercentTenths()),
                "-",
                "-",
                Marks(c, row),
                row.wasted};
    const auto fits = FitsOf(row);
    if (!fits.empty()) {
      cells.format.clear();
      for (const auto& [fs, fit] : fits) {
        cells.format += (cells.format.empty() ? "" : ",") + std::string(NameOf(fs));
      }
      cells.short_format = std::string(NameOf(fits.front().first)) + (fits.size() > 1 ? "+" : "");
      cells.free = Figure(fits.front().second.free_bytes, style);
      cells.cost += fits.front().second.overhead_bytes;
    }
    largest = std::max(largest, cells.cost);
    rows.push_back(cells);
  }
  // A size that costs more than the whole volume fills its bar; the others keep their scale.
  if (c.request.volume_bytes) largest = std::min(largest, *c.request.volume_bytes);
  const Cells heads{"Cluster", "Wasted", "%", "Format", "Free", "Marks"};
  std::array<std::size_t, 6> widths{};
  for (const Cells& cells : rows) {
    widths[0] = std::max(widths[0], Columns(cells.cluster));
    widths[1] = std::max(widths[1], Columns(cells.wasted));
    widths[2] = std::max(widths[2], Columns(cells.percent));
    widths[3] = std::max(widths[3], Columns(cells.format));
    widths[4] = std::max(widths[4], Columns(cells.free));
    widths[5] = std::max(widths[5], Columns(cells.marks));
  }
  widths[0] = std::max(widths[0], Columns(heads.cluster));
  widths[1] = std::max(widths[1], Columns(heads.wasted));
  widths[2] = std::max(widths[2], Columns(heads.percent));
  widths[3] = std::max(widths[3], Columns(heads.format));
  widths[4] = std::max(widths[4], Columns(heads.free));
  std::size_t fixed = 0;
  for (const std::size_t w : widths) fixed += w + 2;
  bool another_fits = false;
  if (fixed + 8 > static_cast<std::size_t>(style.width)) {
    // Too wide for a bar: each row names only the format that leaves most.
    widths[3] = Columns(heads.format);
    for (Cells& cells : rows) {
      cells.format = cells.short_format;
      another_fits = another_fits || cells.format.ends_with('+');
      widths[3] = std::max(widths[3], Columns(cells.format));
    }
    fixed = 0;
    for (const std::size_t w : widths) fixed += w + 2;
  }
  const std::string bar_head = c.request.volume_bytes ? "Wasted + overhead" : "Wasted";
  const int bar_width =
      std::min(30, static_cast<int>(static_cast<std::size_t>(style.width) > fixed
                                        ? static_cast<std::size_t>(style.width) - fixed
                                        : 0));
  const auto bar_columns = static_cast<std::size_t>(bar_width);
  const auto line = [&](const Cells& cells, const std::string& bar) {
    std::string text = Right(cells.cluster, widths[0]) + "  " + Right(cells.wasted, widths[1]) +
                       "  " + Right(cells.percent, widths[2]) + "  ";
    if (bar_columns > 0) text += Left(bar, bar_columns) + "  ";
    text +=
        Left(cells.format, widths[3]) + "  " + Right(cells.free, widths[4]) + "  " + cells.marks;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  };
  // The bar's head as wide as the bars, in the longest of its forms that fits.
  std::string head;
  for (const std::string_view form :
       {std::string_view(bar_head), std::string_view("Wasted+overhead"),
        std::string_view("Cost")}) {
    if (form.size() <= bar_columns && (c.request.volume_bytes || form == bar_head)) {
      head = form;
      break;
    }
  }
  out += line(heads, head);
  for (const Cells& cells : rows)
    out += line(cells, Bar(cells.cost, largest, bar_width, style.unicode));
  if (another_fits) out += "(+: another format listed fits too)\n";
  if (const std::string sentence = Sentence(c, style); !sentence.empty()) {
    out += "\n" + Wrapped(sentence, static_cast<std::size_t>(style.width));
  }
  if (c.folders_left_out > 0) {
    out += "\n" + Plural(c.folders_left_out, "folder", "folders") + " could not be read and " +
           (c.folders_left_out == 1 ? "is" : "are") + " left out.\n";
  }
  if (c.request.top > 0) {
    if (!c.top_cluster) {
      out += "\nNo cluster size to rank the folders at: give --cluster SIZE.\n";
    } else {
      out += "\nFolders whose own files waste most at " + ClusterName(*c.top_cluster) + ":\n";
      std::vector<std::array<std::string, 3>> cells;
      std::size_t wasted_width = 0;
      std::size_t files_width = 0;
      for (const TopFolder& folder : c.top) {
        cells.push_back(
            {Figure(folder.wasted, style), Plural(folder.files, "file", "files"), folder.folder});
        wasted_width = std::max(wasted_width, Columns(cells.back()[0]));
        files_width = std::max(files_width, Columns(cells.back()[1]));
      }
      for (const auto& row : cells) {
        out += "  " + Right(row[0], wasted_width) + "  " + Right(row[1], files_width) + "  " +
               row[2] + "\n";
      }
      if (c.top.empty()) out += "  (no folder holds files)\n";
    }
  }
  return out;
}

}  // namespace compare
