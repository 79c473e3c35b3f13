// The host of the shipped program: the command interpreter, the real files, the console it
// is given, the system clock and the process's arguments.
#pragma once

#include <string>
#include <string_view>

#include "host/files/drive_table.h"
#include "host/files/real_files.h"
#include "host/host.h"
#include "host/interpreter/command_interpreter.h"
#include "host/posix/drive_lock.h"

namespace host {

/// A command's standard output printed on the console line by line; messages, and the
/// terminal lent to programs, through the console too.
class ConsoleOutput : public InterpreterOutput {
 public:
  /// `lock`, when given, is let go while a program has the terminal.
  explicit ConsoleOutput(Console& console, DriveLock* lock = nullptr)
      : console_(console), lock_(lock) {}
  void Out(std::string_view bytes) override;
  void Message(std::string_view line) override;
  void Suspend() override;
  void Resume() override;
  /// Prints a last line that had no line end.
  void Finish();

 private:
  Console& console_;
  DriveLock* lock_;
  std::string partial_;
};

class RealHost : public Host {
 public:
  RealHost(int argc, char** argv, DriveTable drives, Console& console);

  std::string CommandTail() override { return tail_; }
  Console& console() override { return console_; }
  void Run(std::string_view command_line) override;
  std::unique_ptr<LineReader> OpenLines(std::string_view path) override;
  std::string ReadBytes(std::string_view path) override;
  std::unique_ptr<TextWriter> Create(std::string_view path) override;
  std::unique_ptr<TextWriter> Append(std::string_view path) override;
  void Delete(std::string_view path) override;
  bool Exists(std::string_view path) override;
  DateTime Now() override;
  std::uint64_t FoldersLeftOut() override { return interpreter_.FoldersLeftOut(); }
  void Abandon() override;

 private:
  /// Before anything that may touch C:'s scratch files: waits for another run on C:.
  void HoldDrive();

  std::string tail_;
  DriveTable drives_;
  Console& console_;
  DriveLock lock_;
  ConsoleOutput output_;
  RealFiles files_;
  CommandInterpreter interpreter_;
};

/// The arguments after the program's name joined with single blanks, in code page 437. An
/// argument holding a character that code page 437 cannot write, or a byte that is not UTF-8,
/// is refused (HostFailure naming it, and the folder whose listing shows the short names):
/// any stand-in for it would name other entries, and "?" would be a wildcard to DIR.
std::string JoinArguments(int argc, char** argv);

/// The local date and time of a moment given in seconds and nanoseconds since the epoch,
/// rounded to the nearest second.
DateTime LocalDateTime(long long seconds, long nanoseconds);

}  // namespace host
