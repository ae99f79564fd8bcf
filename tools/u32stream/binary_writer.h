#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Buffered binary writes to standard output. The first failure is kept and
// later writes are dropped, so callers check once, at finish().
class BinaryWriter {
 public:
  BinaryWriter();
  void write(std::span<const unsigned char> bytes);
  void write_u32(std::uint32_t value);
  void write_u32s(std::span<const std::uint32_t> values);
  // Flushes; returns 0 or the errno value of the first failure.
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
