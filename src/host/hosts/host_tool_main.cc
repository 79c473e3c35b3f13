// tallygap-host: runs one DOS command line through the host layer, with the real drive table,
// and writes what the command writes: standard output to stdout, messages to stderr.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/files/drive_table.h"
#include "host/host.h"
#include "host/hosts/real_host.h"
#include "host/interpreter/command_interpreter.h"
#include "host/posix/open_file_limit.h"
#include "host/posix/signals.h"

namespace {

constexpr const char* kUsage =
    "Usage: tallygap-host 'COMMAND LINE'\n"
    "Runs one DOS command line through TALLYGAP's host layer, on the drives TALLYGAP sees\n"
    "(TALLYGAP_DRIVE_A ... TALLYGAP_DRIVE_Z, C: the home folder, D: /), and writes what the\n"
    "command writes: its output to standard output, its messages to standard error.\n"
    "\n"
    "DIR, CHKDSK, VER and SET are built in; EDIT and every other word run a host program.\n"
    "Output is code page 437 text with CR LF line ends, byte for byte, in a file or a pipe;\n"
    "a terminal is shown the same text in UTF-8 with plain line ends.\n"
    "\n"
    "Exit status: 0 when the command ran without a message, 1 when it reported an error or\n"
    "could not run, 2 when no command line was given.\n"
    "\n"
    "Examples:\n"
    "  tallygap-host 'DIR C:\\DATA /A /S'\n"
    "  tallygap-host 'CHKDSK C:'\n"
    "  TALLYGAP_SYSTEM=dos tallygap-host 'DIR C:\\ /O'\n";

// Output is code page 437 text as the command wrote it, byte for byte, unless it goes to a
// terminal, which is shown every character as its glyph in UTF-8 and CR LF as a line end.
class ToolOutput : public host::InterpreterOutput {
 public:
  ToolOutput()
      : out_terminal_(isatty(STDOUT_FILENO) == 1), err_terminal_(isatty(STDERR_FILENO) == 1) {}

  void Out(std::string_view bytes) override {
    if (!out_terminal_) {
      std::fwrite(bytes.data(), 1, bytes.size(), stdout);
      return;
    }
    std::string text;
    for (const char c : bytes) {
      if (held_cr_) {
        held_cr_ = false;
        if (c == '\n') {
          text += '\n';
          continue;
        }
        host::AppendGlyph(text, '\r');
      }
      if (c == '\r') {
        held_cr_ = true;
      } else if (c == '\n') {
        text += '\n';
      } else {
        host::AppendGlyph(text, static_cast<unsigned char>(c));
      }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  void Message(std::string_view line) override {
    reported_ = true;
    std::fflush(stdout);
    const std::string text = (err_terminal_ ? host::GlyphsToUtf8(line) : std::string(line)) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  void Suspend() override { std::fflush(stdout); }

  /// The command wrote a message: an error, as DOS's commands write nothing else there.
  bool reported() const { return reported_; }

  /// False when standard output could not take everything.
  bool Finish() {
    if (held_cr_) {
      held_cr_ = false;
      const std::string cr = host::GlyphsToUtf8("\r");
      std::fwrite(cr.data(), 1, cr.size(), stdout);
    }
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  }

 private:
  bool out_terminal_;
  bool err_terminal_;
  bool held_cr_ = false;
  bool reported_ = false;
};

int RunLine(int argc, char** argv) {
  host::IgnoreFileSizeSignal();
  host::EnsureOpenFileLimit(host::DriveTable::VolumeDrivesInEnvironment());
  const host::DriveTable drives = host::DriveTable::FromEnvironment();
  for (const std::string& note : drives.notes())
    std::fprintf(stderr, "tallygap-host: %s\n", host::PrintableValue(note, 1000).c_str());
  ToolOutput output;
  host::CommandInterpreter interpreter(drives, host::InterpreterOptions::FromEnvironment(), output);
  interpreter.Run(host::JoinArguments(argc, argv));
  if (!output.Finish()) {
    std::fputs("tallygap-host: standard output could not be written\n", stderr);
    return 1;
  }
  return output.reported() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("tallygap-host " TALLYGAP_VERSION);
    return 0;
  }
  try {
    return RunLine(argc, argv);
  } catch (const host::HostFailure& failure) {
    // Every value in the line has been made printable; the line is, once more, as a whole.
    std::fprintf(stderr, "%s\n", host::PrintableValue(failure.message, 1000).c_str());
  } catch (const host::DosError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", host::ErrorReport(error.number).c_str());
  }
  return 1;
}
