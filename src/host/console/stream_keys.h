// Key reading while the console is the plain stream: a terminal on standard input is put in
// non-canonical mode for one short wait at a time; a file or pipe gives its bytes as keys.
#pragma once

#include <string>

namespace host {

class StreamKeys {
 public:
  explicit StreamKeys(int fd);

  /// The next key (texts of host/keys.h), waiting up to `timeout_ms`; empty when none came.
  /// The end of the input reads as Esc, every time.
  std::string Read(int timeout_ms);

 private:
  bool Fill(int timeout_ms);

  int fd_;
  bool terminal_;
  bool at_end_ = false;
  std::string pending_;  // bytes read but not yet taken as keys
};

}  // namespace host
