// TextParser on a table of texts, in any pieces and on several threads.
#include "text_codec/text_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "parse_text.h"
#include "text_model.h"

namespace {

using text_model::Reading;

// Teams of their own: one thread, whatever the machine's CPUs, and four.
Team& team_of(unsigned threads) {
  static Team one(1);
  static Team four(4);
  return threads == 1 ? one : four;
}

// Blocks read on one thread; and from 16 bytes on in four parts, in turn
// on the calling thread and on four threads, their values copied into the
// store or left in their runs, as encode into a file takes them: the
// parts' reading on texts of a few lines.
struct Way {
  const char* name;
  TextParser::Tuning tuning;
};
std::vector<Way> ways() {
  return {{"one thread", {TextParser::default_part_minimum, &team_of(1)}},
          {"parts in turn", {16, &team_of(4), 1}},
          {"four threads", {16, &team_of(4)}},
          {"runs taken, in turn",
           {.part_minimum = 16,
            .team = &team_of(4),
            .most_threads = 1,
            .runs_taken = true}},
          {"runs taken, four threads",
           {.part_minimum = 16, .team = &team_of(4), .runs_taken = true}}};
}

// Parses `text` handed over in pieces of `piece` bytes (0: all at once).
Reading parse(const std::string& text, std::size_t piece,
              const TextParser::Tuning& tuning = ways()[0].tuning) {
  const std::size_t pieces[] = {piece};
  const test_support::ParsedText parsed = test_support::parse_text(
      text, tuning, piece == 0 ? std::span<const std::size_t>() : pieces);
  EXPECT_TRUE(parsed.consistent);
  return parsed.reading;
}

void expect_same(const Reading& actual, const Reading& expected) {
  EXPECT_EQ(actual.problem, expected.problem);
  EXPECT_EQ(actual.values, expected.values);
  EXPECT_EQ(actual.reference, expected.reference);
}

struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::uint32_t> values;
  std::optional<std::uint32_t> reference;
  const char* problem;  // the whole message; nullptr: the text is good
};

class TextParserTable : public testing::TestWithParam<TextCase> {};

// Whatever the sizes of the pieces the text comes in, on one thread or
// several, with any build of the number scan, the same values, reference
// and message; and the plain model reads the row the same way, which is
// what the fuzzer relies on.
TEST_P(TextParserTable, ReadsTheSameInAnyPieces) {
  const TextCase& row = GetParam();
  auto check = [&row](const Reading& parsed) {
    if (row.problem != nullptr) {
      EXPECT_EQ(parsed.problem, row.problem);
      return;
    }
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.values, row.values);
    EXPECT_EQ(parsed.reference, row.reference);
  };
  {
    SCOPED_TRACE("the model");
    check(text_model::read(row.text));
  }
  for (const NumberScanVariant& variant : number_scan_variants()) {
    if (!variant.supported()) {
      continue;
    }
    for (Way way : ways()) {
      way.tuning.scan = variant.scan;
      for (const std::size_t piece : {0U, 1U, 2U, 3U, 5U, 7U, 100U}) {
        SCOPED_TRACE(std::string(variant.name) + " scan, " + way.name +
                     ", pieces of " + std::to_string(piece));
        check(parse(row.text, piece, way.tuning));
      }
    }
  }
}

const std::string long_zeros = std::string(300, '0') + "1";

// Long enough for the word-wise path, which reads 64-byte windows: numbers
// of every length, blanks of every kind, and then `tail`.
std::string many_numbers(const std::string& tail) {
  std::string text;
  for (int round = 0; round < 6; ++round) {
    text += "0 7 42\t999\r\n1234 56789 1000000 87654321 123456789\n";
    text += "4294967295  0000000001\v4000000000\f18\n";
  }
  return text + tail;
}

std::vector<std::uint32_t> many_values(std::vector<std::uint32_t> tail) {
  std::vector<std::uint32_t> values;
  for (int round = 0; round < 6; ++round) {
    values.insert(values.end(), {0, 7, 42, 999, 1234, 56789, 1000000, 87654321,
                                 123456789, 4294967295U, 1, 4000000000U, 18});
  }
  values.insert(values.end(), tail.begin(), tail.end());
  return values;
}
// Digits and then a letter: the token is cut in the message.
const std::string long_garbage = std::string(100, '7') + "a";

