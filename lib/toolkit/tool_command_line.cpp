#include "tool_command_line.h"

#include <algorithm>

#include "output_writer.h"
#include "quote_value.h"
#include "report.h"
#include "standard_streams/exit_status.h"
#include "standard_streams/shared_messages.h"
#include "version.h"

namespace {

bool is_help_or_version(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

// The innermost subcommand the parse got to, or `app`.
const CLI::App& innermost(const CLI::App& app) {
  const CLI::App* at = &app;
  for (;;) {
    const auto chosen = at->get_subcommands();
    if (chosen.empty()) {
      return *at;
    }
    at = chosen.front();
  }
}

std::string_view subcommand_name(const CLI::App& app, const CLI::App& at) {
  return &at == &app ? std::string_view{} : at.get_name();
}

// What is wrong with `extras`, the arguments left over for `app` (a
// subcommand or the program): an option it does not have, or arguments it
// takes none of, in the order given.
std::string extras_problem(const std::vector<std::string>& extras,
                           const CLI::App& app) {
  if (extras.empty()) {
    return "unexpected arguments";
  }
  for (const std::string& extra : extras) {
    // After "--", a known option's name is only an argument.
    if (extra.size() > 1 && extra.starts_with('-') &&
        app.get_option_no_throw(extra.substr(0, extra.find('='))) == nullptr) {
      return "unknown option " + quote_value(extra);
    }
  }
  std::string problem =
      extras.size() == 1 ? "unexpected argument" : "unexpected arguments";
  for (std::size_t i = 0; i < extras.size(); ++i) {
    problem += (i == 0 ? " " : ", ") + quote_value(extras[i]);
  }
  return problem;
}

// CLI11's complaint about `error`, in the project's words where CLI11's
// own would leak out. `where` is the subcommand (or the program) whose
// arguments were wrong.
std::string parse_problem(const CLI::App& app, const CLI::ParseError& error,
                          const CLI::App*& where) {
  where = &innermost(app);
  std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // The error carries the name of the subcommand that was left with
    // them; what a subcommand takes none of (after "--") goes up to the
    // program, but is still the subcommand's.
    const CLI::App* holder = find_subcommand(app, error.get_name());
    if (holder == nullptr) {
      holder = &app;
    } else {
      where = holder;
    }
    return extras_problem(holder->remaining(), *where);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    const std::string name = what.substr(0, what.find(':'));
    if (const CLI::Option* option = where->get_option_no_throw(name)) {
      // Given last with no value after it, or given twice.
      return what.ends_with(" missing")
                 ? name + ": the value is missing; expected " +
                       option->get_type_name()
                 : name + " is given more than once; expected it once";
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
      what.ends_with(" is required")) {
    return "missing " + what.substr(0, what.size() - 12) +
           ", which is required";
  }
  return what;
}

// CLI11's arguments, last first as its parse takes them. "--name=" becomes
// "--name" and an empty value; the rest, and all after "--", as given.
std::vector<std::string> arguments_for_parse(int argc,
                                             const char* const* argv) {
  std::vector<std::string> arguments;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    options_ended = options_ended || argument == "--";
    if (!options_ended && argument.size() > 3 && argument.starts_with("--") &&
        argument.find('=') == argument.size() - 1) {
      arguments.emplace_back(argument.substr(0, argument.size() - 1));
      arguments.emplace_back();
    } else {
      arguments.emplace_back(argument);
    }
  }
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

// Two of --help, -h and --version before any "--": the second, the first
// and the subcommand named before them; nothing when there are not two.
struct TwoOptions {
  std::string_view first;
  std::string_view second;
  std::string_view subcommand;
};

std::optional<TwoOptions> two_options(const CLI::App& app, int argc,
                                      const char* const* argv) {
  TwoOptions found{};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      break;
    }
    if (found.subcommand.empty() && find_subcommand(app, argument) != nullptr) {
      found.subcommand = argument;
    } else if (is_help_or_version(argument)) {
      if (!found.first.empty()) {
        found.second = argument;
        return found;
      }
      found.first = argument;
    }
  }
  return std::nullopt;
}

int write_answer(std::string_view text) {
  return finish_output(write_standard_output(text));
}

}  // namespace

const CLI::App* find_subcommand(const CLI::App& app, std::string_view name) {
  const auto found = app.get_subcommands([name](const CLI::App* subcommand) {
    return subcommand->get_name() == name;
  });
  return found.empty() ? nullptr : found.front();
}

std::string help_hint(std::string_view subcommand) {
  std::string command = program_name();
  if (!subcommand.empty()) {
    command += " " + std::string(subcommand);
  }
  return " (see '" + command + " --help')";
}

int usage_error(std::string_view what, std::string_view subcommand) {
  report("%.*s%s", static_cast<int>(what.size()), what.data(),
         help_hint(subcommand).c_str());
  return exit_usage;
}

std::optional<int> parse_command_line(CLI::App& app, int argc,
                                      const char* const* argv) {
  const std::string version =
      std::string(program_name()) + " " + PROJECT_VERSION_TEXT;
  app.set_version_flag("--version", version);
  for (CLI::App* subcommand :
       app.get_subcommands([](const CLI::App*) { return true; })) {
    subcommand->set_version_flag("--version", version);
  }
  if (const std::optional<TwoOptions> two = two_options(app, argc, argv)) {
    std::string command = program_name();
    if (!two->subcommand.empty()) {
      command += " " + std::string(two->subcommand);
    }
    report(two_options_text(command, two->first, two->second));
    return exit_usage;
  }
  std::vector<std::string> arguments = arguments_for_parse(argc, argv);
  try {
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    return write_answer(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return write_answer(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& answer) {
    return write_answer(std::string(answer.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    const CLI::App* where = nullptr;
    const std::string problem = parse_problem(app, error, where);
    return usage_error(problem, subcommand_name(app, *where));
  }
  return std::nullopt;
}

CLI::Option* add_choice_option(CLI::App& app, const std::string& name,
                               std::string& target,
                               const std::vector<std::string>& choices,
                               const std::string& description) {
  return app
      .add_option_function<std::string>(
          name,
          [&target, name, choices](const std::string& text) {
            if (std::find(choices.begin(), choices.end(), text) ==
                choices.end()) {
              std::string known;
              for (const std::string& choice : choices) {
                known += (known.empty() ? "" : ", ") + choice;
              }
              throw CLI::ValidationError(name + ": " + quote_value(text) +
                                         " is not one of " + known);
            }
            target = text;
          },
          description)
      ->type_name("NAME");
}
