// Whole Command Mode runs on the in-memory host: what the system answers scripted, then the
// program run with a command tail.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/program.h"
#include "host/hosts/memory_host.h"

namespace test_support {

/// Scripts what DIR answers for the target with the listing switches.
inline void ScriptDir(host::MemoryHost& host, const std::string& target, const char* switches,
                      const std::string& listing, const std::string& message = "") {
  host.OnCommand("dir " + target + switches, {listing, message, {}});
}

class ScriptedRun : public ::testing::Test {
 protected:
  void Dir(const std::string& target, const char* switches, const std::string& listing,
           const std::string& message = "") {
    ScriptDir(host_, target, switches, listing, message);
  }
  int RunTail(const std::string& tail) {
    host_.tail = tail;
    return driver::RunProgram(host_);
  }

  host::MemoryHost host_;
};

}  // namespace test_support
