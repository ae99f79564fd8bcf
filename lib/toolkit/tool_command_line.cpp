// The tools' command line: getopt_long's scan, the project's words.
#include "toolkit/tool_command_line.h"

#include <getopt.h>

#include "standard_streams/exit_status.h"
#include "standard_streams/shared_messages.h"
#include "toolkit/command_help.h"
#include "toolkit/output_writer.h"
#include "toolkit/quote_value.h"
#include "toolkit/report.h"
#include "version.h"

namespace {

// getopt_long's codes: an operand (its "-" mode), -h and --help, --version,
// and the table's options from first_option on, in their order.
constexpr int operand_code = 1;
constexpr int help_code = 'h';
constexpr int version_code = 1000;
constexpr int first_option = 1001;
// Operands in order among the options, -h, and ':' for a missing value.
constexpr char short_options[] = "-:h";

// "a, b, c or d".
std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      text += i + 1 == names.size() ? " or " : ", ";
    }
    text += names[i];
  }
  return text;
}

std::string expected_subcommands(const Command& program) {
  std::vector<std::string_view> names;
  for (const Command& subcommand : program.subcommands) {
    names.push_back(subcommand_name(subcommand));
  }
  return "expected " + listed(names);
}

// The long names `command` knows, "--help" and "--version" included.
std::vector<std::string_view> long_names(const Command& command) {
  std::vector<std::string_view> names;
  for (const Option& option : command.options) {
    names.push_back(option.name);
  }
  names.emplace_back("--help");
  names.emplace_back("--version");
  return names;
}

// The names `given` (up to any '=') stands for: itself alone when it is
// one, else every name it begins.
std::vector<std::string_view> meant(const Command& command,
                                    std::string_view given) {
  given = given.substr(0, given.find('='));
  std::vector<std::string_view> found;
  for (const std::string_view name : long_names(command)) {
    if (name == given) {
      return {name};
    }
    if (given.size() > 2 && name.starts_with(given)) {
      found.push_back(name);
    }
  }
  return found;
}

const Command* find_subcommand(const Command& program, std::string_view name) {
  for (const Command& subcommand : program.subcommands) {
    if (subcommand_name(subcommand) == name) {
      return &subcommand;
    }
  }
  return nullptr;
}

// One run of getopt_long over one command's arguments.
class Parse {
 public:
  Parse(const Command& command, int argc, char** argv, ParsedOptions& parsed)
      : command_(command), argc_(argc), argv_(argv), parsed_(parsed) {
    for (const Option& option : command.options) {
      names_.emplace_back(option.name.substr(2));
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const bool flag = command.options[i].kind == OptionKind::flag;
      longs_.push_back({names_[i].c_str(),
                        flag ? no_argument : required_argument, nullptr,
                        first_option + static_cast<int>(i)});
    }
    longs_.push_back({"help", no_argument, nullptr, help_code});
    longs_.push_back({"version", no_argument, nullptr, version_code});
    longs_.push_back({nullptr, 0, nullptr, 0});
  }

  // The problem's words end by pointing at the right --help.
  Problem run(int& next) {
    parsed_ = ParsedOptions(command_);
    // 0 starts getopt afresh, with glibc's and mingw-w64's alike.
    optind = 0;
    opterr = 0;
    for (;;) {
      int index = -1;
      const int code =
          getopt_long(argc_, argv_, short_options, longs_.data(), &index);
      if (code == -1) {
        return hinted(rest(next));
      }
      if (Problem problem = take(code, index); problem || stopped_) {
        next = optind;
        return hinted(std::move(problem));
      }
    }
  }

 private:
  Problem hinted(Problem problem) const {
    if (!problem || about_ == nullptr) {
      return problem;
    }
    return Problem(problem.text() + help_hint(*about_));
  }

  // What follows the options, "--" and what comes after it included.
  Problem rest(int& next) {
    next = argc_;
    if (parsed_.answer != ParsedOptions::Answer::none) {
      return {};
    }
    if (!command_.subcommands.empty() && optind < argc_) {
      parsed_.operands.emplace_back(argv_[optind]);
      next = optind + 1;
      return {};
    }
    for (int i = optind; i < argc_; ++i) {
      parsed_.operands.emplace_back(argv_[i]);
    }
    return finish();
  }

