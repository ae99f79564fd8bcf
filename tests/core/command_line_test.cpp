// range-estimate's command line and its answers.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages.h"

namespace {

struct CommandLineCase {
  std::vector<const char*> arguments;  // after the program's name
  Request request;
  const char* bad_argument;
};

TEST(ReadCommandLine, TakesOnlyHelpAndVersionAlone) {
  const CommandLineCase cases[] = {
      {{}, Request::estimate, ""},
      {{"--help"}, Request::help, ""},
      {{"-h"}, Request::help, ""},
      {{"--version"}, Request::version, ""},
      {{"--Help"}, Request::bad_argument, "--Help"},
      {{"-"}, Request::bad_argument, "-"},
      {{""}, Request::bad_argument, ""},
      {{"stream.u32"}, Request::bad_argument, "stream.u32"},
      {{"--help", "stream.u32"}, Request::bad_argument, "stream.u32"},
      {{"--version", "--help"}, Request::bad_argument, "--help"},
      {{"a", "b"}, Request::bad_argument, "a"},
  };
  for (const CommandLineCase& c : cases) {
    std::vector<const char*> argv{"range-estimate"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine command =
        read_command_line(static_cast<int>(argv.size()), argv.data());
    const std::string shown = argv.size() > 1 ? argv[1] : "(none)";
    EXPECT_EQ(command.request, c.request) << shown;
    EXPECT_EQ(command.bad_argument, c.bad_argument) << shown;
  }
}

TEST(BadArgumentText, ShowsTheArgumentSafelyOnOneLine) {
  const std::string text(bad_argument_text("a\nb\x1b[2J\\'", false).view());
  EXPECT_NE(text.find("'a\\x0ab\\x1b[2J\\x5c\\x27'"), std::string::npos)
      << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(BadArgumentText, CutsALongArgument) {
  const std::string long_name(5000, 'x');
  const std::string text(bad_argument_text(long_name, true).view());
  EXPECT_NE(text.find("'" + std::string(64, 'x') + "...'"), std::string::npos);
  EXPECT_NE(text.find("run 'range-estimate < " + std::string(64, 'x') + "...'"),
            std::string::npos);
}

}  // namespace
