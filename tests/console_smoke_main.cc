// console-smoke: a small full-screen program on the real console, driven by the terminal
// tests: a frame of glyphs and colours, the last key's code on row 5, a child program on "s",
// a crash on "!", Esc to leave. With a file name it runs itself as a child and writes the
// child's pid and how it ended into that file.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/console/curses_terminal.h"
#include "host/console/dos_console.h"
#include "host/keys.h"
#include "host/posix/signals.h"

namespace {

std::string Codes(const std::string& key) {
  std::string text = "key:";
  for (char c : key) text.append(" ").append(std::to_string(static_cast<unsigned char>(c)));
  return text + std::string(40 - text.size(), ' ');
}

void RunChild() {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/echo", "echo", "child ran", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
}

void DrawFrame(host::Console& console) {
  console.SetColors(14, 1);
  console.Clear();
  console.Print("\xC9\xCD\xCD\xBB smoke \xB0\xB1\xB2 \xF3", false);
  console.SetColors(16 + 15, 4);
  console.Locate(3, 10);
  console.Print("BLINK", false);
  console.SetColors(10, 0);
  console.Locate(25, 1);
  console.Print(std::string(67, '.') + "end of row 25", false);
  console.SetColors(14, 1);
}

}  // namespace

int Smoke() {
  host::InstallSignalHandlers();
  auto console = host::MakeRealConsole(host::MakeCursesRenderer());
  try {
    console->TextMode();
    DrawFrame(*console);
    for (;;) {
      const std::string key = console->InKey();
      if (key.empty()) continue;
      console->Locate(5, 1);
      console->Print(Codes(key), false);
      if (key == host::keys::kEsc) break;
      if (key == "!") std::abort();
      if (key == "s") {
        console->Clear();
        console->Print("Type EXIT to return", false);
        console->Suspend();
        RunChild();
        console->Resume();
        DrawFrame(*console);
      }
    }
    console->Locate(24, 1);
    console->Print("bye", true);
    console->Leave();
    return 0;
  } catch (const host::HostFailure& failure) {
    console->Report(failure.message);
    return 1;
  } catch (const host::Interrupted& interrupted) {
    console->Leave();
    std::signal(interrupted.signal, SIG_DFL);
    std::raise(interrupted.signal);
    return 2;
  }
}

int main(int argc, char** argv) {
  if (argc < 2) return Smoke();
  std::signal(SIGINT, SIG_IGN);  // Ctrl-C is for the child
  const pid_t child = fork();
  if (child == 0) return Smoke();
  std::ofstream report(argv[1]);
  report << "pid " << child << std::endl;
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    report << "signal " << WTERMSIG(status) << std::endl;
  } else {
    report << "status " << WEXITSTATUS(status) << std::endl;
  }
  return 0;
}
