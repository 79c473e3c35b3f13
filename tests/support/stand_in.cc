// Stand-in programs written as shell scripts.
#include "support/stand_in.h"

#include <sys/stat.h>

#include <fstream>

namespace test_support {

std::string StandIn(const std::string& path, std::string_view body) {
  {
    // The inner block closes the stream before chmod, so the whole script is on disk and no longer
    // open for writing when a caller starts it.
    std::ofstream script(path, std::ios::binary | std::ios::trunc);
    script << "#!/bin/sh\n" << body;
    if (!body.empty() && body.back() != '\n') script << '\n';
  }
  chmod(path.c_str(), 0755);
  return path;
}

std::string AnsweringInterpreter(std::string_view dir, std::string_view chkdsk) {
  std::string body =
      "file=\"$TALLYGAP_DRIVE_C/${2##*\\\\}\"\n"
      "case \"$2\" in\n"
      "  ver*) printf '\\r\\nMS-DOS Version 6.22\\r\\n' > \"$file\" ;;\n";
  body.append("  dir*) ").append(dir).append(" ;;\n");
  // Without this branch, CHKDSK falls to the catch-all and gets an empty file.
  if (!chkdsk.empty()) body.append("  chkdsk*) ").append(chkdsk).append(" ;;\n");
  body += "  *) : > \"$file\" ;;\nesac\n";
  return body;
}

}  // namespace test_support
