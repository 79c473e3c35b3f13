// A console that does nothing: for tests that need one but look at what else happens, and a
// base for doubles that record only the calls they care about.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace test_support {

class NullConsole : public host::Console {
 public:
  void TextMode() override {}
  void SetColors(int, int) override {}
  void Locate(int, int) override {}
  int Row() override { return 1; }
  void Clear() override {}
  void Print(std::string_view, bool) override {}
  void Message(std::string_view) override {}
  void HoldMessages() override {}
  void EndHolding(bool) override {}
  std::string InKey() override { return {}; }
  void Beep() override {}
  void Leave() override {}
  void Report(std::string_view) override {}
  void Suspend() override {}
  void Resume() override {}
};

}  // namespace test_support
