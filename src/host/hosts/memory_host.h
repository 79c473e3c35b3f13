// The in-memory host for tests: scripted command output, files in a map, a virtual screen, a
// queue of keys, a fixed clock, logs of what the run did, and chosen operations made to fail.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console/screen_buffer.h"
#include "host/host.h"

namespace host {

/// Thrown when a run keeps polling the keyboard after the scripted keys are used up.
struct KeysExhausted {};

class MemoryHost : public Host {
 public:
  /// What one command line does when it is run.
  struct Script {
    std::string output;   // written to the file named after ">" (created or emptied always)
    std::string message;  // written to the console like a command's standard error
    std::function<void(MemoryHost&)> effect;  // anything else it does (may be empty)
  };

  /// Operations that can be made to fail with a chosen error number.
  enum class Op { kRun, kOpenLines, kReadLine, kReadBytes, kCreate, kAppend, kWrite, kDelete };

  MemoryHost();
  ~MemoryHost() override;

  // ---- set up by the test
  std::string tail;                    // the command tail
  DateTime now;                        // the clock
  bool terminal = false;               // standard output is a terminal (rows reached by cursor-up)
  std::uint64_t folders_left_out = 0;  // what FoldersLeftOut() answers; a script may raise it

  /// What running exactly this command line does. An unscripted line creates or empties its
  /// redirect file and writes "Bad command or file name".
  void OnCommand(std::string command_line, Script script);
  /// Appends keys to the queue (texts as host/keys.h gives them).
  void Keys(std::initializer_list<std::string> keys);
  void PutFile(std::string_view path, std::string contents);
  /// The next operation `op` on `path` (any path when empty) raises `error`; with
  /// `times` < 0 every such operation does. For kRun the path is the whole command line, and
  /// the command fails before it does anything.
  void Fail(Op op, std::string_view path, int error, int times = 1);
  /// From now on the key read, the line read and ReadBytes throw Interrupted{signal}, as
  /// after a real SIGINT, SIGTERM or SIGHUP.
  void Interrupt(int signal);
  /// The signal arrives as the `line`th line from now (1 the next) is read, of any file.
  void InterruptAtLine(std::int64_t line, int signal);

  // ---- what the run did
  std::string out;                    // standard output, as the terminal would receive it
  std::string err;                    // standard error, likewise
  std::vector<std::string> commands;  // command lines run, in order
  std::vector<std::string> deleted;   // normalised paths deleted, in order
  int beeps = 0;
  bool text_mode = false;  // the console was switched to the full screen
  bool left = false;       // Leave() was called
  const ScreenBuffer& screen() const;
  /// The contents of a file, or nothing when it does not exist.
  std::optional<std::string> File(std::string_view path) const;
  /// "c:\tempdir.tm~" and "\TEMPDIR.TM~" both become "C:\TEMPDIR.TM~".
  static std::string Normalise(std::string_view path);

  // ---- Host
  std::string CommandTail() override;
  Console& console() override;
  void Run(std::string_view command_line) override;
  std::unique_ptr<LineReader> OpenLines(std::string_view path) override;
  std::string ReadBytes(std::string_view path) override;
  std::unique_ptr<TextWriter> Create(std::string_view path) override;
  std::unique_ptr<TextWriter> Append(std::string_view path) override;
  void Delete(std::string_view path) override;
  bool Exists(std::string_view path) override;
  std::uint64_t FoldersLeftOut() override { return folders_left_out; }
  DateTime Now() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
