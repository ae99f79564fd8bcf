#include "distinct_counter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <thread>

#include "platform.h"
#include "stream_format.h"
#include "team.h"

namespace {

// One bit per possible value: 2^32 bits in 2^26 words, 512 MiB.
constexpr std::size_t bitmap_words = std::size_t{1} << 26;
constexpr std::size_t bitmap_bytes = bitmap_words * sizeof(std::uint64_t);

// How far ahead the bitmap word is prefetched: enough misses in flight to
// cover the memory's latency.
constexpr std::size_t prefetch_distance = 16;

// Sets the bits of `count` values, none of whose words another thread
// writes at the same time. Returns how many bits were not set before: the
// word is loaded for the OR anyway, so the count costs no pass over the
// bitmap at the end.
std::uint64_t set_bits(std::uint64_t* bitmap, const std::uint32_t* values,
                       std::size_t count) {
  std::uint64_t added = 0;
  auto set = [&](std::uint32_t value) {
    std::uint64_t& word = bitmap[value >> 6];
    const unsigned bit = value & 63;
    added += ~word >> bit & 1;
    word |= std::uint64_t{1} << bit;
  };
  std::size_t i = 0;
  for (; i + prefetch_distance < count; ++i) {
    __builtin_prefetch(bitmap + (values[i + prefetch_distance] >> 6), 1);
    set(values[i]);
  }
  for (; i < count; ++i) {
    set(values[i]);
  }
  return added;
}

// count_held's groups: by the top 10 bits, so that a group's bitmap, 2^22
// bits (512 KiB), stays in a core's own cache while its values are marked.
constexpr unsigned group_shift = 22;
constexpr std::size_t group_count = std::size_t{1} << (32 - group_shift);
constexpr std::size_t group_words = (std::size_t{1} << group_shift) / 64;

// Memory from allocate_pages, given back when it goes.
class Pages {
 public:
  explicit Pages(std::size_t size)
      : size_(size), pages_(platform::allocate_pages(size)) {
    if (pages_ == nullptr) {
      throw std::bad_alloc();
    }
  }
  ~Pages() { platform::release_pages(pages_, size_); }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;
  [[nodiscard]] void* get() const { return pages_; }

 private:
  std::size_t size_;
  void* pages_;
};

// Calls visit(span) for the values from index `begin` to `end` of the
// values in `spans`, taken as one sequence.
template <typename Visit>
void visit_range(std::span<const std::span<const std::uint32_t>> spans,
                 std::uint64_t begin, std::uint64_t end, Visit&& visit) {
  std::uint64_t at = 0;  // index of the first value of the span
  for (const std::span<const std::uint32_t> span : spans) {
    const std::uint64_t span_end = at + span.size();
    if (span_end > begin && at < end) {
      const std::uint64_t from = std::max(begin, at);
      const std::uint64_t to = std::min(end, span_end);
      visit(span.subspan(static_cast<std::size_t>(from - at),
                         static_cast<std::size_t>(to - from)));
    }
    at = span_end;
  }
}

}  // namespace

DistinctCounter::DistinctCounter(unsigned threads)
    : threads_(std::bit_floor(std::min(
          threads == 0 ? Team::default_size() : threads, max_threads))),
      shift_(32 - static_cast<unsigned>(std::countr_zero(threads_))),
      held_threads_(threads != 0
                        ? std::min(threads, max_threads)
                        : std::clamp(std::thread::hardware_concurrency(), 1U,
                                     max_threads)),
      part_added_(threads_) {
  block_.resize(block_values);
  if (threads_ > 1) {
    grouped_.resize(block_values);
  }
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
    team_->run([this](unsigned slice) { group_slice(slice); });
    team_->run([this](unsigned part) { mark_part(part); });
  } else {
    part_added_[0] += set_bits(bitmap_, block_.data(), used_);
  }
  used_ = 0;
}

void DistinctCounter::group_slice(unsigned slice) {
  // Slice `slice` of the block, copied into grouped_ at the same place with
  // its values grouped by part: one read and one write of each value, where
  // every thread filtering the whole block would read it once per thread.
  const std::size_t begin = used_ * slice / threads_;
  const std::size_t end = used_ * (slice + 1) / threads_;
  std::size_t* const starts = group_starts_[slice].data();
  std::fill_n(starts, threads_ + 1, std::size_t{0});
  for (std::size_t i = begin; i < end; ++i) {
    ++starts[(std::uint64_t{block_[i]} >> shift_) + 1];
  }
  starts[0] = begin;
  for (unsigned part = 0; part < threads_; ++part) {
    starts[part + 1] += starts[part];
  }
  std::array<std::size_t, max_threads> next{};
  std::copy_n(starts, threads_, next.begin());
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t value = block_[i];
    grouped_[next[std::uint64_t{value} >> shift_]++] = value;
  }
}

void DistinctCounter::mark_part(unsigned part) {
  std::uint64_t added = 0;
  for (unsigned slice = 0; slice < threads_; ++slice) {
    const std::size_t* const starts = group_starts_[slice].data();
    added += set_bits(bitmap_, grouped_.data() + starts[part],
                      starts[part + 1] - starts[part]);
  }
  // Each part's total is written by its own thread only.
  part_added_[part] += added;
}