  Problem take(int code, int index) {
    if (code == help_code || code == version_code) {
      return answer(code, index);
    }
    // After --help or --version only another of them counts.
    if (parsed_.answer != ParsedOptions::Answer::none) {
      return {};
    }
    if (code == operand_code) {
      parsed_.operands.emplace_back(optarg);
      stopped_ = !command_.subcommands.empty();
      return {};
    }
    if (code >= first_option) {
      return take_option(static_cast<std::size_t>(code - first_option));
    }
    // glibc says '?' and mingw-w64 ':' for a value given to an option
    // that takes none.
    if (takes_no_value(optopt)) {
      return value_given();
    }
    if (code == ':') {
      const Option& option = option_of(optopt);
      return Problem(std::string(option.name) +
                     ": the value is missing; expected " +
                     std::string(option.value_name));
    }
    return unknown_option();
  }

  [[nodiscard]] bool takes_no_value(int code) const {
    return code == help_code || code == version_code ||
           (code >= first_option && option_of(code).kind == OptionKind::flag);
  }

  // "--check=x".
  [[nodiscard]] Problem value_given() const {
    const std::string_view given = argv_[optind - 1];
    const std::string_view name = optopt == help_code ? "--help"
                                  : optopt == version_code
                                      ? "--version"
                                      : option_of(optopt).name;
    return Problem(std::string(name) + " takes no value; found " +
                   quote_value(given.substr(given.find('=') + 1)));
  }

  // --help, -h or --version: the first is answered, a second refused.
  Problem answer(int code, int index) {
    const std::string given =
        index < 0
            ? "-h"
            : "--" + std::string(longs_[static_cast<std::size_t>(index)].name);
    if (parsed_.answer != ParsedOptions::Answer::none) {
      // range-estimate's words, which point at the --help themselves.
      about_ = nullptr;
      return Problem(std::string(
          two_options_text(command_.name, first_answer_, given).view()));
    }
    first_answer_ = given;
    parsed_.answer = code == help_code ? ParsedOptions::Answer::help
                                       : ParsedOptions::Answer::version;
    return {};
  }

  Problem take_option(std::size_t index) {
    const Option& option = command_.options[index];
    OptionValue& value = parsed_.at(index);
    if (value.given) {
      return Problem(std::string(option.name) +
                     " is given more than once; expected it once");
    }
    value.given = true;
    if (option.kind == OptionKind::flag) {
      return {};
    }
    value.text = optarg;
    switch (option.kind) {
      case OptionKind::file:
        if (value.text.empty()) {
          return Problem(std::string(option.name) + ": '' is not a file name");
        }
        return {};
      case OptionKind::decimal:
        return take_decimal(option.name, value.text, option.range,
                            value.number);
      case OptionKind::choice:
        return take_choice(option.name, value.text, option.choices,
                           option.range, value.choice);
      case OptionKind::flag:
      case OptionKind::text:
        break;
    }
    return {};
  }

  const Option& option_of(int code) const {
    return command_.options.at(static_cast<std::size_t>(code - first_option));
  }

  // getopt_long's '?' for a name it does not know or cannot tell.
  Problem unknown_option() {
    const std::string_view given = argv_[optind - 1];
    // The name before any '=', or all of "--=VALUE", which names none.
    const std::size_t equals = given.find('=');
    const std::string shown =
        optopt != 0
            ? std::string{'-', static_cast<char>(optopt)}
            : std::string(given.substr(0, equals == 2 ? given.size() : equals));
    const std::vector<std::string_view> names = meant(command_, shown);
    if (optopt == 0 && names.size() > 1) {
      return Problem("ambiguous option " + quote_value(shown) +
                     ": it could be " + listed(names));
    }
    if (!command_.subcommands.empty()) {
      return before_subcommand(shown);
    }
    return Problem("unknown option " + quote_value(shown));
  }

