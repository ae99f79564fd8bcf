// u32stream info: what a stream holds, and whether its reference is right.
#include <algorithm>

#include "commands.h"
#include "distinct_counter.h"
#include "field_reader.h"
#include "output_writer.h"
#include "platform.h"
#include "report.h"

int run_info() {
  platform::prepare_standard_input();
  FieldReader reader;
  StreamHeader header;
  StreamPosition position{};
  std::uint32_t minimum = UINT32_MAX;
  std::uint32_t maximum = 0;
  DistinctCounter distinct;
  if (!read_stream(reader, header, position, [&](std::uint32_t value) {
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
        distinct.add(value);
      })) {
    return report_read_failure(reader.error(), position);
  }
  const std::uint64_t stream_bytes = reader.bytes_taken();
  const std::uint64_t trailing = reader.skip_to_end();
  if (reader.error() != 0) {
    return report_read_failure(reader.error(), position);
  }

  const std::uint64_t distinct_count = distinct.count();
  OutputWriter out;
  out.write_line("count: ", header.value_count);
  out.write_line("reference: ", header.reference);
  if (header.value_count == 0) {
    out.write("minimum: none\nmaximum: none\n");
  } else {
    out.write_line("minimum: ", minimum);
    out.write_line("maximum: ", maximum);
  }
  out.write_line("distinct: ", distinct_count);
  out.write_line("bytes: ", stream_bytes);
  out.write_line("trailing bytes: ", trailing);
  out.write(header.reference == distinct_count
                ? "reference equals distinct count: yes\n"
                : "reference equals distinct count: no\n");
  return finish_output(out.finish());
}
