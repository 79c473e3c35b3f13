// The option rows and the help pages made from them.
#include "driver/option_table.h"

#include <array>

namespace driver {
namespace {

// Each row feeds both the argument reader and the help. The reader goes by takes_value and the
// help by the value's name beside it, so the two have to be changed together. A row that gives no
// short name gets 0 from LongOption's default and is known by its long name only.
constexpr OptionRow kRows[] = {
    {{"compare", false, kCompareOption},
     "",
     "compare every cluster size for the files of TARGET",
     true},
    {{"volume", true, kVolumeOption},
     "SIZE|PATH",
     "the volume to plan for: a size (4G, 32GB, 512M, bytes)\n"
     "or a device or image whose size it is (./4G for a file\n"
     "of that name); by default the volume that holds TARGET,\n"
     "when it is FAT or exFAT",
     true},
    {{"fs", true, kFsOption},
     "LIST",
     "the formats listed, comma-separated: fat12, fat16,\n"
     "fat32, exfat, and fat for FAT16 and FAT32 (the default)",
     true},
    {{"margin", true, kMarginOption},
     "PERCENT",
     "how much more of the volume (0 to 100 %, default 1)\n"
     "another size must leave free to be suggested over the\n"
     "usual one",
     true},
    {{"no-subdirs", false, kNoSubdirsOption}, "", "only the folder's own files (as //)", true},
    {{"top", true, kTopOption}, "N", "also list the N folders whose own files waste most", true},
    {{"cluster", true, kClusterOption},
     "SIZE",
     "the cluster size --top ranks at (default: the actual\n"
     "size, else the one that leaves most free)",
     true},
    {{"bytes", false, kBytesOption}, "", "exact byte counts in place of units (4.02 GiB)", true},
    {{"format", true, kFormatOption}, "FORM", "text (the default), csv or json", true},
    {{"partition", true, kPartitionOption},
     "N",
     "the MBR partition (1-4) of an image or a whole disk",
     true},
    {{"as-file", false, kAsFileOption},
     "",
     "measure an image or a device as one file (an image\n"
     "cut short too)",
     true},
    {{"help", false, kHelpOption, 'h'}, "", "display this help and exit", false},
    {{"version", false, kVersionOption, 'V'}, "", "output version information and exit", false},
};

// The reader needs the LongOption parts side by side in one array, so they are copied out of the
// rows at compile time. The size comes from kRows and the indexes match, so a new row needs no
// change here.
constexpr auto kLongOptions = [] {
  std::array<LongOption, std::size(kRows)> options{};
  for (std::size_t i = 0; i < options.size(); ++i) options[i] = kRows[i].option;
  return options;
}();

// AddSwitches picks the rows by mode and keeps their order; it prints form and help, while words
// stays off the page.
constexpr DosSwitch kSwitches[] = {
    {"DRIVE:[PATH][NAME]",
     "a drive (C:), a folder (C:\\DATA), a file, or a pattern\n"
     "(C:\\DATA\\*.TXT) searched through all sub-folders",
     DosMode::kCommand, ""},
    {"/SIZE",
     "the cluster size: 512, 1024, 2048, 4096, 8192, 16384\n"
     "or 32768 (by default the target's own)",
     DosMode::kCommand, "/512 /1024 /2048 /4096 /8192 /16384 /32768"},
    {"//[SIZE]", "leave out the sub-folders' files", DosMode::kCommand,
     "// //512 //1024 //2048 //4096 //8192 //16384 //32768"},
    {"@", "after a name: search for it through all sub-folders", DosMode::kCommand, "@"},
    {"/M, /W", "monochrome, white", DosMode::kMenu, "/M /W"},
    {"/NN", "colour scheme NN, 01 to 11", DosMode::kMenu,
     "/01 /02 /03 /04 /05 /06 /07 /08 /09 /10 /11"},
    {"/V [VIEWER]",
     "F2 on the results opens VIEWER on the log (by default\n"
     "EDIT: $VISUAL or $EDITOR)",
     DosMode::kMenu, "/V"},
    {"/?", "the DOS usage screen, then the table of cluster sizes", DosMode::kMenu, "/?"},
};

// Option and switch names stand in the first 22 columns, their help beside them.
constexpr std::size_t kHelpColumn = 22;

// Two blanks go before the left part and at least one after it, so up to 19 characters fit beside
// the help: "--volume SIZE|PATH" has 18, making a head of 20 that is padded to 22. A longer left
// part gets a line of its own.
void AddEntry(std::string& page, std::string_view left, std::string_view help) {
  std::string head = "  " + std::string(left);
  if (head.size() + 1 > kHelpColumn) {
    page += head + "\n";
    head.clear();
  }
  // A head cleared above becomes 22 blanks here, so the help then begins one line lower in the
  // same column.
  head.resize(kHelpColumn, ' ');
  std::size_t start = 0;
  // The test is <= so that an empty help still writes the left part once. For a help of two
  // one-letter lines, 3 characters with the newline, start goes 0, 2, 4 and two lines are written.
  while (start <= help.size()) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    page += head + std::string(help.substr(start, end - start)) + "\n";
    head.assign(kHelpColumn, ' ');
    start = end + 1;
  }
}

// Gives "-h, --help" for the help row and "--volume SIZE|PATH" for the volume row. The dash is
// made a std::string first because adding a char to a bare literal would move a pointer, not join
// text.
std::string LeftOf(const OptionRow& row) {
  std::string left;
  if (row.option.short_name != 0) left = std::string("-") + row.option.short_name + ", ";
  left += "--" + std::string(row.option.name);
  if (!row.value.empty()) left += " " + std::string(row.value);
  return left;
}

// Both help pages call this once with true and once with false, so every row appears exactly once
// on each page; the false rows are help and version.
void AddOptions(std::string& page, bool comparison) {
  for (const OptionRow& row : kRows) {
    if (row.comparison == comparison) AddEntry(page, LeftOf(row), row.help);
  }
}

void AddSwitches(std::string& page, DosMode mode) {
  for (const DosSwitch& row : kSwitches) {
    if (row.mode == mode) AddEntry(page, row.form, row.help);
  }
}

constexpr std::string_view kCompareUsage = "Usage: tallygap --compare [OPTION]... TARGET\n";
constexpr std::string_view kCompareIntro =
    "TARGET is a Linux folder or file, a FAT or exFAT disk image or block device\n"
    "(read-only), or a DOS target (E:\\DATA) on a drive that is defined; ./E:x is a\n"
    "Linux path.\n";

}  // namespace

