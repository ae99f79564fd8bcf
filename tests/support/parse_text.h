#pragma once

// A whole text through the real TextParser, handed over in pieces of
// chosen sizes, as a text_model::Reading to set beside the model's.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "text_codec/text_parser.h"
#include "text_model.h"

namespace test_support {

// What parse_text() found wrong in the parser itself, beside the reading.
struct ParsedText {
  text_model::Reading reading;
  bool consistent = false;  // whether finish() said again what feed() had said
};

// `pieces` are the sizes of the blocks, used in turn until the text ends;
// none: the text in one block. Feeding stops at the first problem, as
// encode's does. With tuning.runs_taken each block's values are taken
// after it, runs and store, as encode takes them to write them out.
inline ParsedText parse_text(std::string_view text,
                             const TextParser::Tuning& tuning,
                             std::span<const std::size_t> pieces = {}) {
  ValueStore store;
  TextParser parser(store, tuning);
  ParsedText parsed;
  ValueRuns runs;
  const auto take_block = [&] {
    if (tuning.runs_taken) {
      parser.take_runs(runs);
      runs.for_each(store, [&](std::span<const std::uint32_t> values) {
        parsed.reading.values.insert(parsed.reading.values.end(),
                                     values.begin(), values.end());
      });
      store.clear();
    }
  };
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  Problem fed;
  std::size_t next_piece = 0;
  for (std::size_t at = 0; !fed && at < text.size();) {
    std::size_t size = text.size() - at;
    if (!pieces.empty()) {
      size = std::min(size, std::max<std::size_t>(pieces[next_piece], 1));
      next_piece = (next_piece + 1) % pieces.size();
    }
    fed = parser.feed({bytes + at, size});
    take_block();
    at += size;
  }
  const Problem finished = parser.finish();
  take_block();
  parsed.consistent = !fed || finished.text() == fed.text();
  store.for_each_chunk([&](std::span<const std::uint32_t> chunk) {
    parsed.reading.values.insert(parsed.reading.values.end(), chunk.begin(),
                                 chunk.end());
  });
  parsed.reading.reference = parser.reference();
  parsed.reading.problem = finished.text();
  return parsed;
}

}  // namespace test_support
