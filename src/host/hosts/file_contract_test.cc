// The file operations every host must agree on, run against each host through a small traits
// struct: World() sets up a host whose C: is empty, Put and Get reach its files behind the
// host's back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/dos_error.h"
#include "host/host.h"
#include "host/hosts/memory_host.h"
#include "host/hosts/real_host.h"
#include "support/null_console.h"
#include "support/temp_tree.h"

namespace host {
namespace {

// The real host with a fresh temporary directory as C:.
struct RealHostTraits {
  // Members are built in declaration order and destroyed in reverse: root_ is read from tree_, and
  // host_ goes first, while the console and the temporary directory it works with still exist.
  class World {
   public:
    // An argument count of 1 is the program name alone, so the host starts with no command tail.
    World() {
      DriveTable drives;
      drives.Map('C', root_);
      char name[] = "tallygap";
      char* argv[] = {name, nullptr};
      host_ = std::make_unique<RealHost>(1, argv, drives, console_);
    }
    Host& host() { return *host_; }
    /// `name` is a file in C:'s root ("DATA.TXT").
    void Put(const std::string& name, const std::string& bytes) { tree_.Put(name, bytes); }
    /// The file whose name matches `name` regardless of case.
    std::optional<std::string> Get(const std::string& name) {
      // Linux names are case-sensitive and the host may pick its own spelling, so the directory is
      // scanned, not opened by name. No match gives nothing, which tests can tell from an empty
      // file's "".
      std::string path;
      for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) path = entry.path();
      }
      if (path.empty()) return std::nullopt;
      std::ifstream in(path, std::ios::binary);
      if (!in) return std::nullopt;
      std::stringstream bytes;
      // For an empty file this sets the stream's fail bit, yet str() still gives "", so the result
      // stays correct.
      bytes << in.rdbuf();
      return bytes.str();
    }

   private:
    test_support::TempTree tree_{"contract"};
    const std::string root_ = tree_.root();
    test_support::NullConsole console_;
    std::unique_ptr<RealHost> host_;
  };
};

// The in-memory host; its files are keyed by the normalised DOS path.
struct MemoryHostTraits {
  class World {
   public:
    Host& host() { return host_; }
    void Put(const std::string& name, const std::string& bytes) {
      // PutFile normalises the path, so "DATA.TXT" is stored under "C:\DATA.TXT".
      host_.PutFile("C:\\" + name, bytes);
    }
    std::optional<std::string> Get(const std::string& name) { return host_.File("C:\\" + name); }

   private:
    MemoryHost host_;
  };
};

// googletest builds a new fixture for each test, so each starts from an empty C:. The base class
// depends on the template parameter, which is why the tests reach its members through this->.
template <typename Traits>
class FileContractTest : public testing::Test {
 protected:
  static int ErrorOf(const std::function<void()>& operation) {
    return test_support::ErrorOf(operation);
  }
  // Copies each line into a string of its own, then checks that one more read raises
  // kInputPastEnd, so this rule is tested for every file read here, even an empty one.
  std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    auto reader = world_.host().OpenLines(path);
    while (!reader->AtEnd()) lines.emplace_back(reader->ReadLine());
    EXPECT_EQ(ErrorOf([&] { reader->ReadLine(); }), kInputPastEnd);
    return lines;
  }

  typename Traits::World world_;
};

// Without a name generator: ctest then names each case by its traits' type.
using HostTypes = testing::Types<RealHostTraits, MemoryHostTraits>;
TYPED_TEST_SUITE(FileContractTest, HostTypes);

TYPED_TEST(FileContractTest, MissingFileIsError53ForLinesAndDelete) {
  Host& host = this->world_.host();
  EXPECT_EQ(this->ErrorOf([&] { host.OpenLines("c:\\missing.txt"); }), kFileNotFound);
  EXPECT_EQ(this->ErrorOf([&] { host.Delete("c:\\missing.txt"); }), kFileNotFound);
  // The failed open must not have created the file, unlike ReadBytes below.
  EXPECT_FALSE(host.Exists("c:\\missing.txt"));
}

