// u32stream decode: a stream to text that `encode` reads back.

#include "commands.h"
#include "field_reader.h"
#include "output_writer.h"
#include "platform.h"
#include "report.h"
#include "stream_format.h"
#include "value_store.h"

int run_decode() {
  platform::prepare_standard_input();
  const long long available = platform::standard_input_bytes_left();
  FieldReader reader;
  StreamHeader header;
  StreamPosition position{};
  OutputWriter out;
  // A regular file long enough for the whole stream is decoded straight
  // through. Otherwise the values are held (4 bytes each) until the
  // reference has been read, so that a short stream prints nothing.
  bool direct = false;
  bool decided = false;
  ValueStore values;
  const bool complete =
      read_stream(reader, header, position, [&](std::uint32_t value) {
        if (!decided) {
          decided = true;
          direct = available >= 0 &&
                   static_cast<unsigned long long>(available) >=
                       stream_format::minimum_size(header.value_count);
          if (direct) {
            out.write_line("# count ", header.value_count);
          }
        }
        if (direct) {
          out.write_line("", value);
        } else {
          values.push_back(value);
        }
      });
  if (!complete) {
    // Only a file that shrank while being read gets here with output
    // already written.
    return report_read_failure(reader.error(), position);
  }
  const std::uint64_t trailing = reader.skip_to_end();
  if (reader.error() != 0) {
    return report_read_failure(reader.error(), position);
  }
  if (trailing > 0) {
    report("warning: ignored %llu byte%s after the reference",
           static_cast<unsigned long long>(trailing), trailing == 1 ? "" : "s");
  }

  if (!direct) {
    out.write_line("# count ", header.value_count);
    values.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
      for (const std::uint32_t value : chunk) {
        out.write_line("", value);
      }
    });
  }
  out.write_line("# reference ", header.reference);
  return finish_output(out.finish());
}
