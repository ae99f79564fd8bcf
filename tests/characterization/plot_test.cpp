// Plots: the picture format, the script, and run_gnuplot against real and
// misbehaving gnuplots.
#include "characterization/plot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST(Plot, FormatComesFromTheExtension) {
  EXPECT_EQ(picture_format("a.svg"), PictureFormat::svg);
  EXPECT_EQ(picture_format("it's a plot.PNG"), PictureFormat::png);
  EXPECT_EQ(picture_format("svg"), std::nullopt);
  EXPECT_EQ(picture_format("plot.pdf"), std::nullopt);
  EXPECT_EQ(picture_format("plot.svg.txt"), std::nullopt);
}

TEST(Plot, GnuplotsComplaintIsPassedOn) {
  std::vector<unsigned char> picture;
  const Problem problem = run_gnuplot(
      "set terminal svg\nset output\nplot $missing using 1:2\n", picture);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem.text().find("gnuplot failed with exit status 1: "),
            std::string::npos)
      << problem.text();
  EXPECT_NE(problem.text().find("missing"), std::string::npos)
      << problem.text();
}

TEST(Plot, ScriptDrawsEverySeriesToStandardOutput) {
  const PlotSeries series[] = {
      {"dense", {{1, 1, 1, 1}, {2, 1, 1, 1}}},
      {"outlier", {{2, 64, 60, 64}, {4, 64, 64, 64}}},
  };
  std::vector<unsigned char> picture;
  const Problem problem = run_gnuplot(
      plot_script(PictureFormat::svg, {"a \"title\"", 4, 64}, series), picture);
  ASSERT_FALSE(problem) << problem.text();
  const std::string svg(picture.begin(), picture.end());
  for (const char* text : {"<svg", "a \"title\"", "dense", "outlier"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

}  // namespace
