// DistinctCounter: exact counts of distinct 32-bit values.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "distinct_counting/low_halves.h"
#include "distinct_counting/value_regions.h"
#include "problem/problem.h"
#include "toolkit/side_thread.h"
#include "toolkit/system_pages.h"

// Counts distinct unsigned 32-bit values exactly, in at most a 512 MiB
// bitmap (one bit per possible value) and three fixed blocks, whatever the
// number of values. Values are gathered into the block; a stream that fits
// in one block is sorted there and never needs the bitmap. Past that the
// block's values go into the bitmap in parts on the shared team: each part
// groups a slice of the block by region (see value_regions.h), then each
// marks the values of its own regions from every slice, so no two parts
// write the same word. When the number of values is known before the
// first (expect()) and their low halves take no more room than the bitmap,
// each part keeps its regions' values as low halves instead (see
// LowHalves), counted bucket by bucket in cache at the end. With more than
// one thread, a full block is marked
// on a side thread's team job while the caller fills the next, so that
// reading the values and marking them overlap, on as few of the team's
// threads as keep pace with the caller; the bitmap's pages are
// written first, each region's huge page by the one thread that marks it,
// so that no page is read before it is written (which would map the
// shared zero page, then copy it) and no thread waits on another's fault. Since
// the side thread runs team jobs while the caller waits for it, a counter is
// not fed from within a part of a team job.
class DistinctCounter {
 public:
  // Values gathered before they go to the bitmap: the block and its
  // grouped copy (8 bytes a value) take a quarter of the shared cache, so
  // that they stay there while the parts group and mark them, and at least
  // 2^16 values, at most 2^22, so that the team's threads are woken rarely
  // and a small stream takes little memory. A stream of no more never needs
  // the bitmap.
  static std::size_t block_capacity();

  // The work runs on at most `parts` of the team's threads, 0 being the
  // team's size.
  explicit DistinctCounter(unsigned parts = 0);
  ~DistinctCounter();
  DistinctCounter(const DistinctCounter&) = delete;
  DistinctCounter& operator=(const DistinctCounter&) = delete;

  // At most `values` values are to be added, said before the first: up to
  // 234,881,024 (7 * 2^25) they are then kept in 2 bytes each and counted
  // in cache, in no more memory than the bitmap's and a sixteenth of its
  // memory traffic. Should more come, those kept go into the bitmap and the
  // rest follow.
  void expect(std::uint64_t values) { expected_ = values; }

  // A problem when the bitmap cannot be had; every later call then
  // returns it again.
  Problem add(std::span<const std::uint32_t> values);
  // `count` values, 4 bytes each, least significant byte first.
  Problem add_encoded(const unsigned char* bytes, std::size_t count);

  // The number of distinct values added, into `distinct`; call once, at
  // the end. The bitmap and the threads are given back.
  Problem count(std::uint64_t& distinct);

 private:
  // Runs work(), which throws std::bad_alloc when memory cannot be had,
  // unless a problem came before; the problem, kept.
  template <typename Work>
  Problem guarded(const Work& work);
  // What was being had when memory ran out, for the problem's text.
  enum class Room { block, halves, bitmap, marking };
  [[nodiscard]] std::string room_text() const;
  // What add(), add_encoded() and count() do.
  void put(std::span<const std::uint32_t> values);
  void put_encoded(const unsigned char* bytes, std::size_t count);
  [[nodiscard]] std::uint64_t marked();
  // Hands the full block over to be marked, or marks it here.
  void mark_block();
  // The low halves or the bitmap, and the room to fill them, had at the
  // first full block; the marker started where there are threads for it.
  void prepare();
  void prepare_bitmap();
  // The low halves kept so far into the bitmap, which takes the rest.
  void spill();
  [[nodiscard]] std::uint64_t counted_halves();
  // The marker's loop: each block handed over, marked.
  void mark_handed();
  // Waits until the block handed over, if any, is marked; whether it was
  // still being marked.
  bool wait_for_marker();
  void stop_marker();
  // Marks `count` values of `values` on up to `threads` of the team's.
  void mark(const std::uint32_t* values, std::size_t count, unsigned threads);
  [[nodiscard]] std::size_t slice_begin(unsigned slice) const;
  std::uint32_t* slice_starts(unsigned slice);
  void group_slice(unsigned slice);
  void mark_part(unsigned part);

  unsigned parts_;
  // The parts the bitmap's regions are marked in (see mark_block()).
  unsigned marking_parts_;
  std::vector<std::uint32_t> block_;  // had at the first value added
  std::size_t used_ = 0;
  // The values being marked, and how many: the block handed to the
  // marker, or block_ itself.
  const std::uint32_t* marking_ = nullptr;
  std::size_t marking_count_ = 0;
  std::vector<std::uint32_t> handed_block_;  // had with the marker
  // The block's values grouped by region, slice by slice, where each
  // slice's regions start (value_regions::count + 1 for each slice, from
  // the slice's start), and each slice's scatter buffer: had with the
  // bitmap.
  unsigned slices_ = 1;
  // The blocks are grouped in 256 regions of 2^24 values: a region's part
  // of the bitmap is one 2 MiB huge page, which only the part owning the
  // region faults; the 256 scatter lines of the grouping and a region's
  // 256 buckets' last lines each take 16 KiB, within a core's first-level
  // cache.
  static constexpr unsigned shift_ = 24;
  static constexpr std::size_t regions() {
    return std::size_t{1} << (32 - shift_);
  }
  // Whether each region's part of the bitmap has been written yet: by the
  // part that owns it, before its first value is marked.
  std::vector<std::uint8_t> region_written_;
  std::vector<std::uint32_t> grouped_;
  std::vector<std::uint32_t> region_starts_;
  std::vector<value_regions::ScatterBuffer> scatter_by_slice_;
  bool prepared_ = false;
  std::uint64_t expected_ = ~std::uint64_t{0};  // unknown
  std::uint64_t kept_ = 0;                      // values handed to halves_
  std::unique_ptr<LowHalves> halves_;
  SystemPages<std::uint64_t> bitmap_;
  // Bits each part has set in the bitmap, so far, or counted in the low
  // halves' buckets.
  std::vector<std::uint64_t> part_added_;
  Problem problem_;
  Room room_ = Room::block;
  // The marker's state, under marker_mutex_: a block handed over and not
  // yet marked, and whether the marker is to stop.
  std::mutex marker_mutex_;
  std::condition_variable marker_changed_;
  bool handed_ = false;
  // The threads the block handed over is marked on (see mark_block()).
  unsigned pace_ = 1;
  bool stopping_ = false;
  SideThread marker_;  // last: joined before the rest goes
};
