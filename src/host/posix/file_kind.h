// What stands at a name, in words for a message.
#pragma once

#include <sys/types.h>

namespace host {

/// What stands at a name, for a message: "a folder", "a named pipe", "a character device", ...
/// (a plain file: "a file of several links").
const char* FileKind(mode_t type);

}  // namespace host
