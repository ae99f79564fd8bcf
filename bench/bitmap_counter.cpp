// The yardstick for u32stream info's distinct count: a plain one-thread
// exact counter. Reads a stream on standard input in 1 MiB blocks, sets one
// bit per value in a 512 MiB bitmap on transparent huge pages
// (madvise(MADV_HUGEPAGE)), prefetching the word of the value 16 ahead, and
// prints the number of distinct values. Trusts its input.
#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "src/platform.h"
#include "src/stream_format.h"

namespace {
constexpr std::size_t block_size = std::size_t{1} << 20;
constexpr std::size_t bitmap_bytes = std::size_t{1} << 29;
constexpr std::size_t ahead = 16;
}  // namespace

int main() {
  void* mapped = mmap(nullptr, bitmap_bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    std::perror("bitmap_counter: mmap");
    return 1;
  }
  (void)madvise(mapped, bitmap_bytes, MADV_HUGEPAGE);
  auto* const bitmap = static_cast<std::uint64_t*>(mapped);

  // Room for a field split between two reads in front of each block.
  std::vector<unsigned char> buffer(block_size + 4);
  std::vector<std::uint32_t> values(block_size / 4 + 1);
  std::size_t kept = 0;
  bool have_count = false;
  std::uint64_t left = 0;  // values still to come
  for (;;) {
    const ReadResult read = estimate_platform::read_standard_input(
        std::span(buffer).subspan(kept, block_size));
    if (read.error != 0 || read.size == 0) {
      break;
    }
    const unsigned char* next = buffer.data();
    std::size_t size = kept + read.size;
    if (!have_count) {
      if (size < 4) {
        kept = size;
        continue;
      }
      left = stream_format::load_u32le(next);
      have_count = true;
      next += 4;
      size -= 4;
    }
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(size / 4, left));
    for (std::size_t i = 0; i < count; ++i) {
      values[i] = stream_format::load_u32le(next + 4 * i);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (i + ahead < count) {
        __builtin_prefetch(bitmap + (values[i + ahead] >> 6), 1);
      }
      bitmap[values[i] >> 6] |= std::uint64_t{1} << (values[i] & 63);
    }
    left -= count;
    kept = size - 4 * count;
    if (left == 0) {
      break;
    }
    std::memmove(buffer.data(), next + 4 * count, kept);
  }
  std::uint64_t distinct = 0;
  for (std::size_t i = 0; i < bitmap_bytes / 8; ++i) {
    distinct += static_cast<std::uint64_t>(std::popcount(bitmap[i]));
  }
  std::printf("distinct: %llu\n", static_cast<unsigned long long>(distinct));
  return 0;
}
