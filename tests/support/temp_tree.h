// What the tests of the host layer share: a temporary folder tree on the real file system,
// environment variables set for one test, and the number of a raised platform error.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

/// A folder made with mkdtemp ("/tmp/tallygap-PREFIX-XXXXXX", mode 0755 so that a child that
/// gave up root may read it) and removed with everything in it, whatever its permissions,
/// when the tree goes.
class TempTree {
 public:
  explicit TempTree(std::string_view prefix);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  /// The host path of a name below the root; the root itself for an empty name.
  std::string Path(std::string_view relative) const;
  /// Writes the file, bytes as they are.
  void Put(std::string_view relative, std::string_view bytes) const;
  /// The file's bytes; empty when it cannot be read.
  std::string Get(std::string_view relative) const;

 private:
  std::string root_;
};

/// Sets environment variables for one test and puts the old values back afterwards (and
/// makes the C library read TZ again).
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  /// A null value unsets the variable.
  void Set(const std::string& name, const char* value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

/// The number of the DosError that the operation raises; 0 when it raises none.
int ErrorOf(const std::function<void()>& operation);

/// ErrorOf in a child process whose files cannot grow beyond `max_bytes`, so that writing
/// fails as on a full disk; 255 when the operation raised something else or the child did
/// not end by itself.
int ErrorWithFileLimit(std::size_t max_bytes, const std::function<void()>& operation);

}  // namespace test_support
