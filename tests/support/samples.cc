// Reading the genuine samples for tests.
#include "support/samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace test_support {

std::string Sample(std::string_view name) {
  const std::string path = std::string(TALLYGAP_SAMPLES_DIR) + "/" + std::string(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with an empty
    // text.
    ADD_FAILURE() << "cannot read the sample " << path;
    return {};
  }
  std::stringstream text;
  text << file.rdbuf();
  if (text.str().empty()) ADD_FAILURE() << "the sample " << path << " is empty";
  return text.str();
}

std::vector<std::string> SampleLines(std::string_view name) {
  std::istringstream text(Sample(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    // The file is read in binary, so a CR LF line still carries its CR here. Empty lines are kept,
    // and a final line end adds no extra line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string SampleLine(std::string_view name, std::string_view prefix) {
  for (const std::string& line : SampleLines(name)) {
    // compare cuts the range at the line's end, so a line shorter than the prefix simply differs.
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  }
  ADD_FAILURE() << "no line beginning " << prefix << " in the sample " << name;
  return {};
}

std::string RepositoryPath(std::string_view relative) {
  // Climbs three folders, out of tests/data/dos-samples, to the repository's root.
  return std::string(TALLYGAP_SAMPLES_DIR) + "/../../../" + std::string(relative);
}

}  // namespace test_support
