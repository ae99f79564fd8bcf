// u32stream encode: decimal numbers on standard input to a stream.
#include <exception>
#include <future>
#include <new>
#include <span>
#include <vector>

#include "commands.h"
#include "distinct_counter.h"
#include "output_writer.h"
#include "read_ahead.h"
#include "report.h"
#include "text_parser.h"
#include "tool_platform.h"
#include "value_store.h"

namespace {

// Large reads: the parser's parts are large and the team's threads are
// woken less often (bench/u32stream.sh, case encode_reference).
constexpr std::size_t block_size = std::size_t{16} << 20;

// Counts the distinct values once the text is read: they are grouped on
// the team, then marked on a task of its own while the stream is written.
// Counting them alongside the reading instead costs as much or more
// (docs/performance.md, "encode's counting").
class CountWhileWriting {
 public:
  CountWhileWriting() = default;
  CountWhileWriting(const CountWhileWriting&) = delete;
  CountWhileWriting& operator=(const CountWhileWriting&) = delete;

  // Groups the values of `spans` and starts their count; returns once it
  // has all the memory it needs: from then on it cannot fail, and the
  // future gives it. Without a thread to be had, counts here. Throws
  // std::bad_alloc when the memory could not be had.
  std::future<std::uint64_t> start(
      std::span<const std::span<const std::uint32_t>> spans) {
    counter_.hold_all(spans);
    if (!worker_.start([this] { work(); })) {
      count_.set_value(counter_.count_held());
      return std::move(counted_);
    }
    memory_had_.get();
    return std::move(counted_);
  }

 private:
  void work() {
    bool told = false;
    try {
      count_.set_value(counter_.count_held([&] {
        told = true;
        memory_.set_value();
      }));
    } catch (...) {
      if (told) {
        count_.set_exception(std::current_exception());
      } else {
        memory_.set_exception(std::current_exception());
      }
    }
  }

  DistinctCounter counter_;
  std::promise<void> memory_;
  std::future<void> memory_had_ = memory_.get_future();
  std::promise<std::uint64_t> count_;
  std::future<std::uint64_t> counted_ = count_.get_future();
  Team::Task worker_;  // last: joined before the rest goes
};

// Reads all of standard input into `values`; reports a problem, out of
// memory too.
bool read_values(TextParser& parser, const ValueStore& values) {
  std::vector<unsigned char> blocks[2] = {
      std::vector<unsigned char>(block_size),
      std::vector<unsigned char>(block_size)};
  // From a regular file the next block is read while this one is parsed. A
  // pipe or terminal is read a block at a time: a read there may wait for
  // ever, and a bad token must be reported without waiting for more input.
  // On two CPUs or fewer the parser's parts take them all, and a thread
  // more to read ahead only competes with it (bench/u32stream.sh, case
  // encode_reference, --cpus 0,1).
  const bool read_ahead =
      platform::standard_input_bytes_left() >= 0 && Team::shared().size() > 2;
  ReadAhead ahead;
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
      if (read_ahead) {
        ahead.start(next);
      }
      if (!parser.feed(std::span(blocks[current]).first(read.size))) {
        report("%s", parser.problem().c_str());
        return false;
      }
      read =
          read_ahead ? ahead.take(next) : platform::read_standard_input(next);
    }
  } catch (const std::bad_alloc&) {
    report(
        "out of memory holding %llu values: encode holds every value "
        "(4 bytes each) until the input ends; split the input into "
        "smaller streams",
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
  CountWhileWriting counting;
  std::future<std::uint64_t> counted;
  if (!reference) {
    try {
      std::vector<std::span<const std::uint32_t>> spans;
      values.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
        spans.push_back(chunk);
      });
      counted = counting.start(spans);
    } catch (const std::bad_alloc&) {
      report(
          "out of memory counting the distinct values (4 bytes a value, at "
          "most 512 MiB); give the reference with --reference or a "
          "'# reference' line");
      return exit_failure;
    }
  }

  platform::use_binary_standard_output();
  out.write_u32(static_cast<std::uint32_t>(values.size()));
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { out.write_u32s(chunk); });
  if (counted.valid()) {
    reference = static_cast<std::uint32_t>(counted.get());
  }
  out.write_u32(*reference);
  return finish_output(out.finish());
}
