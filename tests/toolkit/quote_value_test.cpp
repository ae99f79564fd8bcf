// Quoting and escaping of outside text in messages.
#include <gtest/gtest.h>

#include <string>

#include "quote_value.h"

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

}  // namespace
