// u32stream encode: decimal numbers on standard input to a stream.
#include <new>
#include <span>
#include <vector>

#include "commands.h"
#include "encode_held.h"
#include "out_of_memory.h"
#include "stream_io/read_ahead.h"
#include "text_codec/text_parser.h"
#include "text_codec/value_store.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/team.h"
#include "toolkit/tool_platform.h"

namespace {

// Large reads: the parser's parts are large and the team's threads are
// woken less often (bench/u32stream.sh, case encode_reference).
constexpr std::size_t block_size = std::size_t{16} << 20;

// Reads all of standard input into `values`; reports a problem, out of
// memory too, saying whether the read blocks and the parsing or the values
// held took it.
bool read_values(TextParser& parser, const ValueStore& values) {
  try {
    std::vector<unsigned char> blocks[2] = {
        std::vector<unsigned char>(block_size),
        std::vector<unsigned char>(block_size)};
    // From a regular file the next block is read while this one is parsed.
    // A pipe or terminal is read a block at a time: a read there may wait
    // for ever, and a bad token must be reported without waiting for more
    // input. On two CPUs or fewer the parser's parts take them all, and a
    // thread more to read ahead only competes with it (bench/u32stream.sh,
    // case encode_reference, --cpus 0,1).
    const bool read_ahead = tool_platform::standard_input_bytes_left() >= 0 &&
                            Team::shared().size() > 2;
    ReadAhead ahead;
    ReadResult read = estimate_platform::read_standard_input(blocks[0]);
    for (unsigned current = 0;; current ^= 1) {
      if (read.error != 0) {
        report(read_error_text(read.error));
        return false;
      }
      if (read.size == 0) {
        break;
      }
      std::vector<unsigned char>& next = blocks[current ^ 1];
      if (read_ahead) {
        ahead.start(next);
      }
      if (const Problem problem =
              parser.feed(std::span(blocks[current]).first(read.size))) {
        report("%s", problem.text().c_str());
        return false;
      }
      read = read_ahead ? ahead.take(next)
                        : estimate_platform::read_standard_input(next);
    }
  } catch (const std::bad_alloc&) {
    if (values.size() == 0) {
      // The first block's parsing takes room for as many values as the
      // block could hold, besides the blocks themselves.
      report(
          "out of memory for the two %zu MiB blocks encode reads text in and "
          "the room to parse one, before any value was held",
          block_size >> 20);
    } else {
      report(
          "out of memory holding %llu values (%llu MiB): encode holds every "
          "value (4 bytes each) until the input ends; split the input into "
          "smaller streams",
          static_cast<unsigned long long>(values.size()),
          static_cast<unsigned long long>(values.size() >> 18));
    }
    return false;
  }
  if (const Problem problem = parser.finish()) {
    report("%s", problem.text().c_str());
    return false;
  }
  return true;
}

int encode_text(std::optional<std::uint32_t> reference) {
  // The count comes first, so every value is held (4 bytes each) until the
  // input ends; nothing is written for bad input.
  ValueStore values;
  TextParser parser(values);
  // Had before the values and the count take the memory.
  OutputWriter out;
  if (!read_values(parser, values)) {
    return exit_failure;
  }
  if (!reference) {
    reference = parser.reference();
  }
  // Without a reference, given or ending the text, the distinct values are
  // counted while the values are written.
  tool_platform::use_binary_standard_output();
  return write_held_stream(values, reference, out,
                           "--reference or a '# reference' line");
}

}  // namespace

int run_encode(std::optional<std::uint32_t> reference) {
  estimate_platform::prepare_standard_input();
  return run_with_start_memory("encode",
                               [reference] { return encode_text(reference); });
}
