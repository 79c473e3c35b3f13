// The in-memory host: commands answer from scripts, files live in a map, the console is the
// real one over captured streams and a screen that is never too small, keys come from a queue.
#include "host/hosts/memory_host.h"

#include <csignal>
#include <deque>
#include <utility>

#include "host/console/dos_console.h"
#include "host/dos_error.h"
#include "host/files/drive_table.h"
#include "host/text.h"
#include "host/text_line_reader.h"

namespace host {
namespace {

// A run that polls this often in a row without a scripted key is stuck waiting.
constexpr int kEmptyPollLimit = 1000;

}  // namespace

// State shared by the host and its helpers. The sink, renderer, readers and writers each hold a
// reference to it, so none may outlive the host.
struct MemoryHost::Impl {
  struct Fault {
    Op op;
    std::string path;  // normalised; the command line itself for kRun; empty: any
    int error;
    // Matches left before the fault is dropped. A negative count never runs out, and Fail keeps
    // zero from being stored.
    int times;
  };

  explicit Impl(MemoryHost& owner) : host(owner) {}

  // Gives the next scripted key, or "" when none is left. A key resets the count of empty polls,
  // so only an unbroken row of them ends the run: 999 return "", the 1000th throws.
  std::string NextKey() {
    if (!keys.empty()) {
      std::string key = std::move(keys.front());
      keys.pop_front();
      empty_polls = 0;
      return key;
    }
    if (++empty_polls >= kEmptyPollLimit) throw KeysExhausted{};
    return {};
  }

  // Raises the error of the first fault that matches, counting it down.
  void Check(Op op, std::string_view path) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (it->op != op || !(it->path.empty() || it->path == path)) continue;
      // Copied first, since erase destroys the fault it is read from. With times 2 the first match
      // leaves 1 and the second erases the entry; -1 fails the first test and stays.
      const int error = it->error;
      if (it->times > 0 && --it->times == 0) faults.erase(it);
      throw DosError(error);
    }
  }

  class Sink : public StreamSink {
   public:
    explicit Sink(Impl& impl) : impl_(impl) {}
    void WriteOut(std::string_view bytes) override { impl_.host.out += bytes; }
    void WriteErr(std::string_view bytes) override { impl_.host.err += bytes; }
    bool OutIsTerminal() override { return impl_.host.terminal; }
    std::string ReadKey() override { return impl_.NextKey(); }
    // Counted in both cases, but the bell character reaches the output only when that is a
    // terminal.
    void Beep() override {
      ++impl_.host.beeps;
      if (impl_.host.terminal) impl_.host.out += '\a';
    }
    void Restore() override { impl_.host.left = true; }

   private:
    Impl& impl_;
  };

  // A full screen that is never too small; the test reads the screen buffer itself.
  class ScreenRenderer : public Renderer {
   public:
    explicit ScreenRenderer(Impl& impl) : impl_(impl) {}
    void Enter() override { impl_.host.text_mode = true; }
    bool Draw(const ScreenBuffer&, bool) override { return true; }
    // Ignores its argument and answers at once, so tests spend no time waiting. Keys come from the
    // same queue as Sink::ReadKey.
    std::string PollKey(int) override { return impl_.NextKey(); }
    void Beep() override { ++impl_.host.beeps; }
    void Leave() override {}
    void Suspend() override {}
    void Resume() override {}

   private:
    Impl& impl_;
  };

  // Works on a copy of the contents taken at opening, so later writes to the file do not reach it.
  class Reader : public LineReader {
   public:
    Reader(Impl& impl, std::string path, std::string contents)
        : impl_(impl), path_(std::move(path)), lines_(TextLineReader::Held{std::move(contents)}) {}

    std::int64_t Length() override { return lines_.Length(); }

   private:
    // Holds no line itself: every line is counted, may be interrupted and may fail.
    bool AtEndBeyondHeld() override { return lines_.AtEnd(); }

    std::string_view ReadLineBeyondHeld() override {
      // lines_read runs over all readers and is at least 1 here, so an interrupt_line of 0 never
      // matches.
      if (++impl_.lines_read == impl_.interrupt_line) impl_.interrupt = impl_.interrupt_signal;
      if (impl_.interrupt != 0) throw Interrupted{impl_.interrupt};
      // Interrupt and fault are both checked before the line is taken, so a failed read leaves it
      // in place and the next call gets it.
      impl_.Check(Op::kReadLine, path_);
      return lines_.ReadLine();
    }

    Impl& impl_;
    std::string path_;
    TextLineReader lines_;
  };

  // Keeps no position or buffer: each Write goes straight to the end of the map entry, so bytes
  // are visible before Close.
  class Writer : public TextWriter {
   public:
    Writer(Impl& impl, std::string path) : impl_(impl), path_(std::move(path)) {}

    void Write(std::string_view bytes) override {
      // Writing after Close is silently ignored and uses up no fault.
      if (closed_) return;
      impl_.Check(Op::kWrite, path_);
      impl_.files[path_] += bytes;
    }

    void Close() override { closed_ = true; }

   private:
    Impl& impl_;
    std::string path_;
    bool closed_ = false;
  };

  MemoryHost& host;
  std::map<std::string, Script> scripts;
  std::map<std::string, std::string> files;
  std::deque<std::string> keys;
  std::vector<Fault> faults;
  int empty_polls = 0;
  // The console holds this field's address, so setting it here is how a test's signal reaches a
  // key read.
  volatile std::sig_atomic_t interrupt = 0;
  std::int64_t lines_read = 0;
  std::int64_t interrupt_line = 0;
  int interrupt_signal = 0;
  // Declared last and so destroyed first, while the queue and the flag it uses still exist.
  std::unique_ptr<DosConsole> console;
};

