// range-estimate's command line and its answers.
#include "src/command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "src/messages.h"
#include "test_support.h"

namespace {

using test_support::CaptureSink;

// Checks how range-estimate's arguments become a Request and how a refusal is worded. A table of
// argument lists goes through read_command_line with the program's name put in front. The text
// tests mostly use bad_argument_text, which collects what write_bad_argument_text sends to a sink
// and expects no error; the sink failure and the two-option message are tested directly.
struct CommandLineCase {
  std::vector<const char*> arguments;  // after the program's name
  Request request;
  const char* bad_argument;
  const char* first_option = "";
};

// An argument that is not a known option wins over the options around it, so stream.u32 is named
// whether it stands before or after --help. Of two such arguments the first is named. With two
// options, bad_argument is the second and first_option the first.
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
      {{"--version", "--help"}, Request::two_options, "--help", "--version"},
      {{"-h", "--help"}, Request::two_options, "--help", "-h"},
      {{"stream.u32", "--help"}, Request::bad_argument, "stream.u32"},
      {{"a", "b"}, Request::bad_argument, "a"},
  };
  for (const CommandLineCase& c : cases) {
    // The vector holds exactly argc pointers, without the null pointer that ends main's argv, so
    // read_command_line has to go by the count.
    std::vector<const char*> argv{"range-estimate"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine command =
        read_command_line(static_cast<int>(argv.size()), argv.data());
    const std::string shown = argv.size() > 1 ? argv[1] : "(none)";
    EXPECT_EQ(command.request, c.request) << shown;
    EXPECT_EQ(command.bad_argument, c.bad_argument) << shown;
    EXPECT_EQ(command.first_option, c.first_option) << shown;
  }
}

// is_file comes from the test, so the names used here need not exist on disk.
std::string bad_argument_text(std::string_view argument, bool is_file) {
  CaptureSink sink;
  EXPECT_EQ(write_bad_argument_text(sink, argument, is_file), 0);
  return sink.text();
}

TEST(BadArgumentText, ShowsTheArgumentSafelyOnOneLine) {
  // Newline, escape, backslash and quote come out as \x0a, \x1b, \x5c and \x27. Because the
  // backslash is escaped too, text that merely looks like an escape cannot be confused with a real
  // one.
  const std::string text = bad_argument_text("a\nb\x1b[2J\\'", false);
  EXPECT_NE(text.find("'a\\x0ab\\x1b[2J\\x5c\\x27'"), std::string::npos)
      << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(BadArgumentText, CutsALongArgumentThatNamesNoFile) {
  const std::string text = bad_argument_text(std::string(5000, 'x'), false);
  EXPECT_EQ(text, "unexpected argument '" + std::string(64, 'x') +
                      "...': range-estimate takes no arguments and reads the "
                      "stream from standard input (see 'range-estimate "
                      "--help')");
}

// The command suggested must work: a file's name is never cut, however
// long (a path may be thousands of bytes), and stays escaped.
TEST(BadArgumentText, ShowsAFileWholeInTheQuoteAndTheCommand) {
  const std::string path = "/d/" + std::string(4090, 'p') + "/a\x1b.u32";
  const std::string shown = "/d/" + std::string(4090, 'p') + "/a\\x1b.u32";
  // The shell word differs from the shown name: the single quotes close before the escape byte,
  // $'\x1b' carries it, and they open again for the rest.
  const std::string word =
      "'/d/" + std::string(4090, 'p') + R"(/a'$'\x1b''.u32')";
  EXPECT_EQ(bad_argument_text(path, true),
            "unexpected argument '" + shown +
                "': the stream is read from standard input only; run "
                "range-estimate < " +
                word + " (see 'range-estimate --help')");
}

// The command suggested works when pasted into a POSIX shell: the name is
// one single-quoted word, a quote in it written '\'' and a run of bytes
// outside printable ASCII $'\xNN', also where the quotes fall across the
// pieces the message is written in.
TEST(BadArgumentText, SuggestsAShellQuotedCommand) {
  std::string many_quotes = "'";
  std::string many_deletes = "''$'";
  // Each of the 300 quotes needs its own '\'' of four characters, while the 300 delete bytes are
  // one run and share a single $'...'.
  for (int i = 0; i < 300; ++i) {
    many_quotes += R"('\'')";
    many_deletes += R"(\x7f)";
  }
  many_quotes += "'";
  many_deletes += "'";
  // The word opens with a single quote whatever comes first, so a name starting with an
  // unprintable byte begins with an empty ''. After such a run the quotes open again only if more
  // of the name follows.
  const std::pair<std::string, std::string> cases[] = {
      {"a b.u32", "'a b.u32'"},
      {"it's.u32", R"('it'\''s.u32')"},
      {"'", R"(''\''')"},
      {R"($(x) `y` \z)", R"('$(x) `y` \z')"},
      {std::string(300, '\''), many_quotes},
      {"caf\xc3\xa9.u32", R"('caf'$'\xc3\xa9''.u32')"},
      {"\x01'\n", R"(''$'\x01'''\'''$'\x0a')"},
      {std::string(300, '\x7f'), many_deletes},
  };
  for (const auto& [name, word] : cases) {
    const std::string text = bad_argument_text(name, true);
    // Only the end of the message is compared, from the suggested command on; the argument quoted
    // earlier is escaped by different rules.
    EXPECT_TRUE(text.ends_with("; run range-estimate < " + word +
                               " (see 'range-estimate --help')"))
        << text;
  }
}

TEST(BadArgumentText, StopsAtTheSinksFirstError) {
  // The sink's errno must come back as the return value itself, so that the caller can tell why
  // the write failed.
  CaptureSink failing(EPIPE);
  EXPECT_EQ(write_bad_argument_text(failing, std::string(600, 'x'), true),
            EPIPE);
}

// Two options the program knows are not called unknown.
TEST(TwoOptionsText, NamesBothAsGiven) {
  // The option given first is passed first, yet the text names the later one first.
  EXPECT_EQ(
      std::string(
          two_options_text("range-estimate", "--help", "--version").view()),
      "'--version' after '--help': give one option alone (see "
      "'range-estimate --help')");
}

}  // namespace
