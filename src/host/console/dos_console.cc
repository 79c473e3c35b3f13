// The console: the stream form for Command Mode (text to standard output and standard error,
// rows counted as on a DOS screen, cursor moves only on a terminal) and the full screen.
#include "host/console/dos_console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/console/stream_keys.h"
#include "host/cp437.h"
#include "host/posix/signals.h"
#include "host/posix/write_all.h"

namespace host {
namespace {

// How long the key read waits for a key before it reports none.
constexpr int kKeyWaitMs = 30;

// The real process's standard streams. Both are written straight away, unbuffered, so that
// messages and text reach a terminal in the order the run made them.
class FdSink : public StreamSink {
 public:
  FdSink() : keys_(STDIN_FILENO) {
    const char* term = std::getenv("TERM");
    terminal_ = isatty(STDOUT_FILENO) == 1 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
  }
  void WriteOut(std::string_view bytes) override {
    if (!WriteAll(STDOUT_FILENO, bytes)) out_lost_ = true;
  }
  void WriteErr(std::string_view bytes) override { WriteAll(STDERR_FILENO, bytes); }
  bool OutIsTerminal() override { return terminal_; }
  bool OutLost() const override { return out_lost_; }
  std::string ReadKey() override { return keys_.Read(kKeyWaitMs); }
  void Beep() override {
    if (terminal_) WriteOut("\a");
  }
  void Restore() override {}

