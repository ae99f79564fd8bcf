// Quoting and escaping of outside text in messages.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/quote_value.h"

namespace {

TEST(QuoteValue, EscapesWhatATerminalWouldInterpret) {
  EXPECT_EQ(quote_value("abc"), "'abc'");
  EXPECT_EQ(quote_value(std::string("1\0"
                                    "2",
                                    3)),
            "'1\\x002'");
  EXPECT_EQ(quote_value("\x1b[31m\xff'\\"), "'\\x1b[31m\\xff\\x27\\x5c'");
}

// For messages that quote their values already: only what a terminal
// would act on is escaped.
TEST(EscapeBytes, EscapesOnlyBytesOutsidePrintableAscii) {
  EXPECT_EQ(escape_bytes(std::string("a\0'\\\x1b\x80", 6)),
            "a\\x00'\\\\x1b\\x80");
}

TEST(QuoteValue, CutsLongTextAtTheLimit) {
  const std::string long_token(300, '0');
  EXPECT_EQ(quote_value(long_token), "'" + std::string(40, '0') + "'...");
  EXPECT_EQ(quote_value(std::string(40, '7')),
            "'" + std::string(40, '7') + "'");
}

// Any bytes give one valid JSON string, in valid UTF-8, from which the
// text comes back whole whenever it was valid UTF-8.
TEST(JsonString, EscapesWhatJsonNeedsAndWhatIsNotUtf8) {
  struct Row {
    std::string text;
    std::string json;
  };
  const Row rows[] = {
      {"", R"("")"},
      {"plain text.u32", R"("plain text.u32")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\streams\\a", R"("C:\\streams\\a")"},
      {"'single'", R"("'single'")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"tab\tline\nreturn\r", R"("tab\u0009line\u000areturn\u000d")"},
      {"\x1b[31m\x7f", R"("\u001b[31m\u007f")"},
      // Valid UTF-8 passes through: two, three and four bytes.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // C1 controls are valid UTF-8 but act on some terminals.
      {"\xc2\x85\xc2\x9f\xc2\xa0", "\"\\u0085\\u009f\xc2\xa0\""},
      // Bytes that are not UTF-8, one escape each: a stray continuation, a
      // lead cut short, an overlong form, a surrogate, past U+10FFFF.
      {"\x80", R"("\u0080")"},
      {"\xff\xfe", R"("\u00ff\u00fe")"},
      {"\xc3", R"("\u00c3")"},
      {"\xe2\x82x", R"("\u00e2\u0082x")"},
      {"\xc0\xaf", R"("\u00c0\u00af")"},
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
      {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(json_string(row.text), row.json) << escape_bytes(row.text);
  }
}

}  // namespace
