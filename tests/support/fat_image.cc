// FAT images made by the tools of dosfstools and mtools.
#include "support/fat_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {
namespace {

// mtools reads no configuration file of the user's and checks no drive geometry.
// Times are taken in UTC, so a file's stored time is the one Put gives it.
const char kMtools[] = "TZ=UTC MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null ";

}  // namespace

// A single quote cannot stand inside single quotes, so each one closes the word, adds an escaped
// quote and opens the word again: a'b becomes 'a'\''b'. Everything else, blanks and $ included,
// passes unchanged, and an empty text still makes one (empty) word.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

bool FatToolsAvailable() {
  int status = 0;
  Shell("command -v mkfs.fat && command -v mcopy && command -v mdir && command -v minfo", &status);
  return status == 0;
}

// Reads the pipe to its end before pclose, so a command with much output is not left blocked on a
// full pipe. Standard error is not captured unless the command line redirects it with 2>&1.
std::string Shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int result = pclose(pipe);
  // pclose gives a wait status, not an exit code. A shell that did not exit normally yields -1, so
  // callers testing for 0 see a failure.
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

FatImage::FatImage(int bits, int kilobytes, int cluster, const std::string& label)
    : tree_("fat"), path_(tree_.Path("disk.img")) {
  std::string command = "mkfs.fat -C -F " + std::to_string(bits) + " -i 1234ABCD";
  // With 0 the option is left out altogether, and mkfs.fat picks the cluster size.
  if (cluster != 0) command += " -s " + std::to_string(cluster);
  if (!label.empty()) command += " -n " + ShellQuoted(label);
  command.append(" ").append(ShellQuoted(path_)).append(" ").append(std::to_string(kilobytes));
  command += " >/dev/null 2>&1";
  int status = 0;
  Shell(command, &status);
  if (status != 0) throw std::runtime_error("mkfs.fat failed: " + command);
}

// Goes through a host file, source.bin, beside the image. Its time is set after the bytes are
// written, because writing would move it again; mcopy -m then carries that time over, and -o
// replaces an existing file without asking.
void FatImage::Put(const std::string& dos_path, const std::string& bytes) const {
  const std::string source = tree_.Path("source.bin");
  tree_.Put("source.bin", bytes);
  const timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
  utimensat(AT_FDCWD, source.c_str(), times, 0);
  int status = 0;
  Shell(std::string(kMtools) + "mcopy -m -o -i " + ShellQuoted(path_) + " " + ShellQuoted(source) +
            " " + ShellQuoted(dos_path) + " 2>&1",
        &status);
  if (status != 0) throw std::runtime_error("mcopy failed: " + dos_path);
}

void FatImage::MakeFolder(const std::string& dos_path) const {
  int status = 0;
  Shell(
      std::string(kMtools) + "mmd -i " + ShellQuoted(path_) + " " + ShellQuoted(dos_path) + " 2>&1",
      &status);
  if (status != 0) throw std::runtime_error("mmd failed: " + dos_path);
}

// The arguments go into the command line as they are, so a caller quotes what the shell would
// split or expand. The exit status is dropped; a failure shows only in the returned text.
std::string FatImage::Mtools(const std::string& command, const std::string& arguments) const {
  return Shell(std::string(kMtools) + command + " -i " + ShellQuoted(path_) + " " + arguments +
               " 2>&1");
}

