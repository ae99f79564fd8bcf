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

void cut_on_signal() {
  if (cut_armed.load()) {
    (void)tool_platform::cut_standard_output(cut_start);
  }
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
