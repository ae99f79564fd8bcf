// What a command line gave, looked up by the option's name.
#include "toolkit/parsed_options.h"

const OptionValue& ParsedOptions::value(std::string_view name) const {
  const std::vector<Option>& options = command_->options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].name == name) {
      return values_[i];
    }
  }
  throw std::logic_error(std::string(command_->name) + " has no option " +
                         std::string(name));
}
