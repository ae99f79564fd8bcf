// DistinctCounter: the bitmap of seen values, marked on the team.
#include "distinct_counting/distinct_counter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "src/stream_format.h"
#include "toolkit/team.h"
#include "toolkit/tool_platform.h"

namespace {

// One bit per possible value: 2^32 bits in 2^26 words, 512 MiB.
constexpr std::size_t bitmap_words = std::size_t{1} << 26;
constexpr std::size_t bitmap_bytes = bitmap_words * sizeof(std::uint64_t);

// Values marked a block at a time once past the first block: the block
// being filled, the one being marked and its grouped copy take 48 MiB, a
// tenth of the scratch the values are counted in, and make the team's jobs
// few (two a block), so that a thread held up by another process holds
// the others up rarely. The grouping reads and writes them in order; they
// need not stay in cache.
constexpr std::size_t marking_capacity = std::size_t{1} << 22;

// Each slice's run of a region holds this many values on average: enough
// for value_regions::mark to have its prefetches in flight.
constexpr std::size_t slice_run = 64;

// Scratch is written first in parts of a huge page, so that no two threads
// fault the same one; each small page of it is written, so that none is
// read first where huge pages are off.
constexpr std::size_t fault_part_bytes = std::size_t{2} << 20;
constexpr std::size_t small_page_bytes = 4096;

// A byte written in each small page of `pages`.
void write_each_page(std::span<unsigned char> pages) {
  for (std::size_t at = 0; at < pages.size(); at += small_page_bytes) {
    static_cast<volatile unsigned char*>(pages.data())[at] = 0;
  }
}

// Writes `pages` on up to `threads` of the team, before any is used.
void write_pages(std::span<unsigned char> pages, unsigned threads) {
  const auto parts = static_cast<unsigned>(
      (pages.size() + fault_part_bytes - 1) / fault_part_bytes);
  Team::shared().run(
      parts,
      [pages](unsigned part) {
        const std::size_t begin = std::size_t{part} * fault_part_bytes;
        write_each_page(pages.subspan(
            begin, std::min(pages.size() - begin, fault_part_bytes)));
      },
      threads);
}

}  // namespace

std::size_t DistinctCounter::block_capacity() {
  static const std::size_t capacity = std::bit_floor(std::clamp<std::size_t>(
      tool_platform::cache_bytes(3, std::size_t{32} << 20) / 32,
      std::size_t{1} << 16, std::size_t{1} << 22));
  return capacity;
}

// The bitmap's regions are marked in four parts a thread, handed out one at
// a time, so that a thread held up (by another process on its CPU) leaves
// its share to the others.
DistinctCounter::DistinctCounter(unsigned parts)
    : parts_(std::min(parts == 0 ? Team::shared().size() : parts,
                      Team::shared().threads())),
      marking_parts_(static_cast<unsigned>(
          std::min<std::size_t>(std::size_t{4} * parts_, regions()))),
      part_added_(marking_parts_) {}

DistinctCounter::~DistinctCounter() { stop_marker(); }

template <typename Work>
Problem DistinctCounter::guarded(const Work& work) {
  if (!problem_) {
    try {
      work();
    } catch (const std::bad_alloc&) {
      problem_ =
          Problem("out of memory counting distinct values, for " + room_text());
    }
  }
  return problem_;
}

std::string DistinctCounter::room_text() const {
  auto mib = [](std::uint64_t bytes) {
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) +
           " MiB";
  };
  const std::uint64_t value_bytes = sizeof(std::uint32_t);
  switch (room_) {
    case Room::block:
      return "the " + mib(block_capacity() * value_bytes) +
             " block the values are gathered in";
    case Room::halves:
      return "the low 2 bytes of each of the " + std::to_string(expected_) +
             " values the stream holds (" +
             mib(LowHalves::bytes_for(expected_)) + ")";
    case Room::bitmap:
      return "the " + mib(bitmap_bytes) + " bitmap of every 32-bit value";
    case Room::marking:
      break;
  }
  return "the two " +
         mib(std::max(marking_capacity, block_capacity()) * value_bytes) +
         " blocks the values are grouped through";
}

Problem DistinctCounter::add(std::span<const std::uint32_t> values) {
  return guarded([&] { put(values); });
}

Problem DistinctCounter::add_encoded(const unsigned char* bytes,
                                     std::size_t count) {
  return guarded([&] { put_encoded(bytes, count); });
}

Problem DistinctCounter::count(std::uint64_t& distinct) {
  return guarded([&] { distinct = marked(); });
}

