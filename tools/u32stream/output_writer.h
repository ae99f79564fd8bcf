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
  // One text line: prefix, value in decimal, line end.
  void write_line(std::string_view prefix, std::uint32_t value);
  // Hands the buffer to the C library; returns 0 or the errno value of the
  // first failure. finish_output() then checks the C library's own flush.
  int finish();
  [[nodiscard]] bool failed() const { return error_ != 0; }
  [[nodiscard]] std::uint64_t bytes_written() const { return total_; }

 private:
  void flush();

  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
  int error_ = 0;
};
