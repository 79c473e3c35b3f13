// The built-in commands of the emulated command interpreter, and what they write to.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/files/drive_table.h"
#include "host/walk_entries.h"

namespace host {

/// Where a command writes: its standard output (code page 437 text with CR LF line ends,
/// already laid out) and its messages, one line each, without line end.
class CommandOutput {
 public:
  virtual ~CommandOutput() = default;
  virtual void Out(std::string_view bytes) = 0;
  virtual void Message(std::string_view line) = 0;
};

/// DOS's own words for a drive letter with no drive behind it, as DIR and CHKDSK print them.
inline constexpr std::string_view kInvalidDriveMessage = "Invalid drive specification";

/// Which system the interpreter acts as: a long-name one (the default) or MS-DOS 6.22.
enum class Personality { kWindows95, kMsDos622 };

struct CommandContext {
  const DriveTable& drives;
  Personality personality = Personality::kWindows95;
  CommandOutput& output;
  /// Set by the signal handlers; a long command stops early when it becomes non-zero.
  const volatile std::sig_atomic_t* interrupted = nullptr;
  /// Counts the folders a DIR could not read and so left out of its listing (each one also
  /// has its message).
  std::uint64_t* folders_left_out = nullptr;
};

/// DIR with its arguments (the text after the command word, redirection already removed).
void Dir(CommandContext& context, std::string_view arguments);
/// The walk DIR makes of `target` (code page 437; a folder, a pattern or one file) with every
/// attribute, in directory order, through the sub-folders when `subdirectories`: the host
/// folder walk, the FAT lister or the exFAT lister, as the drive is. Its entries go to
/// `receiver` in place of a listing's text; a folder that cannot be read (the target's too,
/// ENOENT when it is not found) is handed over once, and counted in `folders_left_out`.
/// Returns early once `interrupted` is set.
void WalkEntries(CommandContext& context, std::string_view target, bool subdirectories,
                 WalkReceiver& receiver);
/// CHKDSK with its arguments.
void Chkdsk(CommandContext& context, std::string_view arguments);
/// VER.
void Ver(CommandContext& context, std::string_view arguments);
/// SET without arguments: the environment, one NAME=value line each.
void Set(CommandContext& context, std::string_view arguments);

}  // namespace host
