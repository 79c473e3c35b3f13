// Writing a whole buffer to an open file.
#pragma once

#include <string_view>

namespace host {

/// Writes every byte to `fd`, going on after short writes and interruptions. False, with
/// errno set, when a write fails, or writes nothing where bytes remain (ENOSPC then, as a
/// full disk would say), so no write of zero bytes is waited on for ever.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace host