bool HaveTool(const std::string& name) {
  int status = 0;
  Shell(std::string(kWithSbin) + "command -v " + ShellQuoted(name) + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string BootSector(const std::string& image) {
  std::ifstream file(image, std::ios::binary);
  // Filled with zeros first, so a missing or short image still gives 512 bytes that callers can
  // index.
  std::string bytes(512, '\0');
  file.read(bytes.data(), 512);
  return bytes;
}

std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  // Goes from the highest byte down, shifting as it goes: 00 02 at width 2 gives 2, then 2 * 256 +
  // 0 = 512. The cast keeps bytes from 0x80 up from being sign-extended. `at` + `width` must stay
  // within `bytes`.
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::optional<std::uint64_t> MdirFreeBytes(const std::string& image) {
  // " 16 624 640 bytes free": the digits are grouped by blanks.
  const std::string line = Shell(std::string(kMtools) + "mdir -i " + ShellQuoted(image) +
                                 " :: 2>/dev/null | grep 'bytes free$' | tr -dc 0-9");
  // The pipeline's status would be that of tr, so a failing mdir is recognised by the absence of
  // digits.
  if (line.empty()) return std::nullopt;
  return std::stoull(line);
}

std::string McopyInto(const std::string& image, const std::string& folder, int* status) {
  std::string sources;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    sources += " " + ShellQuoted(entry.path().filename().string());
  }
  // The names are relative to `folder`, hence the cd; a relative image path would be looked up
  // there too. The -- keeps a name that begins with a dash from being read as an option.
  return Shell("cd " + ShellQuoted(folder) + " && LC_ALL=C.UTF-8 " + kMtools + "mcopy -s -i " +
                   ShellQuoted(image) + " --" + sources + " ::/ 2>&1",
               status);
}

void MakeNamesTree(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path root(folder);
  const auto put = [](const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  };
  // A long-name entry holds 13 UTF-16 units, so the 13-character name fills one entry and the
  // 14-character name needs a second. The emoji lies beyond U+FFFF and takes two units.
  const char* const root_names[] = {
      "IMG_0001.JPG",
      "readme.txt",
      "README.md",
      "ReadMe2.txt",
      "x.tar.gz",
      ".hidden",
      "DOCUMENT.PDF",
      "exactly-13-ch",
      "exactly-14-chr",
      "a b.txt",
      "\xc3\xa9t\xc3\xa9.txt",
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d.txt",
      "emoji \xf0\x9f\x93\xb7.jpg",
      "Vacation photo from the beach, summer 2023.jpeg",
      "empty.dat"};
  std::size_t size = 0;
  // Sizes follow the position in the list: the first file is empty, the fifth has 4 * 777 = 3108
  // bytes, the eighth 5439 % 5000 = 439. Inserting a name changes the sizes of those after it.
  for (const char* name : root_names) put(root / name, size++ * 777 % 5000);
  // These names have 33 to 35 characters, so each takes three long entries and a short one, 128
  // bytes. 160 of them make 20480 bytes of folder, more than a 16 KiB cluster.
  for (int i = 0; i < 160; ++i) {
    put(root / "big" / ("a long name for file number " + std::to_string(i) + ".txt"),
        static_cast<std::size_t>(i * 37 % 3000));
  }
  // Sizes cycle through 511, 512 and 513 bytes, on both sides of a sector's end.
  for (int i = 0; i < 40; ++i)
    put(root / "many" / ("F" + std::to_string(1000 + i) + ".BIN"),
        static_cast<std::size_t>(511 + i % 3));
  // More than 65536 bytes, so the file needs a second cluster even at 64 KiB per cluster.
  put(root / "deep" / "a" / "b" / "c" / "bottom.txt", 70000);
  fs::create_directories(root / "deep" / "empty");
  put(root / "A folder with a long name" / "Second level folder" / "one.txt", 1);
  put(root / "A folder with a long name" / "Second level folder" / "two.txt", 2);
}

std::string DiskAround(const TempTree& tree, const std::string& volume, unsigned char type) {
  std::string disk(2048 * 512, '\0');
  // The partition table starts at byte 446 with 16 bytes per slot, so this is slot 2.
  auto* entry = reinterpret_cast<unsigned char*>(disk.data()) + 446 + 16;
  entry[4] = type;
  const std::uint32_t start = 2048;
  const auto sectors = static_cast<std::uint32_t>(volume.size() / 512);
  // Start and length are stored low byte first: 2048 becomes 00 08 00 00, and a 3 MiB volume's
  // 6144 sectors become 00 18 00 00. The cylinder/head/sector fields stay zero, so only these
  // numbers locate the volume.
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = static_cast<unsigned char>(start >> (8 * i));
    entry[12 + i] = static_cast<unsigned char>(sectors >> (8 * i));
  }
  disk[510] = 0x55;
  disk[511] = static_cast<char>(0xAA);
  tree.Put("disk.img", disk + volume);
  return tree.Path("disk.img");
}

