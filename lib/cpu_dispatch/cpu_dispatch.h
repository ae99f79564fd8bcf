// Which build of a piece of vector code this CPU runs.
#pragma once

#include <span>

// The one check of the CPU's features and the one choice among the builds
// of a piece of code, for every piece that has vector builds. A piece
// lists its builds as plain value types, each with a `level`, plain first,
// widest last, and asks fastest() for the one to run.
namespace cpu_dispatch {

// The instruction sets vector code is built for; each level runs all that
// the ones before it run.
enum class Level : unsigned char {
  plain,   // the baseline every CPU of the target runs
  avx2,    // 32-byte vectors
  avx512,  // AVX-512 F and BW: 64-byte vectors, of bytes as of words
};

// The widest level this CPU and its operating system run (the check also
// asks whether the system saves the wider registers), of those this build
// has vector code for: plain where it has none.
Level widest_level();

// Whether this CPU runs code built for `level`.
inline bool runs(Level level) { return level <= widest_level(); }

// The widest of `variants`, listed plain first, that this CPU runs.
template <typename Variant>
const Variant& fastest(std::span<const Variant> variants) {
  const Level widest = widest_level();
  for (auto it = variants.rbegin(); it != variants.rend(); ++it) {
    if (it->level <= widest) {
      return *it;
    }
  }
  return variants.front();
}

}  // namespace cpu_dispatch
