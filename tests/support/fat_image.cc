// FAT images made by the tools of dosfstools and mtools.
#include "support/fat_image.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace test_support {
namespace {

// mtools reads no configuration file of the user's and checks no drive geometry.
const char kMtools[] = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null ";

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

bool FatToolsAvailable() {
  int status = 0;
  Shell("command -v mkfs.fat && command -v mcopy && command -v mdir && command -v minfo",
        &status);
  return status == 0;
}

std::string Shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int result = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

FatImage::FatImage(int bits, int kilobytes, int cluster, const std::string& label)
    : tree_("fat"), path_(tree_.Path("disk.img")) {
  std::string command = "mkfs.fat -C -F " + std::to_string(bits) + " -i 1234ABCD";
  if (cluster != 0) command += " -s " + std::to_string(cluster);
  if (!label.empty()) command += " -n " + Quoted(label);
  command += " " + Quoted(path_) + " " + std::to_string(kilobytes) + " >/dev/null 2>&1";
  int status = 0;
  Shell(command, &status);
  if (status != 0) throw std::runtime_error("mkfs.fat failed: " + command);
}

void FatImage::Put(const std::string& dos_path, const std::string& bytes) const {
  const std::string source = tree_.Path("source.bin");
  tree_.Put("source.bin", bytes);
  int status = 0;
  Shell(std::string(kMtools) + "mcopy -o -i " + Quoted(path_) + " " + Quoted(source) + " " +
            Quoted(dos_path) + " 2>&1",
        &status);
  if (status != 0) throw std::runtime_error("mcopy failed: " + dos_path);
}

void FatImage::MakeFolder(const std::string& dos_path) const {
  int status = 0;
  Shell(std::string(kMtools) + "mmd -i " + Quoted(path_) + " " + Quoted(dos_path) + " 2>&1",
        &status);
  if (status != 0) throw std::runtime_error("mmd failed: " + dos_path);
}

std::string FatImage::Mtools(const std::string& command, const std::string& arguments) const {
  return Shell(std::string(kMtools) + command + " -i " + Quoted(path_) + " " + arguments +
               " 2>&1");
}

}  // namespace test_support
