// Text tables and CSV fields: display widths, alignment, quoting.
#include "characterization/text_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DisplayWidth, CountsCharactersAndWideOnesTwice) {
  struct Case {
    const char* text;
    std::size_t width;
  };
  const Case cases[] = {
      {"", 0},
      {"cafx.u32", 8},
      {"caf\xc3\xa9.u32", 8},               // é: two bytes, one column
      {"\xe6\x97\xa5\xe6\x9c\xac.u32", 8},  // 日本: two columns each
      {"\xf0\x9f\x98\x80", 2},              // an emoji, four bytes
      {"b\xff.u32", 6},                     // not UTF-8: a byte a column
      {"\xe6\x97", 2},                      // a character cut short
      {"\xc0\xaf", 2},                      // overlong
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_width(c.text), c.width) << c.text;
  }
}

TEST(IsPrintableUtf8, RefusesControlsAndInvalidBytes) {
  EXPECT_TRUE(is_printable_utf8("caf\xc3\xa9 \xe6\x97\xa5.u32"));
  EXPECT_FALSE(is_printable_utf8("a\x1b[2J"));
  EXPECT_FALSE(is_printable_utf8("a\x7f"));
  EXPECT_FALSE(is_printable_utf8("a\xc2\x9b"));         // C1 control, CSI
  EXPECT_FALSE(is_printable_utf8("b\xff.u32"));         // not UTF-8
  EXPECT_FALSE(is_printable_utf8("\xed\xa0\x80"));      // a surrogate
  EXPECT_FALSE(is_printable_utf8("\xf4\x90\x80\x80"));  // past U+10FFFF
}

// Names of one width line up whatever their byte lengths.
TEST(TextTable, PadsByDisplayWidth) {
  TextTable table({"file", "count"});
  table.add_row({"caf\xc3\xa9.u32", "3"});
  table.add_row({"cafx.u32", "3"});
  table.add_row({"\xe6\x97\xa5\xe6\x9c\xac.u32", "3"});
  EXPECT_EQ(table.render(),
            "file      count\n"
            "caf\xc3\xa9.u32      3\n"
            "cafx.u32      3\n"
            "\xe6\x97\xa5\xe6\x9c\xac.u32      3\n");
}

TEST(TextTable, AlignsColumnsAndLetsNotesRunOn) {
  TextTable table({"shape", "distinct", "p5", "max"});
  table.add_row({"dense", "1", "1.00", "1.00"});
  table.add_row({"clusters4", "65536", "skipped: a note wider than columns"});
  table.add_row({"full", "16", "2.50", "64.00"});
  EXPECT_EQ(table.render(),
            "shape      distinct    p5    max\n"
            "dense             1  1.00   1.00\n"
            "clusters4     65536  skipped: a note wider than columns\n"
            "full             16  2.50  64.00\n");
}

TEST(TextTable, CsvFieldsAreQuotedOnlyWhenNeeded) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain name.u32", "plain name.u32"},
      {"a,b", "\"a,b\""},
      {"it's \"x\"", "\"it's \"\"x\"\"\""},
      {"line\nend", "\"line\nend\""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(csv_field(text), expected);
  }
}

}  // namespace
