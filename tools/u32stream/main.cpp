// u32stream: makes, reads and checks the binary streams range-estimate reads.
#include <CLI/CLI.hpp>
#include <new>
#include <string>

#include "commands.h"
#include "platform.h"
#include "report.h"
#include "version.h"

namespace {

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

}  // namespace

namespace {

int run(int argc, char** argv) {
  CLI::App app{"Make, read and check streams of unsigned 32-bit values.",
               "u32stream"};
  app.set_version_flag("--version", "u32stream " PROJECT_VERSION_TEXT);
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string("u32stream: ") + error.what() +
           " (see 'u32stream --help')\n";
  });

  std::uint32_t reference = 0;
  CLI::App* encode = app.add_subcommand(
      "encode",
      "Read decimal numbers (white space between, '#' to end of line is a "
      "comment) and write them as a stream.");
  CLI::Option* reference_option = encode->add_option(
      "--reference", reference,
      "The reference answer; default: the number of distinct values.");

  app.add_subcommand("decode",
                     "Write a stream as text: '# count N', the values one "
                     "per line, '# reference R'.");

  GenerateOptions options;
  std::string order = "random";
  CLI::App* generate = app.add_subcommand(
      "generate",
      "Write a stream of --count values with exactly --distinct different "
      "values in [--min, --max]; the reference is --distinct.");
  generate->add_option("--count", options.count, "Number of values.")
      ->required();
  generate
      ->add_option("--distinct", options.distinct, "Number of distinct values.")
      ->required();
  generate->add_option("--min", options.minimum, "Least allowed value.")
      ->capture_default_str();
  generate->add_option("--max", options.maximum, "Greatest allowed value.")
      ->capture_default_str();
  generate
      ->add_option("--seed", options.seed,
                   "Seed; the same arguments give the same bytes.")
      ->capture_default_str();
  generate->add_option("--order", order, "Order of the values.")
      ->check(CLI::IsMember({"random", "sorted", "runs"}))
      ->capture_default_str();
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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? exit_success : exit_usage;
  }

  if (encode->parsed()) {
    if (refuse_terminal_output()) {
      return exit_usage;
    }
    return run_encode(reference_option->count() > 0
                          ? std::optional<std::uint32_t>(reference)
                          : std::nullopt);
  }
  if (generate->parsed()) {
    options.order = parse_order(order);
    if (const char* problem = generate_options_problem(options)) {
      report("%s", problem);
      return exit_usage;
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
  return decode ? run_decode() : run_info();
}

}  // namespace

int main(int argc, char** argv) {
  // Running out of memory (a huge stream held by encode or decode) is the
  // only exception expected here; it ends the run like any other failure.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    report(
        "out of memory holding the values; decode reads a file without "
        "holding them");
    return exit_failure;
  } catch (const std::exception& error) {
    report("%s", error.what());
    return exit_failure;
  }
}
