// OutputWriter: buffered, checked writes to standard output.
#include "toolkit/output_writer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "standard_streams/checked_write.h"
#include "toolkit/tool_platform.h"

namespace {

// Where an OutputFile started, for the signal handler, which any thread
// may run: set once, before `cut_armed` (a lock-free atomic, safe there),
// which says whether to cut.
std::uint64_t cut_start = 0;
std::atomic<bool> cut_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The writes into standard output under way on any thread, whether this
// thread's is one of them, and whether the cut has begun: a write that
// lands after the cut would leave the file longer than it was, and
// another thread may be writing when a signal ends the run (encode writes
// a block while the next is parsed).
std::atomic<unsigned> writes_under_way{0};
std::atomic<bool> cutting{false};
static_assert(std::atomic<unsigned>::is_always_lock_free);
thread_local bool writing_here = false;

// One write, never begun once the cut has: the thread then waits for the
// end the cut is part of. Counted before the cut is looked at, and this
// thread's marked after it is counted and unmarked before it is not, so
// that the clean-up never misses a write under way elsewhere.
class WriteUnderWay {
 public:
  WriteUnderWay() {
    writes_under_way.fetch_add(1);
    writing_here = true;
    if (cutting.load()) {
      end();
      tool_platform::wait_for_end();
    }
  }
  ~WriteUnderWay() { end(); }
  WriteUnderWay(const WriteUnderWay&) = delete;
  WriteUnderWay& operator=(const WriteUnderWay&) = delete;

 private:
  static void end() {
    writing_here = false;
    writes_under_way.fetch_sub(1);
  }
};

void cut_on_signal() {
  if (!cut_armed.load()) {
    return;
  }
  // The writes under way on other threads are let finish first; a second
  // at the most, should one be stuck (a disk over the network) or be this
  // thread's own, caught between its count and its mark.
  cutting.store(true);
  const unsigned own = writing_here ? 1 : 0;
  for (int waited = 0; waited < 1000 && writes_under_way.load() > own;
       ++waited) {
    tool_platform::pause_briefly();
  }
  (void)tool_platform::cut_standard_output(cut_start);
}

constexpr std::size_t buffer_size = std::size_t{1} << 20;
constexpr std::size_t direct_size = buffer_size / 4;
}  // namespace

OutputWriter::OutputWriter() : buffer_(buffer_size) {}

void OutputWriter::flush() {
  put(buffer_.data(), used_);
  used_ = 0;
}

void OutputWriter::put(const void* bytes, std::size_t size) {
  if (size == 0 || error_ != 0) {
    return;
  }
  const WriteUnderWay writing;
  error_ = checked_write(stdout, bytes, size);
}

void OutputWriter::write(std::span<const unsigned char> bytes) {
  // A large text goes out from where it is, after what is buffered, rather
  // than be copied through the buffer (docs/performance.md, "threads and
  // tuned constants").
  if (bytes.size() >= direct_size) {
    flush();
    put(bytes.data(), bytes.size());
    total_ += bytes.size();
    return;
  }
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      flush();
    }
    const std::size_t take = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), take);
    used_ += take;
    total_ += take;
    bytes = bytes.subspan(take);
  }
}

void OutputWriter::write_line(std::string_view prefix, std::uint64_t value) {
  // Formatted in place: a short prefix, 20 digits and a line end fit.
  constexpr std::size_t longest = 64;
  if (buffer_.size() - used_ < longest) {
    flush();
  }
  char* const start = reinterpret_cast<char*>(buffer_.data() + used_);
  char* end = std::copy(prefix.begin(), prefix.end(), start);
  end = std::to_chars(end, start + longest - 1, value).ptr;
  *end++ = '\n';
  const auto size = static_cast<std::size_t>(end - start);
  used_ += size;
  total_ += size;
}

int OutputWriter::finish() {
  flush();
  if (error_ == 0) {
    error_ = checked_flush(stdout);
  }
  return error_;
}

int write_standard_output(std::string_view text) {
  const int error = checked_write(stdout, text.data(), text.size());
  return error != 0 ? error : checked_flush(stdout);
}

bool OutputFile::take() {
  if (!tool_platform::standard_output_at_file_end(start_) ||
      std::setvbuf(stdout, nullptr, _IONBF, 0) != 0) {
    return false;
  }
  taken_ = true;
  cut_start = start_;
  cut_armed.store(true);
  tool_platform::clean_up_on_ending_signals(cut_on_signal);
  return true;
}

int OutputFile::set(std::uint64_t offset,
                    std::span<const unsigned char> bytes) const {
  const WriteUnderWay writing;
  return tool_platform::write_standard_output_at(start_ + offset, bytes.data(),
                                                 bytes.size());
}

int OutputFile::settle(int status) {
  cut_armed.store(false);
  if (taken_ && status != 0) {
    // Nothing better to do if this fails: the failure is reported already.
    (void)tool_platform::cut_standard_output(start_);
  }
  return status;
}
