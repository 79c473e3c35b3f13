// A command's output caught for a test: its standard output as written, its messages one per
// line.
#pragma once

#include <string>
#include <string_view>

#include "host/commands/dos_commands.h"

namespace test_support {

struct CapturedOutput : host::CommandOutput {
  std::string out;
  std::string messages;  // each message followed by "\n"
  void Out(std::string_view bytes) override { out += bytes; }
  void Message(std::string_view line) override { messages += std::string(line) + "\n"; }
};

}  // namespace test_support
