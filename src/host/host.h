// The one seam between the program and the system it runs on: commands, files, console,
// keyboard, clock and command tail. The program knows only DOS: drive letters, DOS paths and
// text in code page 437. The real implementation maps that onto Linux; the in-memory one
// serves tests.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host {

/// Local date and time of day, as the system clock gives it.
struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// A file opened for reading by lines. Lines end in CR LF, or in a bare LF.
class LineReader {
 public:
  virtual ~LineReader() = default;
  /// True when no line is left.
  bool AtEnd() { return held_ != held_count_ ? false : AtEndBeyondHeld(); }
  /// The next line without its line end. Raises 62 past the end of the file, 57 on a read
  /// failure. The view stays valid until the next call. Throws Interrupted once SIGINT,
  /// SIGTERM or SIGHUP has arrived, so every loop over the lines of a file notices it.
  std::string_view ReadLine() {
    if (held_ == held_count_ || *signal_mark_ != 0) return ReadLineBeyondHeld();
    const char* start = next_;
    const char* end = line_ends_[held_++];
    next_ = end + 1;
    if (end != start && end[-1] == '\r') --end;
    return {start, static_cast<std::size_t>(end - start)};
  }
  /// The file's length in bytes.
  virtual std::int64_t Length() = 0;

 protected:
  /// Finds the whole lines (each ended by an LF) of the text from `next` to `end`, as many as
  /// are held at a time; AtEnd and ReadLine take them inline, the signal mark permitting, and
  /// call the reader only beyond them: a listing of a million lines is read with a call every
  /// few hundred lines. False when no whole line is there. The next line starts at `next`.
  bool HoldLines(const char* next, const char* end);
  /// The next line starts at `next`; no line is held.
  void MoveTo(const char* next) {
    next_ = next;
    held_ = held_count_ = 0;
  }
  /// Where the next line starts.
  const char* next() const { return next_; }
  /// The signal mark that ends the reading: once it is set, ReadLineBeyondHeld is called for
  /// every line. Until a reader names its mark, none ends the reading of held lines.
  void WatchSignals(const volatile std::sig_atomic_t* mark) { signal_mark_ = mark; }
  /// The signal the mark holds, 0 for none.
  int MarkedSignal() const { return *signal_mark_; }

 private:
  static constexpr std::size_t kHeldLines = 512;
  static inline const volatile std::sig_atomic_t kNoSignal = 0;

  /// AtEnd and ReadLine when no line is held (or the signal mark is set).
  virtual bool AtEndBeyondHeld() = 0;
  virtual std::string_view ReadLineBeyondHeld() = 0;

  const char* next_ = nullptr;
  std::size_t held_ = 0;
  std::size_t held_count_ = 0;
  const volatile std::sig_atomic_t* signal_mark_ = &kNoSignal;
  std::array<const char*, kHeldLines> line_ends_{};  // the LF of each line held
};

/// A file opened for writing (created, emptied or appended to).
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  /// Writes bytes as they are. Raises 61 (disk full), 57, 70.
  virtual void Write(std::string_view bytes) = 0;
  /// Flushes and closes; raises as Write does. A second call does nothing. The destructor
  /// closes without raising.
  virtual void Close() = 0;
};

