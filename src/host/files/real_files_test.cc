// The real file operations in a temporary drive: the numbered errors, long lines, the
// CONFIG.SYS answer, refused permissions and a full disk.
#include "host/files/real_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "host/dos_error.h"
#include "host/files/own_files.h"
#include "host/posix/signals.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::ErrorOf;

class RealFilesTest : public testing::Test {
 protected:
  void SetUp() override { drives_.Map('C', root_); }
  void Put(const std::string& name, const std::string& bytes) { tree_.Put(name, bytes); }

  test_support::TempTree tree_{"files"};
  const std::string root_ = tree_.root();
  DriveTable drives_;
  RealFiles files_{drives_};
};

TEST_F(RealFilesTest, PathsThatLeadNowhereGiveTheirNumbers) {
  std::filesystem::create_directory(root_ + "/SUB");
  Put("FILE.TXT", "x");
  static const struct {
    const char* path;
    int lines;   // OpenLines
    int remove;  // Delete
  } kCases[] = {
      {"c:\\missing.txt", 53, 53}, {"c:\\nodir\\x.txt", 76, 76}, {"c:\\file.txt\\x.txt", 76, 76},
      {"q:\\x.txt", 76, 76},       {"c:\\sub", 75, 75},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf([&] { files_.OpenLines(c.path); }), c.lines);
    EXPECT_EQ(ErrorOf([&] { files_.Delete(c.path); }), c.remove);
    EXPECT_FALSE(files_.Exists(c.path));
  }
  EXPECT_EQ(ErrorOf([&] { files_.Create("c:\\nodir\\x.txt"); }), 76);
  EXPECT_EQ(ErrorOf([&] { files_.ReadBytes("q:\\x.txt"); }), 76);
  // A folder where a file is written is refused as DOS refuses it; the folder stays.
  EXPECT_EQ(ErrorOf([&] { files_.Create("c:\\sub"); }), 75);
  EXPECT_EQ(ErrorOf([&] { files_.Append("c:\\sub"); }), 75);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/SUB"));
}

// Lines around the buffer's edges and a line several times longer than the buffer.
TEST_F(RealFilesTest, LinesOfAnyLengthReadWhole) {
  std::vector<std::string> lines;
  std::string bytes;
  for (int i = 0; i < 120000; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(i % 37), 'a' + static_cast<char>(i % 26)));
    bytes += lines.back() + (i % 3 == 0 ? "\n" : "\r\n");
  }
  lines.push_back(std::string(3 << 20, 'L'));
  lines.push_back("end");
  bytes += lines[lines.size() - 2] + "\r\nend";
  Put("BIG.TXT", bytes);
  auto reader = files_.OpenLines("c:\\big.txt");
  EXPECT_EQ(reader->Length(), static_cast<std::int64_t>(bytes.size()));
  std::size_t count = 0;
  while (!reader->AtEnd()) {
    const std::string_view line = reader->ReadLine();
    ASSERT_LT(count, lines.size());
    ASSERT_EQ(line, lines[count]) << "line " << count;
    ++count;
  }
  EXPECT_EQ(count, lines.size());
  EXPECT_EQ(ErrorOf([&] { reader->ReadLine(); }), kInputPastEnd);
}

// A signal that has arrived ends the reading at the next line (or the next chunk of a whole
// file), so no loop over a file outlasts it. In a child process: the signal's mark stays for
// the rest of the process.
TEST_F(RealFilesTest, SignalEndsTheLineReading) {
  Put("LINES.TXT", "one\r\ntwo\r\n");
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        auto reader = files_.OpenLines("c:\\lines.txt");
        reader->ReadLine();
        raise(SIGTERM);
        try {
          reader->ReadLine();
          _exit(1);
        } catch (const Interrupted& interrupted) {
          if (interrupted.signal != SIGTERM) _exit(2);
        }
        try {
          files_.ReadBytes("c:\\lines.txt");
          _exit(3);
        } catch (const Interrupted& interrupted) {
          _exit(interrupted.signal == SIGTERM ? 0 : 4);
        }
      },
      ::testing::ExitedWithCode(0), "");
}

