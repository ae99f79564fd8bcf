// What encode does once it holds every value: count them if need be, and
// write the stream.
#include "encode_held.h"

#include <future>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "distinct_counting/distinct_counter.h"
#include "standard_streams/exit_status.h"
#include "stream_io/stream_output.h"
#include "toolkit/report.h"
#include "toolkit/side_thread.h"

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
  // has all the memory it needs: from then on it cannot fail, and
  // `counted` gives it. Without a thread to be had, counts here. A problem
  // when the memory could not be had.
  Problem start(std::span<const std::span<const std::uint32_t>> spans,
                std::future<std::uint64_t>& counted) {
    if (Problem problem = counter_.hold_all(spans)) {
      return problem;
    }
    counted = std::move(counted_);
    if (!worker_.start([this] { work(); })) {
      work();
    }
    return memory_had_.get();
  }

 private:
  void work() {
    bool told = false;
    std::uint64_t distinct = 0;
    Problem problem = counter_.count_held(distinct, [&] {
      told = true;
      memory_.set_value(Problem());
    });
    if (!told) {
      memory_.set_value(std::move(problem));
    }
    count_.set_value(distinct);
  }

  DistinctCounter counter_;
  std::promise<Problem> memory_;
  std::future<Problem> memory_had_ = memory_.get_future();
  std::promise<std::uint64_t> count_;
  std::future<std::uint64_t> counted_ = count_.get_future();
  SideThread worker_;  // last: joined before the rest goes
};

}  // namespace

int write_held_stream(const ValueStore& values,
                      std::optional<std::uint32_t> reference, OutputWriter& out,
                      const char* where_reference) {
  std::optional<CountWhileWriting> counting;
  std::future<std::uint64_t> counted;
  if (!reference) {
    bool had = false;
    try {
      std::vector<std::span<const std::uint32_t>> spans;
      values.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
        spans.push_back(chunk);
      });
      had = !counting.emplace().start(spans, counted);
    } catch (const std::bad_alloc&) {
    }
    if (!had) {
      report(
          "out of memory counting the distinct values (4 bytes a value, at "
          "most 512 MiB); give the reference with %s",
          where_reference);
      return exit_failure;
    }
  }
  write_field(out, static_cast<std::uint32_t>(values.size()));
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { write_fields(out, chunk); });
  if (counted.valid()) {
    // The count has had its memory before the first byte went out.
    reference = static_cast<std::uint32_t>(counted.get());
  }
  write_field(out, *reference);
  return finish_output(out.finish());
}
