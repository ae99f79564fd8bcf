// OutputWriter: buffered, checked writes to standard output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Buffered writes to standard output, of bytes or of text lines.
// The first failure is kept and later writes are dropped, so callers check
// once, at finish().
class OutputWriter {
 public:
  OutputWriter();
  void write(std::span<const unsigned char> bytes);
  void write(std::string_view text) {
    write({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  }
  // One text line: prefix, value in decimal, line end.
  void write_line(std::string_view prefix, std::uint64_t value);
  // Writes `count` items formatted in place: format(first, take, out)
  // writes items first to first + take at out and returns the end. An item
  // is at most `longest` bytes, and format may touch `slack` bytes past
  // the last one.
  template <typename Format>
  void write_formatted(std::size_t count, std::size_t longest,
                       std::size_t slack, Format&& format);
  // Writes out the buffer and flushes standard output; returns 0 or the
  // errno value of the first failure.
  int finish();
  [[nodiscard]] bool failed() const { return error_ != 0; }
  [[nodiscard]] std::uint64_t bytes_written() const { return total_; }

 private:
  void flush();
  void put(const void* bytes, std::size_t size);

  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
  int error_ = 0;
};

template <typename Format>
void OutputWriter::write_formatted(std::size_t count, std::size_t longest,
                                   std::size_t slack, Format&& format) {
  // As many items as surely fit go in one call, with no check of room.
  std::size_t done = 0;
  while (done < count) {
    if (buffer_.size() - used_ < slack + longest) {
      flush();
    }
    const std::size_t fit = (buffer_.size() - used_ - slack) / longest;
    const std::size_t take = std::min(count - done, fit);
    unsigned char* const start = buffer_.data() + used_;
    const auto size =
        static_cast<std::size_t>(format(done, take, start) - start);
    used_ += size;
    total_ += size;
    done += take;
  }
}

// Writes `text`, output made whole beforehand, on standard output and
// flushes it; returns 0 or the errno value of the failure.
int write_standard_output(std::string_view text);
