// u32stream encode: decimal numbers on standard input to a stream.
#include <future>
#include <new>
#include <vector>

#include "commands.h"
#include "distinct_counter.h"
#include "output_writer.h"
#include "platform.h"
#include "report.h"
#include "text_parser.h"
#include "value_store.h"

namespace {

// Large reads: the parser's threads get large pieces and meet less often.
constexpr std::size_t block_size = std::size_t{4} << 20;

// Reads all of standard input into `values`; reports a problem.
bool read_values(TextParser& parser, const ValueStore& values) {
  std::vector<unsigned char> blocks[2] = {
      std::vector<unsigned char>(block_size),
      std::vector<unsigned char>(block_size)};
  // From a regular file the next block is read while this one is parsed. A
  // pipe or terminal is read a block at a time: a read there may wait for
  // ever, and a bad token must be reported without waiting for more input.
  const bool read_ahead = platform::standard_input_bytes_left() >= 0;
  try {
    ReadResult read = platform::read_standard_input(blocks[0]);
    for (unsigned current = 0;; current ^= 1) {
      if (read.error != 0) {
        report(read_error_text(read.error));
        return false;
      }
      if (read.size == 0) {
        break;
      }
      std::vector<unsigned char>& next = blocks[current ^ 1];
      std::future<ReadResult> ahead;
      if (read_ahead) {
        ahead = std::async(std::launch::async, [&next] {
          return platform::read_standard_input(next);
        });
      }
      if (!parser.feed(std::span(blocks[current]).first(read.size))) {
        report("%s", parser.problem().c_str());
        return false;
      }
      read = read_ahead ? ahead.get() : platform::read_standard_input(next);
    }
  } catch (const std::bad_alloc&) {
    report(
        "out of memory holding %llu values: encode holds every value "
        "(4 bytes each) until the input ends; split the input into smaller "
        "streams",
        static_cast<unsigned long long>(values.size()));
    return false;
  }
  if (!parser.finish()) {
    report("%s", parser.problem().c_str());
    return false;
  }
  return true;
}

}  // namespace

int run_encode(std::optional<std::uint32_t> reference) {
  platform::prepare_standard_input();
  // The count comes first, so every value is held (4 bytes each) until the
  // input ends; nothing is written for bad input.
  ValueStore values;
  TextParser parser(values);
  if (!read_values(parser, values)) {
    return exit_failure;
  }
  if (!reference) {
    reference = parser.reference();
  }
  if (!reference) {
    try {
      DistinctCounter distinct;
      values.for_each_chunk(
          [&](std::span<const std::uint32_t> chunk) { distinct.add(chunk); });
      reference = static_cast<std::uint32_t>(distinct.count());
    } catch (const std::bad_alloc&) {
      report(
          "out of memory for the 512 MiB bitmap that counts distinct values; "
          "give the reference with --reference or a '# reference' line");
      return exit_failure;
    }
  }

  platform::use_binary_standard_output();
  OutputWriter out;
  out.write_u32(static_cast<std::uint32_t>(values.size()));
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { out.write_u32s(chunk); });
  out.write_u32(*reference);
  return finish_output(out.finish());
}
