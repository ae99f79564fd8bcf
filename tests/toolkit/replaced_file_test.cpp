// ReplacedFile: whole or not at all, whatever ends the writing.
#include "toolkit/replaced_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// An empty folder of its own for each test, gone afterwards.
class ReplacedFileTest : public testing::Test {
 protected:
  ReplacedFileTest()
      : folder_(fs::temp_directory_path() /
                ("replaced_file_test." + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~ReplacedFileTest() override { fs::remove_all(folder_); }

  [[nodiscard]] std::string path(const char* name) const {
    return (folder_ / name).string();
  }
  // The names in the folder, hidden ones included.
  [[nodiscard]] std::set<std::string> names() const {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  static void write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_;
};

TEST_F(ReplacedFileTest, AppearsOnlyWhenWhole) {
  ReplacedFile file;
  ASSERT_FALSE(file.open(path("out.csv")));
  EXPECT_TRUE(file.is_open());
  EXPECT_FALSE(fs::exists(path("out.csv")));
  ASSERT_FALSE(file.finish("a,b\n1,2\n"));
  EXPECT_EQ(read(path("out.csv")), "a,b\n1,2\n");
  EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
}

// Until finish the old file is there as it was; then it is replaced, its
// permissions kept.
TEST_F(ReplacedFileTest, ReplacesAnOldFileKeepingItsMode) {
  write(path("out.csv"), "old\n");
  ASSERT_EQ(chmod(path("out.csv").c_str(), 0640), 0);
  ReplacedFile file;
  ASSERT_FALSE(file.open(path("out.csv")));
  EXPECT_EQ(read(path("out.csv")), "old\n");
  ASSERT_FALSE(file.finish("new\n"));
  EXPECT_EQ(read(path("out.csv")), "new\n");
  struct stat status {};
  ASSERT_EQ(stat(path("out.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
  EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
}

TEST_F(ReplacedFileTest, AbandonedLeavesTheOldFileAndNothingElse) {
  write(path("out.csv"), "old\n");
  {
    ReplacedFile dropped;
    ASSERT_FALSE(dropped.open(path("out.csv")));
  }
  ReplacedFile abandoned;
  ASSERT_FALSE(abandoned.open(path("out.csv")));
  abandoned.abandon();
  EXPECT_FALSE(abandoned.is_open());
  EXPECT_EQ(read(path("out.csv")), "old\n");
  EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
}

TEST_F(ReplacedFileTest, AMissingFolderFailsAtOpen) {
  ReplacedFile file;
  const Problem problem = file.open(path("missing/out.csv"));
  EXPECT_TRUE(problem.text().starts_with("cannot write '"));
  EXPECT_TRUE(problem.text().ends_with(": No such file or directory"))
      << problem.text();
  EXPECT_FALSE(file.is_open());
  EXPECT_TRUE(names().empty());
}

// Two writers of one path at once each get their own temporary file; the
// one that finishes last is what stays.
TEST_F(ReplacedFileTest, TwoWritersOfOnePath) {
  ReplacedFile first;
  ReplacedFile second;
  ASSERT_FALSE(first.open(path("out.csv")));
  ASSERT_FALSE(second.open(path("out.csv")));
  EXPECT_EQ(names().size(), 2U);
  ASSERT_FALSE(first.finish("first\n"));
  ASSERT_FALSE(second.finish("second\n"));
  EXPECT_EQ(read(path("out.csv")), "second\n");
  EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
}

// A link stays a link: the file it leads to is the one replaced.
TEST_F(ReplacedFileTest, ReplacesTheFileALinkLeadsTo) {
  write(path("real.csv"), "old\n");
  fs::create_symlink("real.csv", path("link.csv"));
  ReplacedFile file;
  ASSERT_FALSE(file.open(path("link.csv")));
  ASSERT_FALSE(file.finish("new\n"));
  EXPECT_TRUE(fs::is_symlink(path("link.csv")));
  EXPECT_EQ(read(path("real.csv")), "new\n");
  EXPECT_EQ(names(), (std::set<std::string>{"link.csv", "real.csv"}));
}

// A device is written where it is, and its failure reported.
TEST_F(ReplacedFileTest, WritesADeviceInPlace) {
  ReplacedFile file;
  ASSERT_FALSE(file.open("/dev/full"));
  EXPECT_EQ(file.finish("text\n").text(),
            "cannot write '/dev/full': No space left on device");
  ASSERT_FALSE(file.open("/dev/null"));
  EXPECT_FALSE(file.finish("text\n"));
}

// Past the file-size limit, or ended by a signal that leaves its work
// undone, a writer in a child process leaves the old file whole and no
// temporary file; the signal still ends it.
TEST_F(ReplacedFileTest, OldFileSurvivesLimitsAndSignals) {
  for (const int signal : {0, SIGINT, SIGTERM, SIGPIPE, SIGHUP}) {
    write(path("out.csv"), "old\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ReplacedFile file;
      if (file.open(path("out.csv"))) {
        std::_Exit(10);
      }
      if (signal == 0) {
        const struct rlimit limit = {4096, 4096};
        (void)setrlimit(RLIMIT_FSIZE, &limit);
        std::_Exit(file.finish(std::string(8192, 'x')).text() ==
                           "cannot write '" + path("out.csv") +
                               "': File too large"
                       ? 0
                       : 11);
      }
      (void)raise(signal);
      std::_Exit(12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
          << signal << ": " << status;
    }
    EXPECT_EQ(read(path("out.csv")), "old\n") << signal;
    EXPECT_EQ(names(), std::set<std::string>{"out.csv"}) << signal;
  }
}

}  // namespace
