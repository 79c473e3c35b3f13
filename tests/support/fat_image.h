// FAT images for the tests, made with mkfs.fat and filled with mtools, and the output of
// mtools on them.
#pragma once

#include <string>

#include "support/temp_tree.h"

namespace test_support {

/// True when mkfs.fat and the mtools are installed.
bool FatToolsAvailable();

/// Runs a shell command line and returns its standard output; `status` gets its exit status.
std::string Shell(const std::string& command, int* status = nullptr);

/// A FAT image in a temporary folder: `bits` 12, 16 or 32, `kilobytes` its size, `cluster`
/// the sectors per cluster (0: mkfs.fat's choice).
class FatImage {
 public:
  FatImage(int bits, int kilobytes, int cluster = 0, const std::string& label = "");
  const std::string& path() const { return path_; }
  /// Copies a file of `bytes` bytes to the DOS path ("::/DIR/NAME.TXT"), with its folders.
  void Put(const std::string& dos_path, const std::string& bytes) const;
  void MakeFolder(const std::string& dos_path) const;
  /// An mtools command on the image ("mdel", "::/A.TXT"); its output.
  std::string Mtools(const std::string& command, const std::string& arguments) const;

 private:
  TempTree tree_;
  std::string path_;
};

}  // namespace test_support
