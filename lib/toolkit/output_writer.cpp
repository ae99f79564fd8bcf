// OutputWriter: buffered, checked writes to standard output.
#include "toolkit/output_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "standard_streams/checked_write.h"

namespace {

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
