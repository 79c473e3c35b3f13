// The program's entry: builds the real host on the drive table and hands the run to the driver.
#include <csignal>
#include <cstdio>
#include <utility>

#include "driver/compare_command.h"
#include "driver/compare_options.h"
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

int RunOnTheRealHost(int argc, char** argv) {
  host::IgnoreFileSizeSignal();
  const bool comparison = driver::AsksForComparison(argc, argv);
  // A comparison may map one volume more: its target.
  host::EnsureOpenFileLimit(host::DriveTable::VolumeDrivesInEnvironment() + (comparison ? 1 : 0));
  if (comparison) {
    host::InstallSignalHandlers();
    host::RealTargetSystem system;
    const int status = driver::RunCompare(argc, argv, system);
    if (const int signal = host::PendingSignal(); signal != 0) throw host::Interrupted{signal};
    return status;
  }
  host::DriveTable drives = host::DriveTable::FromEnvironment();
  for (const std::string& note : drives.notes())
    std::fprintf(stderr, "TALLYGAP: %s\n", host::PrintableValue(note, 1000).c_str());
  host::InstallSignalHandlers();
  const auto console = host::MakeRealConsole(host::MakeCursesRenderer());
  host::RealHost real_host(argc, argv, std::move(drives), *console);
  const int status = driver::RunProgram(real_host);
  // A signal that stopped a long command early ends the process as the signal would have,
  // so a cut-short run never passes for a complete one.
  if (const int signal = host::PendingSignal(); signal != 0) throw host::Interrupted{signal};
  // Results that never reached their file are no ordinary end.
  if (status == static_cast<int>(run::ExitStatus::kOrdinary) && console->StandardOutputLost()) {
    std::fputs("TALLYGAP: standard output could not be written\n", stderr);
    return static_cast<int>(run::ExitStatus::kRefused);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunOnTheRealHost(argc, argv);
  } catch (const host::HostFailure& failure) {
    // A drive mapped to a missing folder: nothing has been shown yet.
    // Every value in the line has been made printable; the line is, once more, as a whole.
    std::fprintf(stderr, "%s\n", host::PrintableValue(failure.message, 1000).c_str());
    return static_cast<int>(run::ExitStatus::kRefused);
  } catch (const host::Interrupted& interrupted) {
    // The terminal is back; the signal now ends the process as it would have.
    std::signal(interrupted.signal, SIG_DFL);
    std::raise(interrupted.signal);
    return 128 + interrupted.signal;
  }
}
