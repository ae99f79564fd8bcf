// Arbitrary bytes through the in-process driver, whole and in reads of
// pseudo-random sizes, checked against the plain model; and every scan
// variant this CPU runs, checked against the plain loop on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/driver.h"
#include "src/scan_values.h"
#include "stream_model.h"
#include "test_support.h"

namespace {

// An empty problem means the run agreed with the model. Aborting is what makes the fuzzer keep the
// input as a finding.
void require(const std::string& problem, const char* where) {
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", where, problem.c_str());
    std::abort();
  }
}

// Replaces what output and errors held, so the caller can use the same two strings for its next
// run.
int run_driver(const test_support::Bytes& bytes,
               std::vector<std::size_t> chunks, std::size_t buffer_size,
               std::string& output, std::string& errors) {
  test_support::ChunkedSource source(bytes, std::move(chunks));
  test_support::CaptureSink out;
  test_support::CaptureSink err;
  std::vector<unsigned char> buffer(buffer_size);
  const int status = run(source, buffer, out, err);
  output = out.text();
  errors = err.text();
  return status;
}

void check_scan_variants(const std::uint8_t* data, std::size_t size) {
  // Up to three bytes at the end are left out: 11 bytes make 2 values. Under 4 bytes the count is
  // 0, and the variants must agree on that too.
  const std::size_t count = size / 4;
  RangeEstimator expected;
  expected.start(0);
  scan_values_plain(data, count, expected);
  for (const ScanVariant& variant : scan_variants()) {
    if (!variant.supported()) {
      continue;
    }
    RangeEstimator actual;
    actual.start(0);
    variant.function(data, count, actual);
    if (actual.minimum != expected.minimum ||
        actual.maximum != expected.maximum || actual.seen != expected.seen) {
      std::fprintf(stderr, "scan variant %s disagrees with the plain loop\n",
                   variant.name);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const test_support::Bytes bytes(data, data + size);
  std::string output;
  std::string errors;

  // The buffer holds 64 KiB, so a longer input still takes several reads.
  int status = run_driver(bytes, {}, 1 << 16, output, errors);
  require(stream_model::check(bytes, status, output, errors), "whole");

  // Read sizes from a hash of the input, so a finding replays exactly.
  std::uint64_t state = 0xCBF29CE484222325ULL;
  for (const std::uint8_t byte : bytes) {
    state = (state ^ byte) * 0x100000001B3ULL;
  }
  std::vector<std::size_t> chunks;
  for (int i = 0; i < 8; ++i) {
    // A linear congruential step; its low bits repeat with short periods, so the sizes are taken
    // from the high ones.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The remainder is 0 to 12, so a size is 1 to 13 and never 0. A remainder of 4 gives 5 bytes,
    // which cuts the second 4-byte field after its first byte.
    chunks.push_back(static_cast<std::size_t>(1 + (state >> 33) % 13));
  }
  // The buffer is 1 to 64 bytes, at times smaller than one field, so fields are split by the
  // buffer's end as well as by the reads.
  status = run_driver(bytes, chunks,
                      static_cast<std::size_t>(1 + (state >> 40) % 64), output,
                      errors);
  require(stream_model::check(bytes, status, output, errors), "split");

  check_scan_variants(data, size);
  return 0;
}
