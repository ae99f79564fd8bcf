// u32stream info: what a stream holds, and whether its reference is right.
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "distinct_counter.h"
#include "field_reader.h"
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
  std::printf("count: %u\n", static_cast<unsigned>(header.value_count));
  std::printf("reference: %u\n", static_cast<unsigned>(header.reference));
  if (header.value_count == 0) {
    std::printf("minimum: none\nmaximum: none\n");
  } else {
    std::printf("minimum: %u\nmaximum: %u\n", static_cast<unsigned>(minimum),
                static_cast<unsigned>(maximum));
  }
  std::printf("distinct: %llu\n",
              static_cast<unsigned long long>(distinct_count));
  std::printf("bytes: %llu\n", static_cast<unsigned long long>(stream_bytes));
  std::printf("trailing bytes: %llu\n",
              static_cast<unsigned long long>(trailing));
  std::printf("reference equals distinct count: %s\n",
              header.reference == distinct_count ? "yes" : "no");
  return finish_output(0);
}
