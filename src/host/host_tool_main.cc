// tallygap-host: runs one DOS command line through the host layer, with the real drive table,
// and writes what the command writes: standard output to stdout, messages to stderr.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/command_interpreter.h"
#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/drive_table.h"
#include "host/host.h"
#include "host/real_host.h"

namespace {

// Output is code page 437 text as the command wrote it, byte for byte, unless it goes to a
// terminal, which is shown the same characters in UTF-8.
class ToolOutput : public host::InterpreterOutput {
 public:
  ToolOutput() : out_terminal_(isatty(STDOUT_FILENO) == 1), err_terminal_(isatty(STDERR_FILENO) == 1) {}

  void Out(std::string_view bytes) override {
    const std::string text = out_terminal_ ? host::Cp437ToUtf8(bytes) : std::string(bytes);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  void Message(std::string_view line) override {
    std::fflush(stdout);
    const std::string text = (err_terminal_ ? host::Cp437ToUtf8(line) : std::string(line)) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  void Suspend() override { std::fflush(stdout); }

  /// False when standard output could not take everything.
  bool Finish() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

 private:
  bool out_terminal_;
  bool err_terminal_;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const host::DriveTable drives = host::DriveTable::FromEnvironment();
    ToolOutput output;
    host::CommandInterpreter interpreter(drives, host::InterpreterOptions::FromEnvironment(),
                                         output);
    interpreter.Run(host::JoinArguments(argc, argv));
    if (output.Finish()) return 0;
    std::fputs("tallygap-host: standard output could not be written\n", stderr);
  } catch (const host::HostFailure& failure) {
    // Every value in the line has been made printable; the line is, once more, as a whole.
    std::fprintf(stderr, "%s\n", host::PrintableValue(failure.message, 1000).c_str());
  } catch (const host::DosError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", host::ErrorReport(error.number).c_str());
  }
  return 1;
}
