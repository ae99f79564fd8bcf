// A plain model of range-estimate, for the differential test and fuzzer.
#pragma once

// What range-estimate must do with a given input, written as plainly as
// possible and sharing no code with the program: the differential test and
// the fuzzer check the real driver against it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace stream_model {

struct Expected {
  bool ok;             // success; otherwise one error line and no output
  std::string output;  // the two report lines when ok
};

inline std::uint64_t field(std::span<const unsigned char> bytes,
                           std::uint64_t index) {
  const unsigned char* p = bytes.data() + 4 * index;
  return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 |
         std::uint64_t{p[2]} << 16 | std::uint64_t{p[3]} << 24;
}

inline Expected expect(std::span<const unsigned char> bytes) {
  if (bytes.size() < 4) {
    return {false, ""};
  }
  const std::uint64_t count = field(bytes, 0);
  if (bytes.size() < 8 + 4 * count) {
    return {false, ""};
  }
  std::uint64_t least = UINT32_MAX;
  std::uint64_t greatest = 0;
  for (std::uint64_t i = 1; i <= count; ++i) {
    least = std::min(least, field(bytes, i));
    greatest = std::max(greatest, field(bytes, i));
  }
  const std::uint64_t estimate =
      count == 0 ? 0 : std::min(count, greatest - least + 1);
  return {true, "Out: " + std::to_string(estimate) + ".00\nCorrect: " +
                    std::to_string(field(bytes, count + 1)) + "\n"};
}

// Checks one run of the driver against the model; returns what is wrong,
// or an empty string.
inline std::string check(std::span<const unsigned char> bytes, int status,
                         const std::string& output, const std::string& errors) {
  const Expected expected = expect(bytes);
  if (expected.ok) {
    if (status != 0 || output != expected.output || !errors.empty()) {
      return "expected success with \"" + expected.output + "\", got status " +
             std::to_string(status) + ", output \"" + output + "\", errors \"" +
             errors + "\"";
    }
    return "";
  }
  const bool one_line = errors.starts_with("range-estimate: ") &&
                        errors.find('\n') == errors.size() - 1;
  if (status != 1 || !output.empty() || !one_line) {
    return "expected failure with one error line and no output, got status " +
           std::to_string(status) + ", output \"" + output + "\", errors \"" +
           errors + "\"";
  }
  return "";
}

}  // namespace stream_model
