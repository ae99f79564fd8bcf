// u32stream encode: decimal numbers on standard input to a stream.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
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
constexpr std::size_t block_size = std::size_t{16} << 20;

// Counts distinct values on a thread of its own while the text is still
// being read, so that the count is ready soon after the last value.
class CountAlongside {
 public:
  CountAlongside() : worker_([this] { work(); }) {}
  ~CountAlongside() {
    cancelled_ = true;
    stop();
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

  // Waits for the count. Throws what the counter threw: std::bad_alloc
  // when the bitmap could not be had.
  std::uint64_t count() {
    stop();
    if (error_) {
      std::rethrow_exception(error_);
    }
    return total_;
  }

 private:
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
    if (worker_.joinable()) {
      worker_.join();
    }
  }

  void work() {
    std::vector<std::span<const std::uint32_t>> taken;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        taken.swap(queue_);
        if (taken.empty()) {
          break;  // closed, and nothing left
        }
      }
      for (const std::span<const std::uint32_t> values : taken) {
        if (!error_ && !cancelled_) {
          try {
            counter_.add(values);
          } catch (...) {
            error_ = std::current_exception();
          }
        }
      }
      taken.clear();
    }
    if (!error_ && !cancelled_) {
      try {
        total_ = counter_.count();
      } catch (...) {
        error_ = std::current_exception();
      }
    }
  }

  DistinctCounter counter_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::span<const std::uint32_t>> queue_;
  bool closed_ = false;
  std::atomic<bool> cancelled_ = false;
  std::exception_ptr error_;  // the worker's until it is joined
  std::uint64_t total_ = 0;
  std::thread worker_;  // last: started once the rest is ready
};

// Reads all of standard input into `values`, calling after_block() after
// each block; reports a problem.
template <typename AfterBlock>
bool read_values(TextParser& parser, const ValueStore& values,
                 AfterBlock&& after_block) {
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
        try {
          ahead = std::async(std::launch::async, [&next] {
            return platform::read_standard_input(next);
          });
        } catch (const std::system_error&) {
          // No thread to be had: the next block is read in turn.
        }
      }
      if (!parser.feed(std::span(blocks[current]).first(read.size))) {
        report("%s", parser.problem().c_str());
        return false;
      }
      after_block();
      read = ahead.valid() ? ahead.get() : platform::read_standard_input(next);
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

// Starts counting the distinct values held on threads of their own, and
// returns once the count has all the memory it needs: from then on it
// cannot fail, so the stream is written while it counts, up to the
// reference at its end. Where no thread can be started it counts before
// it returns. Throws std::bad_alloc when the memory cannot be had.
std::future<std::uint64_t> start_held_count(const ValueStore& values) {
  auto held = std::make_shared<std::vector<std::span<const std::uint32_t>>>();
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { held->push_back(chunk); });
  auto ready = std::make_shared<std::promise<void>>();
  std::future<void> memory_had = ready->get_future();
  std::future<std::uint64_t> counted;
  try {
    counted = std::async(std::launch::async, [held, ready] {
      bool told = false;
      try {
        return DistinctCounter().count_held(*held, [&] {
          told = true;
          ready->set_value();
        });
      } catch (...) {
        if (!told) {
          ready->set_exception(std::current_exception());
        }
        throw;
      }
    });
  } catch (const std::system_error&) {
    std::promise<std::uint64_t> here;
    here.set_value(DistinctCounter().count_held(*held));
    return here.get_future();
  }
  memory_had.get();
  return counted;
}

}  // namespace

int run_encode(std::optional<std::uint32_t> reference) {
  platform::prepare_standard_input();
  // The count comes first, so every value is held (4 bytes each) until the
  // input ends; nothing is written for bad input.
  ValueStore values;
  TextParser parser(values);
  // Without a reference given, the distinct values are counted once the
  // text has been read, from the values held, which is fastest; past what
  // that can count they are counted while the text is read, unless it
  // starts with a '# count' line: then it is most likely decode's, which
  // ends with its reference.
  std::unique_ptr<CountAlongside> alongside;
  std::uint64_t handed = 0;
  const bool read_ok = read_values(parser, values, [&] {
    if (reference || parser.reference()) {
      return;
    }
    if (!alongside && values.size() > DistinctCounter::held_maximum &&
        !parser.has_count()) {
      alongside = std::make_unique<CountAlongside>();
    }
    if (alongside) {
      values.for_each_chunk(
          [&](std::span<const std::uint32_t> chunk) { alongside->add(chunk); },
          handed);
      handed = values.size();
    }
  });
  if (!read_ok) {
    return exit_failure;
  }
  if (!reference) {
    reference = parser.reference();
  }
  std::future<std::uint64_t> counted;  // while the values are written
  if (!reference) {
    try {
      if (!alongside && values.size() > DistinctCounter::held_maximum) {
        alongside = std::make_unique<CountAlongside>();
      }
      if (alongside) {
        values.for_each_chunk(
            [&](std::span<const std::uint32_t> chunk) {
              alongside->add(chunk);
            },
            handed);
        reference = static_cast<std::uint32_t>(alongside->count());
      } else {
        counted = start_held_count(values);
      }
    } catch (const std::bad_alloc&) {
      report(
          "out of memory counting the distinct values (4 bytes a value, at "
          "most 512 MiB); give the reference with --reference or a "
          "'# reference' line");
      return exit_failure;
    }
  }
  alongside.reset();

  platform::use_binary_standard_output();
  OutputWriter out;
  out.write_u32(static_cast<std::uint32_t>(values.size()));
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { out.write_u32s(chunk); });
  if (counted.valid()) {
    reference = static_cast<std::uint32_t>(counted.get());
  }
  out.write_u32(*reference);
  return finish_output(out.finish());
}