MemoryHost::MemoryHost() : impl_(std::make_unique<Impl>(*this)) {
  // The sink and renderer refer to *impl_, so the console can only be made once Impl exists.
  impl_->console = std::make_unique<DosConsole>(std::make_unique<Impl::Sink>(*impl_),
                                                std::make_unique<Impl::ScreenRenderer>(*impl_),
                                                &impl_->interrupt);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
MemoryHost::~MemoryHost() = default;

void MemoryHost::OnCommand(std::string command_line, Script script) {
  // The key is the exact text, with case and spaces; scripting a line again replaces its script.
  impl_->scripts[std::move(command_line)] = std::move(script);
}

void MemoryHost::Keys(std::initializer_list<std::string> keys) {
  impl_->keys.insert(impl_->keys.end(), keys.begin(), keys.end());
}

void MemoryHost::PutFile(std::string_view path, std::string contents) {
  impl_->files[Normalise(path)] = std::move(contents);
}

void MemoryHost::Fail(Op op, std::string_view path, int error, int times) {
  // A stored count of 0 would never be counted down, and the fault would last for ever.
  if (times == 0) return;
  // A command line is compared as written. An empty path must stay empty to match any path, as
  // Normalise would turn it into "C:\".
  std::string key = op == Op::kRun || path.empty() ? std::string(path) : Normalise(path);
  impl_->faults.push_back({op, std::move(key), error, times});
}

void MemoryHost::Interrupt(int signal) {
  // Nothing in the host clears this, so later reads throw too.
  impl_->interrupt = signal;
}

void MemoryHost::InterruptAtLine(std::int64_t line, int signal) {
  impl_->interrupt_line = impl_->lines_read + line;
  impl_->interrupt_signal = signal;
}

const ScreenBuffer& MemoryHost::screen() const {
  return impl_->console->screen();
}

std::optional<std::string> MemoryHost::File(std::string_view path) const {
  // Uses find, not [], so asking about a file does not create it.
  const auto it = impl_->files.find(Normalise(path));
  if (it == impl_->files.end()) return std::nullopt;
  return it->second;
}

// Builds the key under which a file is stored. There is no current directory: a path without a
// drive is on C:, and one without a leading backslash starts at the root.
std::string MemoryHost::Normalise(std::string_view path) {
  path = Trim(path);
  std::string drive = "C:";
  if (path.size() >= 2 && path[1] == ':') {
    drive = std::string(1, path[0]) + ":";
    path.remove_prefix(2);
  }
  // Components taken lexically: "." goes, ".." goes up but never above the root.
  const std::vector<std::string_view> parts = PathComponents(path, "\\");
  std::string normal = drive;
  for (const std::string_view part : parts) {
    normal += '\\';
    normal += part;
  }
  // A bare drive keeps its backslash: "e:" becomes "E:\".
  if (parts.empty()) normal += "\\";
  for (char& c : normal) {
    // Only a to z change, whatever the locale; bytes above 127 stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return normal;
}

std::string MemoryHost::CommandTail() {
  return tail;
}

Console& MemoryHost::console() {
  return *impl_->console;
}

void MemoryHost::Run(std::string_view command_line) {
  // Logged before the fault check, so a command made to fail is listed as well.
  commands.emplace_back(command_line);
  impl_->Check(Op::kRun, command_line);
  if (Trim(command_line).empty()) {  // the interactive shell
    impl_->console->Suspend();
    // For the shell only the script's effect is used, not its output or message.
    const auto it = impl_->scripts.find(std::string(command_line));
    if (it != impl_->scripts.end() && it->second.effect) it->second.effect(*this);
    impl_->console->Resume();
    return;
  }
  // The last ">" is used, so in "VER >> c:\x" the target is "C:\X" and the ">" just before it
  // means append.
  const std::size_t redirect = command_line.rfind('>');
  std::optional<std::string> target;
  if (redirect != std::string_view::npos) {
    target = Normalise(command_line.substr(redirect + 1));
    const bool append = redirect > 0 && command_line[redirect - 1] == '>';
    // The file is emptied or created before the script is looked up, so an unknown command still
    // leaves its redirect file behind.
    if (!append)
      impl_->files[*target].clear();
    else
      impl_->files[*target];
  }
  const auto it = impl_->scripts.find(std::string(command_line));
  if (it == impl_->scripts.end()) {
    console().Message("Bad command or file name");
    return;
  }
  const Script script = it->second;  // the effect may script further commands
  if (target) {
    // Adding is right for both forms, since a single ">" has already emptied the file.
    impl_->files[*target] += script.output;
  } else if (!script.output.empty()) {
    for (std::size_t position = 0; position < script.output.size();) {
      const TextLine line = NextLine(script.output, position);
      console().Print(line.text, line.ended);
    }
  }
  if (!script.message.empty()) console().Message(script.message);
  // Runs last, so the effect finds the redirect file complete and may change it.
  if (script.effect) script.effect(*this);
}

std::unique_ptr<LineReader> MemoryHost::OpenLines(std::string_view path) {
  const std::string key = Normalise(path);
  // Checked before the lookup, so a fault can also be raised for a file that does not exist.
  impl_->Check(Op::kOpenLines, key);
  const auto it = impl_->files.find(key);
  if (it == impl_->files.end()) throw DosError(kFileNotFound);
  return std::make_unique<Impl::Reader>(*impl_, key, it->second);
}

std::string MemoryHost::ReadBytes(std::string_view path) {
  if (impl_->interrupt != 0) throw Interrupted{impl_->interrupt};
  const std::string key = Normalise(path);
  impl_->Check(Op::kReadBytes, key);
  // The [] creates a missing file as an empty one, which callers rely on.
  return impl_->files[key];
}

std::unique_ptr<TextWriter> MemoryHost::Create(std::string_view path) {
  const std::string key = Normalise(path);
  // Raised before the file is touched, so a failed Create keeps the old contents.
  impl_->Check(Op::kCreate, key);
  impl_->files[key].clear();
  return std::make_unique<Impl::Writer>(*impl_, key);
}

std::unique_ptr<TextWriter> MemoryHost::Append(std::string_view path) {
  const std::string key = Normalise(path);
  impl_->Check(Op::kAppend, key);
  std::string& contents = impl_->files[key];
  // An end-of-file mark (character 26) near the end is written over, as DOS appends do.
  const std::size_t tail_start = contents.size() > 128 ? contents.size() - 128 : 0;
  const std::size_t mark = contents.find('\x1a', tail_start);
  if (mark != std::string::npos) contents.resize(mark);
  return std::make_unique<Impl::Writer>(*impl_, key);
}

void MemoryHost::Delete(std::string_view path) {
  const std::string key = Normalise(path);
  impl_->Check(Op::kDelete, key);
  if (impl_->files.erase(key) == 0) throw DosError(kFileNotFound);
  // Reached only after a successful delete, so failed ones are not logged.
  deleted.push_back(key);
}

bool MemoryHost::Exists(std::string_view path) {
  return impl_->files.count(Normalise(path)) != 0;
}

DateTime MemoryHost::Now() {
  return now;
}

}  // namespace host
