// Random streams through the in-process driver, in random read sizes,
// checked against the plain model of what the program must do.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/driver.h"
#include "stream_model.h"
#include "test_support.h"

namespace {

using test_support::Bytes;

// Runs 3000 random streams through run() in memory and has stream_model::check judge the status,
// output and error text; an empty answer means agreement. One generator with a fixed seed drives
// the values, the cuts or trailing bytes, the read sizes and the buffer size. Adding, removing or
// reordering a draw therefore changes the streams of later rounds.
std::uint32_t draw_value(int kind, std::mt19937_64& random) {
  const auto r = static_cast<std::uint32_t>(random());
  switch (kind) {
    case 0:
      return r;
    case 1:
      return r % 64;  // near 0
    case 2:
      // Gives 268435423 to 268435486, from 32 below the centre to 31 above it.
      return 268'435'455U - 32 + r % 64;  // around 0x0FFFFFFF
    case 3:
      return UINT32_MAX - r % 64;  // near the top
    case 4:
      return 123'456'789U;  // constant
    default:
      return (r & 1) != 0 ? 0 : UINT32_MAX;  // the whole range
  }
}

Bytes random_stream(std::mt19937_64& random) {
  const auto count = static_cast<std::uint32_t>(random() % 3000);
  const int kind = static_cast<int>(random() % 6);
  std::vector<std::uint32_t> values(count);
  for (std::uint32_t& value : values) {
    value = draw_value(kind, random);
  }
  Bytes bytes =
      test_support::make_stream(values, static_cast<std::uint32_t>(random()));
  switch (random() % 4) {
    case 0:  // cut anywhere
      // The + 1 lets the full size be drawn, so a cut may remove nothing, or everything when 0 is
      // drawn.
      bytes.resize(static_cast<std::size_t>(random() % (bytes.size() + 1)));
      break;
    case 1:  // trailing bytes
      for (std::uint64_t extra = random() % 9; extra > 0; --extra) {
        bytes.push_back(static_cast<unsigned char>(random()));
      }
      break;
    default:
      break;
  }
  return bytes;
}

std::string hex(const Bytes& bytes) {
  std::ostringstream out;
  out << std::hex;
  for (const unsigned char byte : bytes) {
    // std::hex prints 10 as a lone a; the leading 0 keeps two digits for each byte.
    out << (byte < 16 ? "0" : "") << static_cast<int>(byte);
  }
  return out.str();
}

TEST(Differential, DriverAgreesWithTheModel) {
  constexpr std::uint64_t seed = 20261220;
  std::mt19937_64 random(seed);
  for (int round = 0; round < 3000; ++round) {
    const Bytes bytes = random_stream(random);
    std::vector<std::size_t> chunks;
    for (std::uint64_t n = random() % 4; n > 0; --n) {
      chunks.push_back(static_cast<std::size_t>(1 + random() % 700));
    }
    // The buffer may be as small as 1 byte, less than a field, so run() has to carry a partly read
    // field from one read to the next.
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(1 + random() % 5000));
    test_support::ChunkedSource source(bytes, chunks);
    test_support::CaptureSink output;
    test_support::CaptureSink errors;
    const int status = run(source, buffer, output, errors);
    const std::string problem =
        stream_model::check(bytes, status, output.text(), errors.text());
    // Stops at the first disagreement. The chunk sizes are not printed; running the same seed up
    // to this round brings them back.
    ASSERT_EQ(problem, "") << "seed " << seed << ", round " << round
                           << ", buffer " << buffer.size() << ", stream "
                           << hex(bytes);
  }
}

}  // namespace
