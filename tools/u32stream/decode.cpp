// u32stream decode: a stream to text that `encode` reads back.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "commands.h"
#include "field_reader.h"
#include "platform.h"
#include "report.h"

namespace {

// Text output in large blocks; keeps the first write error.
class TextWriter {
 public:
  TextWriter() : buffer_(std::size_t{1} << 20) {}

  // One line: prefix (a few characters), value, line end.
  void line(std::string_view prefix, std::uint32_t value) {
    if (buffer_.size() - used_ < 64) {
      flush();
    }
    char* next = buffer_.data() + used_;
    std::memcpy(next, prefix.data(), prefix.size());
    next = std::to_chars(next + prefix.size(), next + 63, value).ptr;
    *next++ = '\n';
    used_ = static_cast<std::size_t>(next - buffer_.data());
  }

  int finish() {
    flush();
    return error_;
  }

 private:
  void flush() {
    if (used_ > 0 && error_ == 0 &&
        std::fwrite(buffer_.data(), 1, used_, stdout) != used_) {
      error_ = errno != 0 ? errno : EIO;
    }
    used_ = 0;
  }

  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace

int run_decode() {
  platform::prepare_standard_input();
  FieldReader reader;
  StreamHeader header;
  StreamPosition position{};
  // Held until the reference has been read, so a short stream prints
  // nothing.
  std::vector<std::uint32_t> values;
  if (!read_stream(reader, header, position,
                   [&](std::uint32_t value) { values.push_back(value); })) {
    return report_read_failure(reader.error(), position);
  }
  const std::uint64_t trailing = reader.skip_to_end();
  if (reader.error() != 0) {
    return report_read_failure(reader.error(), position);
  }
  if (trailing > 0) {
    report("warning: ignored %llu byte%s after the reference",
           static_cast<unsigned long long>(trailing), trailing == 1 ? "" : "s");
  }

  TextWriter out;
  out.line("# count ", header.value_count);
  for (const std::uint32_t value : values) {
    out.line("", value);
  }
  out.line("# reference ", header.reference);
  return finish_output(out.finish());
}
