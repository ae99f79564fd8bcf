// TextParser: the decimal text encode reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "problem/problem.h"
#include "text_codec/number_scan.h"
#include "text_codec/value_runs.h"
#include "text_codec/value_store.h"
#include "toolkit/team.h"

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
  // The least a block's part holds for a thread of its own: a block is
  // read in as many parts of at least this many bytes as the team has
  // threads, and one smaller than two parts on the calling thread alone.
  // A part's scan (about 0.65 ms a MiB) then outweighs waking a thread for
  // it (0.3 to 1 ms on a VM). A pipe's reads, a pipe buffer each (1 MiB at
  // most unless the system allows more), are so read on the calling
  // thread: with parts of 64 KiB every read woke the team
  // (docs/performance.md, "encode's blocks and parts"; bench/u32stream.sh,
  // case encode_pipe_reference).
  static constexpr std::size_t default_part_minimum = std::size_t{1} << 20;

  // How a block is split. The defaults are encode's; tests and the fuzzer
  // split blocks of a few hundred bytes, to reach the parts' reading with
  // small texts.
  struct Tuning {
    std::size_t part_minimum = default_part_minimum;
    // A team to read on instead of the shared one, its size the most parts
    // a block is read in. It must outlive the parser.
    Team* team = nullptr;
    // At most this many of the team's threads read a block's parts; 1:
    // the calling thread reads them in turn, the same reading without the
    // cost of waking the team (see Team::run).
    unsigned most_threads = ~0U;
    // The build of the number scan to use, so that tests and the fuzzer
    // run each; nullptr: the fastest this CPU runs.
    NumberScanFunction scan = nullptr;
    // The parts' values are left where their threads put them, for
    // take_runs() after each feed(), instead of held in the store: their
    // rooms serve block after block.
    bool runs_taken = false;
  };

  explicit TextParser(ValueStore& values);
  TextParser(ValueStore& values, const Tuning& tuning);
  ~TextParser();
  TextParser(const TextParser&) = delete;
  TextParser& operator=(const TextParser&) = delete;

  // Parses the block, appending its values; once the text is bad, says
  // why, then and at every call after.
  Problem feed(std::span<const unsigned char> text);
  // Ends the text: the last token or line, and the count check. The store
  // then holds every value.
  Problem finish();

  // With Tuning::runs_taken, after each feed(): the values its block's
  // parts gave, swapped into `runs` for those given last, which must be
  // done with (their memory is used again). Together with the store they
  // are the block's values in order (ValueRuns::for_each). A block fed
  // before the last one's runs are taken is read in order on this thread.
  void take_runs(ValueRuns& runs);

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

  Problem read_block(const unsigned char* begin, const unsigned char* end);
  Problem read_in_parts(const unsigned char* begin, const unsigned char* end,
                        unsigned parts);
  void split(const unsigned char* first, const unsigned char* end,
             unsigned parts);
  void scan_parts(const unsigned char* begin, const unsigned char* end);
  Problem take_parts(const unsigned char* begin, const unsigned char* end);
  Problem read_in_order(const unsigned char* begin, const unsigned char* next,
                        const unsigned char* end);
  const unsigned char* take_numbers(const unsigned char* begin,
                                    const unsigned char* next,
                                    const unsigned char* end);
  void start_token(unsigned char c);
  void add_to_token(unsigned char c);
  [[nodiscard]] std::string quoted_token() const;
  [[nodiscard]] Problem not_a_number() const;
  Problem end_token();
  void directive_byte(unsigned char c);
  Problem end_directive();
  Problem end_text();

  // What one thread found in its piece of a block.
  struct alignas(64) Piece {  // a cache line of its own: no false sharing
    PartValues values;
    NumberScan found;
  };

  ValueStore& values_;
  std::size_t part_minimum_;
  Team& team_;
  unsigned most_threads_;
  NumberScanFunction scan_;
  bool runs_taken_;
  std::vector<Piece> pieces_;
  // The bytes of text a piece's room holds a number for (see scan_parts);
  // 0 until the first block is read in parts.
  std::size_t piece_density_ = 0;
  // With runs_taken_: the pieces of the last block not yet taken, and the
  // store's position each goes before.
  unsigned runs_ = 0;
  std::vector<std::uint64_t> run_at_;
  // Where each piece begins, and the block's end.
  std::vector<const unsigned char*> bounds_;
  State state_ = State::line_start;
  std::uint64_t line_ = 1;

  // The token being read: its value (past 4294967295 it stays just above),
  // its length and its first bytes for a message. It holds digits only, but
  // for a minus sign first: any other byte ends the text. A '# count' or
  // '# reference' line keeps its number here too.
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
  Problem problem_;
};
