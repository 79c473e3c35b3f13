// Reads keys from standard input for the stream form of the console.
#include "host/console/stream_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/console/key_decoder.h"
#include "host/keys.h"

namespace host {
namespace {

// How long the rest of an escape sequence may take after its Esc.
constexpr int kSequenceWaitMs = 25;

// Non-canonical mode without echo for as long as one wait lasts; Ctrl-C still signals.
class KeyMode {
 public:
  KeyMode(int fd, bool terminal) : fd_(fd) {
    if (!terminal || tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~KeyMode() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

StreamKeys::StreamKeys(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

std::string StreamKeys::Read(int timeout_ms) {
  if (pending_.empty() && !at_end_) Fill(timeout_ms);
  if (pending_.empty()) return at_end_ ? keys::kEsc : std::string();
  std::string key;
  std::size_t used = DecodeTerminalBytes(pending_, false, key);
  while (used == 0) {
    const bool complete = !Fill(kSequenceWaitMs);
    used = DecodeTerminalBytes(pending_, complete, key);
  }
  pending_.erase(0, used);
  return key;
}

bool StreamKeys::Fill(int timeout_ms) {
  if (at_end_) return false;
  KeyMode mode(fd_, terminal_);
  pollfd wait{fd_, POLLIN, 0};
  if (poll(&wait, 1, timeout_ms) <= 0) return false;  // nothing, or a signal to look at
  char bytes[64];
  const ssize_t n = read(fd_, bytes, sizeof bytes);
  if (n > 0) {
    pending_.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) at_end_ = true;
  return false;
}

}  // namespace host
