// u32stream encode --input raw: a raw array of values on standard input to
// a stream.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <span>

#include "commands.h"
#include "encode_held.h"
#include "out_of_memory.h"
#include "raw_codec/raw_values.h"
#include "src/platform.h"
#include "standard_streams/exit_status.h"
#include "stream_io/stream_output.h"
#include "text_codec/value_store.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

namespace {

// A file's length gives the count before any value is read, so with the
// reference given its values go straight through, in constant memory, and
// no further than that count: what is written to the file since is not
// the array's, such as this stream appended to it (< f >> f).
// Into a file written at its end they go straight through from a pipe too,
// the count set once the input ends (`count` empty). Only a file cut
// shorter while it is read can leave part of a stream written, and only
// where the output is not such a file, which is cut back on failure.
int stream_values(RawValueReader& reader, std::optional<std::uint32_t> count,
                  std::uint32_t reference, OutputWriter& out,
                  const OutputFile* file) {
  write_field(out, count.value_or(unknown_count));
  std::uint64_t read = 0;
  std::span<const std::uint32_t> values;
  Problem problem;
  while ((!count || read < *count) && !(problem = reader.next(values)) &&
         !values.empty() && !out.failed()) {
    if (count) {
      values = values.first(static_cast<std::size_t>(
          std::min<std::uint64_t>(values.size(), *count - read)));
    }
    read += values.size();
    write_fields(out, values);
  }
  if (problem) {
    report("%s", problem.text().c_str());
    return exit_failure;
  }
  if (count && read != *count && !out.failed()) {
    report(
        "raw input was cut shorter while it was read: its length was %llu "
        "values, but %llu were read",
        static_cast<unsigned long long>(*count),
        static_cast<unsigned long long>(read));
    return exit_failure;
  }
  write_field(out, reference);
  const int error = out.finish();
  if (error != 0 || count) {
    return finish_output(error);
  }
  // The reader stops past the most values a stream holds.
  return finish_output(set_count(*file, static_cast<std::uint32_t>(read)));
}

int encode_raw(std::optional<std::uint32_t> reference) {
  const long long file_bytes = tool_platform::standard_input_bytes_left();
  estimate_platform::StandardInput input;
  RawValueReader reader(input);
  OutputWriter out;
  tool_platform::use_binary_standard_output();
  std::optional<std::uint32_t> count;
  if (file_bytes >= 0) {
    const auto length = static_cast<std::uint64_t>(file_bytes);
    if (const Problem problem = raw_values::check_length(length)) {
      report("%s", problem.text().c_str());
      return exit_failure;
    }
    count = static_cast<std::uint32_t>(length / 4);
  }
  // Into a regular file, a failure cuts it back to where it was, whichever
  // way the values go out.
  OutputFile file;
  const bool taken = file.take();
  if (reference) {
    if (count || taken) {
      return file.settle(stream_values(reader, count, *reference, out,
                                       taken ? &file : nullptr));
    }
  }

  // From a pipe into a pipe the count comes only with the end of the
  // input, and counting the distinct values wants them all: every value is
  // held (4 bytes each) until then, and nothing is written for bad input.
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
  return file.settle(write_held_stream(values, reference, out, "--reference"));
}

}  // namespace

int run_encode_raw(std::optional<std::uint32_t> reference) {
  estimate_platform::prepare_standard_input();
  return run_with_start_memory("encode --input raw",
                               [reference] { return encode_raw(reference); });
}
