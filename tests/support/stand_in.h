// Stand-in programs for the tests: shell scripts the run starts in place of the command
// interpreter (TALLYGAP_COMSPEC), the editor or the shell.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

/// Writes "#!/bin/sh" and `body` (a line end added when it has none) at `path`, runnable by
/// every user, and returns the path. A stand-in interpreter gets "/C" and the command line as
/// one word, as COMMAND.COM does, and makes a redirected output file itself.
std::string StandIn(const std::string& path, std::string_view body);

/// The body of a stand-in interpreter that answers each command line in the file it redirects
/// to, in C:'s folder ($TALLYGAP_DRIVE_C) under the name after the line's last backslash, held
/// in "$file": VER as MS-DOS 6.22, DIR and CHKDSK by the shell commands given (which write
/// "$file"), anything else with an empty file.
std::string AnsweringInterpreter(std::string_view dir, std::string_view chkdsk = {});

}  // namespace test_support
