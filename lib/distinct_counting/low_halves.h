// LowHalves: values kept as their low 16 bits, in chunks by their high 16.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "toolkit/system_pages.h"

// A known number of values kept in 2 bytes each, the low half of each in
// chunks of its bucket (its high half), so that a bucket's distinct values
// are then counted in an 8 KiB bitmap that stays in a core's first-level
// cache: the memory is written and read once, 2 bytes a value, in order,
// instead of a 512 MiB bitmap's cache line read and written at random for
// each value.
class LowHalves {
 public:
  static constexpr std::size_t buckets = std::size_t{1} << 16;
  // The words of a bucket's bitmap: 2^16 bits.
  static constexpr std::size_t bucket_words = (std::size_t{1} << 16) / 64;

  // The scratch held for `values` values: their halves and a chunk more
  // for each bucket, the last chunk of each being part filled.
  static std::uint64_t bytes_for(std::uint64_t values);

  // Room for at most `values` values, had from the system now and paged
  // in as it is used. Throws std::bad_alloc when it cannot be had.
  explicit LowHalves(std::uint64_t values);

  // The scratch, for its pages to be written first (see DistinctCounter).
  [[nodiscard]] std::span<unsigned char> pages() const {
    return {reinterpret_cast<unsigned char*>(halves_.get()), halves_.bytes()};
  }

  // Appends `values`, as many as are left of those room was made for.
  // Several threads may append at once when no two append to the same
  // bucket.
  void append(std::span<const std::uint32_t> values);

  // Sets the bits of bucket `bucket`'s values in `bitmap` (bucket_words
  // words) and returns how many were not set before.
  std::uint64_t mark_bucket(std::size_t bucket, std::uint64_t* bitmap) const;

 private:
  // 512 values a chunk: a bucket's last, part-filled chunk wastes at most
  // 1 KiB, 64 MiB over all of them.
  static constexpr std::size_t chunk_values = 512;
  static constexpr std::uint32_t no_chunk = ~std::uint32_t{0};
  [[nodiscard]] std::uint16_t* chunk(std::uint32_t index) const {
    return &halves_.get()[std::size_t{index} * chunk_values];
  }

  std::size_t chunks_;
  SystemPages<std::uint16_t> halves_;
  // Each chunk's successor in its bucket; each bucket's first and last
  // chunk and its number of values.
  std::unique_ptr<std::uint32_t[]> next_;
  std::unique_ptr<std::uint32_t[]> first_;
  std::unique_ptr<std::uint32_t[]> last_;
  std::unique_ptr<std::uint32_t[]> sizes_;
  std::atomic<std::uint32_t> handed_out_ = 0;  // chunks given to buckets
};
