// The command interpreter: redirection, the built-in commands, and host programs run with
// fork and exec, never through a shell.
#include "host/interpreter/command_interpreter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/posix/child_group.h"
#include "host/posix/unique_fd.h"
#include "host/text.h"
#include "host/text_line_reader.h"

extern char** environ;

namespace host {
namespace {

constexpr char kBadCommand[] = "Bad command or file name";
constexpr int kPollMs = 50;
constexpr int kDrainPollsWhenEnding = 20;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Variable(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool IsDosPath(const std::string& word) {
  return (!word.empty() && word[0] == '\\') ||
         (word.size() >= 3 && IsAsciiLetter(word[0]) && word[1] == ':' && word[2] == '\\');
}

// Hands complete lines of a program's standard error to the messages.
class MessageLines {
 public:
  MessageLines(CommandOutput& output, bool cp437) : output_(output), cp437_(cp437) {}
  void Add(std::string_view bytes) {
    pending_ += bytes;
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      Emit(std::string_view(pending_).substr(0, end));
      pending_.erase(0, end + 1);
    }
  }
  void Finish() {
    if (!pending_.empty()) Emit(pending_);
    pending_.clear();
  }

 private:
  void Emit(std::string_view line) {
    line = WithoutCr(line);
    output_.Message(cp437_ ? std::string(line) : Utf8ToCp437(line));
  }
  CommandOutput& output_;
  bool cp437_;
  std::string pending_;
};

// A host program to start: where its output goes, and whether its text is code page 437
// already (a stand-in interpreter's) or the host's UTF-8.
struct Child {
  std::string path;
  std::vector<std::string> argv;
  int stdout_fd = -1;           // the redirect file; -1 keeps the parent's
  bool capture_stdout = false;  // to the interpreter's output
  bool capture_stderr = false;  // to the messages, line by line
  bool cp437 = false;
  bool terminal = false;  // uses the terminal itself: its group becomes the foreground
};

class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    read_.reset(fds[0]);
    write_.reset(fds[1]);
  }
  bool ok() const { return static_cast<bool>(read_); }
  int read_end() const { return read_.get(); }
  int write_end() const { return write_.get(); }
  void CloseRead() { read_.reset(); }
  void CloseWrite() { write_.reset(); }

 private:
  UniqueFd read_;
  UniqueFd write_;
};

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const Child& child, char* const* argv, int out_pipe, int err_pipe,
                            int status_pipe, const TerminalForeground& foreground) {
  // A group of its own, so that a signal ending the run can end everything it started.
  setpgid(0, 0);
  if (child.terminal) foreground.GiveTo(getpid());
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal :
       {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTTOU, SIGTTIN, SIGTSTP, SIGXFSZ}) {
    sigaction(signal, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!child.terminal) {
    // Outside the foreground a read of the terminal would stop the program for good.
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
  }
  if (child.stdout_fd >= 0) ::dup2(child.stdout_fd, STDOUT_FILENO);
  if (out_pipe >= 0) ::dup2(out_pipe, STDOUT_FILENO);
  if (err_pipe >= 0) ::dup2(err_pipe, STDERR_FILENO);
  ::execve(child.path.c_str(), argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(status_pipe, &error, sizeof error);
  ::_exit(127);
}

// Reads the captured streams until the child has closed them.
// A run that is ending stops reading a little after the group was told to end, in case
// something outside the group still holds the streams open.
void Drain(int out_fd, int err_fd, CommandOutput& output, MessageLines& messages, bool cp437,
           ChildGroup& group) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open = (out_fd >= 0) + (err_fd >= 0);
  char chunk[65536];
  int polls_since_ending = 0;
  while (open > 0) {
    group.Tick();
    if (group.ending() && ++polls_since_ending > kDrainPollsWhenEnding) return;
    const int ready = ::poll(fds, 2, kPollMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      const std::string_view bytes(chunk, static_cast<std::size_t>(got));
      if (i == 0) {
        output.Out(cp437 ? std::string(bytes) : Utf8ToCp437(bytes));
      } else {
        messages.Add(bytes);
      }
    }
  }
}

