// HeldGroups: held values grouped in place by their high bits.
#include "distinct_counting/held_groups.h"

#include <algorithm>
#include <optional>

#include "toolkit/team.h"

HeldGroups::HeldGroups(std::span<const std::span<std::uint32_t>> spans,
                       unsigned threads) {
  const std::size_t most = piece_values();
  std::size_t longest = 0;
  // `at`: where the span starts among the spans' values, or nullopt for
  // gathered_.
  auto cut = [&](std::span<std::uint32_t> span,
                 std::optional<std::uint64_t> at) {
    for (std::size_t offset = 0; offset < span.size(); offset += most) {
      const std::size_t size = std::min(most, span.size() - offset);
      pieces_.push_back(span.subspan(offset, size));
      piece_ends_.push_back(at ? *at + offset + size : 0);
      longest = std::max(longest, size);
    }
  };
  const std::size_t least = most / 16;
  std::size_t gathered = 0;
  for (const std::span<std::uint32_t> span : spans) {
    gathered += span.size() < least ? span.size() : 0;
  }
  gathered_.reserve(gathered);
  for (const std::span<std::uint32_t> span : spans) {
    if (span.size() < least) {
      gathered_.insert(gathered_.end(), span.begin(), span.end());
    }
  }
  cut(gathered_, std::nullopt);
  std::uint64_t at = 0;
  for (const std::span<std::uint32_t> span : spans) {
    if (span.size() >= least) {
      cut(span, at);
    }
    at += span.size();
  }
  threads_ = static_cast<unsigned>(
      std::clamp<std::size_t>(pieces_.size(), 1, std::max(threads, 1U)));
  scratch_values_ = longest;
  starts_ = std::make_unique_for_overwrite<std::uint32_t[]>(
      pieces_.size() * (value_regions::count() + 1));
  scratch_ = std::make_unique_for_overwrite<std::uint32_t[]>(threads_ *
                                                             scratch_values_);
  next_.resize(std::size_t{threads_} * value_regions::count());
  // Not cleared here, on the thread that writes the stream: each is
  // cleared by the thread that first marks in it (512 KiB each).
  bitmaps_ = std::make_unique_for_overwrite<std::uint64_t[]>(
      std::size_t{threads_} * value_regions::words());
  cleared_.resize(threads_);
  added_.resize(threads_);
}

void HeldGroups::group_within(std::uint64_t done) {
  const std::size_t first = grouped_;
  while (grouped_ < pieces_.size() && piece_ends_[grouped_] <= done) {
    ++grouped_;
  }
  Team::shared().run(
      static_cast<unsigned>(grouped_ - first),
      [this, first](unsigned part, unsigned thread) {
        const std::size_t piece = first + part;
        const std::span<std::uint32_t> values = pieces_[piece];
        std::uint32_t* const scratch =
            scratch_.get() + std::size_t{thread} * scratch_values_;
        value_regions::group_in_cache(
            values, scratch, starts(piece),
            next_.data() + std::size_t{thread} * value_regions::count());
        std::copy_n(scratch, values.size(), values.data());
      },
      threads_);
}

std::uint64_t HeldGroups::count() {
  group_within(~std::uint64_t{0});
  // A group at a time to whichever thread is free, so that a crowded group
  // does not hold back a thread's share of the rest; every thread, since
  // each core's caches and memory requests add to the pace.
  Team::shared().run(
      static_cast<unsigned>(value_regions::count()),
      [this](unsigned group, unsigned thread) {
        std::uint64_t* const bitmap =
            bitmaps_.get() + std::size_t{thread} * value_regions::words();
        if (cleared_[thread] == 0) {
          std::fill_n(bitmap, value_regions::words(), std::uint64_t{0});
          cleared_[thread] = 1;
        }
        const std::uint64_t added = count_group(group, bitmap);
        added_[thread] += added;
      },
      threads_);
  std::uint64_t distinct = 0;
  for (const std::uint64_t some : added_) {
    distinct += some;
  }
  return distinct;
}

std::uint64_t HeldGroups::count_group(std::size_t group,
                                      std::uint64_t* bitmap) const {
  const std::size_t words = value_regions::words();
  std::uint64_t added = 0;
  std::size_t size = 0;
  auto in_group = [&](std::size_t piece) {
    const std::uint32_t* const at = starts(piece);
    return pieces_[piece].subspan(at[group], at[group + 1] - at[group]);
  };
  // A group's values lie in short runs all over the pieces, where the
  // hardware sees no stream to fetch ahead: the runs a few pieces on are
  // asked for while this one is marked.
  constexpr std::size_t pieces_ahead = 4;
  auto fetch = [&](std::size_t piece) {
    const std::span<const std::uint32_t> values = in_group(piece);
    for (std::size_t at = 0; at < values.size(); at += 16) {
      __builtin_prefetch(values.data() + at);
    }
  };
  for (std::size_t piece = 0; piece < std::min(pieces_ahead, pieces_.size());
       ++piece) {
    fetch(piece);
  }
  for (std::size_t piece = 0; piece < pieces_.size(); ++piece) {
    if (piece + pieces_ahead < pieces_.size()) {
      fetch(piece + pieces_ahead);
    }
    const std::span<const std::uint32_t> values = in_group(piece);
    size += values.size();
    added += value_regions::mark(bitmap, values);
  }
  // Cleared where it was set when the group is small, and whole when the
  // group is crowded: then that is the cheaper of the two.
  if (size > words / 4) {
    std::fill_n(bitmap, words, std::uint64_t{0});
    return added;
  }
  for (std::size_t piece = 0; piece < pieces_.size(); ++piece) {
    for (const std::uint32_t value : in_group(piece)) {
      bitmap[(value >> 6) & (words - 1)] = 0;
    }
  }
  return added;
}