std::span<const OptionRow> OptionRows() {
  return kRows;
}

// The table has static storage, so the pointers to its options that ReadLongOptions hands out stay
// valid for the whole run.
std::span<const LongOption> LongOptions() {
  return kLongOptions;
}

std::span<const DosSwitch> DosSwitches() {
  return kSwitches;
}

// Puts the page together from fixed text and table rows. Each fixed piece ends with a newline,
// because AddEntry starts writing at once at the page's end.
std::string ProgramHelp() {
  std::string page =
      "Usage: tallygap DRIVE:[PATH][NAME] [@] [/SIZE | //[SIZE]]\n"
      "  or:  tallygap [/M | /W | /NN] [/V [VIEWER]]\n"
      "  or:  tallygap --compare [OPTION]... TARGET\n"
      "  or:  tallygap --help | --version\n"
      "Measure the space that cluster allocation wastes on a FAT16 or FAT32 disk, for a\n"
      "drive, folder or file pattern and a cluster size.\n"
      "\n"
      "Command Mode prints one table of results for the target (quote it for the\n"
      "shell: 'C:\\DATA'):\n";
  AddSwitches(page, DosMode::kCommand);
  page +=
      "\n"
      "Menu Mode, without a target, chooses the target and the size on an 80 x 25\n"
      "screen:\n";
  AddSwitches(page, DosMode::kMenu);
  page +=
      "\n"
      "Which cluster size? --compare puts every size side by side, exact to the byte.\n";
  page += kCompareIntro;
  AddOptions(page, true);
  page += "\n";
  AddOptions(page, false);
  // The drives and exit statuses are plain text, not taken from the code that acts on them, so a
  // changed status has to be changed by hand here and in CompareHelp.
  page +=
      "\n"
      "Drives: C: is your home folder and D: is /, unless TALLYGAP_DRIVE_C or\n"
      "TALLYGAP_DRIVE_D says otherwise; TALLYGAP_DRIVE_A ... TALLYGAP_DRIVE_Z map a\n"
      "letter to a folder, a FAT or exFAT disk image or a block device (C: stays a\n"
      "folder), TALLYGAP_PARTITION_x picks an image's partition (1-4), and\n"
      "TALLYGAP_SYSTEM=dos acts as MS-DOS 6.22.\n"
      "\n"
      "Exit status:\n"
      " 0  the run ended the ordinary way (results, help, leaving the menu);\n"
      " 1  a refused command line, an error message, or folders that could not be\n"
      "    read (the results cover the rest);\n"
      " 2  a usage error of the options above, or an error with no handling.\n"
      "\n"
      "The manual: man tallygap\n";
  return page;
}

std::string CompareHelp() {
  std::string page(kCompareUsage);
  page +=
      "Compare every cluster size for the files of TARGET: the space each wastes,\n"
      "the formats a volume can be made with at that size, and what each leaves free.\n"
      "\n";
  page += kCompareIntro;
  page += "\n";
  // No blank line parts the two groups here, unlike on the page of ProgramHelp.
  AddOptions(page, true);
  AddOptions(page, false);
  page +=
      "\n"
      "Exit status: 0 when every folder was read, 1 when some could not be (or the\n"
      "target cannot be read), 2 for a usage error.\n";
  return page;
}

}  // namespace driver
