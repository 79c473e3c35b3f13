// The CSV form: a header row, then one row per cluster size.
#include <iterator>
#include <string>

#include "compare/forms.h"
#include "compare/units.h"

namespace compare {
namespace {

// "room;file_size:1;same_names:2": room's shortfall stands in its own column.
std::string WhyNotCell(const Fit& fit) {
  std::string cell;
  for (const WhyNot& why : fit.why_not) {
    if (!cell.empty()) cell += ';';
    cell += KeyOf(why.lack);
    if (why.lack != Lack::kRoom) cell += ":" + std::to_string(why.count);
  }
  return cell;
}

constexpr const char* kFitColumns[] = {"clusters",   "overhead_bytes", "folder_bytes", "fits",
                                       "free_bytes", "short_bytes",    "why_not"};

// A format's cells, each after its comma; all empty where it cannot take the size.
std::string FitCells(const std::optional<Fit>& fit) {
  if (!fit) return std::string(std::size(kFitColumns), ',');
  return "," + std::to_string(fit->clusters) + "," + std::to_string(fit->overhead_bytes) + "," +
         std::to_string(fit->folder_bytes) + "," + (fit->fits ? "true" : "false") + "," +
         (fit->fits ? std::to_string(fit->free_bytes) : "") + "," +
         (fit->short_bytes > 0 ? std::to_string(fit->short_bytes) : "") + "," + WhyNotCell(*fit);
}

}  // namespace

std::string CsvForm(const Comparison& c) {
  std::string out = "cluster,allocated,wasted,percent_wasted,short_files,long_files";
  std::vector<FileSystem> formats;  // in the order of their names, as in every form
  for (const auto& [fs, size] : c.default_cluster) formats.push_back(fs);
  for (const FileSystem fs : formats) {
    const std::string key(KeyOf(fs));
    for (const char* column : kFitColumns) out += "," + key + "_" + column;
  }
  out += "\n";
  for (const SizeRow& row : c.sizes) {
    out += std::to_string(row.cluster) + "," + std::to_string(row.allocated) + "," +
           std::to_string(row.wasted) + "," + Tenths(row.PercentTenths()) + "," +
           std::to_string(row.short_files) + "," + std::to_string(row.long_files);
    for (const FileSystem fs : formats) out += FitCells(row.fits.at(fs));
    out += "\n";
  }
  return out;
}

}  // namespace compare
