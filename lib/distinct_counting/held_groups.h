// HeldGroups: held values grouped in place by their high bits and counted
// in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "distinct_counting/value_regions.h"

// The distinct values among values a caller holds and is done with the
// order of (encode, once the stream is written). Each piece of them is
// grouped by region (see value_regions.h) through a thread's scratch piece,
// which stays in cache, and copied back where it was; a group, one region's
// values over every piece, is then counted in a region's bitmap that stays
// in a core's cache. The memory is read and written in order, and none is
// had the values' size: only a scratch piece and a region's bitmap for each
// thread, and where each piece's groups start (a 256th of the values'
// size), so no page the kernel must clear for each value.
class HeldGroups {
 public:
  // The values of a piece: 256 on average in each group, so that a
  // group's values lie in runs of a kilobyte on average; 2^18 (1 MiB) with
  // 1,024 regions. Pieces of 2^16 took the same time (encode_counting,
  // every CPU).
  static std::size_t piece_values() { return value_regions::count() * 256; }

  // Room to count the values of `spans` on up to `threads` of the team's
  // threads, had now; throws std::bad_alloc when it cannot be had. The
  // spans must stay where they are until count(). Each span is cut into
  // pieces, its last shorter. Spans shorter than a sixteenth of a piece
  // are copied together now (4 bytes a value), since a piece of its own
  // would cost a table of where its groups start and a visit for every
  // group counted: few are expected (a ValueStore's first chunk, a part
  // whose thread stopped early at a comment); a parser thread's part of a
  // block is most of a piece, or more.
  HeldGroups(std::span<const std::span<std::uint32_t>> spans, unsigned threads);

  // Groups in place, on the team, the pieces not yet grouped among the
  // first `done` values of the spans (taken one after another), which the
  // caller is done with the order of. Allocates nothing.
  void group_within(std::uint64_t done);

  // The number of distinct values, the pieces left grouped first: every
  // value's order is then lost. Allocates nothing, so cannot fail. Call
  // once.
  std::uint64_t count();

 private:
  [[nodiscard]] std::uint32_t* starts(std::size_t piece) const {
    return starts_.get() + piece * (value_regions::count() + 1);
  }
  // The distinct values of group `group` over every piece, marked in
  // `bitmap` (value_regions::words() words, all zero), which is left all
  // zero again.
  std::uint64_t count_group(std::size_t group, std::uint64_t* bitmap) const;

  // The values copied together from the shortest spans: the first pieces,
  // grouped whenever.
  std::vector<std::uint32_t> gathered_;
  // The pieces, and where each ends among the spans' values (0 for those
  // of gathered_); the first `grouped_` are grouped.
  std::vector<std::span<std::uint32_t>> pieces_;
  std::vector<std::uint64_t> piece_ends_;
  std::size_t grouped_ = 0;
  unsigned threads_;
  std::size_t scratch_values_;  // a thread's scratch piece
  // Where each group starts in each piece, and one past the last.
  std::unique_ptr<std::uint32_t[]> starts_;
  std::unique_ptr<std::uint32_t[]> scratch_;  // threads_ scratch pieces
  std::vector<std::uint32_t> next_;  // each thread's places to group into
  std::unique_ptr<std::uint64_t[]> bitmaps_;  // threads_ region bitmaps
  std::vector<char> cleared_;  // whether each thread's bitmap is cleared yet
  std::vector<std::uint64_t> added_;  // bits each thread set
};
