// SET: the process environment as DOS lists it.
#include "host/commands/dos_set.h"

#include <algorithm>
#include <string_view>

#include "host/commands/dos_commands.h"
#include "host/cp437.h"

extern char** environ;

namespace host {

std::string SetListing(const char* const* environment) {
  std::string text;
  for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    std::string line = Utf8ToCp437(*entry);
    std::replace(line.begin(), line.end(), '\r', '?');
    std::replace(line.begin(), line.end(), '\n', '?');
    text += line;
    text += "\r\n";
  }
  return text;
}

// Each line is its own interpreter, so "SET NAME=value" would change nothing that outlives
// it: with arguments SET writes nothing.
void Set(CommandContext& context, std::string_view arguments) {
  if (arguments.find_first_not_of(" \t") != std::string_view::npos) return;
  context.output.Out(SetListing(environ));
}

}  // namespace host