std::uint64_t DistinctCounter::count() {
  if (bitmap_ == nullptr) {
    const auto end = block_.begin() + static_cast<std::ptrdiff_t>(used_);
    std::sort(block_.begin(), end);
    return static_cast<std::uint64_t>(std::unique(block_.begin(), end) -
                                      block_.begin());
  }
  mark_block();
  std::uint64_t total = 0;
  for (const std::uint64_t added : part_added_) {
    total += added;
  }
  // Given back at once, before the caller writes its report.
  team_.reset();
  platform::release_pages(bitmap_, bitmap_bytes);
  bitmap_ = nullptr;
  return total;
}

std::uint64_t DistinctCounter::count_held(
    std::span<const std::span<const std::uint32_t>> spans,
    const std::function<void()>& ready) {
  std::uint64_t total = 0;
  for (const std::span<const std::uint32_t> span : spans) {
    total += span.size();
  }
  if (total <= block_values) {
    // Sorted in the block, which is had already.
    if (ready) {
      ready();
    }
    for (const std::span<const std::uint32_t> span : spans) {
      add(span);
    }
    return count();
  }
  if (total > held_maximum) {
    throw std::bad_alloc();  // more scratch than the bitmap it replaces
  }

  // All the memory first, so that nothing fails once the count begins.
  const auto size = static_cast<std::size_t>(total);
  const Pages scratch_pages(size * sizeof(std::uint32_t));
  auto* const scratch = static_cast<std::uint32_t*>(scratch_pages.get());
  // Every core: the passes read and write in order, and each core's
  // caches and memory requests add to the pace, past the eight that the
  // bitmap's threads stop at.
  const unsigned parts = held_threads_;
  Team team(parts);
  // Each part's count of values in each group, then where the part's next
  // value of the group goes.
  std::vector<std::size_t> next(std::size_t{parts} * group_count);
  std::vector<std::size_t> group_starts(group_count + 1);
  // Each part's values of each group, gathered a cache line at a time and
  // written out whole: a value written straight to one of a thousand
  // places misses the cache almost every time.
  constexpr std::size_t line_values = 16;
  struct alignas(64) Line {
    std::uint32_t values[line_values];
  };
  std::vector<Line> lines(std::size_t{parts} * group_count);
  std::vector<std::uint8_t> filled(std::size_t{parts} * group_count);
  std::vector<std::uint64_t> bitmaps(std::size_t{parts} * group_words);
  std::vector<std::uint64_t> part_added(parts);
  if (ready) {
    ready();
  }

  auto share = [&](unsigned part, auto&& visit) {
    visit_range(spans, total * part / parts, total * (part + 1) / parts, visit);
  };
  team.run([&](unsigned part) {
    std::size_t* const counts = next.data() + std::size_t{part} * group_count;
    share(part, [counts](std::span<const std::uint32_t> values) {
      for (const std::uint32_t value : values) {
        ++counts[value >> group_shift];
      }
    });
  });
  // Group by group, and within a group part by part.
  std::size_t position = 0;
  for (std::size_t group = 0; group < group_count; ++group) {
    group_starts[group] = position;
    for (unsigned part = 0; part < parts; ++part) {
      std::size_t& slot = next[std::size_t{part} * group_count + group];
      const std::size_t count = slot;
      slot = position;
      position += count;
    }
  }
  group_starts[group_count] = position;

  team.run([&](unsigned part) {
    std::size_t* const slots = next.data() + std::size_t{part} * group_count;
    Line* const part_lines = lines.data() + std::size_t{part} * group_count;
    std::uint8_t* const part_filled =
        filled.data() + std::size_t{part} * group_count;
    share(part, [&](std::span<const std::uint32_t> values) {
      for (const std::uint32_t value : values) {
        const std::size_t group = value >> group_shift;
        Line& line = part_lines[group];
        line.values[part_filled[group]++] = value;
        if (part_filled[group] == line_values) {
          std::memcpy(scratch + slots[group], line.values, sizeof line);
          slots[group] += line_values;
          part_filled[group] = 0;
        }
      }
    });
    for (std::size_t group = 0; group < group_count; ++group) {
      std::memcpy(scratch + slots[group], part_lines[group].values,
                  part_filled[group] * sizeof(std::uint32_t));
    }
  });

  // Groups handed out one at a time, so that a crowded group does not
  // hold back a thread's share of the rest.
  std::atomic<std::size_t> next_group = 0;
  team.run([&](unsigned part) {
    std::uint64_t* const bitmap =
        bitmaps.data() + std::size_t{part} * group_words;
    std::uint64_t added = 0;
    for (std::size_t group = next_group++; group < group_count;
         group = next_group++) {
      const std::uint32_t* const begin = scratch + group_starts[group];
      const std::uint32_t* const end = scratch + group_starts[group + 1];
      for (const std::uint32_t* value = begin; value != end; ++value) {
        std::uint64_t& word = bitmap[(*value >> 6) & (group_words - 1)];
        const unsigned bit = *value & 63;
        added += ~word >> bit & 1;
        word |= std::uint64_t{1} << bit;
      }
      // Cleared where it was set: cheaper than the whole bitmap when the
      // group is small, and the words are still in the cache.
      for (const std::uint32_t* value = begin; value != end; ++value) {
        bitmap[(*value >> 6) & (group_words - 1)] = 0;
      }
    }
    part_added[part] = added;
  });
  std::uint64_t distinct = 0;
  for (const std::uint64_t added : part_added) {
    distinct += added;
  }
  return distinct;
}
