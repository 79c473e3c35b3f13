// The lock that keeps two runs on one C: apart: C: holds every run's scratch files under the
// same names, so only one run at a time may use them.
#pragma once

#include <csignal>
#include <functional>
#include <string>

#include "host/posix/unique_fd.h"

namespace host {

/// An exclusive flock on C:'s folder itself (no file to plant a link at). Held from the first
/// operation that may touch C: until the run waits for a key or lends the terminal to a
/// program, so a screen left open never holds up another run.
class DriveLock {
 public:
  DriveLock(std::string folder, const volatile std::sig_atomic_t* interrupted)
      : folder_(std::move(folder)), interrupted_(interrupted) {}
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

  /// Takes the lock, waiting while another run holds it: `waiting` is called once when the
  /// wait begins and `waited` when it is over. Throws Interrupted when a signal comes
  /// meanwhile. A folder that cannot be locked (a file system without locks) is used as it
  /// is.
  void Hold(const std::function<void()>& waiting, const std::function<void()>& waited);
  void Release();
  bool held() const { return held_; }

 private:
  std::string folder_;
  const volatile std::sig_atomic_t* interrupted_;
  UniqueFd fd_;
  bool held_ = false;
};

}  // namespace host
