// The drive table from the environment, and DOS paths resolved below a drive's folder.
#include "host/files/drive_table.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/cp437.h"
#include "host/exfat/exfat_paths.h"
#include "host/fat/fat_paths.h"
#include "host/files/path_facts.h"
#include "host/host.h"
#include "host/names/short_names.h"
#include "host/posix/absolute_path.h"
#include "host/posix/file_kind.h"
#include "host/posix/unique_fd.h"
#include "host/text.h"

namespace host {
namespace {

// 0 to 25 for a letter of either case, so 'c' gives 2; -1 for anything else, which callers test
// before they index the drives' arrays.
int Index(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A regular file or a block device: a disk image, a card or a stick.
bool IsVolumeFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

// TALLYGAP_PARTITION_x: the slot (1-4) of the MBR partition table; unset, the first FAT one.
int PartitionOf(char letter) {
  const std::string variable = std::string("TALLYGAP_PARTITION_") + letter;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') return 0;
  const std::string text = value;
  // Exactly one digit is taken: "12", "01" and " 1" are refused and not cut down to a slot.
  if (text.size() != 1 || text[0] < '1' || text[0] > '4')
    throw HostFailure{variable + " must be 1, 2, 3 or 4: " + text};
  return text[0] - '0';
}

// Why `value` cannot be a drive's folder: it is missing, a plain file, or something other than
// a folder, a disk image or a block device stands there.
std::string NotAFolder(const std::string& variable, const std::string& value) {
  struct stat info {};
  if (stat(value.c_str(), &info) != 0)
    return variable + " names a folder that does not exist: " + PrintableValue(value);
  if (S_ISREG(info.st_mode))
    return variable + " names a file, not a folder: " + PrintableValue(value);
  return variable + " names " + FileKind(info.st_mode) +
         ", neither a folder, a disk image nor a block device: " + PrintableValue(value);
}

// FromEnvironment sends image files for the other letters to MapVolumeIn, so the second case is
// met by drive C: alone, which is why the message speaks of it.
std::string MappedFolder(const std::string& variable, const std::string& value) {
  if (IsFolder(value)) return AbsolutePath(value);
  if (IsVolumeFile(value))
    throw HostFailure{variable + " must name a folder, not a disk image: " + value +
                      " (drive C: holds the scratch files and the log)"};
  throw HostFailure{NotAFolder(variable, value)};
}

std::string HomeFolder() {
  std::string home;
  if (const char* value = std::getenv("HOME"); value != nullptr) home = value;
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
      home = entry->pw_dir;
  }
  if (home.empty())
    throw HostFailure{"Drive C: has no folder: HOME is not set (set TALLYGAP_DRIVE_C)"};
  if (!IsFolder(home)) throw HostFailure{NotAFolder("HOME", home) + " (drive C: is mapped there)"};
  return AbsolutePath(home);
}

void AppendComponent(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Each letter doubles the spellings, so 10 letters cost up to 1024 lookups for one component.
constexpr std::size_t kMostLettersTried = 10;

// In a folder that can be passed but not read the names cannot be compared, only tried: the
// component in lower case, and for up to 10 letters every mix of cases.
bool TryCases(int fd, const std::string& typed, std::string& found) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (LowerAscii(typed[i]) != UpperAscii(typed[i])) letters.push_back(i);
  }
  std::string name = typed;
  for (const std::size_t i : letters) name[i] = LowerAscii(name[i]);
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW asks about the entry itself, so a link whose target is gone still counts.
  const auto exists = [&] { return fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0; };
  if (exists()) {
    found = name;
    return true;
  }
  if (letters.size() > kMostLettersTried) return false;
  // Each bit of mix sets one letter to upper case: for "ab", 1 tries "Ab", 2 "aB" and 3 "AB". 0
  // would be the lower-case spelling tried above.
  for (std::uint32_t mix = 1; mix < (1u << letters.size()); ++mix) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      const char c = typed[letters[bit]];
      name[letters[bit]] = (mix >> bit) & 1u ? UpperAscii(c) : LowerAscii(c);
    }
    if (exists()) {
      found = name;
      return true;
    }
  }
  return false;
}

// The host name in the directory at fd that a DOS component names: the exact name, else the
// first name equal but for case, else the entry whose short name it is.
bool FindEntry(int fd, std::string_view component, std::string& found) {
  // c_str() ends at the first NUL, so a component of A, NUL, B would otherwise find an entry named
  // A.
  if (component.find('\0') != std::string_view::npos) return false;
  const std::string typed = Cp437ToUtf8(component);
  struct stat info {};
  // The exact spelling comes first, so of two entries README and readme each can be reached by its
  // own case; it also spares reading the folder.
  if (fstatat(fd, typed.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    found = typed;
    return true;
  }
  NameList names;
  // EACCES comes from a folder without read permission, EBADF from reading an O_PATH descriptor,
  // which OpenDirectory falls back to; in both, entries can still be looked up by name. Any other
  // failure finds nothing.
  if (!ReadDirectory(fd, names))
    return (errno == EACCES || errno == EBADF) && TryCases(fd, typed, found);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualsIgnoringCase(names.Name(i), typed)) {
      found = names.Name(i);
      return true;
    }
  }
  // Short names are tried last, so an entry's own name wins over another's short form. They are
  // assigned over the whole list, as in ShownName, so a name shown there leads back to the same
  // entry here.
  const std::string wanted = TypedShortForm(component);
  std::vector<ShortName> short_names;
  ShortNamer().Assign(names, short_names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (short_names[i].view() == wanted) {
      found = names.Name(i);
      return true;
    }
  }
  return false;
}

