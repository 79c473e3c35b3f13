// The flock on C:'s folder, waited for with the signals that end a run in view.
#include "host/posix/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>

#include "host/host.h"

namespace host {
namespace {

// Takes the folder's flock by polling without blocking, so the interrupt flag is looked at between
// tries; the descriptor opened by the first Hold stays open across Release and serves later calls.
constexpr long kRetryNs = 50'000'000;

}  // namespace

void DriveLock::Hold(const std::function<void()>& waiting, const std::function<void()>& waited) {
  if (held_) return;
  if (!fd_) {
    fd_.reset(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd_) return;
  }
  bool said = false;
  for (;;) {
    if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;
    if (!said) {
      said = true;
      if (waiting) waiting();
    }
    // Looked at only after a failed try, so a free lock is taken even with a signal pending. The
    // waited callback runs before the throw, pairing with the earlier waiting call.
    if (interrupted_ != nullptr && *interrupted_ != 0) {
      if (waited) waited();
      throw Interrupted{*interrupted_};
    }
    const timespec pause{0, kRetryNs};
    nanosleep(&pause, nullptr);
  }
  held_ = true;
  if (said && waited) waited();
}

void DriveLock::Release() {
  if (!held_) return;
  flock(fd_.get(), LOCK_UN);
  held_ = false;
}

}  // namespace host
