// The real host: every operation of the seam carried out on Linux.
#include "host/real_host.h"

#include <time.h>

#include <algorithm>

#include "host/cp437.h"
#include "host/dos_console.h"
#include "host/own_files.h"
#include "host/signals.h"

namespace host {

// Bytes after the last line feed stay in partial_ for the next call, so a line or its CR LF may be
// split anywhere: "ab\r" and then "\ncd\n" print "ab" and "cd".
void ConsoleOutput::Out(std::string_view bytes) {
  partial_ += bytes;
  std::size_t begin = 0;
  std::size_t end;
  while ((end = partial_.find('\n', begin)) != std::string::npos) {
    std::string_view line(partial_.data() + begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    console_.Print(line, true);
    begin = end + 1;
  }
  // Erased only after the loop, since each printed view points into partial_.
  partial_.erase(0, begin);
}

void ConsoleOutput::Message(std::string_view line) { console_.Message(line); }

// The held partial line goes out first, while the console can still print it.
void ConsoleOutput::Suspend() {
  Finish();
  console_.Suspend();
}

void ConsoleOutput::Resume() { console_.Resume(); }

// A CR still held at the end counts as half a line end and is dropped. With nothing held nothing
// is printed, so a repeated call is harmless.
void ConsoleOutput::Finish() {
  if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
  if (!partial_.empty()) console_.Print(partial_, false);
  partial_.clear();
}

// Adds no quotes, so an argument with a blank inside reads like two in the tail.
std::string JoinArguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return Utf8ToCp437(tail);
}

namespace {

InterpreterOptions Options() {
  InterpreterOptions options = InterpreterOptions::FromEnvironment();
  options.interrupted = InterruptFlag();
  return options;
}

}  // namespace

// Members are initialised in declaration order, so the class must declare drives_ and output_
// before files_ and interpreter_, which are built from them.
RealHost::RealHost(int argc, char** argv, DriveTable drives, Console& console)
    : tail_(JoinArguments(argc, argv)),
      drives_(std::move(drives)),
      console_(console),
      output_(console),
      files_(drives_),
      interpreter_(drives_, Options(), output_) {}

void RealHost::Run(std::string_view command_line) {
  // What the screen is waiting to show (a progress line, "Processing...") appears before a
  // command that may take long.
  if (auto* screen = dynamic_cast<DosConsole*>(&console_)) screen->Flush();
  try {
    interpreter_.Run(command_line);
  } catch (...) {
    // Without this, text left by a failed command would run into the next command's first line.
    output_.Finish();
    throw;
  }
  output_.Finish();
  // A command cut short by a signal left a partial listing: the run must not read it as whole.
  if (const int signal = PendingSignal()) throw Interrupted{signal};
}

std::unique_ptr<LineReader> RealHost::OpenLines(std::string_view path) {
  return files_.OpenLines(path);
}

std::string RealHost::ReadBytes(std::string_view path) { return files_.ReadBytes(path); }

std::unique_ptr<TextWriter> RealHost::Create(std::string_view path) {
  return files_.Create(path);
}

std::unique_ptr<TextWriter> RealHost::Append(std::string_view path) {
  return files_.Append(path);
}

void RealHost::Delete(std::string_view path) { files_.Delete(path); }

bool RealHost::Exists(std::string_view path) { return files_.Exists(path); }

void RealHost::Abandon() { own_files::RemoveAll(); }

DateTime LocalDateTime(long long seconds, long nanoseconds) {
  // Rounding before the split into fields carries into the date: 86399 s and 500'000'000 ns become
  // 86400, midnight of the next day in UTC.
  const time_t now = static_cast<time_t>(seconds + (nanoseconds >= 500'000'000L ? 1 : 0));
  tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0; a leap second, 60, is held at 59.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

DateTime RealHost::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalDateTime(now.tv_sec, now.tv_nsec);
}

}  // namespace host
