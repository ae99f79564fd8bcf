// The front end's parse: prefixes, "=", repeats, missing values, unknown
// options, choices and subcommands, as rows of arguments and outcomes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "toolkit/tool_command_line.h"

namespace {

// An option's choice comes back as its position in this list, so "runs" shows as #2 and "sorted"
// as #1 in the rows below. A refusal lists the names in this order too, so moving one changes
// several expected lines.
constexpr std::array<std::string_view, 3> orders = {"random", "sorted", "runs"};
// The second name takes a number after its colon: "clusters:7" gives index 1 and number 7, while
// "clusters" by itself is refused. A name without a number shows 0.
constexpr std::array<std::string_view, 2> layouts = {"spread", "clusters:C"};

// Fills the run field of the commands here; outcome looks at the parse and not at this result.
int no_run(const ParsedOptions& /*parsed*/) { return 0; }

// The options share beginnings on purpose: "--m" fits three of them, "--ma" two, and "--max" is
// both a whole name and the start of "--max-distinct". Their order here is the order in which
// outcome prints them and an ambiguity lists them. The range of --layout has --max as its named
// end, so a refusal says "from 1 to --max" and not "from 1 to 9".
const Command& sample() {
  static const Command command{
      .name = "tool sample",
      .description = "A command with one option of each kind.",
      .options = {{.name = "--min",
                   .kind = OptionKind::decimal,
                   .value_name = "N",
                   .range = {0, 9}},
                  {.name = "--max",
                   .kind = OptionKind::decimal,
                   .value_name = "N",
                   .range = {1, 99}},
                  {.name = "--max-distinct",
                   .kind = OptionKind::decimal,
                   .value_name = "N",
                   .range = {1, 16}},
                  {.name = "--order",
                   .kind = OptionKind::choice,
                   .value_name = "NAME",
                   .choices = {orders.begin(), orders.end()}},
                  {.name = "--layout",
                   .kind = OptionKind::choice,
                   .value_name = "NAME",
                   .choices = {layouts.begin(), layouts.end()},
                   .range = {1, 9, "--max"}},
                  {.name = "--check"},
                  {.name = "--csv",
                   .kind = OptionKind::file,
                   .value_name = "FILE"},
                  {.name = "--shapes",
                   .kind = OptionKind::text,
                   .value_name = "LIST"}},
      .operands = "[FILE]...",
      .run = no_run};
  return command;
}

// What a parse gave, in a line: each option given with what it took, then
// the operands; or the problem.
std::string outcome(const Command& command, std::vector<std::string> args) {
  // The parse is given arguments shaped like those of main, the command's name first, so a row's
  // own arguments start at index 1. args is a copy, and the row stays as written for the failure
  // message.
  args.insert(args.begin(), std::string(command.name));
  // These pointers lead into the strings of args, so args must not grow or change from here until
  // the parse is done.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  // The closing null that argv has in main; the count passed below is args.size() and leaves it
  // out.
  argv.push_back(nullptr);
  ParsedOptions parsed;
  // Where the arguments after the subcommand begin, counted in argv with the command's name at 0.
  int next = 0;
  const Problem problem = parse_arguments(
      command, static_cast<int>(args.size()), argv.data(), parsed, next);
  if (problem) {
    // Every problem points at a --help; the command's own goes unsaid
    // here, another's is shown.
    std::string text = problem.text();
    // Cutting the command's own hint keeps the expected texts short. A hint for another command,
    // as in "(see 'tool run --help')", stays and is compared.
    const std::string hint = help_hint(command);
    if (text.ends_with(hint)) {
      text.resize(text.size() - hint.size());
    } else if (!text.ends_with(" --help')")) {
      // Makes the comparison fail for a problem that has no hint at all, which would otherwise
      // look the same as one whose hint was cut.
      text += " [no hint]";
    }
    return "problem: " + text;
  }
  std::string line;
  // The answer comes first in the line, and options taken before it still follow: "--min 1 --help"
  // gives "help --min=1".
  if (parsed.answer != ParsedOptions::Answer::none) {
    line = parsed.answer == ParsedOptions::Answer::help ? "help" : "version";
  }
  // Goes by the command's list and not by the arguments, so "--check b --min 1" prints --min
  // first. Asking by the whole name also shows that a prefix such as "--mi" was stored under
  // "--min".
  for (const Option& option : command.options) {
    if (!parsed.given(option.name)) {
      continue;
    }
    // No space leads the first option, but each operand brings its own, which is why a line of
    // operands alone starts with one: " [-]".
    line += line.empty() ? "" : " ";
    line += option.name;
    if (option.kind == OptionKind::decimal) {
      std::uint64_t number = 0;
      parsed.take(option.name, number);
      line += "=" + std::to_string(number);
    } else if (option.kind == OptionKind::choice) {
      // Written as #index:number, so "clusters:7" becomes "#1:7".
      const Choice& choice = parsed.choice(option.name);
      line += "=#" + std::to_string(choice.index) + ":" +
              std::to_string(choice.number);
    } else if (option.kind != OptionKind::flag) {
      // Text and file values are quoted so that an empty one can be seen: "--shapes=" gives
      // "--shapes=''". A flag adds nothing to its name.
      line += "='" + parsed.text(option.name) + "'";
    }
  }
  for (const std::string& operand : parsed.operands) {
    line += " [" + operand + "]";
  }
  // Left out for a command without subcommands, so its rows need not state a position.
  if (!command.subcommands.empty()) {
    line += " next " + std::to_string(next);
  }
  return line;
}

// The arguments leave out the command's name, which outcome adds; expected is the full line that
// outcome returns.
struct Row {
  std::vector<std::string> args;
  std::string expected;
};

// A failed row does not stop the ones after it. Its arguments are shown each in quotes, so that
// empty ones and spaces can be told apart.
void check_rows(const Command& command, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& arg : row.args) {
      shown += " '" + arg + "'";
    }
    EXPECT_EQ(outcome(command, row.args), row.expected) << shown;
  }
}

