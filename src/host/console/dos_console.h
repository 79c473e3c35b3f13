// The console of both hosts: the ordinary flow of standard output until the full screen is
// switched on, then an 80 x 25 screen of cells drawn by a renderer. Both forms keep the same
// model of the screen, so rows count alike in either.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console/held_rows.h"
#include "host/console/screen_buffer.h"
#include "host/cp437.h"  // GlyphsToUtf8, used with the console
#include "host/host.h"

namespace host {

/// The process's standard streams, as the stream form of the console uses them.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  virtual void WriteOut(std::string_view bytes) = 0;
  virtual void WriteErr(std::string_view bytes) = 0;
  /// Standard output is a terminal: cursor movements may be sent to it.
  virtual bool OutIsTerminal() = 0;
  /// Some text for standard output could not be written (a full disk).
  virtual bool OutLost() const { return false; }
  /// A key (texts of host/keys.h), waiting a short time for one; empty when none came.
  virtual std::string ReadKey() = 0;
  /// Sounds the bell ("\a" on standard output when it is a terminal).
  virtual void Beep() = 0;
  /// The end of the run: gives back anything the stream form holds.
  virtual void Restore() = 0;
};

/// The full screen on a terminal.
class Renderer {
 public:
  virtual ~Renderer() = default;
  /// Takes over the terminal, asking a smaller one to grow to 80 x 25 first. Throws
  /// HostFailure with a one-line message when there is no terminal of at least 80 x 25.
  virtual void Enter() = 0;
  /// Sends the rows that changed since the last drawing (everything after Enter, Resume or a
  /// resize). Unless `now`, it may skip a drawing that comes too soon after the last (about
  /// 60 a second at most). Returns true when it drew; the caller then marks the rows clean.
  virtual bool Draw(const ScreenBuffer& screen, bool now) = 0;
  /// A key, waiting up to `timeout_ms` for one; empty when none came.
  virtual std::string PollKey(int timeout_ms) = 0;
  virtual void Beep() = 0;
  /// Gives the terminal back as it was. Safe to call more than once.
  virtual void Leave() = 0;
  /// Lends the terminal to a child program, cleared; Resume takes it back and redraws
  /// everything.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

/// The console over a sink and a renderer (the renderer may be null: no full screen then).
/// The key read throws Interrupted once `*interrupt_flag` holds a signal number.
class DosConsole : public Console {
 public:
  DosConsole(std::unique_ptr<StreamSink> sink, std::unique_ptr<Renderer> renderer,
             const volatile std::sig_atomic_t* interrupt_flag);
  ~DosConsole() override;

  const ScreenBuffer& screen() const { return screen_; }
  bool full_screen() const { return full_screen_; }
  /// Some text for standard output could not be written (a full disk).
  bool StandardOutputLost() const { return sink_->OutLost(); }
  void Flush() override;
  /// In the stream form a message; on the full screen the bottom row, in white on red, until
  /// EndNotice() puts back what the screen showed there.
  void Notice(std::string_view text) override;
  void EndNotice() override;
  void SetKeyWaitHook(std::function<void()> hook) override { key_wait_hook_ = std::move(hook); }

  void TextMode() override;
  void SetColors(int foreground, int background) override;
  void Locate(int row, int column) override;
  int Row() override;
  void Clear() override;
  void Print(std::string_view text, bool line_end) override;
  void Message(std::string_view text) override;
  void HoldMessages() override;
  void EndHolding(bool show) override;
  std::string InKey() override;
  void Beep() override;
  void Leave() override;
  void Report(std::string_view line) override;
  void Suspend() override;
  void Resume() override;

 private:
  void Draw(bool now);
  void ShowMessage(std::string_view text);
  void StreamPrint(std::string_view text, bool line_end, bool to_error);
  void StreamLocate(int row, int column);
  /// Standard output that is no terminal: writes the held rows no cursor move reaches now,
  /// or with `all` everything held (the cursor's row ended when `end`).
  void WriteHeld(bool all, bool end);
  void CheckInterrupt() const;
  /// Writes the screen's text to the stream, rows 1 to the last non-blank; returns that row.
  int ShowLastScreen();

  std::unique_ptr<StreamSink> sink_;
  std::unique_ptr<Renderer> renderer_;
  const volatile std::sig_atomic_t* interrupt_flag_;
  ScreenBuffer screen_;
  HeldRows held_;
  long held_offset_ = 0;  // held_'s row of the screen's row 1, less one
  bool full_screen_ = false;
  bool left_ = false;
  std::function<void()> key_wait_hook_;
  std::optional<ScreenBuffer> before_notice_;
  std::optional<std::vector<std::string>> held_messages_;  // while messages are held
};

/// The console of the real process: standard output, standard error and standard input, and
/// the full screen drawn by `full_screen` (null where the program has none).
std::unique_ptr<DosConsole> MakeRealConsole(std::unique_ptr<Renderer> full_screen);

}  // namespace host