  // An option given before the subcommand: where it belongs, when the
  // first subcommand named after it (the one that would run; an option's
  // value may come between) has it.
  Problem before_subcommand(const std::string& shown) {
    for (int i = optind; i < argc_; ++i) {
      const Command* subcommand = find_subcommand(command_, argv_[i]);
      if (subcommand == nullptr) {
        continue;
      }
      about_ = subcommand;
      if (meant(*subcommand, shown).size() != 1) {
        return Problem("unknown option " + quote_value(shown) +
                       " before the subcommand '" +
                       std::string(subcommand_name(*subcommand)) +
                       "', which has no such option either");
      }
      std::string problem = quote_value(shown) + " belongs after '";
      problem += subcommand_name(*subcommand);
      problem += "': ";
      problem += subcommand->name;
      problem += " " + shown + " ...";
      return Problem(problem);
    }
    return Problem("unknown option " + quote_value(shown) +
                   " before the subcommand; " + expected_subcommands(command_));
  }

  // What the whole line lacks or has too much of.
  Problem finish() const {
    for (std::size_t i = 0; i < command_.options.size(); ++i) {
      if (command_.options[i].required &&
          !parsed_.given(command_.options[i].name)) {
        return Problem("missing " + std::string(command_.options[i].name) +
                       ", which is required");
      }
    }
    const std::vector<std::string>& operands = parsed_.operands;
    if (!command_.operands.empty() || operands.empty()) {
      return {};
    }
    std::string problem =
        operands.size() == 1 ? "unexpected argument" : "unexpected arguments";
    for (std::size_t i = 0; i < operands.size(); ++i) {
      problem += (i == 0 ? " " : ", ") + quote_value(operands[i]);
    }
    return Problem(problem);
  }

  const Command& command_;
  int argc_;
  char** argv_;
  ParsedOptions& parsed_;
  std::vector<std::string> names_;
  std::vector<option> longs_;
  std::string first_answer_;
  bool stopped_ = false;
  // Whose --help a problem points at; none when its words already do.
  const Command* about_ = &command_;
};

// The subcommand the program's parse stopped at, or why there is none.
Problem choose_subcommand(const Command& program, const ParsedOptions& parsed,
                          const Command*& subcommand) {
  if (parsed.operands.empty()) {
    return Problem("no subcommand; " + expected_subcommands(program) +
                   help_hint(program));
  }
  const std::string& name = parsed.operands.front();
  subcommand = find_subcommand(program, name);
  if (subcommand == nullptr) {
    return Problem("unknown subcommand " + quote_value(name) + "; " +
                   expected_subcommands(program) + help_hint(program));
  }
  return {};
}

int answer(const ParsedOptions& parsed) {
  const std::string text =
      parsed.answer == ParsedOptions::Answer::help
          ? help_text(parsed.command())
          : std::string(program_name()) + " " + PROJECT_VERSION_TEXT + "\n";
  return finish_output(write_standard_output(text));
}

}  // namespace

std::string help_hint(const Command& command) {
  return " (see '" + std::string(command.name) + " --help')";
}

int usage_error(const Command& command, const Problem& problem) {
  report("%s%s", problem.text().c_str(), help_hint(command).c_str());
  return exit_usage;
}

Problem parse_arguments(const Command& command, int argc, char** argv,
                        ParsedOptions& parsed, int& next) {
  return Parse(command, argc, argv, parsed).run(next);
}

int run_command_line(const Command& program, int argc, char** argv) {
  ParsedOptions parsed;
  int next = argc;
  Problem problem = parse_arguments(program, argc, argv, parsed, next);
  const Command* command = &program;
  if (!problem && parsed.answer == ParsedOptions::Answer::none &&
      !program.subcommands.empty()) {
    problem = choose_subcommand(program, parsed, command);
    if (!problem) {
      // The subcommand's name stands where getopt wants the command's.
      problem = parse_arguments(*command, argc - next + 1, argv + next - 1,
                                parsed, next);
    }
  }
  if (problem) {
    report("%s", problem.text().c_str());
    return exit_usage;
  }
  if (parsed.answer != ParsedOptions::Answer::none) {
    return answer(parsed);
  }
  return parsed.command().run(parsed);
}
