#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Buffered writes to standard output, of stream fields or of text lines.
// The first failure is kept and later writes are dropped, so callers check
// once, at finish().
class OutputWriter {
 public:
  OutputWriter();
  void write(std::span<const unsigned char> bytes);
  void write_u32(std::uint32_t value);
  void write_u32s(std::span<const std::uint32_t> values);
  void write(std::string_view text) {
    write({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  }
  // One text line: prefix, value in decimal, line end.
  void write_line(std::string_view prefix, std::uint64_t value);
  // Each value in decimal on a line of its own.
  void write_lines(std::span<const std::uint32_t> values);
  // The same for `count` values, 4 bytes each, least significant first.
  void write_encoded_lines(const unsigned char* bytes, std::size_t count);
  // Writes out the buffer and flushes standard output; returns 0 or the
  // errno value of the first failure.
  int finish();
  [[nodiscard]] bool failed() const { return error_ != 0; }
  [[nodiscard]] std::uint64_t bytes_written() const { return total_; }

 private:
  void flush();
  void put(const void* bytes, std::size_t size);
  // Writes `count` values as lines: format(first, take, out) writes values
  // first to first + take at out and returns the end.
  template <typename Format>
  void write_formatted(std::size_t count, Format&& format);

  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
  int error_ = 0;
};
