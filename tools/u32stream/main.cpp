// u32stream: makes, reads and checks the binary streams range-estimate reads.
#include <array>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "toolkit/report.h"
#include "toolkit/standard_descriptors.h"
#include "toolkit/tool_command_line.h"
#include "toolkit/tool_platform.h"

namespace {

// The bounds of --count, --distinct, --min, --max and --reference; --seed is listed without a
// range.
constexpr DecimalRange u32_range{0, UINT32_MAX};

// Raw arrays, as numpy's tofile() writes and fromfile() reads them.
constexpr std::array<std::string_view, 2> form_names = {"text", "raw"};
// The place of "raw" in form_names. encode() and decode() compare a parsed choice's index with it,
// so reordering the names means changing this too.
constexpr std::size_t raw_form = 1;

// Binary data on a terminal is noise and can upset it.
// Each is a usage error, pointing at the subcommand's --help.
bool refuse_terminal_output(const ParsedOptions& parsed) {
  if (tool_platform::is_terminal(stdout)) {
    usage_error(parsed.command(),
                Problem("standard output is a terminal; redirect it to a "
                        "file or a pipe for binary output"));
    // The message is already out, so a caller that gets true only has to return exit_usage.
    return true;
  }
  return false;
}

// A binary stream does not come from a person typing.
bool refuse_terminal_input(const ParsedOptions& parsed,
                           const std::string& subcommand) {
  if (tool_platform::is_terminal(stdin)) {
    // The subcommand's text goes into the message twice, options and all: "encode --input raw"
    // makes the hint 'u32stream encode --input raw < FILE'.
    usage_error(parsed.command(),
                Problem("standard input is a terminal, but " + subcommand +
                        " reads a binary stream; redirect a file ('u32stream " +
                        subcommand + " < FILE') or pipe one in"));
    return true;
  }
  return false;
}

// Text to encode may be typed by hand, so standard input is checked for raw form alone, while the
// output is binary either way. The || stops at the first refusal, so one usage error is reported
// even when both ends are terminals.
int encode(const ParsedOptions& parsed) {
  const bool raw = parsed.choice("--input").index == raw_form;
  if ((raw && refuse_terminal_input(parsed, "encode --input raw")) ||
      refuse_terminal_output(parsed)) {
    return exit_usage;
  }
  // Left empty when the option is absent, which keeps a given --reference 0 apart from none at
  // all; the help text says what stands in then.
  std::optional<std::uint32_t> reference;
  if (parsed.given("--reference")) {
    // emplace() puts a zero in the optional and returns a reference to it, which take() fills in.
    parsed.take("--reference", reference.emplace());
  }
  return raw ? run_encode_raw(reference) : run_encode(reference);
}

// The mirror of encode(): the input is a binary stream in both forms, but the output is binary in
// raw form alone, so text may go to a terminal.
int decode(const ParsedOptions& parsed) {
  if (refuse_terminal_input(parsed, "decode")) {
    return exit_usage;
  }
  if (parsed.choice("--output").index == raw_form) {
    return refuse_terminal_output(parsed) ? exit_usage : run_decode_raw();
  }
  return run_decode();
}

// generate's options from its command line, or why they cannot be made.
Problem generate_options(const ParsedOptions& parsed,
                         GenerateOptions& options) {
  // These five are taken without asking given(), unlike --order and --layout, whose members keep
  // the values GenerateOptions starts with when the option is absent.
  parsed.take("--count", options.count);
  parsed.take("--distinct", options.distinct);
  parsed.take("--min", options.minimum);
  parsed.take("--max", options.maximum);
  parsed.take("--seed", options.seed);
  if (parsed.given("--order")) {
    // The index counts along order_names, the choices in generate_table(), so the enumerators of
    // Order have to stand in the same sequence as those names. Layout and layout_names are tied in
    // the same way below.
    options.order = static_cast<Order>(parsed.choice("--order").index);
  }
  if (parsed.given("--layout")) {
    const Choice& layout = parsed.choice("--layout");
    options.layout = static_cast<Layout>(layout.index);
    // The C of clusters:C arrives in the choice's number. It is stored whichever layout was named.
    options.clusters = static_cast<std::uint32_t>(layout.number);
  }
  // Called last because it judges the options as a set, with the defaults of those not given.
  return generate_options_problem(options);
}

// The options are judged before the terminal is looked at, so a bad combination is reported even
// when the output is not redirected, and a single message comes out.
int generate(const ParsedOptions& parsed) {
  GenerateOptions options;
  if (const Problem problem = generate_options(parsed, options)) {
    return usage_error(parsed.command(), problem);
  }
  return refuse_terminal_output(parsed) ? exit_usage : run_generate(options);
}

// The report is text or JSON, so only the input is kept off a terminal.
int info(const ParsedOptions& parsed) {
  if (refuse_terminal_input(parsed, "info")) {
    return exit_usage;
  }
  return run_info(
      {.check = parsed.given("--check"), .json = parsed.given("--json")});
}

// Default texts for the bounds, the seed and the layout are made from a default GenerateOptions,
// so --help follows a change to its members. The text for --order is the first name in
// order_names, so that name has to stay the one GenerateOptions starts with.
std::vector<Option> generate_table() {
  const GenerateOptions defaults;
  return {
      {.name = "--count",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Number of values.",
       .range = u32_range,
       .required = true},
      {.name = "--distinct",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Number of distinct values.",
       .range = u32_range,
       .required = true},
      {.name = "--min",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Least allowed value.",
       .default_text = std::to_string(defaults.minimum),
       .range = u32_range},
      {.name = "--max",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Greatest allowed value.",
       .default_text = std::to_string(defaults.maximum),
       .range = u32_range},
      {.name = "--seed",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Seed; the same arguments give the same bytes.",
       .default_text = std::to_string(defaults.seed)},
      {.name = "--order",
       .kind = OptionKind::choice,
       .value_name = "NAME",
       .help = "Order of the values.",
       .default_text = std::string(order_names[0]),
       .choices = {order_names.begin(), order_names.end()}},
      {.name = "--layout",
       .kind = OptionKind::choice,
       .value_name = "NAME",
       .help = "Where the distinct values sit: spread, one in each of "
               "--distinct equal slots; outlier, all consecutive but one "
               "far away; clusters:C, C runs of consecutive values.",
       .default_text = layout_name(defaults),
       .choices = {layout_names.begin(), layout_names.end()},
       .range = cluster_count_range},
  };
}

// Built on the first call, which main() makes inside its try block, so running out of memory here
// is still reported; a table at namespace scope would be built before main() could catch anything.
// The option names are the strings the handlers above look up, so a renamed option has to change
// in both places.
const std::vector<Command>& subcommands() {
  static const std::vector<Command> commands = {
      {.name = "u32stream encode",
       .description =
           "Read decimal numbers (white space between, '#' to end of line is "
           "a comment; '# count N' and '# reference R' lines as decode "
           "writes them) and write them as a stream.",
       .options = {{.name = "--reference",
                    .kind = OptionKind::decimal,
                    .value_name = "N",
                    .help = "The reference answer.",
                    .default_text =
                        "the '# reference' line, else the number of "
                        "distinct values",
                    .range = u32_range},
                   {.name = "--input",
                    .kind = OptionKind::choice,
                    .value_name = "FORM",
                    .help =
                        "What standard input holds: text, or raw (unsigned "
                        "32-bit values, 4 bytes each, least significant first, "
                        "nothing else).",
                    .default_text = std::string(form_names[0]),
                    .choices = {form_names.begin(), form_names.end()}}},
       .run = encode},
      {.name = "u32stream decode",
       .description = "Write a stream as text: '# count N', the values one "
                      "per line, '# reference R'.",
       .options = {{.name = "--output",
                    .kind = OptionKind::choice,
                    .value_name = "FORM",
                    .help = "What to write: text, or raw (the values alone, "
                            "4 bytes each, least significant first).",
                    .default_text = std::string(form_names[0]),
                    .choices = {form_names.begin(), form_names.end()}}},
       .run = decode},
      {.name = "u32stream generate",
       .description = "Write a stream of --count values with exactly "
                      "--distinct different values in [--min, --max]; the "
                      "reference is --distinct.",
       .options = generate_table(),
       .run = generate},
      {.name = "u32stream info",
       .description = "Print a stream's count, reference, least and "
                      "greatest value, distinct values and length.",
       .options = {{.name = "--check",
                    .help = "Exit 1, naming each fault on standard error, "
                            "unless the reference is the distinct count and "
                            "no bytes trail the stream."},
                   {.name = "--json",
                    .help = "Write the report, and --check's verdict, as one "
                            "JSON object."}},
       .run = info},
  };
  return commands;
}

}  // namespace

// Process-wide setup runs before the command line is parsed, so it is in place for whichever
// subcommand follows. The name is set first, ahead of anything that may report.
int main(int argc, char** argv) {
  set_program_name("u32stream");
  hold_standard_streams();
  tool_platform::end_silently_on_broken_pipes();
  tool_platform::report_writes_past_file_size_limit();
  // Running out of memory is the only exception expected here; each
  // subcommand says what it could not hold, this is the last resort.
  try {
    const Command program{
        .name = "u32stream",
        .description =
            "Make, read and check streams of unsigned 32-bit values.",
        .subcommands = subcommands()};
    // A handler's return value is an exit status, as is what this call returns, and it becomes the
    // process's own.
    return run_command_line(program, argc, argv);
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, the base class of
    // std::bad_alloc, which would otherwise take it. The message is a plain literal, so no string
    // has to be allocated for it.
    report("out of memory");
    return exit_failure;
  } catch (const std::exception& error) {
    // The text goes through "%s" because report() takes a format, and a percent sign in what()
    // would be read as part of one.
    report("%s", error.what());
    return exit_failure;
  }
}