INSTANTIATE_TEST_SUITE_P(
    Table, TextParserTable,
    testing::Values(
        TextCase{"plain", "5 7\n# a comment 9\n  5\n", {5, 7, 5}, {}, nullptr},
        TextCase{"as_decode_writes",
                 "# count 3\n5\n7\n5\n# reference 2\n",
                 {5, 7, 5},
                 2,
                 nullptr},
        TextCase{"no_values_largest_reference",
                 "# count 0\n# reference 4294967295\n",
                 {},
                 4294967295U,
                 nullptr},
        TextCase{"blanks_after_the_numbers_no_last_line_end",
                 "# count 2 \t\r\n1\r\n2\n# reference 0099  ",
                 {1, 2},
                 99,
                 nullptr},
        TextCase{"reference_without_count", "# reference 5\n", {}, 5, nullptr},
        TextCase{"comments_that_look_alike",
                 "# count of apples\n#count 1\n# count  1\n# count 1x\n"
                 " # count 9\n# counts 4\n#\n# reference\n1 # count 5\n"
                 "2 # reference 3\n",
                 {1, 2},
                 {},
                 nullptr},
        TextCase{"comment_ends_a_token",
                 "0#x\n4294967295 0\r\n",
                 {0, 4294967295U, 0},
                 {},
                 nullptr},
        TextCase{"leading_zeros_any_length", long_zeros, {1}, {}, nullptr},
        TextCase{"many_numbers",
                 many_numbers("00000000000012 5 # x 6\n9"),
                 many_values({12, 5, 9}),
                 {},
                 nullptr},
        TextCase{"many_numbers_then_reference", many_numbers("# reference 3\n"),
                 many_values({}), 3, nullptr},
        TextCase{"many_numbers_then_too_large",
                 many_numbers("1\n4294967296\n" + many_numbers("")),
                 {},
                 {},
                 "line 20: '4294967296' is above 4294967295"},
        TextCase{"many_numbers_then_garbage",
                 many_numbers("12x3"),
                 {},
                 {},
                 "line 19: '12x' is not a decimal number"},
        TextCase{"count_disagrees",
                 "# count 3\n1\n2\n",
                 {},
                 {},
                 "'# count 3' on line 1, but the text holds 2 values"},
        TextCase{"count_disagrees_by_one",
                 "# count 0\n7\n",
                 {},
                 {},
                 "'# count 0' on line 1, but the text holds 1 value"},
        TextCase{"count_after_a_value",
                 "1\n# count 1\n",
                 {},
                 {},
                 "line 2: '# count' after the first value; the count comes "
                 "before the values"},
        TextCase{"count_after_reference",
                 "# reference 1\n# count 0\n",
                 {},
                 {},
                 "line 2: '# count' after the '# reference' line; the count "
                 "comes before the values"},
        TextCase{"second_count",
                 "# count 1\n# count 1\n1",
                 {},
                 {},
                 "line 2: a second '# count' line (the first is on line 1)"},
        TextCase{"second_reference",
                 "1\n# reference 1\n\n# reference 1\n",
                 {},
                 {},
                 "line 4: a second '# reference' line (the first is on line "
                 "2)"},
        TextCase{"value_after_reference",
                 "1\n# reference 1\n2\n",
                 {},
                 {},
                 "line 3: a value after the '# reference' line (line 2); the "
                 "reference comes after the last value"},
        TextCase{"count_too_large",
                 "# count 4294967296\n",
                 {},
                 {},
                 "line 1: '# count' takes a number from 0 to 4294967295; "
                 "found '4294967296'"},
        // The number is shown as a value token is: its first 40 bytes.
        TextCase{"reference_too_long",
                 "1\n# reference 123456789012345678901234567890123456789012345 "
                 "\n",
                 {},
                 {},
                 "line 2: '# reference' takes a number from 0 to 4294967295; "
                 "found '1234567890123456789012345678901234567890'..."},
        TextCase{"negative",
                 "5\n7 -7\n",
                 {},
                 {},
                 "line 2: '-7' is negative; values are unsigned"},
        TextCase{"too_large",
                 "4294967296",
                 {},
                 {},
                 "line 1: '4294967296' is above 4294967295"},
        TextCase{"nul_inside",
                 std::string("1\0"
                             "2",
                             3),
                 {},
                 {},
                 "line 1: '1\\x00' is not a decimal number"},
        TextCase{"terminal_controls",
                 "\x1b[31m\xff",
                 {},
                 {},
                 "line 1: '\\x1b' is not a decimal number"},
        TextCase{"long_garbage_is_cut",
                 "1\n2\n" + long_garbage,
                 {},
                 {},
                 "line 3: '7777777777777777777777777777777777777777'... is not "
                 "a decimal number"},
        // The first byte that no number can hold stops the reading there,
        // whatever comes after it.
        TextCase{"stops_at_the_first_bad_byte",
                 "1 2\n3 4x" + many_numbers(""),
                 {},
                 {},
                 "line 2: '4x' is not a decimal number"},
        TextCase{
            "plus_sign", "+5\n", {}, {}, "line 1: '+' is not a decimal number"},
        TextCase{"minus_sign_alone",
                 "1 - 2\n",
                 {},
                 {},
                 "line 1: '-' is not a decimal number"},
        TextCase{"two_minus_signs",
                 "--5\n",
                 {},
                 {},
                 "line 1: '--' is not a decimal number"},
        TextCase{"negative_then_a_letter",
                 "-5x\n",
                 {},
                 {},
                 "line 1: '-5x' is not a decimal number"},
        TextCase{"minus_inside",
                 "12-3\n",
                 {},
                 {},
                 "line 1: '12-' is not a decimal number"},
        TextCase{"bad_bytes_in_comments",
                 std::string("1 # \0x\xff\n# count 1 \0\n2 #-\n", 25),
                 {1, 2},
                 {},
                 nullptr}),
    [](const testing::TestParamInfo<TextCase>& row) { return row.param.name; });