// Asking whether a line is left must not overwrite the line just read, also when it ended
// exactly where the buffer was filled.
TEST_F(RealFilesTest, AtEndKeepsTheLastLineIntact) {
  const std::string first((std::size_t{1} << 20) - 1, 'F');
  Put("EDGE.TXT", first + "\nsecond\n");
  auto reader = files_.OpenLines("c:\\edge.txt");
  const std::string_view line = reader->ReadLine();
  ASSERT_FALSE(reader->AtEnd());
  EXPECT_EQ(line.size(), first.size());
  EXPECT_TRUE(line == first) << "line starts " << line.substr(0, 16);
  const std::string_view next = reader->ReadLine();
  ASSERT_TRUE(reader->AtEnd());
  EXPECT_EQ(next, "second");
}

TEST_F(RealFilesTest, MissingConfigSysOnCAnswersWithTheLastDrive) {
  drives_.Map('G', root_);
  for (const char* path : {"c:\\config.sys", "\\CONFIG.SYS", "C:config.sys"}) {
    SCOPED_TRACE(path);
    auto reader = files_.OpenLines(path);
    EXPECT_EQ(reader->ReadLine(), "LASTDRIVE=G");
    EXPECT_TRUE(reader->AtEnd());
  }
  EXPECT_EQ(ErrorOf([&] { files_.OpenLines("g:\\config.sys"); }), 53);
  Put("CONFIG.SYS", "FILES=30\r\nLASTDRIVE=E\r\n");
  auto reader = files_.OpenLines("c:\\config.sys");
  EXPECT_EQ(reader->ReadLine(), "FILES=30");
}

TEST_F(RealFilesTest, FullDiskIsError61WhenTheBufferGoesOut) {
  EXPECT_EQ(test_support::ErrorWithFileLimit(4,
                                             [&] {
                                               auto small = files_.Append("c:\\full.log");
                                               small->Write("entry\r\n");
                                               small->Close();
                                             }),
            kDiskFull);
  EXPECT_EQ(test_support::ErrorWithFileLimit(
                4096, [&] { files_.Create("c:\\full.log")->Write(std::string(1 << 20, 'x')); }),
            kDiskFull);
}

// Runs the operations as an unprivileged user in a child process; its exit status is the
// error numbers, one bit per operation that raised 70.
int RefusedAsNobody(const std::vector<std::function<void()>>& operations) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    int refused = 0;
    for (std::size_t i = 0; i < operations.size(); ++i) {
      if (ErrorOf(operations[i]) == kPermissionDenied) refused |= 1 << i;
    }
    _exit(refused);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RealFilesTest, RefusedPermissionIsError70) {
  Put("SECRET.TXT", "x");
  chmod((root_ + "/SECRET.TXT").c_str(), 0);
  Put("READONLY.LOG", "x");
  chmod((root_ + "/READONLY.LOG").c_str(), 0444);
  std::filesystem::create_directory(root_ + "/LOCKED");
  Put("LOCKED/OLD.TMP", "x");
  chmod((root_ + "/LOCKED").c_str(), 0555);
  chmod(root_.c_str(), 0777);
  const int refused = RefusedAsNobody({
      [&] { files_.OpenLines("c:\\secret.txt"); },
      [&] { files_.ReadBytes("c:\\secret.txt"); },
      [&] { files_.Create("c:\\readonly.log"); },
      [&] { files_.Append("c:\\readonly.log"); },
      [&] { files_.Create("c:\\locked\\new.tmp"); },
      [&] { files_.Delete("c:\\locked\\old.tmp"); },
  });
  EXPECT_EQ(refused, 0x3F);
}

