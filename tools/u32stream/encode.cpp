// u32stream encode: decimal numbers on standard input to a stream.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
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

// Counts the distinct values held, on a task of its own: the values
// handed in while the text is read are grouped there as they come, so that
// at the end little is left but marking them, which runs while the stream
// is written.
class CountAlongside {
 public:
  // About `expected` values are to come, or 0 if that is not known.
  explicit CountAlongside(std::uint64_t expected)
      : counter_(0, DistinctCounter::held_maximum, expected) {}
  ~CountAlongside() {
    cancelled_ = true;
    close();
    worker_.join();
  }
  // Starts the task; false when no thread can be had.
  bool start() {
    return worker_.start([this] { work(); });
  }
  CountAlongside(const CountAlongside&) = delete;
  CountAlongside& operator=(const CountAlongside&) = delete;

  // Values that stay where they are until the count is taken.
  void add(std::span<const std::uint32_t> values) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(values);
    }
    ready_.notify_one();
  }

  // Hands in the last values, which are held with what is still waiting
  // on every core, and waits until the count has all the memory it needs:
  // from then on it cannot fail, and the future gives it. Throws what the
  // counter threw: std::bad_alloc when the memory could not be had.
  std::future<std::uint64_t> finish(
      std::span<const std::span<const std::uint32_t>> rest) {
    {
      const std::lock_guard lock(mutex_);
      queue_.insert(queue_.end(), rest.begin(), rest.end());
      closed_ = true;
    }
    ready_.notify_one();
    memory_had_.get();
    return std::move(counted_);
  }

 private:
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }

  void work() {
    for (bool last = false; !last;) {
      // Taken without allocating: the next span while the text is read,
      // everything left once it has been.
      std::span<const std::uint32_t> next;
      std::deque<std::span<const std::uint32_t>> rest;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        last = closed_;
        if (last) {
          rest.swap(queue_);
        } else {
          next = queue_.front();
          queue_.pop_front();
        }
      }
      if (error_ || cancelled_) {
        continue;
      }
      try {
        // While the text is read, a span at a time on this thread alone,
        // leaving the cores to the parser; what is left at the end, on
        // them all.
        if (last) {
          const std::vector<std::span<const std::uint32_t>> spans(rest.begin(),
                                                                  rest.end());
          counter_.hold_all(spans);
        } else {
          counter_.hold(next);
        }
      } catch (...) {
        error_ = std::current_exception();
      }
    }
    if (cancelled_) {
      return;
    }
    if (error_) {
      memory_.set_exception(error_);
      return;
    }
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
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::span<const std::uint32_t>> queue_;
  bool closed_ = false;
  std::atomic<bool> cancelled_ = false;
  std::exception_ptr error_;  // the worker's own
  std::promise<void> memory_;
  std::future<void> memory_had_ = memory_.get_future();
  std::promise<std::uint64_t> count_;
  std::future<std::uint64_t> counted_ = count_.get_future();
  Team::Task worker_;  // last: joined before the rest goes
};

// Reads all of standard input into `values`, calling after_block(bytes
// read so far) after each block; reports a problem, out of memory too, where
// counting() says whether the distinct values were being counted alongside.
template <typename AfterBlock, typename Counting>
bool read_values(TextParser& parser, const ValueStore& values,
                 AfterBlock&& after_block, Counting&& counting) {
  std::vector<unsigned char> blocks[2] = {
      std::vector<unsigned char>(block_size),
      std::vector<unsigned char>(block_size)};
  // From a regular file the next block is read while this one is parsed. A
  // pipe or terminal is read a block at a time: a read there may wait for
  // ever, and a bad token must be reported without waiting for more input.
  const bool read_ahead = platform::standard_input_bytes_left() >= 0;
  ReadAhead ahead;
  std::uint64_t bytes_read = 0;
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
      bytes_read += read.size;
      after_block(bytes_read);
      read =
          read_ahead ? ahead.take(next) : platform::read_standard_input(next);
    }
  } catch (const std::bad_alloc&) {
    if (counting()) {
      report(
          "out of memory holding %llu values and counting them: encode "
          "holds every value (4 bytes each) until the input ends, and up to "
          "512 MiB more to count them; give the reference with --reference "
          "or split the input into smaller streams",
          static_cast<unsigned long long>(values.size()));
    } else {
      report(
          "out of memory holding %llu values: encode holds every value "
          "(4 bytes each) until the input ends; split the input into "
          "smaller streams",
          static_cast<unsigned long long>(values.size()));
    }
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
  // Without a reference given, the distinct values are counted alongside
  // the reading, unless the text starts with a '# count' line: then it is
  // most likely decode's, which ends with its reference, and they are
  // counted only if it does not, at the end.
  std::unique_ptr<CountAlongside> alongside;
  std::uint64_t handed = 0;
  auto hand_over = [&] {
    values.for_each_chunk(
        [&](std::span<const std::uint32_t> chunk) { alongside->add(chunk); },
        handed);
    handed = values.size();
  };
  // A file's length foretells about how many values it holds, from those
  // of the text read so far.
  const long long input_bytes = platform::standard_input_bytes_left();
  auto start_counting = [&](std::uint64_t bytes_read) {
    const std::uint64_t expected =
        input_bytes < 0 || bytes_read == 0
            ? 0
            : static_cast<std::uint64_t>(static_cast<double>(values.size()) *
                                         (static_cast<double>(input_bytes) /
                                          static_cast<double>(bytes_read)));
    auto counting = std::make_unique<CountAlongside>(expected);
    // Without a thread to be had, counted here, at the end.
    if (counting->start()) {
      alongside = std::move(counting);
    }
  };
  const bool read_ok = read_values(
      parser, values,
      [&](std::uint64_t bytes_read) {
        if (reference || parser.reference()) {
          return;
        }
        if (!alongside && handed == 0 && !parser.has_count()) {
          start_counting(bytes_read);
        }
        if (alongside) {
          hand_over();
        }
      },
      [&] { return alongside != nullptr; });
  if (!read_ok) {
    return exit_failure;
  }
  if (!reference) {
    reference = parser.reference();
  }
  std::future<std::uint64_t> counted;  // while the values are written
  if (reference) {
    alongside.reset();
  } else {
    try {
      if (!alongside) {
        start_counting(0);
      }
      // The values not handed in yet: all of them if none were.
      std::vector<std::span<const std::uint32_t>> rest;
      values.for_each_chunk(
          [&](std::span<const std::uint32_t> chunk) { rest.push_back(chunk); },
          handed);
      if (alongside) {
        counted = alongside->finish(rest);
      } else {
        DistinctCounter counter;
        counter.hold_all(rest);
        reference = static_cast<std::uint32_t>(counter.count_held());
      }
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