void DistinctCounter::put(std::span<const std::uint32_t> values) {
  if (block_.empty() && !values.empty()) {
    block_.resize(block_capacity());
  }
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

void DistinctCounter::put_encoded(const unsigned char* bytes,
                                  std::size_t count) {
  if (block_.empty() && count > 0) {
    block_.resize(block_capacity());
  }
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
  if (!prepared_) {
    prepare();
    if (used_ < block_.size()) {
      return;
    }
  }
  if (halves_ != nullptr && kept_ + used_ > expected_) {
    spill();
  }
  kept_ += halves_ != nullptr ? used_ : 0;
  if (!marker_.started()) {
    mark(block_.data(), used_, parts_);
    used_ = 0;
    return;
  }
  // The marking is memory-bound, and every thread more it runs on costs
  // CPU time stalled on memory: the next block is marked on one thread more
  // when this one had to wait for the marking, on one fewer when it did
  // not, so that the marking keeps pace with the caller on about as few
  // threads as it takes (info, every CPU of the AMD EPYC family 25 model
  // 1: 0.83 of the CPU time, 1.05 of the wall time).
  const bool waited = wait_for_marker();
  {
    const std::lock_guard lock(marker_mutex_);
    pace_ = waited ? std::min(pace_ + 1, parts_) : std::max(pace_, 2U) - 1;
    block_.swap(handed_block_);
    marking_ = handed_block_.data();
    marking_count_ = used_;
    handed_ = true;
  }
  marker_changed_.notify_all();
  used_ = 0;
}

void DistinctCounter::prepare() {
  if (expected_ != ~std::uint64_t{0} &&
      LowHalves::bytes_for(expected_) <= bitmap_bytes) {
    room_ = Room::halves;
    halves_ = std::make_unique<LowHalves>(expected_);
    write_pages(halves_->pages(), parts_);
  } else {
    prepare_bitmap();
  }
  const std::size_t capacity = std::max(marking_capacity, block_capacity());
  room_ = Room::marking;
  block_.resize(capacity);
  grouped_.resize(capacity);
  prepared_ = true;
  pace_ = parts_;
  // Four slices a thread, handed out one at a time like the marking's
  // parts, few enough that each slice's run of a region has slice_run
  // values; on one thread one.
  const auto most_slices = static_cast<unsigned>(
      std::max<std::size_t>(capacity / (regions() * slice_run), 1));
  slices_ = parts_ == 1 ? 1 : std::min(most_slices, 4 * parts_);
  region_starts_.resize(std::size_t{slices_} * (regions() + 1));
  scatter_by_slice_.assign(slices_, value_regions::ScatterBuffer(regions()));
  // With a thread to spare, blocks are marked beside the caller's filling
  // of the next one; without one (or without the room for a second
  // block), here.
  if (parts_ > 1) {
    try {
      handed_block_.resize(capacity);
    } catch (const std::bad_alloc&) {
      return;
    }
    if (!marker_.start([this] { mark_handed(); })) {
      handed_block_ = {};
    }
  }
}

void DistinctCounter::prepare_bitmap() {
  room_ = Room::bitmap;
  bitmap_ = SystemPages<std::uint64_t>(bitmap_words);
  if (!bitmap_) {
    throw std::bad_alloc();
  }
  region_written_.assign(regions(), 0);
}

void DistinctCounter::spill() {
  wait_for_marker();
  prepare_bitmap();
  // Every bucket is marked: the whole bitmap written first, a huge page a
  // part.
  write_pages({reinterpret_cast<unsigned char*>(bitmap_.get()), bitmap_bytes},
              parts_);
  region_written_.assign(regions(), 1);
  // A bucket's bitmap is the bitmap's words for the values of that bucket.
  const LowHalves& halves = *halves_;
  std::uint64_t* const bitmap = bitmap_.get();
  Team::shared().run(
      marking_parts_,
      [&](unsigned part) {
        std::uint64_t added = 0;
        for (std::size_t bucket = LowHalves::buckets * part / marking_parts_;
             bucket < LowHalves::buckets * (part + 1) / marking_parts_;
             ++bucket) {
          added += halves.mark_bucket(
              bucket, bitmap + bucket * LowHalves::bucket_words);
        }
        part_added_[part] += added;
      },
      parts_);
  halves_.reset();
}

std::uint64_t DistinctCounter::counted_halves() {
  const LowHalves& halves = *halves_;
  Team::shared().run(
      marking_parts_,
      [&](unsigned part) {
        // Each part's bucket bitmap, on its own stack, in its core's
        // first-level cache; cleared after each bucket.
        std::uint64_t bitmap[LowHalves::bucket_words] = {};
        std::uint64_t added = 0;
        for (std::size_t bucket = LowHalves::buckets * part / marking_parts_;
             bucket < LowHalves::buckets * (part + 1) / marking_parts_;
             ++bucket) {
          added += halves.mark_bucket(bucket, bitmap);
          std::fill_n(bitmap, LowHalves::bucket_words, std::uint64_t{0});
        }
        part_added_[part] = added;
      },
      parts_);
  halves_.reset();
  std::uint64_t total = 0;
  for (const std::uint64_t added : part_added_) {
    total += added;
  }
  return total;
}

void DistinctCounter::mark_handed() {
  std::unique_lock lock(marker_mutex_);
  for (;;) {
    marker_changed_.wait(lock, [this] { return handed_ || stopping_; });
    if (!handed_) {
      return;
    }
    const std::uint32_t* const values = marking_;
    const std::size_t count = marking_count_;
    const unsigned threads = pace_;
    lock.unlock();
    mark(values, count, threads);
    lock.lock();
    handed_ = false;
    marker_changed_.notify_all();
  }
}

bool DistinctCounter::wait_for_marker() {
  std::unique_lock lock(marker_mutex_);
  const bool busy = handed_;
  marker_changed_.wait(lock, [this] { return !handed_; });
  return busy;
}

void DistinctCounter::stop_marker() {
  if (!marker_.started()) {
    return;
  }
  {
    const std::lock_guard lock(marker_mutex_);
    stopping_ = true;
  }
  marker_changed_.notify_all();
  marker_.join();
}

void DistinctCounter::mark(const std::uint32_t* values, std::size_t count,
                           unsigned threads) {
  marking_ = values;
  marking_count_ = count;
  Team& team = Team::shared();
  team.run(
      slices_, [this](unsigned slice) { group_slice(slice); }, threads);
  team.run(
      marking_parts_, [this](unsigned part) { mark_part(part); }, threads);
}

std::size_t DistinctCounter::slice_begin(unsigned slice) const {
  return marking_count_ * slice / slices_;
}

std::uint32_t* DistinctCounter::slice_starts(unsigned slice) {
  return region_starts_.data() + std::size_t{slice} * (regions() + 1);
}

void DistinctCounter::group_slice(unsigned slice) {
  // Slice `slice` of the block, copied into grouped_ at the same place with
  // its values grouped by region: one read and one write of each value,
  // where every thread filtering the whole block would read it once per
  // thread.
  const std::size_t begin = slice_begin(slice);
  const std::span<const std::uint32_t> values(marking_ + begin,
                                              slice_begin(slice + 1) - begin);
  value_regions::group(values, grouped_.data() + begin, slice_starts(slice),
                       scatter_by_slice_[slice], shift_);
}

void DistinctCounter::mark_part(unsigned part) {
  // The regions of part `part`, from every slice: no other part writes
  // their words, nor appends to their buckets, each region holding whole
  // buckets.
  const std::size_t first = regions() * part / marking_parts_;
  const std::size_t last = regions() * (part + 1) / marking_parts_;
  std::uint64_t added = 0;
  for (std::size_t region = first; region < last; ++region) {
    for (unsigned slice = 0; slice < slices_; ++slice) {
      const std::uint32_t* const starts = slice_starts(slice);
      const std::uint32_t* const grouped = grouped_.data() + slice_begin(slice);
      const std::span<const std::uint32_t> run(grouped + starts[region],
                                               grouped + starts[region + 1]);
      if (halves_ != nullptr) {
        halves_->append(run);
      } else if (!run.empty()) {
        constexpr std::size_t words = (std::size_t{1} << shift_) / 64;
        std::uint64_t* const region_words = bitmap_.get() + region * words;
        if (region_written_[region] == 0) {
          write_each_page({reinterpret_cast<unsigned char*>(region_words),
                           words * sizeof(std::uint64_t)});
          region_written_[region] = 1;
        }
        added += value_regions::mark(region_words, run, words);
      }
    }
  }
  // Each part's total is written by that part only.
  part_added_[part] += added;
}

std::uint64_t DistinctCounter::marked() {
  if (!prepared_) {
    const auto end = block_.begin() + static_cast<std::ptrdiff_t>(used_);
    std::sort(block_.begin(), end);
    return static_cast<std::uint64_t>(std::unique(block_.begin(), end) -
                                      block_.begin());
  }
  wait_for_marker();
  stop_marker();
  if (halves_ != nullptr && kept_ + used_ > expected_) {
    spill();
  }
  mark(block_.data(), used_, parts_);
  used_ = 0;
  if (halves_ != nullptr) {
    return counted_halves();
  }
  std::uint64_t total = 0;
  for (const std::uint64_t added : part_added_) {
    total += added;
  }
  // Given back at once, before the caller writes its report.
  bitmap_ = {};
  return total;
}
