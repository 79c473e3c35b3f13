// The absolute, link-free form of a path.
#include "host/posix/absolute_path.h"

#include <cstdlib>

namespace host {

std::string AbsolutePath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace host
