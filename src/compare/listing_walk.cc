// The walk of a target through its DIR listing.
#include "compare/listing_walk.h"

#include "analysis/listing_parser.h"
#include "compare/units.h"
#include "host/cp437.h"
#include "run/scratch_files.h"

namespace compare {
namespace {

// The folder of a heading relative to the first one, "/" between names, in UTF-8.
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
    std::uint64_t headings = 0;
    analysis::ListedEntry entry;
    std::uint64_t count = 0;
    while (!lines->AtEnd()) {
      const std::string_view line = lines->ReadLine();
      if (analysis::ReadEntryLine(line, entry)) {
        if (entry.folder) {
          walked.folders += entry.dots ? 0 : 1;
        } else {
          walked.sums.Add(entry.size);
          if (request.folder_sums && !walked.own_files.empty()) {
            walked.own_files.back().sums.Add(entry.size);
          }
        }
      } else if (const std::string_view folder = analysis::FolderOfHeading(line); !folder.empty()) {
        if (headings++ == 0) base = std::string(folder);
        if (request.folder_sums) walked.own_files.push_back({RelativeName(folder, base), {}});
      }
      if ((++count & 4095) == 0 && status.Due()) status.Show(Progress(walked, headings));
    }
  }
  host.Delete(run::kListing);
  status.Clear();
  return walked;
}

}  // namespace compare
