// run_gnuplot against stand-in gnuplots that misbehave.
#include "characterization/plot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A folder holding a stand-in `gnuplot` that runs `body`, first on PATH
// while it lives.
class FakeGnuplot {
 public:
  explicit FakeGnuplot(const char* body)
      : folder_(std::filesystem::temp_directory_path() /
                ("plot_test." + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    {
      std::ofstream fake(folder_ / "gnuplot");
      fake << "#!/bin/sh\n" << body;
    }
    std::filesystem::permissions(folder_ / "gnuplot",
                                 std::filesystem::perms::owner_all);
    const char* const old_path = std::getenv("PATH");
    saved_ = old_path != nullptr ? old_path : "";
    (void)setenv("PATH", (folder_.string() + ":" + saved_).c_str(), 1);
  }
  FakeGnuplot(const FakeGnuplot&) = delete;
  FakeGnuplot& operator=(const FakeGnuplot&) = delete;
  ~FakeGnuplot() {
    (void)setenv("PATH", saved_.c_str(), 1);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_;
  std::string saved_;
};

// A gnuplot that leaves before reading its script, while range-characterize
// keeps SIGPIPE's default for its standard output: the broken pipe to
// gnuplot must be reported, not end the program. The script is larger than
// any pipe's buffer, so that the write surely meets the closed pipe.
TEST(RunGnuplot, ReportsAGnuplotThatLeavesEarly) {
  const FakeGnuplot fake("exec 0<&-\necho 'cannot draw' >&2\nexit 3\n");
  (void)std::signal(SIGPIPE, SIG_DFL);
  std::vector<unsigned char> picture;
  const Problem problem =
      run_gnuplot(std::string(std::size_t{8} << 20, '#'), picture);
  EXPECT_EQ(problem.text(), "gnuplot failed with exit status 3: cannot draw");
}

// A gnuplot that never ends, whether it holds its output open or has
// closed it, is stopped once the bound has passed.
TEST(RunGnuplot, StopsAGnuplotThatDoesNotFinish) {
  for (const char* body :
       {"exec sleep 600\n", "exec >&- 2>&- 0<&-; exec sleep 600\n"}) {
    const FakeGnuplot fake(body);
    std::vector<unsigned char> picture;
    const Problem problem =
        run_gnuplot("plot x\n", picture, std::chrono::milliseconds(200));
    EXPECT_EQ(problem.text(),
              "gnuplot had not finished after 0.2 s, far longer than a plot "
              "takes; it was stopped")
        << body;
  }
}

}  // namespace
