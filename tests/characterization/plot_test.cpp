#include "plot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A gnuplot that leaves before reading its script, while range-characterize
// keeps SIGPIPE's default for its standard output: the broken pipe to
// gnuplot must be reported, not end the program. The script is larger than
// any pipe's buffer, so that the write surely meets the closed pipe.
TEST(RunGnuplot, ReportsAGnuplotThatLeavesEarly) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("plot_test." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream fake(folder / "gnuplot");
    fake << "#!/bin/sh\nexec 0<&-\necho 'cannot draw' >&2\nexit 3\n";
  }
  std::filesystem::permissions(folder / "gnuplot",
                               std::filesystem::perms::owner_all);
  const char* const old_path = std::getenv("PATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  ASSERT_EQ(setenv("PATH", (folder.string() + ":" + saved).c_str(), 1), 0);
  (void)std::signal(SIGPIPE, SIG_DFL);

  std::vector<unsigned char> picture;
  const std::optional<std::string> problem =
      run_gnuplot(std::string(std::size_t{8} << 20, '#'), picture);

  (void)setenv("PATH", saved.c_str(), 1);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(problem, "gnuplot failed with exit status 3: cannot draw");
}

}  // namespace