// After "--" everything is an operand, even "--check" and "-h", and the "--" itself is dropped. A
// lone "-" is an operand as well.
TEST(CommandLine, TakesLongOptionsAsGetoptLongDoes) {
  check_rows(sample(),
             {
                 {{}, ""},
                 {{"--min", "3"}, "--min=3"},
                 {{"--min=3"}, "--min=3"},
                 // A unique prefix, with and without "=".
                 {{"--mi", "3"}, "--min=3"},
                 {{"--max-d=4"}, "--max-distinct=4"},
                 {{"--ch"}, "--check"},
                 // A whole name is taken though it begins a longer one.
                 {{"--max", "5"}, "--max=5"},
                 // Operands before, among and after the options, in order.
                 {{"a", "--check", "b", "--min", "1", "c"},
                  "--min=1 --check [a] [b] [c]"},
                 {{"--", "--check", "-h"}, " [--check] [-h]"},
                 {{"a", "--", "--min=1"}, " [a] [--min=1]"},
                 {{"-"}, " [-]"},
                 // A value that looks like an option is still the value.
                 {{"--shapes", "--check"}, "--shapes='--check'"},
                 {{"--shapes="}, "--shapes=''"},
             });
}

// "--=1" has an empty name, which is unknown rather than a prefix of every option. The range rows
// lie just outside an end: 10 for 0 to 9, and 0 for 1 to 99.
TEST(CommandLine, RefusesWhatItCannotTake) {
  check_rows(
      sample(),
      {
          {{"--m", "3"},
           "problem: ambiguous option '--m': it could be --min, "
           "--max or --max-distinct"},
          {{"--ma=3"},
           "problem: ambiguous option '--ma': it could be --max or "
           "--max-distinct"},
          {{"--bogus"}, "problem: unknown option '--bogus'"},
          {{"--bogus=1"}, "problem: unknown option '--bogus'"},
          {{"--=1"}, "problem: unknown option '--=1'"},
          {{"-x"}, "problem: unknown option '-x'"},
          {{"--min"}, "problem: --min: the value is missing; expected N"},
          {{"--check=yes"}, "problem: --check takes no value; found 'yes'"},
          {{"--help=me"}, "problem: --help takes no value; found 'me'"},
          // Each option at most once, however it is spelt.
          {{"--check", "--check"},
           "problem: --check is given more than once; expected it once"},
          {{"--min=1", "--mi", "1"},
           "problem: --min is given more than once; expected it once"},
          // The first fault is the one named.
          {{"--min", "10", "--bogus"},
           "problem: --min: '10' is not a decimal number from 0 to 9"},
          {{"--max", "0"},
           "problem: --max: '0' is not a decimal number from 1 to 99"},
          {{"--csv="}, "problem: --csv: '' is not a file name"},
      });
}

