// Short names for any directory: the input is the directory's names in order, split at NUL
// and "/" (which no host name holds; repeats are dropped, as a directory has each name once).
// Every short name is a valid 8.3 name, unique within the directory; a name that is already
// its own short name keeps it; and the first entry gets the name ShortNameOf gives alone,
// unless another entry holds that name.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "host/names/short_names.h"

namespace {

/// The characters a short name never holds: control characters, blanks, lower case, the
/// separators and wildcards of DOS paths.
bool Forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || (c >= 'a' && c <= 'z') ||
         std::string_view(" \"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

void CheckValid(const host::ShortName& name) {
  FUZZ_CHECK(name.base_size >= 1 && name.base_size <= 8, "a base of 0 or more than 8");
  FUZZ_CHECK(name.size == name.base_size || name.size >= name.base_size + 2,
             "an extension that is empty");
  FUZZ_CHECK(name.size <= name.base_size + 4, "an extension longer than 3");
  FUZZ_CHECK(name.size == name.base_size || name.text[name.base_size] == '.',
             "an extension without its dot");
  for (const char c : name.base()) FUZZ_CHECK(!Forbidden(static_cast<unsigned char>(c)), "base");
  for (const char c : name.extension())
    FUZZ_CHECK(!Forbidden(static_cast<unsigned char>(c)), "a character an extension cannot hold");
  FUZZ_CHECK(name.base().find('.') == std::string_view::npos, "a dot in the base");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int c = 0; c < 256; ++c) {
    const char upper = host::UpperCp437(static_cast<char>(c));
    FUZZ_CHECK(host::UpperCp437(upper) == upper, "upper case that changes again");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  host::NameList names;
  std::set<std::string_view> seen;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find_first_of(std::string_view("\0/", 2), start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view name = input.substr(start, end - start);
    if (!name.empty() && name != "." && name != ".." && seen.insert(name).second) {
      names.Add(name, 0);
    }
    start = end + 1;
  }

  std::vector<host::ShortName> out;
  host::ShortNamer namer;
  namer.Assign(names, out);
  FUZZ_CHECK(out.size() == names.size(), "not one short name per entry");
  std::set<std::string_view> taken;
  for (std::size_t i = 0; i < out.size(); ++i) {
    CheckValid(out[i]);
    FUZZ_CHECK(taken.insert(out[i].view()).second, "two entries with one short name");
    const host::ShortName alone = host::ShortNameOf(names.Name(i));
    CheckValid(alone);
    if (alone.view() == names.Name(i)) {
      FUZZ_CHECK(out[i].view() == names.Name(i), "a valid 8.3 name did not keep itself");
    }
  }
  // Valid 8.3 names claim theirs before any other entry is named, so the first entry keeps the
  // name it gets alone unless such a name took it.
  if (!out.empty() && out[0].view() != host::ShortNameOf(names.Name(0)).view()) {
    FUZZ_CHECK(taken.contains(host::ShortNameOf(names.Name(0)).view()),
               "the first entry named other than alone, and its name left free");
  }
  // The namer is reused from one directory to the next: the same directory names alike.
  std::vector<host::ShortName> again;
  namer.Assign(names, again);
  for (std::size_t i = 0; i < out.size(); ++i)
    FUZZ_CHECK(again[i].view() == out[i].view(), "a reused namer named otherwise");

  return 0;
}