// Starts the child and waits for it; false when it could not be started at all.
bool RunChild(const Child& child, CommandOutput& output) {
  std::vector<char*> argv;
  for (const std::string& word : child.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  Pipe status;
  Pipe out;
  Pipe err;
  if (!status.ok() || (child.capture_stdout && !out.ok()) || (child.capture_stderr && !err.ok())) {
    return false;
  }
  MessageLines messages(output, child.cp437);
  ChildSignals signals;
  const TerminalForeground foreground;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ExecChild(child, argv.data(), child.capture_stdout ? out.write_end() : -1,
              child.capture_stderr ? err.write_end() : -1, status.write_end(), foreground);
  }
  // Set on both sides of the fork, so that neither depends on which runs first.
  setpgid(pid, pid);
  if (child.terminal) foreground.GiveTo(pid);
  status.CloseWrite();
  out.CloseWrite();
  err.CloseWrite();
  ChildGroup group(pid);
  Drain(child.capture_stdout ? out.read_end() : -1, child.capture_stderr ? err.read_end() : -1,
        output, messages, child.cp437, group);
  messages.Finish();
  group.Wait();
  int exec_error = 0;
  const ssize_t got = ::read(status.read_end(), &exec_error, sizeof exec_error);
  return got <= 0;
}

// Output of a built-in command going into its redirect file; messages still reach the
// console.
class RedirectedOutput : public CommandOutput {
 public:
  RedirectedOutput(FileWriter& file, CommandOutput& console, int& messages)
      : file_(file), console_(console), messages_(messages) {}
  void Out(std::string_view bytes) override { file_.Write(bytes); }
  void Message(std::string_view line) override {
    ++messages_;
    console_.Message(line);
  }

 private:
  FileWriter& file_;
  CommandOutput& console_;
  int& messages_;
};

}  // namespace

InterpreterOptions InterpreterOptions::FromEnvironment() {
  InterpreterOptions options;
  if (UpperCase(Variable("TALLYGAP_SYSTEM", "")) == "DOS") {
    options.personality = Personality::kMsDos622;
  }
  options.comspec = Variable("TALLYGAP_COMSPEC", "");
  options.shell = Variable("SHELL", "/bin/sh");
  options.editor = Variable("VISUAL", Variable("EDITOR", "editor").c_str());
  return options;
}

ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  std::string rest;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || c != '>') {
      rest += c;
      continue;
    }
    parsed.append = i + 1 < line.size() && line[i + 1] == '>';
    if (parsed.append) ++i;
    while (i + 1 < line.size() && IsBlank(line[i + 1])) ++i;
    std::string name;
    bool name_quoted = false;
    while (i + 1 < line.size()) {
      const char n = line[i + 1];
      if (n == '"') {
        name_quoted = !name_quoted;
      } else if (!name_quoted && (IsBlank(n) || n == '>' || n == '<' || n == '|')) {
        break;
      } else {
        name += n;
      }
      ++i;
    }
    parsed.bad_redirect = parsed.bad_redirect || name.empty();
    parsed.redirect = name;
    rest += ' ';
  }
  std::size_t begin = rest.find_first_not_of(" \t@");
  if (begin == std::string::npos) begin = rest.size();
  const std::size_t end = std::min(rest.find_first_of(" \t/\"", begin), rest.size());
  parsed.command = rest.substr(begin, end - begin);
  parsed.arguments = TrimBlanks(std::string_view(rest).substr(end));
  return parsed;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && IsBlank(c)) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

CommandInterpreter::CommandInterpreter(const DriveTable& drives, InterpreterOptions options,
                                       InterpreterOutput& output)
    : drives_(drives), options_(std::move(options)), output_(output), files_(drives) {}

void CommandInterpreter::Run(std::string_view line) {
  if (!options_.comspec.empty()) return RunComspec(line);
  const ParsedLine parsed = ParseLine(line);
  // The same flat listing just written into the same, untouched file is left as it is; any
  // other line forgets it.
  if (listing_.Unchanged(line, drives_)) return;
  listing_.Begin(line, UpperCase(parsed.command) == "DIR", parsed.arguments, parsed.redirect,
                 parsed.append, drives_);
  if (parsed.bad_redirect) return output_.Message("Syntax error");
  if (parsed.command.empty() && parsed.redirect.empty() && TrimBlanks(line).empty()) {
    return RunProgram({options_.shell}, nullptr);
  }
  if (parsed.redirect.empty()) return Dispatch(parsed, nullptr);
  std::unique_ptr<FileWriter> file = files_.Redirect(parsed.redirect, parsed.append);
  const int messages = messages_;
  try {
    Dispatch(parsed, file.get());
    if (messages_ == messages && (options_.interrupted == nullptr || *options_.interrupted == 0)) {
      file->Flush();
      listing_.Written(file->fd(), drives_);
    }
    file->Close();
  } catch (const DosError&) {
    // A file the command could not write in full (a full disk) is no output at all.
    listing_.Forget();
    file.reset();
    files_.Delete(parsed.redirect);
    throw;
  }
}