// Unlike option names, choices take no prefix: "sort" is refused though just "sorted" begins with
// it. The refused value is quoted with its own quote mark escaped as \x27, and 50 characters are
// cut to 40 with "..." after the closing quote.
TEST(CommandLine, TakesChoicesByTheirWholeName) {
  check_rows(
      sample(),
      {
          {{"--order", "runs"}, "--order=#2:0"},
          {{"--order=sorted"}, "--order=#1:0"},
          {{"--order", "sort"},
           "problem: --order: 'sort' is not one of random, sorted, runs"},
          {{"--order", "it's"},
           "problem: --order: 'it\\x27s' is not one of random, sorted, runs"},
          {{"--order", std::string(50, 'x')},
           "problem: --order: '" + std::string(40, 'x') +
               "'... is not one of random, sorted, runs"},
          {{"--layout", "clusters:7"}, "--layout=#1:7"},
          {{"--layout", "clusters:0"},
           "problem: --layout clusters:C: '0' is not a decimal number from 1 "
           "to "
           "--max"},
          {{"--layout", "clusters"},
           "problem: --layout: 'clusters' is not one of spread, clusters:C"},
      });
}

// --help, -h and --version: answered alone, refused two at a time, and
// after a fault the fault is named.
TEST(CommandLine, AnswersHelpAndVersionAlone) {
  // sample() lists none of these options, so the parse itself knows them, and "--he" shows that
  // prefixes work for them too. An unknown option after --help goes unnamed, but a second answer
  // is refused even when it asks for the same thing.
  check_rows(sample(),
             {
                 {{"--help"}, "help"},
                 {{"-h"}, "help"},
                 {{"--he"}, "help"},
                 {{"--version"}, "version"},
                 {{"--min", "1", "--help", "--bogus"}, "help --min=1"},
                 {{"--bogus", "--help"}, "problem: unknown option '--bogus'"},
                 {{"--help", "--version"},
                  "problem: '--version' after '--help': give "
                  "one option alone"},
                 {{"-h", "--help"},
                  "problem: '--help' after '-h': give one option alone"},
             });
}

// The subcommands are static like the command, so they stay valid as long as it does. Their names
// are whole, "tool run", while an argument gives just the last word, "run". Neither sets operands,
// which the last test relies on.
const Command& program() {
  static const Command subcommands[] = {
      {.name = "tool run", .options = {{.name = "--fast"}}, .run = no_run},
      {.name = "tool sample", .run = no_run},
  };
  static const Command command{.name = "tool", .subcommands = subcommands};
  return command;
}

// In "-- run --fast" the positions are tool 0, "--" 1, run 2, so next is 3, where --fast waits
// unparsed for the subcommand. With nothing after the subcommand, next equals the argument count.
// A misplaced option is looked up in the first subcommand named, past other words such as "x", and
// the advice repeats it as typed: "--fa", not "--fast".
TEST(CommandLine, StopsAtTheSubcommand) {
  check_rows(
      program(),
      {
          {{}, " next 1"},
          {{"run", "--fast", "x"}, " [run] next 2"},
          {{"--", "run", "--fast"}, " [run] next 3"},
          {{"--help", "run"}, "help next 3"},
          {{"--fast", "run"},
           "problem: '--fast' belongs after 'run': tool run --fast ... (see "
           "'tool run --help')"},
          {{"--fa", "x", "run"},
           "problem: '--fa' belongs after 'run': tool run --fa ... (see 'tool "
           "run --help')"},
          {{"--slow", "run"},
           "problem: unknown option '--slow' before the subcommand 'run', "
           "which has no such option either (see 'tool run --help')"},
          // The subcommand that would run is the first named, not one
          // after it that has the option.
          {{"--fast", "sample", "run"},
           "problem: unknown option '--fast' before the subcommand "
           "'sample', which has no such option either (see 'tool sample "
           "--help')"},
          {{"--slow", "x"},
           "problem: unknown option '--slow' before the "
           "subcommand; expected run or sample"},
      });
}

// This is "tool run", parsed directly as the command; it sets no operands text, where sample() has
// "[FILE]...". One problem names all the extra arguments together, and after "--" that includes
// "--fast", though it is an option here.
TEST(CommandLine, SubcommandsTakeNoOperandsUnlessTheySayThey) {
  check_rows(program().subcommands[0],
             {
                 {{"--fast"}, "--fast"},
                 {{"x"}, "problem: unexpected argument 'x'"},
                 {{"--", "--fast", "x"},
                  "problem: unexpected arguments '--fast', 'x'"},
             });
}

}  // namespace
