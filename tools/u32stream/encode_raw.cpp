// u32stream encode --input raw: a raw array of values on standard input to
// a stream.
#include <cstdio>
#include <new>
#include <optional>
#include <span>

#include "commands.h"
#include "encode_held.h"
#include "out_of_memory.h"
#include "raw_codec/raw_values.h"
#include "src/platform.h"
#include "stream_io/stream_output.h"
#include "text_codec/value_store.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

namespace {

// A file's length gives the count before any value is read, so with the
// reference given its values go straight through, in constant memory. Only
// a file that changes while it is read can leave part of a stream written.
int stream_file(RawValueReader& reader, std::uint32_t count,
                std::uint32_t reference, OutputWriter& out) {
  write_field(out, count);
  std::uint64_t read = 0;
  std::span<const std::uint32_t> values;
  Problem problem;
  while (!(problem = reader.next(values)) && !values.empty() && !out.failed()) {
    read += values.size();
    if (read > count) {
      break;
    }
    write_fields(out, values);
  }
  if (problem) {
    report("%s", problem.text().c_str());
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
  write_field(out, reference);
  return finish_output(out.finish());
}

int encode_raw(std::optional<std::uint32_t> reference) {
  const long long file_bytes = tool_platform::standard_input_bytes_left();
  estimate_platform::StandardInput input;
  RawValueReader reader(input);
  OutputWriter out;
  tool_platform::use_binary_standard_output();
  if (file_bytes >= 0) {
    const auto length = static_cast<std::uint64_t>(file_bytes);
    if (const Problem problem = raw_values::check_length(length)) {
      report("%s", problem.text().c_str());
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
  std::span<const std::uint32_t> block;
  Problem problem;
  try {
    while (!(problem = reader.next(block)) && !block.empty()) {
      values.append(block);
    }
  } catch (const std::bad_alloc&) {
    char held[64];
    if (values.size() == 0) {
      std::snprintf(held, sizeof held, "before holding any value");
    } else {
      std::snprintf(held, sizeof held, "holding %llu values",
                    static_cast<unsigned long long>(values.size()));
    }
    report(
        "out of memory %s (4 bytes each): encode holds them until the input "
        "ends when it %s; %s",
        held, file_bytes >= 0 ? "counts the distinct values" : "reads a pipe",
        file_bytes >= 0
            ? "give the reference (encode --input raw --reference R < FILE) "
              "to stream the file"
            : "give a file (encode --input raw --reference R < FILE) to "
              "stream it");
    return exit_failure;
  }
  if (problem) {
    report("%s", problem.text().c_str());
    return exit_failure;
  }
  return write_held_stream(values, reference, out, "--reference");
}

}  // namespace

int run_encode_raw(std::optional<std::uint32_t> reference) {
  estimate_platform::prepare_standard_input();
  return run_with_start_memory("encode --input raw",
                               [reference] { return encode_raw(reference); });
}