/// The 80 x 25 text console and the keyboard. Rows and columns count from 1. Text is code page
/// 437. Until TextMode() the console is the ordinary flow of the process's standard output;
/// afterwards it is the full screen.
class Console {
 public:
  virtual ~Console() = default;
  /// Switches to the 80 x 25 colour screen (Menu Mode start). Throws HostFailure when the
  /// terminal cannot show it.
  virtual void TextMode() = 0;
  /// Foreground 0-15 (plus 16: blinking), background 0-7, for everything printed or cleared
  /// afterwards.
  virtual void SetColors(int foreground, int background) = 0;
  virtual void Locate(int row, int column) = 0;
  /// The cursor's row.
  virtual int Row() = 0;
  /// Blanks the screen in the current colours; cursor to row 1, column 1.
  virtual void Clear() = 0;
  /// Writes at the cursor, wrapping after column 80 and scrolling past row 25. With a line
  /// end the cursor goes to column 1 of the next row; a text ending exactly at column 80 and
  /// followed by a line end takes one row.
  virtual void Print(std::string_view text, bool line_end) = 0;
  /// A message a command writes to its standard error ("File not found"), at the cursor with
  /// a line end.
  virtual void Message(std::string_view text) = 0;
  /// From now on keeps the messages instead of showing them, until EndHolding: the messages
  /// of a listing the program makes for itself explain nothing the user is shown.
  virtual void HoldMessages() = 0;
  /// Stops keeping messages; when `show`, the ones kept are shown now, as Message shows them.
  virtual void EndHolding(bool show) = 0;
  /// The key waiting: empty when none (after a short wait), one character, or character 0
  /// followed by the scan code. Throws Interrupted after SIGINT, SIGTERM or SIGHUP.
  virtual std::string InKey() = 0;
  virtual void Beep() = 0;
  /// Gives the terminal back as it was, leaving the last screen's text visible. Safe to call
  /// more than once; called on every end of the run.
  virtual void Leave() = 0;
  /// Writes one line of an error report to standard error, after Leave().
  virtual void Report(std::string_view line) = 0;
  /// Used by the host's command interpreter only: gives the real terminal to a program (a
  /// shell, an editor) and takes it back, redrawing the full screen.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  /// Used by the host only. Draws what the full screen is waiting to show, before a long
  /// command.
  virtual void Flush() {}
  /// A line the host shows while it waits (for another run), until EndNotice: by default a
  /// message.
  virtual void Notice(std::string_view text) { Message(text); }
  virtual void EndNotice() {}
  /// Called at every key read before it waits (the host lets go of what it holds meanwhile).
  virtual void SetKeyWaitHook(std::function<void()> hook) { static_cast<void>(hook); }
};

/// Everything the program asks of the system. Paths are DOS paths ("c:\tempdir.tm~",
/// "\tallygap.log"); errors are raised as DosError with the numbers of dos_error.h.
class Host {
 public:
  virtual ~Host() = default;
  /// The text after the program's name: the arguments joined with single blanks.
  virtual std::string CommandTail() = 0;
  virtual Console& console() = 0;
  /// Runs one line as COMMAND.COM would, "> file" redirection included; returns when it has
  /// finished. An empty line is an interactive shell. Messages go to the console.
  virtual void Run(std::string_view command_line) = 0;
  /// Opens for reading by lines. Raises 53 (missing), 76, 70, 75, 64, 67.
  virtual std::unique_ptr<LineReader> OpenLines(std::string_view path) = 0;
  /// Every byte of the file; a missing file is created empty. Raises 76, 70, 75, 64. Throws
  /// Interrupted, as ReadLine does, once a signal has arrived.
  virtual std::string ReadBytes(std::string_view path) = 0;
  /// Creates or empties the file for writing. Raises 76, 70, 75, 64, 61, 67.
  virtual std::unique_ptr<TextWriter> Create(std::string_view path) = 0;
  /// Opens for appending: writing starts at the end, or at the first character 26 within
  /// the last 128 bytes. A missing file is created. Raises as Create does.
  virtual std::unique_ptr<TextWriter> Append(std::string_view path) = 0;
  /// Deletes the file. Raises 53 when it is missing, 70, 75, 76.
  virtual void Delete(std::string_view path) = 0;
  /// True when the path names an existing file.
  virtual bool Exists(std::string_view path) = 0;
  virtual DateTime Now() = 0;
  /// How many folders the commands run so far (DIR) could not read and so left out of their
  /// listings; each also had its message. It only grows.
  virtual std::uint64_t FoldersLeftOut() = 0;
  /// The run ends before its own deletions (a signal, a refusal, a failure): removes the
  /// scratch files the host made for it that are still there.
  virtual void Abandon() {}
};

/// A condition under which the host cannot go on (a terminal under 80 x 25, a drive mapped to
/// a missing folder); the run ends with this one-line message.
struct HostFailure {
  std::string message;
};

/// SIGINT, SIGTERM or SIGHUP arrived; the run ends through its ordinary exit path.
struct Interrupted {
  int signal = 0;
};

}  // namespace host
