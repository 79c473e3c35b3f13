// Reading a given number of bytes at an offset of an open file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

/// Reads `size` bytes at `offset` of `fd` into `into`, going on after short reads and
/// interruptions; false on an error or at the end of the file before `size` bytes.
bool ReadExactly(int fd, std::uint64_t offset, void* into, std::size_t size);

}  // namespace host