std::string PartitionedDisk(const TempTree& tree, unsigned char type) {
  // The volume has a temporary folder of its own, so its disk.img does not collide with the one
  // written into `tree`. `type` changes only the partition table; the volume is FAT16 whatever it
  // says.
  const FatImage volume(16, 3072, 1, "PART2");
  volume.Put("::/INSIDE.TXT", "inside");
  std::ifstream in(volume.path(), std::ios::binary);
  return DiskAround(
      tree, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
      type);
}

CraftedFat12::CraftedFat12() {
  const unsigned char boot[] = {0xEB, 0x3C, 0x90, 'C', 'R',  'A',  'F',
                                'T',  'E',  'D',  ' ', 0x00, 0x02,  // bytes per sector
                                1,                                  // sectors per cluster
                                1,    0,                            // reserved
                                1,                                  // FATs
                                16,   0,                            // root entries
                                11,   0,                            // total sectors
                                0xF8, 1,    0};                     // media, sectors per FAT
  std::memcpy(bytes.data(), boot, sizeof boot);
  // This mark says that the serial number at 39 and the label at 43 are present.
  bytes[38] = 0x29;
  Put32(39, 0xCAFEF00D);
  std::memcpy(bytes.data() + 43, "CRAFTED    ", 11);
  bytes[510] = 0x55;
  bytes[511] = static_cast<char>(0xAA);
  // Entries 0 and 1 belong to no cluster: the first repeats the media byte 0xF8, the second holds
  // an end mark. Data clusters start at 2.
  SetFat(0, 0xFF8);
  SetFat(1, 0xFFF);
}

void CraftedFat12::Put32(std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Two 12-bit entries share three bytes, so the nibble of the neighbour must be kept. Setting
// cluster 3 to 0xABC gives offset 3 + 1 = 4: the high nibble of byte 4 becomes C and byte 5
// becomes AB. For cluster 2, byte 3 becomes BC and the low nibble of byte 4 A. Bits above the
// twelfth are dropped; the cluster number is not checked.
void CraftedFat12::SetFat(std::uint32_t cluster, std::uint32_t value) {
  auto* fat = reinterpret_cast<unsigned char*>(bytes.data() + kSector);
  const std::size_t at = cluster + cluster / 2;
  if (cluster & 1) {
    fat[at] = static_cast<unsigned char>((fat[at] & 0x0F) | (value << 4 & 0xF0));
    fat[at + 1] = static_cast<unsigned char>(value >> 4);
  } else {
    fat[at] = static_cast<unsigned char>(value);
    fat[at + 1] = static_cast<unsigned char>((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
  }
}

// `at` is an offset into the image, such as kRoot + 32 for the second root entry. Exactly 11 bytes
// of the name are read, so it must be padded with blanks. The FAT is not touched; a chain needs
// SetFat as well.
void CraftedFat12::Entry(std::size_t at, const char* name11, unsigned char attributes,
                         std::uint16_t cluster, std::uint32_t size) {
  std::memcpy(bytes.data() + at, name11, 11);
  bytes[at + 11] = static_cast<char>(attributes);
  bytes[at + 26] = static_cast<char>(cluster & 0xFF);
  bytes[at + 27] = static_cast<char>(cluster >> 8);
  Put32(at + 28, size);
}

// The bytes go out as they stand, without a check that entries and FAT agree, so deliberate damage
// reaches the file.
std::string CraftedFat12::Write(const TempTree& tree) const {
  tree.Put("crafted.img", bytes);
  return tree.Path("crafted.img");
}

}  // namespace test_support
