// The real host: every operation of the seam carried out on Linux.
#include "host/hosts/real_host.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "host/cp437.h"
#include "host/files/own_files.h"
#include "host/posix/signals.h"
#include "host/text_line_reader.h"

namespace host {

void ConsoleOutput::Out(std::string_view bytes) {
  partial_ += bytes;
  std::size_t begin = 0;
  for (std::size_t at = 0; at < partial_.size();) {
    const TextLine line = NextLine(partial_, at);
    if (!line.ended) break;  // the rest waits for its line end
    console_.Print(line.text, true);
    begin = at;
  }
  partial_.erase(0, begin);
}

void ConsoleOutput::Message(std::string_view line) {
  console_.Message(line);
}

void ConsoleOutput::Suspend() {
  Finish();
  // A shell or an editor may stay open for long: another run on C: may go on meanwhile.
  if (lock_ != nullptr) lock_->Release();
  console_.Suspend();
}

void ConsoleOutput::Resume() {
  console_.Resume();
}

void ConsoleOutput::Finish() {
  if (const std::string_view rest = WithoutCr(partial_); !rest.empty()) {
    console_.Print(rest, false);
  }
  partial_.clear();
}

namespace {

/// Whether a character may stand in a message as itself: no control, no invisible or
/// reordering mark.
bool Showable(long c) {
  return c >= 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0xFEFF &&
         !(c >= 0xFFF0 && c <= 0xFFFF) && !(c >= 0xE0000 && c <= 0xE007F);
}

/// The folder whose DIR listing shows the short name of the entry the argument names at
/// `offset`: from the drive before it (or the word's start) up to the separator before it.
std::string FolderOf(std::string_view argument, std::size_t offset) {
  const std::string_view before = argument.substr(0, offset);
  const std::size_t separator = before.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    const std::size_t colon = before.rfind(':');
    return colon != std::string_view::npos && colon >= 1
               ? std::string(before.substr(colon - 1, 2)) + "\\"
               : "C:\\";
  }
  std::size_t start = 0;
  const std::size_t colon = before.substr(0, separator).rfind(':');
  if (colon != std::string_view::npos && colon >= 1) {
    start = colon - 1;
  } else if (const std::size_t blank = before.substr(0, separator).rfind(' ');
             blank != std::string_view::npos) {
    start = blank + 1;
  }
  std::string folder(before.substr(start, separator - start));
  if (folder.empty()) return "C:\\";
  if (folder.size() == 2 && folder[1] == ':') folder += "\\";
  if (folder.find(' ') != std::string::npos) folder = "\"" + folder + "\"";
  return PrintableValue(folder, 80);
}

[[noreturn]] void RefuseUnwritable(std::string_view argument, const Unwritable& place) {
  char code[32];
  std::string what;
  if (place.code_point < 0) {
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(argument[place.offset]));
    what = std::string("the byte ") + code + ", which is not UTF-8";
  } else {
    const auto c = static_cast<unsigned long>(place.code_point);
    std::snprintf(code, sizeof code, "U+%04lX", c);
    what = code;
    if (Showable(place.code_point)) {
      what += " (";
      AppendUtf8(what, static_cast<char32_t>(c));
      what += ")";
    }
    what += ", which code page 437 cannot write";
  }
  throw HostFailure{"The command line holds " + what +
                    ": name the entry by its short name, as tallygap-host 'DIR " +
                    FolderOf(argument, place.offset) + "' lists it"};
}

}  // namespace

std::string JoinArguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (const auto place = FirstUnwritable(argument)) RefuseUnwritable(argument, *place);
    if (i > 1) tail += ' ';
    tail += argument;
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

constexpr std::string_view kWaitNotice = "Waiting for another TALLYGAP run on C: to finish...";

RealHost::RealHost(int argc, char** argv, DriveTable drives, Console& console)
    : tail_(JoinArguments(argc, argv)),
      drives_(std::move(drives)),
      console_(console),
      lock_(drives_.Root('C'), InterruptFlag()),
      output_(console, &lock_),
      files_(drives_),
      interpreter_(drives_, Options(), output_) {
  SetCrashCleanup(&own_files::RemoveAll);
  // A screen waiting for a key never holds up another run on C:.
  console_.SetKeyWaitHook([this] { lock_.Release(); });
}

void RealHost::HoldDrive() {
  lock_.Hold([&] { console_.Notice(kWaitNotice); }, [&] { console_.EndNotice(); });
}

void RealHost::Run(std::string_view command_line) {
  // What the screen is waiting to show (a progress line, "Processing...") appears before a
  // command that may take long.
  console_.Flush();
  HoldDrive();
  // A scratch file the command removed (from the shell of the results screen) is gone.
  own_files::NoteNames();
  try {
    interpreter_.Run(command_line);
  } catch (...) {
    own_files::ForgetRemoved();
    output_.Finish();
    throw;
  }
  own_files::ForgetRemoved();
  output_.Finish();
  // A command cut short by a signal left a partial listing: the run must not read it as whole.
  if (const int signal = PendingSignal()) throw Interrupted{signal};
}

std::unique_ptr<LineReader> RealHost::OpenLines(std::string_view path) {
  HoldDrive();
  return files_.OpenLines(path);
}

std::string RealHost::ReadBytes(std::string_view path) {
  HoldDrive();
  interpreter_.ForgetListing();  // a missing file is made empty
  return files_.ReadBytes(path);
}

std::unique_ptr<TextWriter> RealHost::Create(std::string_view path) {
  HoldDrive();
  interpreter_.ForgetListing();
  return files_.Create(path);
}

std::unique_ptr<TextWriter> RealHost::Append(std::string_view path) {
  HoldDrive();
  interpreter_.ForgetListing();
  return files_.Append(path);
}

void RealHost::Delete(std::string_view path) {
  HoldDrive();
  interpreter_.ForgetListing();
  files_.Delete(path);
}

bool RealHost::Exists(std::string_view path) {
  HoldDrive();
  return files_.Exists(path);
}

void RealHost::Abandon() {
  own_files::RemoveAll();
}

DateTime LocalDateTime(long long seconds, long nanoseconds) {
  const time_t now = static_cast<time_t>(seconds + (nanoseconds >= 500'000'000L ? 1 : 0));
  tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

DateTime RealHost::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalDateTime(now.tv_sec, now.tv_nsec);
}

}  // namespace host
