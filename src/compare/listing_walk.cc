// The walk of a target through its DIR listing.
#include "compare/listing_walk.h"

#include <unordered_map>

#include "analysis/listing_parser.h"
#include "compare/units.h"
#include "host/cp437.h"
#include "run/scratch_files.h"

namespace compare {
namespace {

// The folder of a heading relative to the first one, "/" between names, in UTF-8, as its
// short names show it.
std::string RelativeName(std::string_view heading, std::string_view base) {
  std::string_view rest = heading;
  if (heading.starts_with(base)) {
    rest = heading.substr(base.size());
    while (rest.starts_with('\\')) rest.remove_prefix(1);
  }
  std::string name = host::Cp437ToUtf8(rest);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

std::string Progress(const Walked& walked, std::uint64_t headings) {
  return "Reading the listing: " + GroupedBytes(headings) + " folders, " +
         GroupedBytes(walked.sums.files) + " files, " + IecBytes(walked.sums.bytes);
}

}  // namespace

Walked WalkListing(host::Host& host, const WalkRequest& request, host::Progress& status) {
  const std::uint64_t left_out_before = host.FoldersLeftOut();
  const bool quote = request.dos_target.find(' ') != std::string::npos;
  std::string command = "dir ";
  command += quote ? "\"" + request.dos_target + "\"" : request.dos_target;
  command += request.subdirs ? " /a /-w /-p /-o /-b /-v /s" : " /a /-w /-p /-o /-b /-v /-s";
  command += run::Into(run::kListing);
  if (status.active()) status.Show("Listing " + host::Cp437ToUtf8(request.dos_target) + "...");
  host.Run(command);
  Walked walked;
  walked.folders_left_out = host.FoldersLeftOut() - left_out_before;
  {
    const auto lines = host.OpenLines(run::kListing);
    std::string base;
    std::string heading;
    // For the ranking: each sub-folder's heading path and the long names that lead to it.
    std::unordered_map<std::string, std::string> long_paths;
    std::uint64_t headings = 0;
    analysis::ListedEntry entry;
    std::uint64_t count = 0;
    while (!lines->AtEnd()) {
      const std::string_view line = lines->ReadLine();
      if (analysis::ReadEntryLine(line, entry)) {
        if (entry.folder) {
          walked.folders += entry.dots ? 0 : 1;
          if (request.folder_sums && !entry.dots && !walked.own_files.empty()) {
            std::string key = heading;
            if (!key.ends_with('\\')) key += '\\';
            key.append(entry.base);
            if (!entry.extension.empty()) (key += '.').append(entry.extension);
            const std::string& parent = walked.own_files.back().name;
            const std::string name = entry.long_name.empty()
                                         ? host::Cp437ToUtf8(key.substr(key.rfind('\\') + 1))
                                         : host::Cp437ToUtf8(entry.long_name);
            long_paths.emplace(std::move(key), parent.empty() ? name : parent + "/" + name);
          }
        } else {
          walked.sums.Add(entry.size);
          if (request.folder_sums && !walked.own_files.empty()) {
            walked.own_files.back().sums.Add(entry.size);
          }
        }
      } else if (const std::string_view folder = analysis::FolderOfHeading(line); !folder.empty()) {
        if (headings++ == 0) base = std::string(folder);
        if (request.folder_sums) {
          heading = std::string(folder);
          const auto known = long_paths.find(heading);
          walked.own_files.push_back(
              {known != long_paths.end() ? known->second : RelativeName(folder, base), {}});
        }
      }
      if ((++count & 4095) == 0 && status.Due()) status.Show(Progress(walked, headings));
    }
  }
  host.Delete(run::kListing);
  status.Clear();
  return walked;
}

}  // namespace compare