void CommandInterpreter::RunComspec(std::string_view line) {
  Child child;
  child.path = FindProgram(options_.comspec);
  child.argv = {options_.comspec};
  const bool interactive = TrimBlanks(line).empty() || ParseLine(line).redirect.empty();
  if (!TrimBlanks(line).empty()) {
    child.argv.push_back("/C");
    child.argv.emplace_back(line);
  }
  child.capture_stdout = child.capture_stderr = !interactive;
  child.cp437 = true;
  child.terminal = interactive;
  // The stand-in writes the file itself, through the name: a link planted there is removed
  // first, and what stands there afterwards must be a plain file again.
  const ParsedLine parsed = ParseLine(line);
  const bool redirected = !parsed.redirect.empty() && !parsed.bad_redirect;
  if (redirected) files_.PrepareRedirect(parsed.redirect, parsed.append);
  if (interactive) output_.Suspend();
  const bool started = !child.path.empty() && RunChild(child, output_);
  if (interactive) output_.Resume();
  if (redirected) files_.AdoptRedirect(parsed.redirect);
  if (!started) output_.Message(kBadCommand);
}

void CommandInterpreter::Dispatch(const ParsedLine& parsed, FileWriter* file) {
  const std::string command = UpperCase(parsed.command);
  if (command == "DIR") return RunBuiltIn(Dir, parsed, file);
  if (command == "VER") return RunBuiltIn(Ver, parsed, file);
  if (command == "SET") return RunBuiltIn(Set, parsed, file);
  if (command == "CHKDSK") return RunBuiltIn(Chkdsk, parsed, file);
  if (command.empty()) {
    if (file == nullptr) output_.Message(kBadCommand);
    return;
  }
  std::vector<std::string> argv;
  if (command == "EDIT") {
    argv = SplitWords(options_.editor);
    if (argv.empty()) argv.push_back("editor");
  } else if (parsed.command.find_first_of("\\:") != std::string::npos) {
    const HostPath where = Resolve(drives_, parsed.command);
    argv.push_back(where.drive_found && !where.volume ? where.path : std::string());
  } else {
    argv.push_back(Cp437ToUtf8(parsed.command));
  }
  for (const std::string& word : SplitWords(parsed.arguments)) argv.push_back(HostArgument(word));
  RunProgram(std::move(argv), file);
}

void CommandInterpreter::RunBuiltIn(void (*command)(CommandContext&, std::string_view),
                                    const ParsedLine& parsed, FileWriter* file) {
  if (file == nullptr) {
    CommandContext context{drives_, options_.personality, output_, options_.interrupted,
                           &folders_left_out_};
    return command(context, parsed.arguments);
  }
  RedirectedOutput redirected(*file, output_, messages_);
  CommandContext context{drives_, options_.personality, redirected, options_.interrupted,
                         &folders_left_out_};
  command(context, parsed.arguments);
}

void CommandInterpreter::RunProgram(std::vector<std::string> argv, FileWriter* file) {
  Child child;
  child.path = FindProgram(argv[0]);
  if (child.path.empty()) return output_.Message(kBadCommand);
  child.argv = std::move(argv);
  if (file != nullptr) {
    file->Flush();
    child.stdout_fd = file->fd();
    child.capture_stderr = true;
  } else {
    child.terminal = true;
    output_.Suspend();
  }
  const bool started = RunChild(child, output_);
  if (file == nullptr) output_.Resume();
  if (!started) output_.Message(kBadCommand);
}

// A name with a "/" is a host path; any other name is looked up on PATH as typed, then in
// lower case.
std::string CommandInterpreter::FindProgram(const std::string& name) const {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const std::string path = Variable("PATH", "/usr/local/bin:/usr/bin:/bin");
  for (const std::string& typed : {name, LowerCase(name)}) {
    std::size_t begin = 0;
    for (;;) {
      const std::size_t end = std::min(path.find(':', begin), path.size());
      const std::string directory = end > begin ? path.substr(begin, end - begin) : ".";
      const std::string candidate = directory + "/" + typed;
      if (IsExecutableFile(candidate)) return candidate;
      if (end == path.size()) break;
      begin = end + 1;
    }
  }
  return {};
}

std::string CommandInterpreter::HostArgument(const std::string& word) const {
  if (IsDosPath(word)) {
    const HostPath where = Resolve(drives_, word);
    if (where.drive_found && !where.volume) return where.path;
  }
  return Cp437ToUtf8(word);
}

}  // namespace host
