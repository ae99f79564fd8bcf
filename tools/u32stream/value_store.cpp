/*
 * Counts distinct values by sorting each chunk in place, then merging the chunks through a heap of
 * cursors.
 */
#include "value_store.h"

#include <algorithm>
#include <queue>
#include <utility>

std::uint64_t ValueStore::sort_and_count_distinct() {
  // Each chunk sorted, then a k-way merge over the chunks' fronts: no copy
  // of the values, however many there are.
  using Cursor = std::pair<const std::uint32_t*, const std::uint32_t*>;
  // Reversed, since priority_queue keeps the largest on top and the merge needs the smallest.
  auto later = [](const Cursor& a, const Cursor& b) {
    return *a.first > *b.first;
  };
  std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> fronts(
      later);
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    // Only the last chunk can be part full.
    std::uint32_t* begin = chunks_[i].get();
    std::uint32_t* end =
        begin + (i + 1 == chunks_.size() ? used_ : chunk_values);
    std::sort(begin, end);
    if (begin != end) {
      fronts.emplace(begin, end);
    }
  }

  std::uint64_t distinct = 0;
  bool any = false;
  std::uint32_t last = 0;
  while (!fronts.empty()) {
    Cursor cursor = fronts.top();
    fronts.pop();
    // Equal values come out together: {1,3} and {1,2} give 1,1,2,3, so 3 distinct; `any` lets a
    // leading 0 count.
    if (!any || *cursor.first != last) {
      any = true;
      last = *cursor.first;
      ++distinct;
    }
    if (++cursor.first != cursor.second) {
      fronts.push(cursor);
    }
  }
  return distinct;
}
