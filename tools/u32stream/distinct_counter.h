#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Counts distinct unsigned 32-bit values exactly. Small inputs are kept in a
// list and sorted at the end; past a few million values the counter moves
// to one bit per possible value (512 MiB), so memory stays bounded however
// long the stream is.
class DistinctCounter {
 public:
  void add(std::uint32_t value);
  [[nodiscard]] std::uint64_t count();

 private:
  void move_to_bitmap();

  // 2^22 values, 16 MiB: below the point where the list would cost more
  // than sorting it is worth.
  static constexpr std::size_t list_limit = std::size_t{1} << 22;

  std::vector<std::uint32_t> list_;
  std::unique_ptr<std::uint64_t[]> bitmap_;
};
