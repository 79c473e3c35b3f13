// The program's entry: builds the real host on the drive table and hands the run to the driver.
#include <csignal>
#include <cstdio>
#include <utility>

#include "driver/linux_command_line.h"
#include "driver/program.h"
#include "host/console/curses_terminal.h"
#include "host/console/dos_console.h"
#include "host/cp437.h"
#include "host/files/drive_table.h"
#include "host/hosts/compare_system.h"
#include "host/hosts/real_host.h"
#include "host/posix/open_file_limit.h"
#include "host/posix/signals.h"
#include "run/errors.h"

namespace {

int RunTheLinuxWay(int argc, char** argv) {
  // A comparison may map one volume more: its target.
  host::EnsureOpenFileLimit(host::DriveTable::VolumeDrivesInEnvironment() + 1);
  host::InstallSignalHandlers();
  host::RealTargetSystem system;
  const int status = driver::RunLinuxCommandLine(argc, argv, system);
  if (const int signal = host::PendingSignal(); signal != 0) throw host::Interrupted{signal};
  return status;
}

int RunTheDosWay(int argc, char** argv) {
  host::EnsureOpenFileLimit(host::DriveTable::VolumeDrivesInEnvironment());
  host::DriveTable drives = host::DriveTable::FromEnvironment();
  for (const std::string& note : drives.notes())
    std::fprintf(stderr, "TALLYGAP: %s\n", host::PrintableValue(note, 1000).c_str());
  host::InstallSignalHandlers();
  const auto console = host::MakeRealConsole(host::MakeCursesRenderer());
  // The host takes the arguments after the program's name; a first "--" stands in its place.
  const int skipped = driver::DosArgumentsStart(argc, argv) - 1;
  host::RealHost real_host(argc - skipped, argv + skipped, std::move(drives), *console);
  const int status = driver::RunProgram(real_host);
  // A signal that stopped a long command early ends the process as the signal would have,
  // so a cut-short run never passes for a complete one.
  if (const int signal = host::PendingSignal(); signal != 0) throw host::Interrupted{signal};
  // Results that never reached their file are no ordinary end.
  if (status == static_cast<int>(run::ExitStatus::kOrdinary) && console->StandardOutputLost()) {
    std::fputs("tallygap: standard output could not be written\n", stderr);
    return static_cast<int>(run::ExitStatus::kRefused);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const bool linux_way = driver::IsLinuxCommandLine(argc, argv);
  try {
    host::IgnoreFileSizeSignal();
    return linux_way ? RunTheLinuxWay(argc, argv) : RunTheDosWay(argc, argv);
  } catch (const host::HostFailure& failure) {
    // A drive mapped to a missing folder: nothing has been shown yet. The Linux way in names
    // the program, as a GNU tool's messages do.
    // Every value in the line has been made printable; the line is, once more, as a whole.
    std::fprintf(stderr, "%s%s\n", linux_way ? "tallygap: " : "",
                 host::PrintableValue(failure.message, 1000).c_str());
    return static_cast<int>(run::ExitStatus::kRefused);
  } catch (const host::Interrupted& interrupted) {
    // The terminal is back; the signal now ends the process as it would have.
    std::signal(interrupted.signal, SIG_DFL);
    std::raise(interrupted.signal);
    return 128 + interrupted.signal;
  }
}