 private:
  StreamKeys keys_;
  bool terminal_ = false;
  bool out_lost_ = false;
};

}  // namespace

DosConsole::DosConsole(std::unique_ptr<StreamSink> sink, std::unique_ptr<Renderer> renderer,
                       const volatile std::sig_atomic_t* interrupt_flag)
    : sink_(std::move(sink)), renderer_(std::move(renderer)), interrupt_flag_(interrupt_flag) {}

// A run that ends by an exception nobody caught still gives the terminal back, and the rows
// held for a file reach it.
DosConsole::~DosConsole() {
  if (full_screen_) {
    Leave();
  } else {
    WriteHeld(true, true);
  }
}

void DosConsole::Flush() {
  Draw(true);
}

void DosConsole::Notice(std::string_view text) {
  if (!full_screen_) return ShowMessage(text);
  if (!before_notice_) before_notice_ = screen_;
  ScreenBuffer& screen = screen_;
  screen.SetColors(15, 4);
  screen.Locate(kRows, 1);
  std::string row(text.substr(0, kColumns - 1));
  row.resize(kColumns - 1, ' ');
  screen.Print(row, false);
  Draw(true);
}

void DosConsole::EndNotice() {
  if (!before_notice_) return;
  screen_ = *before_notice_;
  before_notice_.reset();
  screen_.MarkRowDirty(kRows);
  Draw(true);
}

void DosConsole::TextMode() {
  if (!renderer_) throw HostFailure{"TALLYGAP cannot show its full screen here."};
  if (!full_screen_) WriteHeld(true, false);
  if (!full_screen_) renderer_->Enter();
  full_screen_ = true;
  left_ = false;
  screen_ = ScreenBuffer();
  screen_.SetColors(7, 0);
  screen_.Clear();
  Draw(true);
}

void DosConsole::SetColors(int foreground, int background) {
  screen_.SetColors(foreground, background);
}

void DosConsole::Locate(int row, int column) {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  if (!full_screen_) StreamLocate(row, column);
  screen_.Locate(row, column);
}

int DosConsole::Row() {
  return screen_.row();
}

void DosConsole::Clear() {
  // The plain stream cannot be cleared; Command Mode never asks.
  if (!full_screen_) return;
  screen_.Clear();
  Draw(false);
}

void DosConsole::Print(std::string_view text, bool line_end) {
  if (full_screen_) {
    screen_.Print(text, line_end);
    Draw(false);
  } else {
    StreamPrint(text, line_end, false);
  }
}

void DosConsole::Message(std::string_view text) {
  if (held_messages_) {
    held_messages_->emplace_back(text);
    return;
  }
  ShowMessage(text);
}

void DosConsole::HoldMessages() {
  if (!held_messages_) held_messages_.emplace();
}

void DosConsole::EndHolding(bool show) {
  if (!held_messages_) return;
  const std::vector<std::string> held = std::move(*held_messages_);
  held_messages_.reset();
  if (show) {
    for (const std::string& text : held) ShowMessage(text);
  }
}

void DosConsole::ShowMessage(std::string_view text) {
  if (full_screen_) {
    screen_.Print(text, true);
    Draw(false);
  } else {
    StreamPrint(text, true, true);
  }
}

std::string DosConsole::InKey() {
  if (key_wait_hook_) key_wait_hook_();
  CheckInterrupt();
  std::string key;
  if (full_screen_) {
    Draw(true);
    key = renderer_->PollKey(kKeyWaitMs);
  } else {
    // Whoever reads a file or a pipe as it grows sees the question before the key is read.
    WriteHeld(true, false);
    key = sink_->ReadKey();
  }
  CheckInterrupt();
  return key;
}

void DosConsole::Beep() {
  if (full_screen_) {
    renderer_->Beep();
  } else {
    sink_->Beep();
  }
}

void DosConsole::Leave() {
  // Text printed after an earlier Leave (a report) is held too, and goes out now.
  if (!full_screen_) WriteHeld(true, true);
  if (left_) return;
  left_ = true;
  if (full_screen_) {
    renderer_->Leave();
    full_screen_ = false;
    // The stream goes on below the text just written.
    screen_.Locate(std::min(ShowLastScreen() + 1, kRows), 1);
  } else if (screen_.column() != 1 && sink_->OutIsTerminal()) {
    // As the command interpreter would, end the last line, so the prompt starts on its own.
    sink_->WriteOut("\n");
    screen_.Print("", true);
  }
  sink_->Restore();
}

void DosConsole::Report(std::string_view line) {
  Leave();
  sink_->WriteErr(GlyphsToUtf8(line) + "\n");
}

void DosConsole::Suspend() {
  if (!full_screen_) return;
  Draw(true);
  renderer_->Suspend();
  // What the screen showed ("Type EXIT to return ...") stays in view above the child's text.
  ShowLastScreen();
}

void DosConsole::Resume() {
  if (!full_screen_) return;
  renderer_->Resume();
  Draw(true);
}

void DosConsole::Draw(bool now) {
  if (full_screen_ && renderer_->Draw(screen_, now)) screen_.MarkClean();
}

void DosConsole::StreamPrint(std::string_view text, bool line_end, bool to_error) {
  const bool terminal = sink_->OutIsTerminal();
  if (!terminal) {
    held_.Print(text, line_end, !to_error);
    if (!to_error) {
      screen_.Print(text, line_end);
      WriteHeld(false, false);
      return;
    }
  }
  // A terminal wider than 80 columns would not wrap where the rows are counted, so the wrap
  // is written out; standard error keeps the text as it was printed.
  const bool wrap = !to_error && terminal;
  std::string bytes;
  bytes.reserve(text.size() + 2);
  int column = screen_.column();
  for (char ch : text) {
    if (wrap && column > kColumns) {
      bytes += "\r\n";
      column = 1;
    }
    AppendGlyph(bytes, static_cast<unsigned char>(ch));
    ++column;
  }
  if (line_end) bytes += '\n';
  screen_.Print(text, line_end);
  if (to_error) {
    sink_->WriteErr(bytes);
  } else {
    sink_->WriteOut(bytes);
  }
  if (!terminal) WriteHeld(false, false);
}

void DosConsole::WriteHeld(bool all, bool end) {
  if (sink_->OutIsTerminal()) return;
  // The screen scrolls when the held rows do, so the two keep one distance.
  held_offset_ = held_.row() - screen_.row();
  const std::string bytes = all ? held_.TakeAll(end) : held_.TakeAbove(held_offset_ + 1);
  if (!bytes.empty()) sink_->WriteOut(bytes);
}

void DosConsole::StreamLocate(int row, int column) {
  const bool terminal = sink_->OutIsTerminal();
  if (!terminal) {
    held_.MoveTo(row + held_offset_, column);
    return;
  }
  const int current = screen_.row();
  std::string bytes;
  if (row < current) {
    if (terminal) bytes += "\x1b[" + std::to_string(current - row) + "A";
    bytes += '\r';
  } else if (row == current) {
    bytes += '\r';
  } else {
    // Line ends reach a later row on a terminal and in a file alike, and never erase.
    bytes.append(static_cast<std::size_t>(row - current), '\n');
  }
  if (column > 1) {
    if (terminal) {
      bytes += "\x1b[" + std::to_string(column - 1) + "C";
    } else {
      bytes.append(static_cast<std::size_t>(column - 1), ' ');
    }
  }
  sink_->WriteOut(bytes);
}

void DosConsole::CheckInterrupt() const {
  if (interrupt_flag_ != nullptr && *interrupt_flag_ != 0) throw Interrupted{*interrupt_flag_};
}

int DosConsole::ShowLastScreen() {
  int last = kRows;
  const auto blank = [](char c) { return c == ' ' || c == '\0'; };
  const auto trimmed = [&](int row) {
    std::string text = screen_.Text(row);
    while (!text.empty() && blank(text.back())) text.pop_back();
    return text;
  };
  while (last > 0 && trimmed(last).empty()) --last;
  std::string bytes;
  for (int row = 1; row <= last; ++row) bytes += GlyphsToUtf8(trimmed(row)) + "\n";
  sink_->WriteOut(bytes);
  return last;
}

std::unique_ptr<DosConsole> MakeRealConsole(std::unique_ptr<Renderer> full_screen) {
  return std::make_unique<DosConsole>(std::make_unique<FdSink>(), std::move(full_screen),
                                      InterruptFlag());
}

}  // namespace host
