// The genuine DOS outputs kept in tests/data/dos-samples, read for tests. A sample that cannot
// be read fails the test that asked for it, loudly, instead of reading as an empty text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// Every byte of the sample file.
std::string Sample(std::string_view name);
/// The sample's lines without their line ends (CR LF or LF).
std::vector<std::string> SampleLines(std::string_view name);
/// The first line of the sample that begins with prefix, without its line end.
std::string SampleLine(std::string_view name, std::string_view prefix);

/// A path in the repository, for tests that read its sources: "src" is the source folder.
std::string RepositoryPath(std::string_view relative);

}  // namespace test_support
