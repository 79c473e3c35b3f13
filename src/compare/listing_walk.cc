// The walk of a target through its DIR listing.
#include "compare/listing_walk.h"

#include <unordered_map>

#include "analysis/listing_parser.h"
#include "compare/units.h"
#include "host/cp437.h"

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

// Takes the listing's lines one by one.
class ListingReader {
 public:
  ListingReader(const WalkRequest& request, host::Progress& progress)
      : request_(request), progress_(progress) {}

  void Take(std::string_view line) {
    if (analysis::ReadEntryLine(line, entry_)) {
      if (entry_.folder) {
        TakeFolderEntry();
      } else {
        if (request_.receiver != nullptr) {
          request_.receiver->Entry({.name = NameOfEntry(), .size = entry_.size});
        }
        walked_.sums.Add(entry_.size);
        if (request_.folder_sums && !walked_.own_files.empty()) {
          walked_.own_files.back().sums.Add(entry_.size);
        }
      }
    } else if (const std::string_view folder = analysis::FolderOfHeading(line); !folder.empty()) {
      TakeHeading(folder);
    }
    if ((++lines_ & 1023) == 0 && progress_.Due()) {
      progress_.Show("Reading: " + GroupedBytes(headings_) + " folders, " +
                     GroupedBytes(walked_.sums.files) + " files, " + IecBytes(walked_.sums.bytes));
    }
  }

  Walked& walked() { return walked_; }

 private:
  bool TracksPaths() const { return request_.folder_sums || request_.receiver != nullptr; }

  // The entry's long name, else its short one, in UTF-8.
  std::string_view NameOfEntry() {
    name_ = entry_.long_name;
    if (name_.empty()) {
      name_ = entry_.base;
      if (!entry_.extension.empty()) (name_ += '.').append(entry_.extension);
    }
    name_ = host::Cp437ToUtf8(name_);
    return name_;
  }

  void TakeFolderEntry() {
    if (entry_.dots) return;
    ++walked_.folders;
    if (request_.receiver != nullptr) {
      request_.receiver->Entry({.name = NameOfEntry(), .folder = true});
    }
    if (!TracksPaths() || headings_ == 0) return;
    // The sub-folder's heading will name it by its short names; the ranking by its long ones.
    std::string key = heading_;
    if (!key.ends_with('\\')) key += '\\';
    const std::size_t name_at = key.size();
    key.append(entry_.base);
    if (!entry_.extension.empty()) (key += '.').append(entry_.extension);
    const std::string name = host::Cp437ToUtf8(
        entry_.long_name.empty() ? std::string_view(key).substr(name_at) : entry_.long_name);
    const std::string& parent = path_;
    long_paths_.emplace(std::move(key), parent.empty() ? name : parent + "/" + name);
  }

  void TakeHeading(std::string_view folder) {
    if (headings_++ == 0) base_ = std::string(folder);
    if (!TracksPaths()) return;
    heading_ = std::string(folder);
    const auto known = long_paths_.find(heading_);
    path_ = known != long_paths_.end() ? known->second : RelativeName(folder, base_);
    if (request_.receiver != nullptr) request_.receiver->Folder(path_);
    if (request_.folder_sums) walked_.own_files.push_back({path_, {}});
  }

  const WalkRequest& request_;
  host::Progress& progress_;
  Walked walked_;
  analysis::ListedEntry entry_;
  std::uint64_t lines_ = 0;
  std::uint64_t headings_ = 0;
  std::string base_;
  std::string heading_;
  std::unordered_map<std::string, std::string> long_paths_;
  std::string path_;  // the folder of the last heading, as long names make it
  std::string name_;
};

}  // namespace

Walked WalkListing(host::TargetSystem& system, const WalkRequest& request) {
  const std::uint64_t left_out_before = system.FoldersLeftOut();
  const bool quote = request.dos_target.find(' ') != std::string::npos;
  std::string command = "dir ";
  command += quote ? "\"" + request.dos_target + "\"" : request.dos_target;
  command += request.subdirs ? " /a /-w /-p /-o /-b /-v /s" : " /a /-w /-p /-o /-b /-v /-s";
  host::Progress& progress = system.progress();
  ListingReader reader(request, progress);
  system.RunForLines(command, [&reader](std::string_view line) { reader.Take(line); });
  progress.Clear();
  Walked walked = std::move(reader.walked());
  walked.folders_left_out = system.FoldersLeftOut() - left_out_before;
  return walked;
}

}  // namespace compare
