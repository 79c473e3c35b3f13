// The text form: what was read and the volume planned for, the table, what no size of a
// format holds, the suggestion, and the folders that waste most.
#include <algorithm>
#include <array>
#include <vector>

#include "compare/forms.h"
#include "compare/shell_quoting.h"
#include "compare/text_parts.h"
#include "compare/units.h"

namespace compare {
namespace {

using text::Amount;
using text::Plural;

// Puts the text form together from top to bottom out of a finished comparison, which it only
// reads. TextForm sets the order and the blank lines between parts; notes or advice with nothing
// to say come back empty and add no blank line, while TopFolders brings its own. ReadAsLine names
// the volume's format, or plain FAT where none is known, and VolumeLine tells how to list that
// format if the comparison left it out.
std::string ReadAsLine(const Comparison& c) {
  const Request& r = c.request;
  const std::string target = ShownName(r.target);
  switch (r.read_as) {
    case ReadAs::kFolder: return "Read as a folder: " + target;
    case ReadAs::kFile: return "Read as one file: " + target;
    case ReadAs::kDos: return "Read as a DOS target: " + target;
    case ReadAs::kVolume: break;
  }
  const std::string_view fs = r.actual_fs ? NameOf(*r.actual_fs) : "FAT";
  return (fs == "exFAT" ? "Read as an " : "Read as a ") + std::string(fs) + " volume: " + target;
}

// ", not listed: --fs fat,exfat adds it" where the volume's own format is not listed.
std::string Unlisted(const Comparison& c) {
  // Needs a known format: VolumeLine calls this only where the format's name is not empty.
  const FileSystem now = *c.request.actual_fs;
  if (c.default_cluster.count(now) > 0) return {};
  std::string list;
  for (const auto& [fs, size] : c.default_cluster) list += std::string(KeyOf(fs)) + ",";
  // Each key carries its comma, so the volume's own key can follow directly: FAT16 and FAT32
  // listed and an exFAT volume give "fat,exfat".
  if (list == "fat16,fat32,") list = "fat,";
  // The unbroken blank keeps --fs and its value on one line when TextForm wraps the sentence.
  return ", not listed: --fs" + std::string(1, text::kUnbroken) + list + std::string(KeyOf(now)) +
         " adds it";
}

std::string VolumeLine(const Comparison& c, const TextStyle& style) {
  const Request& r = c.request;
  std::string line;
  if (!r.volume_bytes) {
    line = "No volume to plan for: --volume SIZE (or a device or an image) shows the formats.";
  } else {
    line = "Volume: " + Amount(*r.volume_bytes, style);
    if (!r.volume_from.empty()) line += " (" + ShownName(r.volume_from) + ")";
    line += ".";
  }
  // Tested apart from the volume size, so a known cluster size is told even where there is no
  // volume to plan for.
  if (r.actual_cluster) {
    const std::string_view fs = r.actual_fs ? NameOf(*r.actual_fs) : "";
    line += " Formatted with " + ClusterName(*r.actual_cluster) + " clusters";
    if (!fs.empty()) line += " (" + std::string(fs) + Unlisted(c) + ")";
    line += ".";
  }
  return line;
}

std::string TopFolders(const Comparison& c, const TextStyle& style) {
  if (!c.top_cluster) return "\nNo cluster size to rank the folders at: give --cluster SIZE.\n";
  std::string out =
      "\nFolders whose own files waste most at " + ClusterName(*c.top_cluster) + ":\n";
  // Kept until all are formatted, since the widths of the two right-aligned columns are known only
  // after the last folder.
  std::vector<std::array<std::string, 3>> cells;
  std::size_t wasted_width = 0;
  std::size_t files_width = 0;
  for (const TopFolder& folder : c.top) {
    cells.push_back({text::Figure(folder.wasted, style), Plural(folder.files, "file", "files"),
                     ShownName(folder.folder)});
    wasted_width = std::max(wasted_width, text::Columns(cells.back()[0]));
    files_width = std::max(files_width, text::Columns(cells.back()[1]));
  }
  for (const auto& row : cells) {
    // The folder's name goes last and unpadded, so a long one shifts nothing.
    out += "  " + text::Right(row[0], wasted_width) + "  " + text::Right(row[1], files_width) +
           "  " + row[2] + "\n";
  }
  if (c.top.empty()) out += "  (no folder holds files)\n";
  return out;
}

}  // namespace

std::string TextForm(const Comparison& c, const TextStyle& style) {
  const auto width = static_cast<std::size_t>(style.width);
  std::string out = ReadAsLine(c) + "\n";
  out += Plural(c.files, "file", "files") + ", " + Amount(c.file_bytes, style) + ", " +
         Plural(c.folders, "folder", "folders") + " below it.\n";
  // Wrapped ends its last line itself; the further break leaves a blank line before the table.
  out += text::Wrapped(VolumeLine(c, style), width) + "\n";
  out += text::SizeTable(c, style);
  if (const std::string notes = text::CannotHoldNotes(c, style); !notes.empty()) {
    out += "\n" + notes;
  }
  // Advice is empty where no volume size is given.
  if (const std::string advice = text::Advice(c, style); !advice.empty()) out += "\n" + advice;
  if (c.folders_left_out > 0) {
    out += "\n" + Plural(c.folders_left_out, "folder", "folders") + " could not be read and " +
           (c.folders_left_out == 1 ? "is" : "are") + " left out.\n";
  }
  if (c.request.top > 0) out += TopFolders(c, style);
  return out;
}

}  // namespace compare