// Blocks read on several threads in parts of 64 KiB give what one thread
// gives and what the model reads: the same values, or the same message
// with the same line number, wherever an unusual line falls.
TEST(TextParser, ThreadsReadLikeOne) {
  std::string plain;
  for (std::uint32_t i = 0; i < 60'000; ++i) {
    plain += std::to_string(i * 2654435761U) + (i % 7 == 0 ? " " : "\n");
  }
  for (const std::string insert :
       {"", "# a comment\n", "12x\n", "# reference 5\n", "# count 3\n",
        "4294967296\n", "1 # count 2\n"}) {
    for (const std::size_t at :
         {plain.size() / 9, plain.size() / 2, plain.size() - 30}) {
      const std::size_t line_end = plain.find('\n', at) + 1;
      const std::string text =
          plain.substr(0, line_end) + insert + plain.substr(line_end);
      SCOPED_TRACE(insert + " at " + std::to_string(line_end));
      const Reading one = parse(text, 0);
      expect_same(one, text_model::read(text));
      for (const std::size_t piece : {0U, 300'000U}) {
        for (const bool runs_taken : {false, true}) {
          expect_same(parse(text, piece,
                            {.part_minimum = std::size_t{64} << 10,
                             .team = &team_of(4),
                             .runs_taken = runs_taken}),
                      one);
        }
      }
    }
  }
}

// Blocks whose numbers fill several of the store's chunks and pages, read
// on four threads and copied into the store side by side, hold what one
// thread reads, in order: blocks of 12 MB (over a million values each)
// are copied beside the next block's scan, the last one's at the end;
// blocks of 3 MB are copied at once.
TEST(TextParser, ThreadsFillTheStoreAcrossItsChunksInOrder) {
  std::string text;
  for (std::uint32_t i = 0; i < 3'000'000; ++i) {
    text += std::to_string(i * 2654435761U) + "\n";
  }
  const Reading one = parse(text, 0);
  ASSERT_EQ(one.values.size(), 3'000'000U);
  for (const std::size_t piece : {0U, 3'000'000U, 12'000'000U}) {
    SCOPED_TRACE(piece);
    expect_same(
        parse(text, piece, {TextParser::default_part_minimum, &team_of(4)}),
        one);
  }
}

// The parts' room is made for text as dense as the first block's: where
// later text is denser (numbers of one or two digits after ten-digit
// ones), the rest of each part that outgrows its room is read in order,
// and the parts after it are given room for the densest text. The same
// values in order, wherever the dense text begins, held or left in runs.
TEST(TextParser, DenseTextOutgrowsThePartsRoom) {
  std::string sparse;
  std::string dense;
  for (std::uint32_t i = 0; i < 400'000; ++i) {
    sparse += std::to_string(i * 2654435761U) + "\n";
    dense += std::to_string(i % 100) + (i % 5 == 0 ? " " : "\n");
  }
  for (const std::string& text :
       {dense + dense, sparse + dense, dense + sparse}) {
    const Reading one = parse(text, 0);
    ASSERT_EQ(one.values.size(), 800'000U);
    for (const std::size_t piece : {0U, 1'500'000U}) {
      for (const bool runs_taken : {false, true}) {
        SCOPED_TRACE(std::to_string(piece) + (runs_taken ? ", runs" : ""));
        expect_same(parse(text, piece,
                          {.part_minimum = std::size_t{256} << 10,
                           .team = &team_of(4),
                           .runs_taken = runs_taken}),
                    one);
      }
    }
  }
}

// What is read in order while a block's values wait to be copied (the
// last part's tail, the next block's first line, a next block too small
// for parts or after a '# reference' line, a bad token) lands after them
// in the store, in order, as one thread reads it; so does a first line or
// a tail of more values than may wait, for which the copy is made at once.
TEST(TextParser, ReadsInOrderAfterHeldValues) {
  std::string numbers;
  for (std::uint32_t i = 0; i < 1'300'000; ++i) {
    numbers += std::to_string(i * 2654435761U) + "\n";
  }
  // More values than may wait for the copy, on one line.
  std::string long_line;
  for (std::uint32_t i = 0; i < 600'000; ++i) {
    long_line += std::to_string(i % 10) + " ";
  }
  long_line += "\n";
  // As many, each ended by a comment, so read one by one.
  std::string commented;
  for (std::uint32_t i = 0; i < 600'000; ++i) {
    commented += "7#\n";
  }
  // The first block ends where the line after the numbers starts.
  const struct {
    const char* name;
    std::string after;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"small block next", "17\n18\n", {numbers.size(), 3}},
      {"cut number next, read in parts",
       "123456\n" + numbers.substr(0, 2'200'000),
       {numbers.size() + 3}},
      {"reference next, a large block",
       "# reference 9\n" + std::string(2'200'000, '\n'),
       {numbers.size()}},
      {"bad token in the tail", "", {numbers.size() + 20}},
      {"a long first line next, read in parts",
       long_line + numbers.substr(0, 1'500'000),
       {numbers.size()}},
      {"a long tail after a comment",
       "# a comment\n" + long_line,
       {numbers.size() + 14 + long_line.size()}},
      {"a long tail of values each before a comment",
       commented,
       {numbers.size() + commented.size()}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string text = numbers + row.after;
    if (row.after.empty()) {
      text.insert(text.size() - 40, "12x\n");
    }
    const Reading one = parse(text, 0);
    expect_same(one, text_model::read(text));
    const test_support::ParsedText parsed = test_support::parse_text(
        text, {TextParser::default_part_minimum, &team_of(4)}, row.pieces);
    EXPECT_TRUE(parsed.consistent);
    expect_same(parsed.reading, one);
  }
}

// A block fed before the runs of the one before are taken is read in
// order, after them: nothing is lost or put out of order.
TEST(TextParser, ReadsABlockInOrderWhileRunsWait) {
  std::string first;
  std::string second;
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < 400; ++i) {
    (i < 200 ? first : second) += std::to_string(i * 2654435761U) + "\n";
    expected.push_back(i * 2654435761U);
  }
  ValueStore store;
  TextParser parser(
      store, {.part_minimum = 64, .team = &team_of(4), .runs_taken = true});
  for (const std::string* block : {&first, &second}) {
    ASSERT_FALSE(
        parser.feed({reinterpret_cast<const unsigned char*>(block->data()),
                     block->size()}));
  }
  ASSERT_FALSE(parser.finish());
  ValueRuns runs;
  parser.take_runs(runs);
  EXPECT_GT(runs.size(), 0U);  // the first block's, read in parts
  std::vector<std::uint32_t> values;
  runs.for_each(store, [&](std::span<const std::uint32_t> some) {
    values.insert(values.end(), some.begin(), some.end());
  });
  EXPECT_EQ(values, expected);
}

// The block that holds the first byte no number can hold says so: a
// reader need never wait for the next one, which may never come.
TEST(TextParser, TellsTheBadByteInItsOwnBlock) {
  for (const std::string& text : std::vector<std::string>{
           std::string("1 x"), std::string("1 2\n3\0", 6), many_numbers("12x"),
           "5\n-x", "# \xff comment\n7y", many_numbers("# a\n--")}) {
    for (const Way& way : ways()) {
      SCOPED_TRACE(text.substr(0, 20) + ", " + way.name);
      ValueStore store;
      TextParser parser(store, way.tuning);
      const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
      const std::string expected = text_model::read(text).problem;
      EXPECT_NE(expected, "");
      EXPECT_EQ(parser.feed({bytes, text.size()}).text(), expected);
    }
  }
}

}  // namespace
