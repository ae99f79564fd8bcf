// Why a short stream is too short, from how far it got.
#include "stream_position.h"

#include "stream_format.h"

// Turns the point where a stream ran out into one line of text. The field being read picks the
// sentence, and partial_size tells a cut on a field boundary from one inside a field. The least
// well-formed length is worked out first, so that each message about a short stream can name it.
FixedText truncated_input_text(const StreamPosition& position) {
  using Field = StreamPosition::Field;
  // The least length that could still have been well-formed; before the
  // count is known, that of a stream with no values.
  const unsigned long long expected = stream_format::minimum_size(
      position.field == Field::value_count ? 0 : position.value_count);
  // Converted to the exact types that %llu and %u take in the format strings below; partial_size
  // is at most 3, so narrowing it loses nothing.
  const unsigned long long found = position.bytes_read;
  const auto partial = static_cast<unsigned>(position.partial_size);
  const unsigned count = position.value_count;
  const unsigned read = position.values_read;

  switch (position.field) {
    case Field::value_count:
      if (found == 0) {
        return format_text(
            "input is empty; expected a 4-byte value count (at least %llu "
            "bytes)",
            expected);
      }
      return format_text(
          "input ends after %u of the 4 bytes of the value count (expected "
          "at least %llu bytes, found %llu)",
          partial, expected, found);
    case Field::values:
      // With four values announced and 12 bytes read, the count took 4 and two whole values 8, so
      // partial is 0. With 14 bytes it is 2.
      if (partial == 0) {
        return format_text(
            "input ends after %u of %u values (expected at least %llu bytes, "
            "found %llu)",
            read, count, expected, found);
      }
      return format_text(
          "input ends after %u of %u values and %u of the 4 bytes of the "
          "next (expected at least %llu bytes, found %llu)",
          read, count, partial, expected, found);
    case Field::reference:
      if (partial == 0) {
        return format_text(
            "input ends before the reference, after all %u values (expected "
            "at least %llu bytes, found %llu)",
            count, expected, found);
      }
      return format_text(
          "input ends after %u of the 4 bytes of the reference (expected at "
          "least %llu bytes, found %llu)",
          partial, expected, found);
    case Field::done:
      break;
  }
  return format_text("input is complete");
}
