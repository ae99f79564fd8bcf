// A command's table of options: what its command line is parsed by and
// what its --help lists.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/decimal_option.h"

class ParsedOptions;

// How an option's value is taken.
enum class OptionKind : unsigned char {
  flag,     // no value
  text,     // any text
  file,     // a file name: any text but the empty one
  decimal,  // a decimal number within `range`
  choice,   // one of `choices` (see choice_option.h)
};

struct Option {
  std::string_view name{};  // "--count"
  OptionKind kind = OptionKind::flag;
  std::string_view value_name{};  // "N", "NAME", "FILE"; none for a flag
  std::string_view help{};        // one sentence
  std::string default_text{};     // as --help shows it; empty: none shown
  std::vector<std::string_view> choices{};
  DecimalRange range{};  // of a decimal, or of a choice's number
  bool required = false;
};

// A program, or one of its subcommands. --help, -h and --version are
// every command's without being in its table.
struct Command {
  std::string_view name{};         // "u32stream generate"
  std::string_view description{};  // one line, for --help
  std::vector<Option> options{};
  std::string_view operands{};  // "[FILE]...", as the usage line shows
  std::string_view notes{};     // lines --help shows after the options
  // What runs it once its command line is parsed; a program with
  // subcommands has none, they have theirs.
  int (*run)(const ParsedOptions& parsed) = nullptr;
  std::span<const Command> subcommands{};
};

// "generate" of "u32stream generate": the word that names a subcommand.
inline std::string_view subcommand_name(const Command& command) {
  return command.name.substr(command.name.rfind(' ') + 1);
}
