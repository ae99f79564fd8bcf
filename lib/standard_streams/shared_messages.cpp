// The lines range-estimate and the tools word alike.
#include "standard_streams/shared_messages.h"

#include <cstring>

// std::strerror is the system's description on POSIX and Windows alike.
FixedText read_error_text(int error) {
  return format_text("cannot read standard input: %s", std::strerror(error));
}

FixedText write_error_text(int error) {
  return format_text("cannot write standard output: %s", std::strerror(error));
}

FixedText two_options_text(std::string_view program, std::string_view first,
                           std::string_view second) {
  // Both are options the program knows, short and printable.
  return format_text(
      "'%.*s' after '%.*s': give one option alone (see '%.*s "
      "--help')",
      static_cast<int>(second.size()), second.data(),
      static_cast<int>(first.size()), first.data(),
      static_cast<int>(program.size()), program.data());
}
