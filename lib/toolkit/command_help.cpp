// A command's --help, one line an option, from its table.
#include "toolkit/command_help.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/choice_option.h"

namespace {

// A line of two columns: what to type, and what it does.
using Row = std::pair<std::string, std::string>;

// "(random, sorted, runs; default: random)": what the table says of an
// option's values beyond its help.
std::string option_facts(const Option& option) {
  std::vector<std::string> facts;
  if (option.kind == OptionKind::choice) {
    facts.push_back(choices_text(option.choices));
    for (const std::string_view choice : option.choices) {
      // A choice "clusters:C" with a range of 1 to 1024 adds the fact "C from 1 to 1024",
      // explaining the letter shown in the list before it.
      if (const std::size_t colon = choice.find(':');
          colon != std::string_view::npos) {
        facts.push_back(std::string(choice.substr(colon + 1)) + " " +
                        range_text(option.range));
      }
    }
  }
  if (option.kind == OptionKind::decimal) {
    facts.push_back(range_text(option.range));
  }
  if (option.required) {
    facts.emplace_back("required");
  }
  if (!option.default_text.empty()) {
    facts.push_back("default: " + option.default_text);
  }
  std::string text;
  for (const std::string& fact : facts) {
    // An empty text marks the first fact, which opens the bracket; so a text still empty after the
    // loop had no facts and gets no closing bracket.
    text += text.empty() ? " (" : "; ";
    text += fact;
  }
  return text.empty() ? text : text + ")";
}

Row option_row(const Option& option) {
  // Six blanks are the width of "  -h, ", so long names line up with --help in its row.
  std::string typed(6, ' ');
  typed += option.name;
  if (option.kind != OptionKind::flag) {
    typed += '=';
    typed += option.value_name;
  }
  std::string help(option.help);
  // The full stop is taken off and put back after the facts: "Order of values." becomes "Order of
  // values (random, sorted; default: random)."
  const bool stop = help.ends_with('.');
  if (stop) {
    help.pop_back();
  }
  return {typed, help + option_facts(option) + (stop ? "." : "")};
}

std::string rows_text(const std::vector<Row>& rows) {
  // The widest first column sets where the second begins, two blanks past it. With "
  // --version" (15 characters) the widest, "  -h, --help" (12) is followed by 15 + 2 - 12 = 5
  // blanks. As no row is wider than `width`, the subtraction cannot wrap.
  std::size_t width = 0;
  for (const Row& row : rows) {
    width = std::max(width, row.first.size());
  }
  std::string text;
  for (const Row& row : rows) {
    text += row.first + std::string(width + 2 - row.first.size(), ' ') +
            row.second + "\n";
  }
  return text;
}

std::string usage_line(const Command& command) {
  std::string line = "Usage: ";
  line += command.name;
  line +=
      command.subcommands.empty() ? " [OPTION]..." : " SUBCOMMAND [OPTION]...";
  if (!command.operands.empty()) {
    line += ' ';
    line += command.operands;
  }
  return line + '\n';
}

}  // namespace

std::string help_text(const Command& command) {
  std::string text =
      usage_line(command) + std::string(command.description) + "\n\n";
  if (!command.subcommands.empty()) {
    // Laid out apart from the options, so a long option name does not widen this column. Only the
    // last word of each name is shown: "generate" for "u32stream generate".
    std::vector<Row> rows;
    for (const Command& subcommand : command.subcommands) {
      rows.emplace_back("  " + std::string(subcommand_name(subcommand)),
                        std::string(subcommand.description));
    }
    text += "Subcommands:\n" + rows_text(rows) + "\n";
  }
  std::vector<Row> rows;
  for (const Option& option : command.options) {
    rows.push_back(option_row(option));
  }
  // These two are in no command's table, so they are added by hand, before the layout so that they
  // count towards its width.
  rows.emplace_back("  -h, --help", "Show this help and exit.");
  rows.emplace_back("      --version", "Show the version and exit.");
  text += rows_text(rows);
  if (!command.subcommands.empty()) {
    text += "\nSee '";
    text += command.name;
    text += " SUBCOMMAND --help' for a subcommand's options.\n";
  }
  if (!command.notes.empty()) {
    text += '\n';
    text += command.notes;
  }
  return text;
}
