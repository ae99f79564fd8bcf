// Arbitrary bytes as encode's text, read by the parser in blocks of
// pseudo-random sizes split into parts of a few hundred bytes, with every
// build of the number scan the CPU runs, and by the plain model; one build,
// picked by the input, also reads it whole, for half the inputs leaves the
// parts' values in runs, and for a fifth of the inputs
// reads its parts on several threads (the others read them in turn, the
// same reading without waking a team for every block). Any two readings
// that disagree on the values, the problem or the reference stop the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "parse_text.h"
#include "text_codec/text_parser.h"
#include "text_model.h"

namespace {

std::string shown(const text_model::Reading& reading) {
  std::string text = std::to_string(reading.values.size()) + " values [";
  for (std::size_t i = 0; i < reading.values.size() && i < 16; ++i) {
    if (i > 0) {
      text += ' ';
    }
    text += std::to_string(reading.values[i]);
  }
  text += reading.values.size() > 16 ? " ...]" : "]";
  text += reading.reference
              ? ", reference " + std::to_string(*reading.reference)
              : ", no reference";
  text += reading.problem.empty() ? ", good" : ", \"" + reading.problem + "\"";
  return text;
}

bool same(const text_model::Reading& a, const text_model::Reading& b) {
  return a.values == b.values && a.reference == b.reference &&
         a.problem == b.problem;
}

// Stops the run when the parser's reading `way` differs from the model's.
void check(const char* scan, const char* way,
           const test_support::ParsedText& parsed,
           const text_model::Reading& expected) {
  if (!parsed.consistent) {
    std::fprintf(stderr,
                 "%s scan, %s: finish() did not repeat feed()'s problem\n",
                 scan, way);
    std::abort();
  }
  if (!same(parsed.reading, expected)) {
    std::fprintf(stderr, "%s scan, %s\nparser: %s\nmodel:  %s\n", scan, way,
                 shown(parsed.reading).c_str(), shown(expected).c_str());
    std::abort();
  }
}

// FNV-1a of the input's bytes; a function of its own, which the fuzz
// build leaves without coverage (coverage_ignored.txt).
[[gnu::noinline]] std::uint64_t input_hash(const std::uint8_t* data,
                                           std::size_t size) {
  std::uint64_t state = 0xCBF29CE484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    state = (state ^ data[i]) * 0x100000001B3ULL;
  }
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const text_model::Reading expected = text_model::read(text);

  // The team's size, the parts' size, the build on threads and the block
  // sizes from a hash of the input, so a finding replays exactly.
  std::uint64_t state = input_hash(data, size);
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  // Pieces of a few hundred bytes: past the 75 a 64-byte window of numbers
  // needs, so that the threads do read some. The teams are started once:
  // threads started for every input would take most of the time.
  static Team teams[] = {Team(2), Team(3), Team(4), Team(5)};
  TextParser::Tuning tuning{static_cast<std::size_t>(16 + next() % 512),
                            &teams[next() % 4]};
  std::uint64_t variants = 0;
  for (const NumberScanVariant& variant : number_scan_variants()) {
    if (variant.supported()) {
      ++variants;
    }
  }
  // One build, picked by the input, also reads it whole; for a fifth of
  // the inputs it reads its blocks' parts on two or three of the team's
  // threads. Woken for every block of every input, the team took five
  // sixths of the time.
  const std::uint64_t picked = next() % variants;
  const unsigned threads =
      next() % 5 == 0 ? 2 + static_cast<unsigned>(next() % 2) : 1;
  // For half the inputs the picked build leaves the parts' values in runs,
  // as encode into a file takes them: how they are taken does not depend
  // on the build, and every build doing it cost a twentieth of the rate.
  const bool runs_taken = next() % 2 == 0;

  // Mostly blocks large enough for the threads, some of a few bytes: a
  // token, a comment or a '#' line cut anywhere.
  std::vector<std::size_t> pieces;
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t pick = next();
    pieces.push_back(
        static_cast<std::size_t>(1 + (pick % 3 == 0 ? pick % 7 : pick % 1500)));
  }

  // Each build of the number scan this CPU runs.
  std::uint64_t supported = 0;
  for (const NumberScanVariant& variant : number_scan_variants()) {
    if (!variant.supported()) {
      continue;
    }
    tuning.scan = variant.scan;
    const bool is_picked = supported++ == picked;
    tuning.runs_taken = is_picked && runs_taken;
    tuning.most_threads = is_picked ? threads : 1;
    const test_support::ParsedText blocks =
        test_support::parse_text(text, tuning, pieces);
    check(variant.name, "blocks", blocks, expected);
    // Whole, unless the first block held it all: the same reading.
    if (is_picked && pieces[0] < size) {
      tuning.most_threads = 1;
      check(variant.name, "whole", test_support::parse_text(text, tuning),
            expected);
    }
  }
  return 0;
}