TYPED_TEST(FileContractTest, LinesEndInCrLfOrBareLfAndTheLastNeedsNoEnd) {
  this->world_.Put("LIST.TXT", "one\r\ntwo\nthree\r\n\r\nlast");
  using Lines = std::vector<std::string>;
  // The bare CR LF after "three" is an empty line, and "last" counts though nothing ends it.
  EXPECT_EQ(this->Lines("c:\\list.txt"), (Lines{"one", "two", "three", "", "last"}));
  // A final line end closes its line and starts no further one, so this is one line, not two.
  this->world_.Put("ENDED.TXT", "a\r\n");
  EXPECT_EQ(this->Lines("C:\\ENDED.TXT"), Lines{"a"});
  this->world_.Put("EMPTY.TXT", "");
  EXPECT_EQ(this->Lines("\\EMPTY.TXT"), Lines{});
  // Length counts bytes with their line ends: 5 + 4 + 7 + 2 + 4 = 22.
  EXPECT_EQ(this->world_.host().OpenLines("c:\\list.txt")->Length(), 22);
}

TYPED_TEST(FileContractTest, ReadBytesGivesEveryByteAndCreatesAMissingFile) {
  Host& host = this->world_.host();
  // The length is given because the text holds a zero byte, where a plain literal would stop: 2 +
  // 6 + 1 + 1 = 10 bytes.
  this->world_.Put("VER.TMP", std::string("\r\nMS-DOS\0\x1a", 10));
  EXPECT_EQ(host.ReadBytes("c:\\ver.tmp"), std::string("\r\nMS-DOS\0\x1a", 10));
  EXPECT_EQ(host.ReadBytes("c:\\~tmp.tmp"), "");
  EXPECT_TRUE(host.Exists("c:\\~tmp.tmp"));
  EXPECT_EQ(this->world_.Get("~TMP.TMP"), "");
}

TYPED_TEST(FileContractTest, CreateEmptiesAndDeleteRemoves) {
  Host& host = this->world_.host();
  // The old text is longer than the new, so any bytes left behind by Create would show.
  this->world_.Put("TALLYGAP.LOG", "an older log that is longer");
  auto writer = host.Create("\\tallygap.log");
  writer->Write("header\r\n");
  writer->Close();
  // A second Close must do nothing.
  writer->Close();
  EXPECT_EQ(this->world_.Get("TALLYGAP.LOG"), "header\r\n");
  EXPECT_TRUE(host.Exists("c:\\TallyGap.Log"));
  host.Delete("c:\\tallygap.log");
  EXPECT_FALSE(host.Exists("c:\\tallygap.log"));
}

TYPED_TEST(FileContractTest, AppendStartsAtAnEndOfFileMarkInTheLast128Bytes) {
  Host& host = this->world_.host();
  struct Case {
    std::string before;
    std::string after;
  };
  // The mark is at offset 10 of 211 bytes and the last 128 start at offset 83, so it lies outside
  // them and is kept as data. In the case before, the cut falls at the first of two marks.
  const std::string early = std::string(10, 'x') + "\x1a" + std::string(200, 'y');
  const Case cases[] = {
      {"entry\r\n", "entry\r\nmore\r\n"},
      {"entry\r\n\x1a\x1a rest", "entry\r\nmore\r\n"},
      {early, early + "more\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 20));
    this->world_.Put("TALLYGAP.LOG", c.before);
    auto writer = host.Append("c:\\tallygap.log");
    writer->Write("more\r\n");
    writer->Close();
    EXPECT_EQ(this->world_.Get("TALLYGAP.LOG"), c.after);
  }
  // Append creates a missing file, and destroying the writer without Close must still leave its
  // bytes in the file.
  auto writer = host.Append("c:\\new.log");
  writer->Write("first");
  writer.reset();
  EXPECT_EQ(this->world_.Get("NEW.LOG"), "first");
}

}  // namespace
}  // namespace host
