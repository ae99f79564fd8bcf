// Choice option values: one name of a list, some with a number after it.
#include "toolkit/choice_option.h"

#include "toolkit/quote_value.h"

std::string choices_text(std::span<const std::string_view> choices) {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) {
      text += ", ";
    }
    text += choices[i];
  }
  return text;
}

Problem take_choice(std::string_view option, std::string_view text,
                    std::span<const std::string_view> choices,
                    const DecimalRange& number_range, Choice& choice) {
  // The first choice that matches wins, so the order of the list matters only where two names
  // could take the same text.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::string_view name = choices[i];
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
      // A plain name must match whole, and its number is 0.
      if (text == name) {
        choice = {i, 0};
        return {};
      }
    } else if (text.starts_with(name.substr(0, colon + 1))) {
      // The prefix compared includes the colon: for "clusters:C", the text "clusters:8" matches
      // "clusters:" and leaves "8" to parse. A bad number ends the search here, so the message
      // names this choice and its range, and `choice` stays as it was.
      std::uint64_t number = 0;
      if (Problem problem =
              take_decimal(std::string(option) + " " + std::string(name),
                           text.substr(colon + 1), number_range, number)) {
        return problem;
      }
      choice = {i, number};
      return {};
    }
  }
  return Problem(std::string(option) + ": " + quote_value(text) +
                 " is not one of " + choices_text(choices));
}
