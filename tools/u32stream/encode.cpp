// u32stream encode: decimal numbers on standard input to a stream.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "commands.h"
#include "output_writer.h"
#include "platform.h"
#include "report.h"
#include "value_store.h"

namespace {

// Splits text into white-space separated tokens, dropping '#' comments,
// and turns each into a value; stops at the first bad token.
class NumberParser {
 public:
  explicit NumberParser(ValueStore& values) : values_(values) {}

  // False once a token was bad; the reason has been reported.
  bool feed(std::span<const unsigned char> text) {
    for (const unsigned char c : text) {
      if (in_comment_) {
        if (c == '\n') {
          in_comment_ = false;
          ++line_;
        }
      } else if (c == '#' || std::isspace(c) != 0) {
        if (!end_token()) {
          return false;
        }
        in_comment_ = c == '#';
        line_ += c == '\n' ? 1 : 0;
      } else {
        token_ += static_cast<char>(c);
      }
    }
    return true;
  }

  bool finish() { return end_token(); }

 private:
  bool end_token() {
    if (token_.empty()) {
      return true;
    }
    const bool digits = std::all_of(token_.begin(), token_.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    std::uint64_t value = 0;
    for (const char c : token_) {
      if (!digits || value > UINT32_MAX) {
        break;
      }
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    const char* problem = nullptr;
    if (!digits) {
      const bool negative =
          token_.size() > 1 && token_[0] == '-' &&
          std::all_of(token_.begin() + 1, token_.end(),
                      [](char c) { return c >= '0' && c <= '9'; });
      problem = negative ? "is negative; values are unsigned"
                         : "is not a decimal number";
    } else if (value > UINT32_MAX) {
      problem = "is above 4294967295";
    } else if (values_.size() == UINT32_MAX) {
      problem = "is one number more than a stream can hold (4294967295)";
    }
    if (problem != nullptr) {
      // Long garbage (a binary file, say) is cut short in the message.
      const bool cut = token_.size() > 40;
      report("line %llu: '%.40s%s' %s", line_, token_.c_str(), cut ? "..." : "",
             problem);
      return false;
    }
    values_.push_back(static_cast<std::uint32_t>(value));
    token_.clear();
    return true;
  }

  ValueStore& values_;
  std::string token_;
  unsigned long long line_ = 1;
  bool in_comment_ = false;
};

}  // namespace

int run_encode(std::optional<std::uint32_t> reference) {
  platform::prepare_standard_input();
  // The count comes first, so every value is held (4 bytes each) until the
  // input ends; nothing is written for bad input.
  ValueStore values;
  NumberParser parser(values);
  std::vector<unsigned char> block(std::size_t{1} << 20);
  for (;;) {
    const ReadResult read = platform::read_standard_input(block);
    if (read.error != 0) {
      report(read_error_text(read.error));
      return exit_failure;
    }
    if (read.size == 0) {
      break;
    }
    if (!parser.feed(std::span(block).first(read.size))) {
      return exit_failure;
    }
  }
  if (!parser.finish()) {
    return exit_failure;
  }

  platform::use_binary_standard_output();
  OutputWriter out;
  out.write_u32(static_cast<std::uint32_t>(values.size()));
  values.for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { out.write_u32s(chunk); });
  // The values are written; reordering them now counts the distinct ones
  // without a second copy.
  out.write_u32(
      reference ? *reference
                : static_cast<std::uint32_t>(values.sort_and_count_distinct()));
  return finish_output(out.finish());
}
