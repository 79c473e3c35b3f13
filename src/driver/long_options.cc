// The reading of GNU-style arguments.
#include "driver/long_options.h"

namespace driver {
namespace {

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Read walks the words with the cursor next_, and TakeLong and TakeShorts move the same cursor on
// when they take the following word as a value, so that word is not read again as an option or
// operand. One object serves one reading, because read_ is not emptied between calls.
class Reader {
 public:
  Reader(std::span<const std::string> words, std::span<const LongOption> options)
      : words_(words), options_(options) {}

  std::optional<ReadArguments> Read(std::string& error) {
    for (next_ = 0; next_ < words_.size();) {
      const std::string& word = words_[next_++];
      if (word == "--") {
        while (next_ < words_.size()) read_.operands.push_back(words_[next_++]);
      } else if (word.starts_with("--")) {
        if (!TakeLong(std::string_view(word).substr(2), error)) return std::nullopt;
      } else if (word.size() > 1 && word[0] == '-') {
        // A lone "-" fails the size test and is kept as an operand.
        if (!TakeShorts(std::string_view(word).substr(1), error)) return std::nullopt;
      } else {
        read_.operands.push_back(word);
      }
    }
    return read_;
  }

 private:
  bool TakeLong(std::string_view text, std::string& error) {
    const std::size_t equals = text.find('=');
    // Without a "=", equals is npos and the name is the whole text; "--=4G" gives an empty name,
    // which is refused as unrecognized.
    const std::string_view name = text.substr(0, equals);
    bool ambiguous = false;
    const LongOption* option = FindLongOption(name, options_, &ambiguous);
    if (option == nullptr && ambiguous) {
      error = "option " + Quoted("--" + std::string(text)) + " is ambiguous; possibilities:";
      for (const LongOption& candidate : options_) {
        if (candidate.name.starts_with(name))
          error += " " + Quoted("--" + std::string(candidate.name));
      }
      return false;
    }
    if (option == nullptr) {
      error = "unrecognized option " + Quoted("--" + std::string(text));
      return false;
    }
    // Messages name the option in full even when it was abbreviated: "--vol" as the last word is
    // reported as '--volume'.
    const std::string full = "--" + std::string(option->name);
    if (equals != std::string_view::npos) {
      if (!option->takes_value) {
        error = "option " + Quoted(full) + " doesn't allow an argument";
        return false;
      }
      // Only the first "=" divides, so a value may hold more of them, and "--fs=" gives an empty
      // value rather than an error.
      read_.options.push_back({option, std::string(text.substr(equals + 1))});
      return true;
    }
    if (!option->takes_value) {
      read_.options.push_back({option, ""});
      return true;
    }
    if (next_ >= words_.size()) {
      error = "option " + Quoted(full) + " requires an argument";
      return false;
    }
    // The next word is the value whatever it looks like: in "--volume --bytes" the value is
    // "--bytes".
    read_.options.push_back({option, words_[next_++]});
    return true;
  }

  bool TakeShorts(std::string_view letters, std::string& error) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const LongOption* option = nullptr;
      for (const LongOption& candidate : options_) {
        if (candidate.short_name != 0 && candidate.short_name == letters[i]) option = &candidate;
      }
      if (option == nullptr) {
        error = "invalid option -- " + Quoted(letters.substr(i, 1));
        return false;
      }
      if (!option->takes_value) {
        read_.options.push_back({option, ""});
        continue;
      }
      // "-x value" or "-xvalue", as getopt takes them.
      if (i + 1 < letters.size()) {
        // A letter that takes a value ends the group: everything after it is its value, even
        // letters that name options themselves.
        read_.options.push_back({option, std::string(letters.substr(i + 1))});
      } else if (next_ < words_.size()) {
        read_.options.push_back({option, words_[next_++]});
      } else {
        error = "option requires an argument -- " + Quoted(letters.substr(i, 1));
        return false;
      }
      return true;
    }
    return true;
  }

  std::span<const std::string> words_;
  std::span<const LongOption> options_;
  std::size_t next_ = 0;
  ReadArguments read_;
};

}  // namespace

const LongOption* FindLongOption(std::string_view name, std::span<const LongOption> options,
                                 bool* ambiguous) {
  if (ambiguous != nullptr) *ambiguous = false;
  if (name.empty()) return nullptr;
  const LongOption* found = nullptr;
  int beginning = 0;
  // An exact name returns at once, even if longer names begin with it. Otherwise the names it
  // begins are counted: in the program's own table "co" fits compare alone, while "c" fits compare
  // and cluster and is ambiguous.
  for (const LongOption& option : options) {
    if (option.name == name) return &option;
    if (option.name.starts_with(name)) {
      found = &option;
      ++beginning;
    }
  }
  if (beginning == 1) return found;
  if (beginning > 1 && ambiguous != nullptr) *ambiguous = true;
  return nullptr;
}

// The options read point into the caller's table, which must outlive the result; values and
// operands are copies.
std::optional<ReadArguments> ReadLongOptions(std::span<const std::string> words,
                                             std::span<const LongOption> options,
                                             std::string& error) {
  return Reader(words, options).Read(error);
}

}  // namespace driver
