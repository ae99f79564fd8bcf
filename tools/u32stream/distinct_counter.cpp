#include "distinct_counter.h"

#include <algorithm>
#include <bit>
#include <new>

#include "platform.h"
#include "stream_format.h"
#include "team.h"

namespace {

// One bit per possible value: 2^32 bits in 2^26 words, 512 MiB.
constexpr std::size_t bitmap_words = std::size_t{1} << 26;
constexpr std::size_t bitmap_bytes = bitmap_words * sizeof(std::uint64_t);

// Values a thread picks from the block before marking them: its own
// stretch to prefetch over, held on its stack.
constexpr std::size_t picked_values = 4096;

// How far ahead the bitmap word is prefetched: enough misses in flight to
// cover the memory's latency.
constexpr std::size_t prefetch_distance = 16;

// Sets the bits of `count` values, none of whose words another thread
// writes at the same time.
void set_bits(std::uint64_t* bitmap, const std::uint32_t* values,
              std::size_t count) {
  std::size_t i = 0;
  for (; i + prefetch_distance < count; ++i) {
    __builtin_prefetch(bitmap + (values[i + prefetch_distance] >> 6), 1);
    bitmap[values[i] >> 6] |= std::uint64_t{1} << (values[i] & 63);
  }
  for (; i < count; ++i) {
    bitmap[values[i] >> 6] |= std::uint64_t{1} << (values[i] & 63);
  }
}

}  // namespace

DistinctCounter::DistinctCounter(unsigned threads)
    : threads_(std::bit_floor(threads == 0 ? Team::default_size() : threads)),
      shift_(32 - static_cast<unsigned>(std::countr_zero(threads_))) {
  block_.resize(block_values);
}

DistinctCounter::~DistinctCounter() {
  team_.reset();
  platform::release_pages(bitmap_, bitmap_bytes);
}

void DistinctCounter::add(std::span<const std::uint32_t> values) {
  while (!values.empty()) {
    if (used_ == block_.size()) {
      mark_block();
    }
    const std::size_t take = std::min(values.size(), block_.size() - used_);
    std::copy_n(values.begin(), take, block_.data() + used_);
    used_ += take;
    values = values.subspan(take);
  }
}

void DistinctCounter::add_encoded(const unsigned char* bytes,
                                  std::size_t count) {
  while (count > 0) {
    if (used_ == block_.size()) {
      mark_block();
    }
    const std::size_t take = std::min(count, block_.size() - used_);
    std::uint32_t* out = block_.data() + used_;
    for (std::size_t i = 0; i < take; ++i) {
      out[i] = stream_format::load_u32le(bytes + i * stream_format::field_size);
    }
    used_ += take;
    bytes += take * stream_format::field_size;
    count -= take;
  }
}

void DistinctCounter::mark_block() {
  if (bitmap_ == nullptr) {
    bitmap_ =
        static_cast<std::uint64_t*>(platform::allocate_pages(bitmap_bytes));
    if (bitmap_ == nullptr) {
      throw std::bad_alloc();
    }
    if (threads_ > 1) {
      team_ = std::make_unique<Team>(threads_);
    }
  }
  if (team_) {
    team_->run([this](unsigned part) { mark_part(part); });
  } else {
    set_bits(bitmap_, block_.data(), used_);
  }
  used_ = 0;
}

void DistinctCounter::mark_part(unsigned part) {
  // Every thread reads the whole block and keeps its own values, without a
  // branch on which part a value is in.
  std::uint32_t picked[picked_values];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < used_; ++i) {
    const std::uint32_t value = block_[i];
    picked[kept] = value;
    kept += static_cast<std::size_t>((std::uint64_t{value} >> shift_) == part);
    if (kept == picked_values) {
      set_bits(bitmap_, picked, kept);
      kept = 0;
    }
  }
  set_bits(bitmap_, picked, kept);
}

std::uint64_t DistinctCounter::count() {
  if (bitmap_ == nullptr) {
    const auto end = block_.begin() + static_cast<std::ptrdiff_t>(used_);
    std::sort(block_.begin(), end);
    return static_cast<std::uint64_t>(std::unique(block_.begin(), end) -
                                      block_.begin());
  }
  mark_block();
  std::vector<std::uint64_t> totals(threads_);
  auto count_part = [&](unsigned part) {
    const std::size_t words = bitmap_words / threads_;
    const std::uint64_t* word = bitmap_ + part * words;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < words; ++i) {
      total += static_cast<std::uint64_t>(std::popcount(word[i]));
    }
    totals[part] = total;
  };
  if (team_) {
    team_->run(count_part);
  } else {
    count_part(0);
  }
  std::uint64_t total = 0;
  for (const std::uint64_t part_total : totals) {
    total += part_total;
  }
  // Given back at once, before the caller writes its report.
  team_.reset();
  platform::release_pages(bitmap_, bitmap_bytes);
  bitmap_ = nullptr;
  return total;
}
