// What encode does once it holds every value: count them if need be, and
// write the stream.
#include "encode_held.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "distinct_counting/held_groups.h"
#include "standard_streams/exit_status.h"
#include "stream_io/stream_output.h"
#include "toolkit/report.h"
#include "toolkit/side_thread.h"
#include "toolkit/team.h"

namespace {

// Counts the distinct values as the stream is written: each chunk, once
// out, is grouped in place (its order no longer needed) on a task of its
// own, so that no scratch the values' size is had and cleared, and the
// grouping runs beside the writing (docs/performance.md, "encode's
// counting").
class CountBehindWriting {
 public:
  // The room to count, had now; throws std::bad_alloc when it cannot be.
  explicit CountBehindWriting(ValueStore& values)
      : groups_(spans_of(values), Team::shared().size()) {
    // Without a thread to be had, all is grouped at the end.
    worker_.start([this] { follow(); });
  }
  CountBehindWriting(const CountBehindWriting&) = delete;
  CountBehindWriting& operator=(const CountBehindWriting&) = delete;

  // The first `values` values have gone out.
  void written(std::uint64_t values) {
    {
      const std::lock_guard lock(mutex_);
      written_ = values;
    }
    changed_.notify_one();
  }

  // Once every value has gone out: the number of distinct values.
  std::uint64_t count() {
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_one();
    worker_.join();
    return groups_.count();
  }

 private:
  static std::vector<std::span<std::uint32_t>> spans_of(ValueStore& values) {
    std::vector<std::span<std::uint32_t>> spans;
    values.for_each_chunk(
        [&](std::span<std::uint32_t> chunk) { spans.push_back(chunk); });
    return spans;
  }

  void follow() {
    std::uint64_t done = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return written_ > done || finished_; });
        if (finished_) {
          return;  // count() groups what is left
        }
        done = written_;
      }
      groups_.group_within(done);
    }
  }

  HeldGroups groups_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;
  bool finished_ = false;
  SideThread worker_;  // last: joined before the rest goes
};

}  // namespace

int write_held_stream(ValueStore& values,
                      std::optional<std::uint32_t> reference, OutputWriter& out,
                      const char* where_reference) {
  // The room to count is had before the first byte goes out.
  std::optional<CountBehindWriting> counting;
  if (!reference) {
    try {
      counting.emplace(values);
    } catch (const std::bad_alloc&) {
      report(
          "out of memory counting the distinct values; give the reference "
          "with %s",
          where_reference);
      return exit_failure;
    }
  }
  write_field(out, static_cast<std::uint32_t>(values.size()));
  std::uint64_t written = 0;
  values.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
    write_fields(out, chunk);
    written += chunk.size();
    if (counting) {
      counting->written(written);
    }
  });
  if (counting) {
    reference = static_cast<std::uint32_t>(counting->count());
  }
  write_field(out, *reference);
  return finish_output(out.finish());
}
