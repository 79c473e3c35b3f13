// The emulated command interpreter: one DOS command line as COMMAND.COM runs it, with ">"
// redirection, the built-in commands, EDIT, host programs and the interactive shell.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/dos_commands.h"
#include "host/files/drive_table.h"
#include "host/files/real_files.h"
#include "host/interpreter/repeated_listing.h"

namespace host {

/// Where the interpreter writes, and how it lends the real terminal to a program.
class InterpreterOutput : public CommandOutput {
 public:
  /// Around a program that uses the terminal itself (a shell, an editor, a program whose
  /// output is not redirected).
  virtual void Suspend() {}
  virtual void Resume() {}
};

/// What the interpreter takes from the environment.
struct InterpreterOptions {
  Personality personality = Personality::kWindows95;  // TALLYGAP_SYSTEM=dos: MS-DOS 6.22
  std::string comspec;            // TALLYGAP_COMSPEC: a program that runs every line instead
  std::string shell = "/bin/sh";  // for an empty line: $SHELL
  std::string editor = "editor";  // EDIT's program and its own words: $VISUAL or $EDITOR
  const volatile std::sig_atomic_t* interrupted = nullptr;  // stops a long DIR early

  static InterpreterOptions FromEnvironment();
};

/// One command line taken apart as COMMAND.COM does.
struct ParsedLine {
  std::string command;        // the command word, as typed
  std::string arguments;      // the rest, redirection removed, blanks trimmed at both ends
  std::string redirect;       // the file after ">" or ">>" (the last one given); empty without
  bool append = false;        // ">>"
  bool bad_redirect = false;  // a ">" with no file name after it
};

ParsedLine ParseLine(std::string_view line);

/// Splits on blanks and tabs; double quotes keep blanks inside one word and are removed.
std::vector<std::string> SplitWords(std::string_view text);

class CommandInterpreter {
 public:
  CommandInterpreter(const DriveTable& drives, InterpreterOptions options,
                     InterpreterOutput& output);

  /// Runs one line and returns when it has finished. Raises the numbered error of the
  /// redirect file when it cannot be created, or cannot be written in full.
  /// A flat DIR run again at once with the same line leaves its file as the first run left
  /// it, when nothing the listing shows has changed (see RepeatedListing).
  void Run(std::string_view line);
  /// Called when the program changes a file itself between commands: the next DIR lists
  /// again.
  void ForgetListing() { listing_.Forget(); }
  /// The folders that the DIR commands run so far could not read and left out.
  std::uint64_t FoldersLeftOut() const { return folders_left_out_; }

 private:
  void RunComspec(std::string_view line);
  void Dispatch(const ParsedLine& parsed, FileWriter* file);
  void RunBuiltIn(void (*command)(CommandContext&, std::string_view), const ParsedLine& parsed,
                  FileWriter* file);
  /// Runs a host program: argv[0] is its name, looked up on PATH.
  void RunProgram(std::vector<std::string> argv, FileWriter* file);
  /// The host path of a program name (UTF-8); empty when there is none.
  std::string FindProgram(const std::string& name) const;
  std::string HostArgument(const std::string& word) const;

  const DriveTable& drives_;
  InterpreterOptions options_;
  InterpreterOutput& output_;
  RealFiles files_;
  RepeatedListing listing_;
  int messages_ = 0;  // messages of redirected built-in commands so far
  std::uint64_t folders_left_out_ = 0;
};

}  // namespace host
