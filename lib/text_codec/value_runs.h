// ValueRuns: a block's values where the parser's threads left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "text_codec/part_values.h"
#include "text_codec/value_store.h"

class TextParser;

// The values a TextParser's threads read from a block's parts, each part's
// where its thread put them, beside the store that holds what the parser
// read in order (the block's first line, what a part left): for a caller
// that writes each block out as it is parsed, and so needs no block's
// values once it is out (see TextParser::take_runs). Their memory is used
// again block after block.
class ValueRuns {
 public:
  // Visits the block's values in order, as spans: the store's up to where
  // the first run goes, that run, the store's on to where the next goes,
  // and so on, then the rest of the store's.
  template <typename Visit>
  void for_each(const ValueStore& store, Visit&& visit) const {
    std::uint64_t from = 0;
    for (std::size_t i = 0; i < used_; ++i) {
      store.for_each_between(from, runs_[i].at, visit);
      if (!runs_[i].values.empty()) {
        visit(runs_[i].values.values());
      }
      from = runs_[i].at;
    }
    store.for_each_between(from, store.size(), visit);
  }

  // The runs' values, the store's aside.
  [[nodiscard]] std::uint64_t size() const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < used_; ++i) {
      total += runs_[i].values.size();
    }
    return total;
  }

 private:
  friend class TextParser;

  struct Run {
    std::uint64_t at = 0;  // the store's position it goes before
    PartValues values;
  };
  std::vector<Run> runs_;  // those past used_ are kept for their memory
  std::size_t used_ = 0;
};
