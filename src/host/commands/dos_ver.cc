// VER: one line naming the system, between empty lines as DOS prints it.
#include "host/commands/dos_ver.h"

#include <sys/utsname.h>

#include "host/cp437.h"

namespace host {

std::string VerReport(Personality personality, std::string_view kernel_release) {
  std::string text = "\r\n";
  if (personality == Personality::kMsDos622) {
    text += "MS-DOS Version 6.22";
  } else {
    text += "Windows 95 compatible [TALLYGAP host layer on Linux ";
    text += Utf8ToCp437(kernel_release);
    text += "]";
  }
  text += "\r\n\r\n";
  return text;
}

void Ver(CommandContext& context, std::string_view /*arguments*/) {
  utsname name{};
  const char* release = uname(&name) == 0 ? name.release : "(unknown release)";
  context.output.Out(VerReport(context.personality, release));
}

}  // namespace host
