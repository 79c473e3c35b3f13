// VER: the version report of the personality the interpreter acts as.
#pragma once

#include <string>
#include <string_view>

#include "host/commands/dos_commands.h"

namespace host {

/// VER's whole output: an empty line, the report, an empty line (CR LF). The long-name report
/// begins with "Windows 9" and names the Linux kernel release it runs on.
std::string VerReport(Personality personality, std::string_view kernel_release);

}  // namespace host
