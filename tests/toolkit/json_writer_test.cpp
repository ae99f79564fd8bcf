// The JSON writer's layout, numbers and nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "toolkit/json_writer.h"

namespace {

// Each document as the calls build it and the text it must be.
TEST(JsonWriter, WritesDocumentsLaidOutByLevel) {
  // build makes its calls on a fresh writer; text is all that finish returns, with the newline it
  // puts at the end.
  struct Row {
    const char* what;
    std::function<void(JsonWriter&)> build;
    std::string text;
  };
  const Row rows[] = {
      {"empty object",
       [](JsonWriter& j) {
         j.begin_object();
         j.end_object();
       },
       "{}\n"},
      {"members, indented",
       [](JsonWriter& j) {
         j.begin_object();
         // member writes a key and its value in one call, while key leaves the value to the next
         // call, as with null below.
         j.member("count", std::uint32_t{3});
         j.member("name", "a\"b");
         j.member("yes", true);
         j.key("none");
         j.null();
         j.end_object();
       },
       "{\n  \"count\": 3,\n  \"name\": \"a\\\"b\",\n  \"yes\": true,\n"
       "  \"none\": null\n}\n"},
      {"nested, empty array inside",
       [](JsonWriter& j) {
         j.begin_object();
         j.key("outer");
         j.begin_object();
         j.key("list");
         // Each open level indents by two spaces, so "list" stands four in. An empty array closes
         // on its own line as [] at any depth shown here.
         j.begin_array();
         j.end_array();
         j.end_object();
         j.end_object();
       },
       "{\n  \"outer\": {\n    \"list\": []\n  }\n}\n"},
      {"one-line records in an array, their insides one line too",
       [](JsonWriter& j) {
         j.begin_array();
         for (std::uint64_t i = 0; i < 2; ++i) {
           // true asks for one line. The array begun inside without it follows suit, while the
           // records still get a line each from the outer array.
           j.begin_object(true);
           j.member("i", i);
           j.key("pair");
           j.begin_array();
           j.number(i);
           j.boolean(false);
           j.end_array();
           j.end_object();
         }
         j.end_array();
       },
       "[\n  {\"i\": 0, \"pair\": [0, false]},\n"
       "  {\"i\": 1, \"pair\": [1, false]}\n]\n"},
      {"string or null, optional or null",
       [](JsonWriter& j) {
         j.begin_object(true);
         // An empty string becomes null here, not "", just as an empty optional does below.
         j.string_or_null("csv", "");
         j.string_or_null("json", "out.json");
         j.member("none", std::optional<double>{});
         j.member("some", std::optional{std::uint32_t{4}});
         j.end_object();
       },
       "{\"csv\": null, \"json\": \"out.json\", \"none\": null, "
       "\"some\": 4}\n"},
      {"a bare value", [](JsonWriter& j) { j.string("x\n"); },
       "\"x\\u000a\"\n"},
  };
  for (const Row& row : rows) {
    JsonWriter writer;
    row.build(writer);
    EXPECT_EQ(writer.finish(), row.text) << row.what;
  }
}

TEST(JsonWriter, WritesNumbersExactlyOrAsShortestRoundTrip) {
  struct Row {
    double value;
    const char* text;
  };
  // A whole number is written without a point, and 1.0 / 3.0 with just the digits needed to read
  // the same double back. JSON has no infinity or NaN, so both become null.
  const Row doubles[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e-7, "1e-07"},
      {4294967296.0, "4294967296"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Row& row : doubles) {
    JsonWriter writer;
    writer.number(row.value);
    EXPECT_EQ(writer.finish(), std::string(row.text) + "\n") << row.text;
  }
  // The largest 64-bit value does not fit a double exactly: going through one would round it up to
  // 18446744073709551616, so this row shows that integers keep their own digits.
  JsonWriter writer;
  writer.number(std::uint64_t{18446744073709551615U});
  EXPECT_EQ(writer.finish(), "18446744073709551615\n");
}

// A finished writer starts the next document afresh.
TEST(JsonWriter, FinishEmptiesTheWriter) {
  // The same writer is used twice on purpose: a comma, indent or level left from the array would
  // show up beside "true".
  JsonWriter writer;
  writer.begin_array();
  writer.number(std::uint64_t{1});
  writer.end_array();
  EXPECT_EQ(writer.finish(), "[\n  1\n]\n");
  writer.boolean(true);
  EXPECT_EQ(writer.finish(), "true\n");
}

// An object left open is caught by finish, and an end without a beginning at the call itself. Each
// case has its own writer, so the first failure cannot affect the second.
TEST(JsonWriter, RefusesUnbalancedDocuments) {
  JsonWriter open;
  open.begin_object();
  EXPECT_THROW((void)open.finish(), std::logic_error);
  JsonWriter closed;
  EXPECT_THROW(closed.end_array(), std::logic_error);
}

}  // namespace