// An entry's name as DIR shows it: its short name among the names of its folder, or the
// short name it has alone when the folder cannot be read.
ShortName ShownName(int folder, const std::string& name) {
  NameList names;
  if (!ReadDirectory(folder, names)) return ShortNameOf(name);
  std::vector<ShortName> short_names;
  ShortNamer().Assign(names, short_names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names.Name(i) == name) return short_names[i];
  }
  return ShortNameOf(name);
}

// display must already hold text, as back() is read: Resolve starts it as "C:\", whose own
// backslash is then not doubled.
void AppendShown(std::string& display, std::string_view component) {
  if (display.back() != '\\') display += '\\';
  display.append(component);
}

// A directory to look into: readable if it may be, else only searchable.
UniqueFd OpenDirectory(int at, const char* name) {
  if (UniqueFd fd(openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) return fd;
  // O_PATH needs no read permission on the folder; its descriptor serves openat and fstatat but
  // cannot be listed, which FindEntry answers with TryCases.
  return UniqueFd(openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::string DriveVariable(char letter) {
  return std::string("TALLYGAP_DRIVE_") + letter;
}

// The drive's variable, null when it is unset or empty.
const char* DriveSetting(char letter) {
  const char* value = std::getenv(DriveVariable(letter).c_str());
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// C: is never a volume, so an image named for it goes on to MappedFolder and is refused there.
bool NamesVolume(char letter, const char* value) {
  return letter != 'C' && IsVolumeFile(value);
}

}  // namespace

// Goes by the kind of file alone and opens none, so a file that FromEnvironment would refuse is
// counted too.
unsigned long DriveTable::VolumeDrivesInEnvironment() {
  unsigned long count = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* value = DriveSetting(letter);
    if (value != nullptr && NamesVolume(letter, value)) ++count;
  }
  return count;
}

// A set variable wins; without one, C: is the home folder, D: the host's root, and other letters
// stay unmapped. The first drive that cannot be mapped throws, so no partial table is returned.
DriveTable DriveTable::FromEnvironment() {
  DriveTable table;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = DriveVariable(letter);
    const char* value = DriveSetting(letter);
    if (value != nullptr && NamesVolume(letter, value)) {
      if (const auto refusal = table.MapVolumeIn(letter, value, PartitionOf(letter))) {
        throw HostFailure{variable + " names a file that holds no readable FAT or exFAT volume: " +
                          value + " (" + refusal->why + ")"};
      }
    } else if (value != nullptr)
      table.Map(letter, MappedFolder(variable, value));
    else if (letter == 'C')
      table.Map('C', HomeFolder());
    else if (letter == 'D')
      table.Map('D', "/");
  }
  return table;
}

// Drops both volumes along with the old root, so a letter is a folder, a FAT volume or an exFAT
// volume and not two at once. Letters outside A to Z are ignored.
void DriveTable::Map(char letter, std::string host_directory) {
  const int index = Index(letter);
  if (index < 0) return;
  roots_[static_cast<std::size_t>(index)] = std::move(host_directory);
  fat_[static_cast<std::size_t>(index)].reset();
  exfat_[static_cast<std::size_t>(index)].reset();
}

void DriveTable::MapVolume(char letter, std::string image,
                           std::shared_ptr<const FatVolume> volume) {
  const int index = Index(letter);
  if (index < 0) return;
  // Map has to run first, since it clears both volume slots. The image's path becomes the root,
  // which is what makes Has true.
  Map(letter, std::move(image));
  fat_[static_cast<std::size_t>(index)] = std::move(volume);
}

void DriveTable::MapVolume(char letter, std::string image,
                           std::shared_ptr<const ExfatVolume> volume) {
  const int index = Index(letter);
  if (index < 0) return;
  Map(letter, std::move(image));
  exfat_[static_cast<std::size_t>(index)] = std::move(volume);
}

// The reason given for a file that holds neither volume is the reader's whose format the
// file names (its boot sector's name, a partition's type).
std::optional<DriveTable::Refusal> DriveTable::MapVolumeIn(char letter, const std::string& path,
                                                           int partition) {
  const std::string image = AbsolutePath(path);
  Refusal fat;
  try {
    // FAT is tried first and its refusal kept until exFAT has been tried. Open throws before
    // MapVolume is entered, so a refused file leaves the letter's mapping as it was.
    MapVolume(letter, image, std::shared_ptr<const FatVolume>(FatVolume::Open(path, partition)));
    return std::nullopt;
  } catch (const VolumeError& error) {
    fat = {error.reason, error.cut_short, false};
  }
  try {
    const std::shared_ptr<const ExfatVolume> volume = ExfatVolume::Open(path, partition);
    MapVolume(letter, image, volume);
    if (volume->from_backup()) {
      notes_.push_back(std::string(1, UpperAscii(letter)) + ": " + PrintableValue(path) +
                       ": the main boot region is damaged; its backup is read");
    }
    return std::nullopt;
  } catch (const VolumeError& error) {
    if (!HoldsExfat(path, partition)) return fat;
    return Refusal{error.reason, error.cut_short, true};
  }
}

const FatVolume* DriveTable::Fat(char letter) const {
  const int index = Index(letter);
  return index >= 0 ? fat_[static_cast<std::size_t>(index)].get() : nullptr;
}

const ExfatVolume* DriveTable::Exfat(char letter) const {
  const int index = Index(letter);
  return index >= 0 ? exfat_[static_cast<std::size_t>(index)].get() : nullptr;
}

bool DriveTable::Has(char letter) const {
  const int index = Index(letter);
  return index >= 0 && !roots_[static_cast<std::size_t>(index)].empty();
}

// A reference is returned, so an unmapped drive needs a string that outlives the call. For a
// volume this is the path of its image.
const std::string& DriveTable::Root(char letter) const {
  static const std::string kNone;
  return Has(letter) ? roots_[static_cast<std::size_t>(Index(letter))] : kNone;
}

// Starts at D, so the answer is never lower even when nothing beyond is mapped. Gaps are allowed:
// with E and G mapped it gives G.
char DriveTable::LastLetter() const {
  char last = 'D';
  for (char letter = 'E'; letter <= 'Z'; ++letter) {
    if (Has(letter)) last = letter;
  }
  return last;
}

// The parts are views into path, which must outlive them. ".." removes the part before it and
// stops at the root, on the text alone: \DOS\..\GAMES\.\X gives GAMES and X, whether or not DOS
// exists.
std::vector<std::string_view> PathComponents(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(separators, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return parts;
}

std::string ConfigSysAnswer(const DriveTable& drives) {
  return std::string("LASTDRIVE=") + drives.LastLetter() + "\r\n";
}

// Follows a folder drive's path one component at a time through open directory descriptors,
// replacing each by the name the host has for it. The path counts from the drive's root with or
// without a leading backslash, so C:X and C:\X are the same. Volume drives go to their own
// resolvers.
HostPath Resolve(const DriveTable& drives, std::string_view dos_path, ResolveDisplay display) {
  HostPath result;
  result.drive = drives.current();
  if (dos_path.size() >= 2 && dos_path[1] == ':' && Index(dos_path[0]) >= 0) {
    result.drive = static_cast<char>('A' + Index(dos_path[0]));
    dos_path.remove_prefix(2);
  }
  result.drive_found = drives.Has(result.drive);
  if (!result.drive_found) return result;
  const std::vector<std::string_view> parts = PathComponents(dos_path);
  if (const FatVolume* volume = drives.Fat(result.drive)) {
    VolumePath found = ResolveOnVolume(*volume, parts);
    VolumePlace& place = result.volume.emplace();
    place.fat = volume;
    place.path = std::move(found.path);
    place.fat_entry = found.entry;
    result.found = found.found;
    result.parent_found = found.parent_found;
    return result;
  }
  if (const ExfatVolume* volume = drives.Exfat(result.drive)) {
    ExfatPath found = ResolveOnExfat(*volume, parts);
    VolumePlace& place = result.volume.emplace();
    place.exfat = volume;
    place.path = std::move(found.path);
    place.exfat_entry = found.entry;
    result.found = found.found;
    result.parent_found = found.parent_found;
    return result;
  }
  result.path = drives.Root(result.drive);
  const bool shown = display == ResolveDisplay::kShortNames;
  if (shown) result.display = {result.drive, ':', '\\'};
  UniqueFd fd = OpenDirectory(AT_FDCWD, result.path.c_str());
  // present means that fd is the open folder in which the next part is looked up. With no parts
  // the root itself is the target and counts as its own parent.
  bool present = static_cast<bool>(fd);
  result.found = present && parts.empty();
  result.parent_found = result.found;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string name;
    if (!present || !FindEntry(fd.get(), parts[i], name)) {
      // Has to come before present is cleared: the folder is there and only the last name is
      // lacking.
      if (present && last) result.parent_found = true;
      present = false;
      // From the first part that is not found, the rest are added as typed: with NEW absent from
      // /home/a, C:\NEW\F.TXT gives /home/a/NEW/F.TXT, with found and parent_found both false.
      AppendComponent(result.path, Cp437ToUtf8(parts[i]));
      if (shown) AppendShown(result.display, parts[i]);
      continue;
    }
    AppendComponent(result.path, name);
    if (shown) AppendShown(result.display, ShownName(fd.get(), name).view());
    if (last) {
      result.found = result.parent_found = true;
      break;
    }
    // Done after ShownName, which still needs the parent's descriptor. A plain file in mid-path
    // fails O_DIRECTORY, and the parts after it are then added as typed.
    fd = OpenDirectory(fd.get(), name.c_str());
    present = static_cast<bool>(fd);
  }
  return result;
}

}  // namespace host
