// u32stream encode --input raw: a raw array of values on standard input to
// a stream.
#include <new>
#include <optional>
#include <span>

#include "commands.h"
#include "encode_held.h"
#include "output_writer.h"
#include "raw_values.h"
#include "report.h"
#include "tool_platform.h"
#include "value_store.h"

namespace {

// A file's length gives the count before any value is read, so with the
// reference given its values go straight through, in constant memory. Only
// a file that changes while it is read can leave part of a stream written.
int stream_file(RawValueReader& reader, std::uint32_t count,
                std::uint32_t reference, OutputWriter& out) {
  out.write_u32(count);
  std::uint64_t read = 0;
  for (std::span<const std::uint32_t> values = reader.next();
       !values.empty() && !out.failed(); values = reader.next()) {
    read += values.size();
    if (read > count) {
      break;
    }
    out.write_u32s(values);
  }
  if (reader.failed()) {
    report("%s", reader.problem().c_str());
    return exit_failure;
  }
  if (read != count && !out.failed()) {
    report(
        "raw input changed while it was read: its length was %llu values, "
        "but %s%llu were read",
        static_cast<unsigned long long>(count), read > count ? "over " : "",
        static_cast<unsigned long long>(read > count ? count : read));
    return exit_failure;
  }
  out.write_u32(reference);
  return finish_output(out.finish());
}

}  // namespace

int run_encode_raw(std::optional<std::uint32_t> reference) {
  estimate_platform::prepare_standard_input();
  const long long file_bytes = tool_platform::standard_input_bytes_left();
  estimate_platform::StandardInput input;
  RawValueReader reader(input);
  OutputWriter out;
  tool_platform::use_binary_standard_output();
  if (file_bytes >= 0) {
    const auto length = static_cast<std::uint64_t>(file_bytes);
    if (const std::string problem = raw_values::length_problem(length);
        !problem.empty()) {
      report("%s", problem.c_str());
      return exit_failure;
    }
    if (reference) {
      return stream_file(reader, static_cast<std::uint32_t>(length / 4),
                         *reference, out);
    }
  }

  // From a pipe the count comes only with the end of the input, and
  // counting the distinct values wants them all: every value is held (4
  // bytes each) until then, and nothing is written for bad input.
  ValueStore values;
  try {
    for (std::span<const std::uint32_t> block = reader.next(); !block.empty();
         block = reader.next()) {
      values.append(block);
    }
  } catch (const std::bad_alloc&) {
    report(
        "out of memory holding %llu values (4 bytes each): encode holds them "
        "until the input ends when it reads a pipe or counts the distinct "
        "values; give a file (encode --input raw --reference R < FILE) to "
        "stream it",
        static_cast<unsigned long long>(values.size()));
    return exit_failure;
  }
  if (reader.failed()) {
    report("%s", reader.problem().c_str());
    return exit_failure;
  }
  return write_held_stream(values, reference, out, "--reference");
}
