// What encode does once it holds every value: count them if need be, and
// write the stream.
#include "encode_held.h"

#include <exception>
#include <future>
#include <new>
#include <span>
#include <vector>

#include "distinct_counter.h"
#include "exit_status.h"
#include "report.h"
#include "side_thread.h"

namespace {

// Counts the distinct values once the input is read: they are grouped on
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
  SideThread worker_;  // last: joined before the rest goes
};

}  // namespace

int write_held_stream(const ValueStore& values,
                      std::optional<std::uint32_t> reference, OutputWriter& out,
                      const char* where_reference) {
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
          "most 512 MiB); give the reference with %s",
          where_reference);
      return exit_failure;
    }
  }
  out.write_u32(static_cast<std::uint32_t>(values.size()));
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { out.write_u32s(chunk); });
  if (counted.valid()) {
    reference = static_cast<std::uint32_t>(counted.get());
  }
  out.write_u32(*reference);
  return finish_output(out.finish());
}
