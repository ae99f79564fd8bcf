// u32stream: makes, reads and checks the binary streams range-estimate reads.
#include <CLI/CLI.hpp>
#include <array>
#include <new>
#include <string>
#include <string_view>

#include "commands.h"
#include "decimal_option.h"
#include "quote_value.h"
#include "report.h"
#include "standard_streams.h"
#include "tool_command_line.h"
#include "tool_platform.h"

namespace {

constexpr std::uint32_t u32_max = UINT32_MAX;

Order parse_order(const std::string& name) {
  if (name == "sorted") {
    return Order::sorted;
  }
  if (name == "runs") {
    return Order::runs;
  }
  return Order::random;
}

// Binary data on a terminal is noise and can upset it.
bool refuse_terminal_output() {
  if (platform::standard_output_is_terminal()) {
    report(
        "standard output is a terminal; redirect it to a file or a pipe "
        "for binary output");
    return true;
  }
  return false;
}

// A binary stream does not come from a person typing.
bool refuse_terminal_input(const char* subcommand) {
  if (platform::standard_input_is_terminal()) {
    report(
        "standard input is a terminal, but %s reads a binary stream; "
        "redirect a file ('u32stream %s < FILE') or pipe one in",
        subcommand, subcommand);
    return true;
  }
  return false;
}

// What the option library would report less clearly, found before it
// parses: a missing or unknown subcommand, or an option given before its
// subcommand. Empty when the command line starts well.
std::string misplaced_argument_problem(const CLI::App& app, int argc,
                                       char** argv) {
  static constexpr char expected[] =
      "expected encode, decode, generate or info";
  if (argc < 2) {
    return std::string("no subcommand; ") + expected + help_hint("");
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "--version") {
    return {};
  }
  if (!first.starts_with('-')) {
    if (find_subcommand(app, first) != nullptr) {
      return {};
    }
    return "unknown subcommand " + quote_value(first) + "; " + expected +
           help_hint("");
  }
  const std::string_view name = first.substr(0, first.find('='));
  for (int i = 2; i < argc; ++i) {
    const CLI::App* subcommand = find_subcommand(app, argv[i]);
    if (subcommand != nullptr &&
        subcommand->get_option_no_throw(std::string(name)) != nullptr) {
      return quote_value(name) + " belongs after '" + argv[i] +
             "': u32stream " + argv[i] + " " + std::string(name) + " ..." +
             help_hint(argv[i]);
    }
  }
  return "unknown option " + quote_value(name) + " before the subcommand; " +
         expected + help_hint("");
}

int run(int argc, char** argv) {
  CLI::App app{"Make, read and check streams of unsigned 32-bit values.",
               "u32stream"};
  app.require_subcommand(1);

  std::uint32_t reference = 0;
  CLI::App* encode = app.add_subcommand(
      "encode",
      "Read decimal numbers (white space between, '#' to end of line is a "
      "comment; '# count N' and '# reference R' lines as decode writes them) "
      "and write them as a stream.");
  const CLI::Option* reference_option = add_decimal_option(
      *encode, "--reference", reference,
      "The reference answer; default: the '# reference' line, else the "
      "number of distinct values.");

  app.add_subcommand("decode",
                     "Write a stream as text: '# count N', the values one "
                     "per line, '# reference R'.");

  GenerateOptions options;
  std::string order = "random";
  CLI::App* generate = app.add_subcommand(
      "generate",
      "Write a stream of --count values with exactly --distinct different "
      "values in [--min, --max]; the reference is --distinct.");
  add_decimal_option(*generate, "--count", options.count, "Number of values.")
      ->required();
  add_decimal_option(*generate, "--distinct", options.distinct,
                     "Number of distinct values.")
      ->required();
  add_decimal_option(*generate, "--min", options.minimum,
                     "Least allowed value.")
      ->default_str("0");
  add_decimal_option(*generate, "--max", options.maximum,
                     "Greatest allowed value.")
      ->default_str(std::to_string(u32_max));
  add_decimal_option(*generate, "--seed", options.seed,
                     "Seed; the same arguments give the same bytes.")
      ->default_str("0");
  add_choice_option(*generate, "--order", order, {"random", "sorted", "runs"},
                    "Order of the values.")
      ->default_str(order);
  generate
      ->add_option_function<std::string>(
          "--layout",
          [&options](const std::string& text) {
            if (const auto problem = parse_layout(text, options)) {
              throw CLI::ValidationError(*problem);
            }
          },
          "Where the distinct values sit: spread (one in each of --distinct "
          "equal slots), outlier (all consecutive but one far away) or "
          "clusters:C (C runs of consecutive values).")
      ->type_name("NAME")
      ->default_str("spread");

  app.add_subcommand("info",
                     "Print a stream's count, reference, least and greatest "
                     "value, distinct values and length.");

  // Raw arrays, as numpy's tofile() writes and fromfile() reads them, and
  // info's verdict as the exit status.
  std::string input_form = "text";
  encode
      ->add_option("--input", input_form,
                   "What standard input holds: text, or raw (unsigned 32-bit "
                   "values, 4 bytes each, least significant first, nothing "
                   "else).")
      ->type_name("FORM")
      ->check(CLI::IsMember({"text", "raw"}))
      ->capture_default_str();
  std::string output_form = "text";
  app.get_subcommand("decode")
      ->add_option("--output", output_form,
                   "What to write: text, or raw (the values alone, 4 bytes "
                   "each, least significant first).")
      ->type_name("FORM")
      ->check(CLI::IsMember({"text", "raw"}))
      ->capture_default_str();
  bool check = false;
  app.get_subcommand("info")->add_flag(
      "--check", check,
      "Exit 1, naming each fault on standard error, unless the reference is "
      "the distinct count and no bytes trail the stream.");

  if (const std::string problem = misplaced_argument_problem(app, argc, argv);
      !problem.empty()) {
    report("%s", problem.c_str());
    return exit_usage;
  }
  if (const std::optional<int> status = parse_command_line(app, argc, argv)) {
    return *status;
  }

  if (encode->parsed()) {
    if ((input_form == "raw" && refuse_terminal_input("encode --input raw")) ||
        refuse_terminal_output()) {
      return exit_usage;
    }
    const auto given = reference_option->count() > 0
                           ? std::optional<std::uint32_t>(reference)
                           : std::nullopt;
    return input_form == "raw" ? run_encode_raw(given) : run_encode(given);
  }
  if (generate->parsed()) {
    options.order = parse_order(order);
    if (const char* problem = generate_options_problem(options)) {
      return usage_error(problem, "generate");
    }
    if (refuse_terminal_output()) {
      return exit_usage;
    }
    return run_generate(options);
  }
  const bool decode = app.got_subcommand("decode");
  if (refuse_terminal_input(decode ? "decode" : "info")) {
    return exit_usage;
  }
  if (!decode) {
    return run_info(check);
  }
  if (output_form == "raw") {
    return refuse_terminal_output() ? exit_usage : run_decode_raw();
  }
  return run_decode();
}

}  // namespace

int main(int argc, char** argv) {
  set_program_name("u32stream");
  hold_standard_streams();
  platform::end_silently_on_broken_pipes();
  // Running out of memory is the only exception expected here; each
  // subcommand says what it could not hold, this is the last resort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    report("out of memory");
    return exit_failure;
  } catch (const std::exception& error) {
    report("%s", error.what());
    return exit_failure;
  }
}
