// The CSV form: a header row, then one row per cluster size.
#include <string>

#include "compare/forms.h"
#include "compare/units.h"

namespace compare {

std::string CsvForm(const Comparison& c) {
  std::string out = "cluster,allocated,wasted,percent_wasted,short_files,long_files";
  std::vector<FileSystem> formats;
  for (const auto& [fs, size] : c.default_cluster) formats.push_back(fs);
  for (const FileSystem fs : formats) {
    const std::string key(KeyOf(fs));
    out += "," + key + "_clusters," + key + "_overhead_bytes," + key + "_free_bytes";
  }
  out += "\n";
  for (const SizeRow& row : c.sizes) {
    const std::uint64_t tenths = row.PercentTenths();
    out += std::to_string(row.cluster) + "," + std::to_string(row.allocated) + "," +
           std::to_string(row.wasted) + "," + Tenths(tenths) + "," +
           std::to_string(row.short_files) + "," + std::to_string(row.long_files);
    for (const FileSystem fs : formats) {
      const auto& fit = row.fits.at(fs);
      if (fit) {
        out += "," + std::to_string(fit->clusters) + "," + std::to_string(fit->overhead_bytes) +
               "," + std::to_string(fit->free_bytes);
      } else {
        out += ",,,";
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace compare
