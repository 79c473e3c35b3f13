// Remembering the last flat DIR listing written into a file.
#include "host/interpreter/repeated_listing.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_switches.h"

namespace host {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string Dircmd() {
  const char* preset = std::getenv("DIRCMD");
  return preset != nullptr ? preset : "";
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool SameObject(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& info) {
  return {info.st_dev,  info.st_ino,  info.st_mode, info.st_nlink,
          info.st_size, info.st_mtim, info.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return SameObject(*this, other) && mode == other.mode && links == other.links &&
         size == other.size && SameTime(modified, other.modified) &&
         SameTime(changed, other.changed);
}

std::vector<RepeatedListing::Seen> RepeatedListing::Look(const DriveTable& drives) const {
  // DIR lists the target when it is a folder, else the folder it is in; both are looked at.
  std::vector<Seen> seen;
  const std::string_view target = target_;
  for (const std::string_view path : {target, target.substr(0, SplitTarget(target).cut)}) {
    const HostPath where = Resolve(drives, path);
    // A volume drive's paths are no host paths: its listings are always made afresh.
    if (where.volume) return {};
    struct stat info {};
    if (where.found && ::stat(where.path.c_str(), &info) == 0) {
      seen.push_back({where.path, FileIdentity::Of(info)});
    }
  }
  return seen;
}

void RepeatedListing::Forget() {
  candidate_ = false;
  remembered_ = false;
}

bool RepeatedListing::Unchanged(std::string_view line, const DriveTable& drives) const {
  if (!remembered_ || line != line_ || Dircmd() != dircmd_) return false;
  const HostPath file = Resolve(drives, redirect_);
  struct stat info {};
  if (!file.found || file.path != file_.path || ::lstat(file.path.c_str(), &info) != 0 ||
      !(FileIdentity::Of(info) == file_.identity)) {
    return false;
  }
  return Look(drives) == folders_;
}

void RepeatedListing::Begin(std::string_view line, bool dir, std::string_view arguments,
                            std::string_view redirect, bool append, const DriveTable& drives) {
  Forget();
  if (!dir || redirect.empty() || append) return;
  dircmd_ = Dircmd();
  const DirArguments parsed = ParseDirArguments(dircmd_, arguments);
  if (!parsed.errors.empty() || parsed.switches.help || parsed.switches.subdirectories) return;
  // The file system stamps changes from the coarse clock: a folder last changed before this
  // moment shows any later change as a new time.
  clock_gettime(CLOCK_REALTIME_COARSE, &start_);
  line_ = line;
  target_ = parsed.target;
  redirect_ = redirect;
  folders_ = Look(drives);
  candidate_ = !folders_.empty();
}

void RepeatedListing::Written(int fd, const DriveTable& drives) {
  if (!candidate_) return;
  candidate_ = false;
  struct stat written {};
  if (::fstat(fd, &written) != 0 || !S_ISREG(written.st_mode)) return;
  file_.identity = FileIdentity::Of(written);
  // The file, named as the line names it, must be the one written.
  const HostPath file = Resolve(drives, redirect_);
  struct stat named {};
  if (!file.found || ::lstat(file.path.c_str(), &named) != 0 ||
      !SameObject(FileIdentity::Of(named), file_.identity)) {
    return;
  }
  file_.path = file.path;
  // It must stand outside the listed folder, where its own entry would show a new time when
  // the command emptied it again; and the folders must be as they were when it began.
  const std::string folder = file.path.substr(0, std::max<std::size_t>(file.path.rfind('/'), 1));
  struct stat parent {};
  if (::stat(folder.c_str(), &parent) != 0) return;
  if (Look(drives) != folders_) return;
  for (const Seen& looked : folders_) {
    const FileIdentity& seen = looked.identity;
    if (SameObject(seen, FileIdentity::Of(parent)) || SameObject(seen, file_.identity)) return;
    if (!Before(seen.modified, start_) || !Before(seen.changed, start_)) return;
  }
  remembered_ = true;
}

}  // namespace host
