#include "messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform.h"
#include "stream_format.h"

namespace {

[[gnu::format(printf, 1, 2)]] Line format_line(const char* format, ...) {
  Line line{};
  std::va_list arguments;
  va_start(arguments, format);
  const int written =
      std::vsnprintf(line.text, sizeof line.text, format, arguments);
  va_end(arguments);
  // Every format here fits; clamping only matters for a long system reason.
  line.size = written < 0 ? 0
                          : std::min(static_cast<std::size_t>(written),
                                     sizeof line.text - 1);
  return line;
}

}  // namespace

Line report_line(double estimate, std::uint32_t reference) {
  return format_line("Out: %.2lf\nCorrect: %u\n", estimate,
                     static_cast<unsigned>(reference));
}

Line truncated_input_text(const StreamPosition& position) {
  using Field = StreamPosition::Field;
  // The least length that could still have been well-formed; before the
  // count is known, that of a stream with no values.
  const unsigned long long expected = stream_format::minimum_size(
      position.field == Field::value_count ? 0 : position.value_count);
  const unsigned long long found = position.bytes_read;
  const auto partial = static_cast<unsigned>(position.partial_size);
  const unsigned count = position.value_count;
  const unsigned read = position.values_read;

  switch (position.field) {
    case Field::value_count:
      if (found == 0) {
        return format_line(
            "input is empty; expected a 4-byte value count (at least %llu "
            "bytes)",
            expected);
      }
      return format_line(
          "input ends after %u of the 4 bytes of the value count (expected "
          "at least %llu bytes, found %llu)",
          partial, expected, found);
    case Field::values:
      if (partial == 0) {
        return format_line(
            "input ends after %u of %u values (expected at least %llu bytes, "
            "found %llu)",
            read, count, expected, found);
      }
      return format_line(
          "input ends after %u of %u values and %u of the 4 bytes of the "
          "next (expected at least %llu bytes, found %llu)",
          read, count, partial, expected, found);
    case Field::reference:
      if (partial == 0) {
        return format_line(
            "input ends before the reference, after all %u values (expected "
            "at least %llu bytes, found %llu)",
            count, expected, found);
      }
      return format_line(
          "input ends after %u of the 4 bytes of the reference (expected at "
          "least %llu bytes, found %llu)",
          partial, expected, found);
    case Field::done:
      break;
  }
  return format_line("input is complete");
}

Line read_error_text(int error) {
  return format_line("cannot read standard input: %s",
                     platform::error_text(error));
}

Line write_error_text(int error) {
  return format_line("cannot write standard output: %s",
                     platform::error_text(error));
}
