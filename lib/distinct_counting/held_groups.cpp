// HeldGroups: held values grouped by their high bits.
#include "distinct_counting/held_groups.h"

#include <algorithm>
#include <new>

#include "toolkit/tool_platform.h"

void HeldGroups::GiveBack::operator()(std::uint32_t* pages) const {
  tool_platform::release_pages(pages, size);
}

std::size_t HeldGroups::allocate_room(std::size_t count) {
  const std::size_t bytes =
      std::max<std::size_t>(count, 1) * sizeof(std::uint32_t);
  std::unique_ptr<std::uint32_t[], GiveBack> grouped(
      static_cast<std::uint32_t*>(tool_platform::allocate_pages(bytes)),
      GiveBack{bytes});
  if (!grouped) {
    throw std::bad_alloc();
  }
  Held held{count, std::move(grouped),
            std::make_unique_for_overwrite<std::uint32_t[]>(group_count() + 1)};
  held_.push_back(std::move(held));
  values_ += count;
  return held_.size() - 1;
}

void HeldGroups::group(std::size_t index, std::span<const std::uint32_t> values,
                       ScatterBuffer& scatter) {
  Held& held = held_[index];
  value_regions::group(values, held.grouped.get(), held.starts.get(), scatter);
}

std::span<const std::uint32_t> HeldGroups::in_group(const Held& held,
                                                    std::size_t group) {
  return {held.grouped.get() + held.starts[group],
          held.starts[group + 1] - held.starts[group]};
}

std::uint64_t HeldGroups::count_group(std::size_t group,
                                      std::uint64_t* bitmap) const {
  const std::size_t group_words = HeldGroups::group_words();
  std::uint64_t added = 0;
  std::size_t size = 0;
  for (const Held& held : held_) {
    const std::span<const std::uint32_t> values = in_group(held, group);
    size += values.size();
    added += value_regions::mark(bitmap, values);
  }
  // Cleared where it was set when the group is small, and whole when the
  // group is crowded: then that is the cheaper of the two.
  if (size > group_words / 4) {
    std::fill_n(bitmap, group_words, std::uint64_t{0});
    return added;
  }
  for (const Held& held : held_) {
    for (const std::uint32_t value : in_group(held, group)) {
      bitmap[(value >> 6) & (group_words - 1)] = 0;
    }
  }
  return added;
}

void HeldGroups::clear() {
  held_.clear();
  held_.shrink_to_fit();
  values_ = 0;
}
