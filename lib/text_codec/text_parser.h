// TextParser: the decimal text encode reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "number_scan.h"
#include "team.h"
#include "value_store.h"

// Reads the text `encode` takes, from blocks of any size: decimal numbers
// 0 to 4294967295 separated by white space, and '#' comments to the end of
// the line. Two kinds of line that `decode` writes say what they say: a
// line that is exactly "# count " or "# reference " followed by a decimal
// number and nothing but blanks. "# count" may stand once, before the first
// value; "# reference" once, after the last. Any other '#' line is a
// comment. Memory is constant per token, however long it is. Outside a
// comment, the first byte that cannot start or continue a number (neither
// a digit, nor a minus sign starting a token that may prove negative, nor
// white space or '#') is reported as soon as it is read: nothing after it
// is needed, so a reader never waits for more input to say so.
class TextParser {
 public:
  // Blocks of at least this many bytes are read on several threads: below
  // it, waking the team costs more than it saves.
  static constexpr std::size_t default_parallel_minimum = std::size_t{1} << 16;

  // When a block is split across threads, and across how many. The
  // defaults are encode's; tests and the fuzzer split blocks of a few
  // hundred bytes, to reach the threaded path with small texts.
  struct Tuning {
    unsigned threads = 0;  // 0: the shared team's size
    std::size_t parallel_minimum = default_parallel_minimum;
    // A team to read on instead of the shared one, so that a test can
    // have more threads than the machine's CPUs. It must outlive the parser.
    Team* team = nullptr;
    // The build of the number scan to use, so that tests and the fuzzer
    // run each; nullptr: the fastest this CPU runs.
    NumberScanFunction scan = nullptr;
  };

  // Large blocks are read in `threads` parts side by side on the shared
  // team; 0: the team's size.
  explicit TextParser(ValueStore& values, unsigned threads = 0);
  TextParser(ValueStore& values, const Tuning& tuning);
  ~TextParser();
  TextParser(const TextParser&) = delete;
  TextParser& operator=(const TextParser&) = delete;

  // Parses the block, appending its values. False once the text is bad;
  // problem() then says why.
  bool feed(std::span<const unsigned char> text);
  // Ends the text: the last token or line, and the count check.
  bool finish();

  [[nodiscard]] const std::string& problem() const { return problem_; }
  // Whether a "# count" line has been read.
  [[nodiscard]] bool has_count() const { return count_.has_value(); }
  // What a "# reference" line said, if there was one.
  [[nodiscard]] std::optional<std::uint32_t> reference() const {
    return reference_;
  }

 private:
  enum class State : std::uint8_t {
    line_start,  // at the start of a line, outside any token
    between,     // in a line, outside any token
    token,       // inside a token
    directive,   // in a '#' line that may yet be "# count N" or "# reference R"
    comment,     // in a comment, to the end of the line
  };

  bool feed_in_parallel(const unsigned char* begin, const unsigned char* end);
  bool feed_serial(const unsigned char* begin, const unsigned char* next,
                   const unsigned char* end);
  const unsigned char* take_numbers(const unsigned char* begin,
                                    const unsigned char* next,
                                    const unsigned char* end);
  void start_token(unsigned char c);
  void add_to_token(unsigned char c);
  [[nodiscard]] std::string quoted_token() const;
  bool not_a_number();
  bool end_token();
  void directive_byte(unsigned char c);
  bool end_directive();
  bool fail(std::string problem);

  // What one thread found in its piece of a block.
  struct alignas(64) Piece {  // a cache line of its own: no false sharing
    std::vector<std::uint32_t> values;
    NumberScan found;
  };

  ValueStore& values_;
  unsigned threads_;
  std::size_t parallel_minimum_;
  Team* team_;  // nullptr: the shared team
  NumberScanFunction scan_;
  std::vector<Piece> pieces_;
  State state_ = State::line_start;
  std::uint64_t line_ = 1;

  // The token being read: its value (past 4294967295 it stays just above),
  // its length and its first bytes for a message. It holds digits only, but
  // for a minus sign first: any other byte ends the text.
  std::uint64_t value_ = 0;
  std::size_t length_ = 0;
  char head_[41] = {};

  // The '#' line being matched: how much of "# count " or "# reference "
  // it has matched, and the number and blanks after.
  const char* keyword_ = nullptr;  // the prefix being matched
  std::size_t matched_ = 0;
  std::size_t number_digits_ = 0;
  bool after_number_ = false;  // only blanks may follow

  std::uint64_t taken_ = 0;  // values so far
  std::optional<std::uint32_t> count_;
  std::uint64_t count_line_ = 0;
  std::optional<std::uint32_t> reference_;
  std::uint64_t reference_line_ = 0;
  std::string problem_;
};
