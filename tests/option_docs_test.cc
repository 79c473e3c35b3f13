// The manual page and the bash completion held to the option table: every option stands in
// both, every DOS switch's words in the completion; and the completion run by bash on a few
// command lines, as a person presses Tab, and what an interactive bash lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/option_table.h"
#include "support/child_process.h"
#include "support/samples.h"
#include "support/temp_tree.h"
#include "support/tmux.h"

namespace {

// A file that can't be opened yields an empty string, not an error, so callers have to check for
// one.
std::string FileText(std::string_view relative) {
  std::ifstream file(test_support::RepositoryPath(relative));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Relative to the repository: FileText resolves it itself, while the bash scripts below get it
// through RepositoryPath.
const std::string kCompletion = "packaging/bash-completion/tallygap";

// The word stands alone: blanks, line ends or quotes around it.
bool HasWord(const std::string& text, const std::string& word) {
  const auto apart = [](char c) { return c == ' ' || c == '\n' || c == '"' || c == '\''; };
  // The search resumes one character after each rejected hit. Looking for "-h" in "--help -h ",
  // the hit at 1 fails because a dash precedes it, and the one at 7 counts.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    // The bounds tests keep both neighbours inside the text, so a word at its very start or end
    // does not count.
    if (at > 0 && apart(text[at - 1]) && end < text.size() && apart(text[end])) return true;
  }
  return false;
}

// A line of the manual that sets `word` in bold first: ".B word", ".BR word ...", ".BI ...".
bool HasBoldLine(const std::string& manual, const std::string& word) {
  std::istringstream lines(manual);
  for (std::string line; std::getline(lines, line);) {
    // The blank ending each macro keeps ".B " from matching a ".BR" line.
    for (const char* macro : {".B ", ".BR ", ".BI "}) {
      if (!line.starts_with(macro)) continue;
      const std::string rest = line.substr(std::string_view(macro).size());
      // The name must end the line or be followed by a blank or "=", so a longer option with the
      // same beginning does not pass for this one.
      if (rest == word || rest.starts_with(word + " ") || rest.starts_with(word + "=")) {
        return true;
      }
    }
  }
  return false;
}

TEST(OptionDocs, EveryOptionStandsInTheManualAndTheCompletion) {
  const std::string manual = FileText("man/tallygap.1");
  const std::string completion = FileText(kCompletion);
  // Stops here when a file could not be read, instead of failing once for every option.
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(completion.empty());
  for (const driver::OptionRow& row : driver::OptionRows()) {
    const std::string name(row.option.name);
    SCOPED_TRACE(name);
    // roff writes each dash of an option as "\-".
    std::string roff = "\\-\\-";
    // "no-subdirs" becomes "\-\-no\-subdirs", since dashes inside the name are escaped too.
    for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(HasBoldLine(manual, roff)) << "no .B, .BR or .BI line begins with it";
    EXPECT_TRUE(HasWord(completion, "--" + name));
    // A short name of 0 marks an option that has only the long form.
    if (row.option.short_name != 0) {
      EXPECT_NE(manual.find(std::string("\\-") + row.option.short_name), std::string::npos);
      EXPECT_TRUE(HasWord(completion, std::string("-") + row.option.short_name));
    }
  }
  for (const driver::DosSwitch& row : driver::DosSwitches()) {
    // One row can hold several words separated by blanks, and each is looked up by itself.
    std::istringstream words{std::string(row.words)};
    for (std::string word; words >> word;) {
      SCOPED_TRACE(word);
      EXPECT_TRUE(HasWord(completion, word));
    }
  }
}

// Each line ends at the cursor; the replies are what bash would offer there.
TEST(OptionDocs, TheCompletionOffersWhatTheCommandLineTakes) {
  if (test_support::RunChild({.argv = {"bash", "-c", "true"}}).status != 0) {
    GTEST_SKIP() << "bash is not installed";
  }
  // Replies are compared in order as well as content. A doubled backslash after C++ unescaping is
  // one backslash escaped for the shell. After "E:" only the backslash is expected, because bash
  // by default breaks words at a colon and replaces just the part behind it.
  const struct {
    std::string line;
    std::vector<std::string> replies;
  } cases[] = {
      {"tallygap ", {"C:\\\\", "D:\\\\", "E:\\\\", "G:\\\\"}},
      {"tallygap e", {"E:\\\\"}},
      {"tallygap E:", {"\\\\"}},
      {"tallygap /0", {"/01", "/02", "/03", "/04", "/05", "/06", "/07", "/08", "/09"}},
      {"tallygap /m ", {"/V"}},
      {"tallygap E:\\\\DATA //1", {"//1024", "//16384"}},
      {"tallygap 'E:\\DATA' /40", {"/4096"}},
      {"tallygap E:\\\\DATA @ /3", {"/32768"}},
      {"tallygap --c", {"--compare", "--cluster"}},
      {"tallygap -",
       {"--compare", "--volume", "--fs", "--margin", "--no-subdirs", "--top", "--cluster",
        "--bytes", "--format", "--partition", "--as-file", "--help", "--version", "-h", "-V"}},
      {"tallygap --compare --fs fat,ex", {"fat,exfat"}},
      {"tallygap --compare --format j", {"json"}},
      {"tallygap --compare --partition ", {"1", "2", "3", "4"}},
      {"tallygap --compare --cluster 3", {"32K", "32M"}},
      {"tallygap --compare --volume /dev/nul", {"/dev/null"}},
      {"tallygap --compare /dev/nul", {"/dev/null"}},
      {"tallygap --compare g", {"G:\\\\"}},
      {"tallygap photos --",
       {"--compare", "--volume", "--fs", "--margin", "--no-subdirs", "--top", "--cluster",
        "--bytes", "--format", "--partition", "--as-file", "--help", "--version"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Outside a real Tab press bash does not set COMP_LINE and COMP_POINT, so the script does,
    // with the cursor at the line's end. The exit status is that of the final printf: a failing
    // _tallygap shows up as wrong replies, not as a status.
    const std::string script = "source '" + test_support::RepositoryPath(kCompletion) +
                               "'\n"
                               "COMP_LINE=$1 COMP_POINT=${#1}\n"
                               "_tallygap 2>/dev/null\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // E and G are expected among the drives. H has an empty value and EX is not a single letter,
    // so neither may appear.
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TALLYGAP_DRIVE_E=/tmp",
                                                  "TALLYGAP_DRIVE_G=/tmp",
                                                  "TALLYGAP_DRIVE_H=", "TALLYGAP_DRIVE_EX=/tmp"};
    // With -c, the argument after the script becomes $0 and the next one $1, hence the second
    // "bash" before the line.
    const test_support::ChildResult run = test_support::RunChild(
        {.argv = {"bash", "--norc", "-c", script, "bash", c.line}, .environment = &environment});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> replies;
    std::istringstream lines(run.out);
    for (std::string reply; std::getline(lines, reply);) {
      // For an empty COMPREPLY printf still prints one blank line; dropping it makes "no replies"
      // an empty vector.
      if (!reply.empty()) replies.push_back(reply);
    }
    EXPECT_EQ(replies, c.replies);
  }
}

// Tab twice in an interactive bash lists the switches whole: bash shows file names only after
// their last "/", which would list /512 and //512 both as 512.
TEST(OptionDocs, TheSwitchesAreListedWholeInABash) {
  if (!test_support::Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  // Declared before tmux and so destroyed after it: the folder of the socket outlives the object
  // using it.
  const test_support::TempTree tree("completion");
  test_support::Tmux tmux(tree.Path("tmux"));
  // INPUTRC names a file that is not created here, so no personal readline settings change how Tab
  // behaves.
  tmux.Command({"new-session", "-d", "-x", "100", "-y", "25", "-s", "tab",
                "env -i PATH=/usr/bin:/bin TERM=xterm TALLYGAP_DRIVE_E=/tmp PS1='$ ' INPUTRC=" +
                    tree.Path("none") + " bash --norc --noprofile"});
  tmux.Type("source '" + test_support::RepositoryPath(kCompletion) + "'");
  // Waiting for this state keeps the previous case's listing from being taken for the new one.
  const auto cleared = [](const std::vector<std::string>& rows) {
    return rows[0] == "$" && rows[1].empty();
  };
  // Only a sample of the words expected on screen; others may be listed beside them.
  const struct {
    std::string typed;
    std::vector<std::string> listed;
  } cases[] = {
      {"tallygap E:\\\\ /", {"//512", "//32768", "/512", "/32768", "//"}},
      {"tallygap /", {"/01", "/11", "/M", "/W", "/V", "/?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The previous case leaves its command unfinished on the line; without this, "clear" would be
    // appended to it.
    tmux.Keys("C-u");
    tmux.Type("clear");
    ASSERT_TRUE(tmux.WaitForRows(cleared)) << tmux.Screen();
    // With -l tmux sends the text literally, not as key names, and no Enter follows, so the line
    // stays open for Tab.
    tmux.Command({"send-keys", "-l", c.typed});
    // By readline's default the first Tab completes what is unambiguous and the second lists the
    // candidates.
    tmux.Keys("Tab");
    tmux.Keys("Tab");
    const auto listed = [&](const std::vector<std::string>& rows) {
      // The listing starts below the command on row 0. The blanks between the joined rows keep
      // words at their edges apart, and whole words are compared, so a bare "512" does not satisfy
      // "/512".
      std::istringstream words(rows[1] + " " + rows[2] + " " + rows[3]);
      std::vector<std::string> shown;
      for (std::string word; words >> word;) shown.push_back(word);
      for (const std::string& word : c.listed) {
        if (std::find(shown.begin(), shown.end(), word) == shown.end()) return false;
      }
      return true;
    };
    EXPECT_TRUE(tmux.WaitForRows(listed)) << tmux.Screen();
  }
}

}  // namespace
