// The comparison's walk: its sums, its messages and the fan-out to every receiver.
#include "compare/listing_walk.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "compare/units.h"
#include "host/cp437.h"

namespace compare {
namespace {

// Hands every event to each receiver, counts what the progress line shows and names the
// folders that cannot be read.
class FanOut : public host::WalkReceiver {
 public:
  // Holds references to the system and the request and borrows the receivers' pointers, so all of
  // them must outlive the walk.
  FanOut(host::TargetSystem& system, const WalkRequest& request,
         std::initializer_list<host::WalkReceiver*> receivers)
      : system_(system), request_(request), receivers_(receivers) {}

  void Folder(std::string_view path) override {
    ++folders_;
    for (host::WalkReceiver* receiver : receivers_) receiver->Folder(path);
    Tick();
  }
  void Entry(const host::WalkEntry& entry) override {
    if (!entry.folder) {
      ++files_;
      bytes_ += entry.size;
    }
    for (host::WalkReceiver* receiver : receivers_) receiver->Entry(entry);
    Tick();
  }
  // The progress line is cleared first so the message does not land on it. An unreadable folder
  // adds nothing to the counts and does not tick.
  void Unreadable(std::string_view path, int error) override {
    system_.progress().Clear();
    system_.WriteErrorLine(UnreadableLine(request_, path, error));
    for (host::WalkReceiver* receiver : receivers_) receiver->Unreadable(path, error);
  }

 private:
  void Tick() {
    // Only each 1024th event gets as far as asking whether a redraw is due, so a walk of fewer
    // events shows no progress.
    if ((++events_ & 1023) != 0) return;
    host::Progress& progress = system_.progress();
    if (!progress.Due()) return;
    progress.Show("Reading: " + GroupedBytes(folders_) + " folders, " + GroupedBytes(files_) +
                  " files, " + IecBytes(bytes_));
  }

  host::TargetSystem& system_;
  const WalkRequest& request_;
  const std::vector<host::WalkReceiver*> receivers_;
  std::uint64_t events_ = 0;
  std::uint64_t folders_ = 0;
  std::uint64_t files_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace

void WalkSums::Folder(std::string_view path) {
  // Opens the sums that the following Entry calls add to, so a folder's entries must arrive before
  // the next Folder call. A folder without files keeps an empty record.
  if (folder_sums_) walked_.own_files.push_back({std::string(path), {}});
}

void WalkSums::Entry(const host::WalkEntry& entry) {
  // Folders are counted as entries of their parent, not in Folder, so the target itself is not
  // counted, while a subfolder that turns out unreadable still is.
  if (entry.folder) {
    ++walked_.folders;
    return;
  }
  walked_.sums.Add(entry.size);
  if (folder_sums_ && !walked_.own_files.empty()) walked_.own_files.back().sums.Add(entry.size);
}

void WalkSums::Unreadable(std::string_view, int) {
  ++walked_.folders_left_out;
}

std::string UnreadableLine(const WalkRequest& request, std::string_view path, int error) {
  const std::string why = request.volume && error == EIO ? "it is damaged" : std::strerror(error);
  const auto quoted = [](std::string_view name) {
    return "'" + host::PrintableValue(name, 400) + "'";
  };
  // With an image or device the path lies inside the volume, so the two are named apart instead of
  // being joined into a path that does not exist on the host.
  if (request.volume && !request.dos) {
    if (path.empty())
      return "tallygap: cannot read a folder of " + quoted(request.shown) + ": " + why;
    return "tallygap: cannot read directory " + quoted(path) + " of " + quoted(request.shown) +
           ": " + why;
  }
  const char separator = request.dos ? '\\' : '/';
  std::string folder = request.shown;
  if (!path.empty()) {
    // A slash also ends a DOS folder, so no second separator is added: "photos/" and "a/b" give
    // "photos/a/b".
    if (!folder.empty() && !folder.ends_with(separator) && !folder.ends_with('/'))
      folder += separator;
    for (const char c : path) folder += c == '/' ? separator : c;
  }
  return "tallygap: cannot read directory " + quoted(folder) + ": " + why;
}

std::string FolderOfDosTarget(std::string_view target) {
  const std::size_t cut = target.find_last_of("\\/");
  // Without a separator only the drive is left: "C:*.TXT" gives "C:".
  if (cut == std::string_view::npos) return std::string(target.substr(0, 2));
  // The root keeps its separator, as "C:" alone would mean the drive's current folder. "C:\*.TXT"
  // is cut at 2 and gives "C:\"; "C:\DATA\*.TXT" is cut at 7 and gives "C:\DATA".
  const bool root = cut == 2 && target[1] == ':';
  return std::string(target.substr(0, root ? cut + 1 : cut));
}

void WalkTarget(host::TargetSystem& system, const WalkRequest& request,
                std::initializer_list<host::WalkReceiver*> receivers) {
  FanOut fan_out(system, request, receivers);
  system.Walk(request.dos_target, request.subdirs, fan_out);
  system.progress().Clear();
}

}  // namespace compare
