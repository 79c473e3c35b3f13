// DOS path resolution over a small real tree, made once at start: C: is its root and E: a
// folder in it. Whatever the path, the host path stays below the drive's folder with no "."
// or ".." taken to the system, and what Resolve says exists does exist.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host/files/drive_table.h"
#include "support/temp_tree.h"

namespace {

std::unique_ptr<test_support::TempTree> tree;
host::DriveTable drives;

void MakeTree() {
  tree = std::make_unique<test_support::TempTree>("fuzz-path");
  const test_support::TempTree& t = *tree;
  for (const char* folder :
       {"SUB", "SUB/deep", "SUB/deep/deeper", "Program Files", "a.b.c", "\xC3\xA9t\xC3\xA9"}) {
    mkdir(t.Path(folder).c_str(), 0755);
  }
  for (const char* file :
       {"README.TXT", "readme.txt", "Long File Name.txt", "LongFileName1.doc", "LongFileName2.doc",
        "LONGFI~1.DOC", "SUB/x.dat", "SUB/deep/deeper/y.dat", "SUB/a b.c.d",
        "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xFF\xFE.bin", "ctrl\x01name", ".hidden", "my-file.txt",
        "trailing.", "Program Files/app.exe", "\xC3\xA9t\xC3\xA9/caf\xC3\xA9.txt"}) {
    t.Put(file, "x");
  }
  symlink(".", t.Path("loop").c_str());
  symlink("missing", t.Path("dangling").c_str());
  drives.Map('C', t.root());
  drives.Map('E', t.Path("SUB"));
}

// A path through the "loop" link more than the system follows in one path cannot be checked
// by path (resolving walks it one folder at a time); it counts as there.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 || errno == ELOOP || errno == ENAMETOOLONG;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == ELOOP || errno == ENAMETOOLONG;
  return S_ISDIR(info.st_mode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view dos_path(reinterpret_cast<const char*>(data), size);
  for (const std::string_view part : host::PathComponents(dos_path)) {
    FUZZ_CHECK(!part.empty() && part != "." && part != "..", "a lexical component kept");
    FUZZ_CHECK(part.find_first_of("\\/") == std::string_view::npos, "a separator kept");
  }
  const host::HostPath resolved = host::Resolve(drives, dos_path);
  FUZZ_CHECK(resolved.drive >= 'A' && resolved.drive <= 'Z', "a drive that is no letter");
  FUZZ_CHECK(resolved.drive_found == drives.Has(resolved.drive), "a drive found that is not");
  if (!resolved.drive_found) {
    FUZZ_CHECK(!resolved.found && !resolved.parent_found, "a path found on no drive");
    return 0;
  }
  const std::string& root = drives.Root(resolved.drive);
  FUZZ_CHECK(resolved.path.compare(0, root.size(), root) == 0, "a path outside its drive");
  const std::string_view below = std::string_view(resolved.path).substr(root.size());
  FUZZ_CHECK(below.empty() || below[0] == '/', "a path beside its drive's folder");
  std::size_t start = 1;
  while (start < below.size()) {
    std::size_t end = below.find('/', start);
    if (end == std::string_view::npos) end = below.size();
    const std::string_view part = below.substr(start, end - start);
    FUZZ_CHECK(!part.empty() && part != "." && part != "..", "a \".\" or \"..\" taken along");
    start = end + 1;
  }
  FUZZ_CHECK(!below.empty() || resolved.found, "the drive's folder not found");
  if (resolved.found) {
    FUZZ_CHECK(resolved.parent_found, "found without its parent");
    FUZZ_CHECK(resolved.path.find('\0') == std::string::npos, "a found path holding NUL");
    FUZZ_CHECK(Exists(resolved.path), "found, but it does not exist");
  }
  if (resolved.parent_found && !below.empty() && resolved.path.find('\0') == std::string::npos) {
    const std::string parent = resolved.path.substr(0, resolved.path.rfind('/'));
    FUZZ_CHECK(IsFolder(parent.empty() ? "/" : parent), "a parent found that is no folder");
  }
  return 0;
}