// A pipe where a scratch file or the log should be (nothing at its other end) must not hold
// the run: opening it to write is refused by name, opening it to read finds it empty. Each
// operation runs in a child that an alarm ends should it hang.
TEST_F(RealFilesTest, APipeInPlaceOfAFileNeverBlocks) {
  ASSERT_EQ(mkfifo((root_ + "/TEMPDIR.TM~").c_str(), 0600), 0);
  static const struct {
    const char* name;
    int outcome;  // the child's exit status: the error number, 0 for an empty file, else 99
    std::function<bool(RealFiles&)> empty;
  } kCases[] = {
      {"OpenLines", 0, [](RealFiles& f) { return f.OpenLines("c:\\tempdir.tm~")->AtEnd(); }},
      {"ReadBytes", 0, [](RealFiles& f) { return f.ReadBytes("c:\\tempdir.tm~").empty(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      bool empty = true;
      const int error = ErrorOf([&] { empty = c.empty(files_); });
      _exit(error != 0 ? error : empty ? 0 : 99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the operation hung";
    EXPECT_EQ(WEXITSTATUS(status), c.outcome);
  }
  EXPECT_THROW(files_.Create("c:\\tempdir.tm~"), HostFailure);
}

// A refusal names the DOS path with its drive, as typed or as found, and what stands there.
TEST_F(RealFilesTest, ARefusedNameIsGivenWithItsDrive) {
  std::filesystem::create_directory(root_ + "/tallygap.log");
  ASSERT_EQ(mkfifo((root_ + "/tempdir.tm~").c_str(), 0600), 0);
  static const struct {
    const char* path;
    const char* named;
    const char* host_name;
    const char* kind;
  } kCases[] = {
      {"\\tallygap.log", "c:\\tallygap.log", "tallygap.log", "a folder"},
      {"tallygap.log", "c:tallygap.log", "tallygap.log", "a folder"},
      {"C:\\TALLYGAP.LOG", "C:\\TALLYGAP.LOG", "tallygap.log", "a folder"},
      {"c:\\tempdir.tm~", "c:\\tempdir.tm~", "tempdir.tm~", "a named pipe"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    try {
      files_.Redirect(c.path, false);
      ADD_FAILURE() << "no HostFailure";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.message, std::string("TALLYGAP will not use ") + c.named + ": " + root_ +
                                     "/" + c.host_name + " is " + c.kind + ", not a plain file");
    }
  }
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Links and special files planted at the name of a file the run writes: a link is replaced
// and never written through, a dangling link never creates its target, and what is not a
// plain file or a link is refused by name and left where it is; a folder where the program
// writes a file of its own is the error DOS gives for it (75), for the program's traps.
TEST_F(RealFilesTest, PlantedNamesAreNeverWrittenThrough) {
  enum class Plant { kSymlink, kDangling, kHardLink, kFolder, kPipe };
  static const struct {
    const char* name;
    Plant plant;
  } kPlants[] = {{"symlink", Plant::kSymlink},
                 {"dangling", Plant::kDangling},
                 {"hard link", Plant::kHardLink},
                 {"folder", Plant::kFolder},
                 {"pipe", Plant::kPipe}};
  static const struct {
    const char* name;
    std::function<void(RealFiles&)> write;
  } kWrites[] = {
      {"Create", [](RealFiles& f) { f.Create("c:\\tallygap.log")->Write("ours"); }},
      {"Append", [](RealFiles& f) { f.Append("c:\\tallygap.log")->Write("ours"); }},
      {"Redirect", [](RealFiles& f) { f.Redirect("c:\\tallygap.log", false)->Write("ours"); }},
  };
  const std::string name = root_ + "/tallygap.log";
  const std::string victim = root_ + "/victim";
  for (const auto& plant : kPlants) {
    for (const auto& write : kWrites) {
      SCOPED_TRACE(std::string(plant.name) + ", " + write.name);
      std::filesystem::remove_all(name);
      std::filesystem::remove(victim);
      if (plant.plant != Plant::kDangling) Put("victim", "precious");
      switch (plant.plant) {
        case Plant::kSymlink:
        case Plant::kDangling: ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0); break;
        case Plant::kHardLink: ASSERT_EQ(link(victim.c_str(), name.c_str()), 0); break;
        case Plant::kFolder: ASSERT_TRUE(std::filesystem::create_directory(name)); break;
        case Plant::kPipe: ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); break;
      }
      if (plant.plant == Plant::kFolder && write.name != std::string("Redirect")) {
        EXPECT_EQ(ErrorOf([&] { write.write(files_); }), 75);
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(name)));
        continue;
      }
      if (plant.plant == Plant::kFolder || plant.plant == Plant::kPipe) {
        try {
          write.write(files_);
          ADD_FAILURE() << "no refusal";
        } catch (const HostFailure& failure) {
          EXPECT_NE(failure.message.find("c:\\tallygap.log"), std::string::npos);
          EXPECT_NE(
              failure.message.find(plant.plant == Plant::kFolder ? "a folder" : "a named pipe"),
              std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name)));
        continue;
      }
      write.write(files_);
      EXPECT_EQ(tree_.Get("tallygap.log"), "ours");
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
      if (plant.plant == Plant::kDangling) {
        EXPECT_FALSE(std::filesystem::exists(victim));
      } else {
        EXPECT_EQ(tree_.Get("victim"), "precious");
      }
    }
  }
  ASSERT_EQ(symlink((root_ + "/nothing").c_str(), (root_ + "/~tmp.tmp").c_str()), 0);
  EXPECT_EQ(files_.ReadBytes("c:\\~tmp.tmp"), "");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/nothing"));
}

