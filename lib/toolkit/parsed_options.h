// What a command line gave: each option's value and the operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/choice_option.h"
#include "toolkit/option_table.h"

// The value of one option as the parse took it.
struct OptionValue {
  bool given = false;
  std::string text;          // as given
  std::uint64_t number = 0;  // a decimal's value
  Choice choice;             // a choice's
};

class ParsedOptions {
 public:
  ParsedOptions() = default;
  explicit ParsedOptions(const Command& command)
      : command_(&command), values_(command.options.size()) {}

  // What --help, -h or --version asked for instead of a run.
  enum class Answer : unsigned char { none, help, version };
  Answer answer = Answer::none;
  std::vector<std::string> operands;

  [[nodiscard]] const Command& command() const { return *command_; }
  // By the option's place in the table, as the parse fills them in.
  OptionValue& at(std::size_t index) { return values_.at(index); }

  // By the option's name; a name the table lacks is a fault of the
  // program (std::logic_error), never of its user.
  [[nodiscard]] bool given(std::string_view name) const {
    return value(name).given;
  }
  [[nodiscard]] const std::string& text(std::string_view name) const {
    return value(name).text;
  }
  [[nodiscard]] const Choice& choice(std::string_view name) const {
    return value(name).choice;
  }
  // Sets `target` to the decimal option's value when it was given, and
  // leaves the default in it otherwise.
  template <class Unsigned>
  void take(std::string_view name, Unsigned& target) const {
    const OptionValue& option = value(name);
    if (option.given) {
      if (option.number > std::numeric_limits<Unsigned>::max()) {
        throw std::logic_error(std::string(name) +
                               "'s range does not fit its target");
      }
      target = static_cast<Unsigned>(option.number);
    }
  }

 private:
  [[nodiscard]] const OptionValue& value(std::string_view name) const;

  const Command* command_ = nullptr;
  std::vector<OptionValue> values_;
};