// A command's output is the user's alone, and what the run reads back is what it wrote, even
// after another run replaced the name; deleting it never removes the other run's file.
TEST_F(RealFilesTest, RedirectFilesArePrivateAndStayTheRunsOwn) {
  Put("tmp.tm~", "old");
  chmod((root_ + "/tmp.tm~").c_str(), 0644);
  auto writer = files_.Redirect("c:\\tmp.tm~", false);
  writer->Write("PATH=/secret\r\n");
  writer->Close();
  struct stat st {};
  ASSERT_EQ(stat((root_ + "/tmp.tm~").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(unlink((root_ + "/tmp.tm~").c_str()), 0);
  Put("tmp.tm~", "another run's listing");
  EXPECT_EQ(files_.OpenLines("c:\\tmp.tm~")->ReadLine(), "PATH=/secret");
  EXPECT_EQ(files_.ReadBytes("c:\\tmp.tm~"), "PATH=/secret\r\n");
  EXPECT_TRUE(files_.Exists("c:\\tmp.tm~"));
  files_.Delete("c:\\tmp.tm~");
  EXPECT_EQ(tree_.Get("tmp.tm~"), "another run's listing");
  EXPECT_EQ(files_.OpenLines("c:\\tmp.tm~")->ReadLine(), "another run's listing");

  // A name that still is the run's own file goes.
  files_.Redirect("c:\\tmp.tm~", false)->Close();
  files_.Delete("c:\\tmp.tm~");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/tmp.tm~"));
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// C:'s root folder itself cannot be written: the refusal names the drive and its folder.
TEST_F(RealFilesTest, ReadOnlyDriveCIsNamedWithItsFolder) {
  chmod(root_.c_str(), 0555);
  const pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    int named = 0;
    const std::vector<std::function<void()>> operations = {
        [&] { files_.Create("c:\\tallygap.log"); },
        [&] { files_.Append("c:\\tallygap.log"); },
        [&] { files_.Redirect("c:\\~tmp.tmp", false); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
      try {
        operations[i]();
      } catch (const HostFailure& failure) {
        if (failure.message ==
            "Drive C: must be writable: " + root_ + " holds TALLYGAP's scratch files and log (" +
                (i == 2 ? "c:\\~tmp.tmp" : "c:\\tallygap.log") + " cannot be written)") {
          named |= 1 << i;
        }
      } catch (...) {
      }
    }
    _exit(named);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// A redirect file whose name is removed while a command runs (the user's shell) is gone for
// the run too; one whose name another file took meanwhile stays the run's own, and a name
// removed between commands (by another run that ended) is no removal the run sees.
TEST_F(RealFilesTest, RedirectFilesRemovedDuringACommandAreMissingAfterIt) {
  const std::string name = root_ + "/tempdir.tm~";
  const auto listing = [&] {
    auto writer = files_.Redirect("c:\\tempdir.tm~", false);
    writer->Write("ours\r\n");
    writer->Close();
  };
  listing();
  own_files::NoteNames();
  ASSERT_EQ(unlink(name.c_str()), 0);
  own_files::ForgetRemoved();
  EXPECT_FALSE(files_.Exists("c:\\tempdir.tm~"));
  EXPECT_EQ(ErrorOf([&] { files_.OpenLines("c:\\tempdir.tm~"); }), 53);
  EXPECT_EQ(ErrorOf([&] { files_.Delete("c:\\tempdir.tm~"); }), 53);

  listing();
  own_files::NoteNames();
  ASSERT_EQ(unlink(name.c_str()), 0);
  Put("tempdir.tm~", "another run's listing");
  own_files::ForgetRemoved();
  EXPECT_EQ(files_.OpenLines("c:\\tempdir.tm~")->ReadLine(), "ours");
  files_.Delete("c:\\tempdir.tm~");
  EXPECT_EQ(tree_.Get("tempdir.tm~"), "another run's listing");

  listing();
  ASSERT_EQ(unlink(name.c_str()), 0);
  own_files::NoteNames();
  own_files::ForgetRemoved();
  EXPECT_EQ(files_.OpenLines("c:\\tempdir.tm~")->ReadLine(), "ours");
  files_.Delete("c:\\tempdir.tm~");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// C:'s folder moved away while the run waited for a key: writing there names the folder, what
// the run holds reads on, and deleting its own files removes them from the folder where they
// now are (a file the user renamed meanwhile stays).
TEST_F(RealFilesTest, DriveCMovedAwayIsNamedAndLeavesNothingBehind) {
  const std::string c = root_ + "/c";
  const std::string moved = root_ + "/moved";
  std::filesystem::create_directory(c);
  DriveTable drives;
  drives.Map('C', c);
  const RealFiles files(drives);
  auto listing = files.Redirect("c:\\tempdir.tm~", false);
  listing->Write("listing\r\n");
  listing->Close();
  files.Redirect("c:\\~tmp.tmp", false)->Close();
  ASSERT_EQ(rename(c.c_str(), moved.c_str()), 0);
  ASSERT_EQ(rename((moved + "/~tmp.tmp").c_str(), (moved + "/kept.tmp").c_str()), 0);

  static const struct {
    const char* path;
    const char* named;
  } kWrites[] = {{"\\tallygap.log", "c:\\tallygap.log"}, {"c:\\tempchk.tm~", "c:\\tempchk.tm~"}};
  for (const auto& write : kWrites) {
    SCOPED_TRACE(write.path);
    try {
      files.Append(write.path);
      ADD_FAILURE() << "no HostFailure";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.message, "Drive C: has no folder any more: " + c +
                                     " was moved or removed while TALLYGAP ran (" + write.named +
                                     " cannot be written)");
    }
  }
  EXPECT_EQ(files.OpenLines("c:\\tempdir.tm~")->ReadLine(), "listing");
  files.Delete("c:\\tempdir.tm~");
  files.Delete("c:\\~tmp.tmp");
  EXPECT_FALSE(std::filesystem::exists(moved + "/tempdir.tm~"));
  EXPECT_TRUE(std::filesystem::exists(moved + "/kept.tmp"));
}

}  // namespace
}  // namespace host
