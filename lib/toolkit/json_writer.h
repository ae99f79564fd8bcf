// JsonWriter: one JSON document built as text, for scripts to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Builds one JSON value, with the objects and arrays nested in it, as text:
// two spaces of indent a level, except that a container begun `one_line`
// is written on one line with all it holds (a record among thousands). The
// caller pairs begin and end and gives a key before each member of an
// object; the commas and the layout are the writer's.
//
// A string is written by json_string's rule (quote_value.h), whole; an
// unsigned integer exactly; a double as the shortest decimal that reads
// back as the same double, or null where JSON has no number for it
// (infinity, NaN).
class JsonWriter {
 public:
  void begin_object(bool one_line = false) { open('{', one_line); }
  void end_object() { close('}'); }
  void begin_array(bool one_line = false) { open('[', one_line); }
  void end_array() { close(']'); }

  // The key of the object's next member.
  void key(std::string_view name);

  void string(std::string_view text);
  void number(std::uint64_t value);
  void number(double value);
  void boolean(bool value);
  void null();

  // A key and its value in one call: a bool, an unsigned integer, a double
  // or text; or an optional one, null when it has none.
  template <typename Value>
  void member(std::string_view name, const Value& value) {
    key(name);
    write(value);
  }
  template <typename Value>
  void member(std::string_view name, const std::optional<Value>& value) {
    key(name);
    if (value) {
      write(*value);
    } else {
      null();
    }
  }
  // A string member, or null when `text` is empty (a file not given).
  void string_or_null(std::string_view name, std::string_view text);

  // The document, with a line end after it; the writer is empty again.
  std::string finish();

 private:
  struct Level {
    bool one_line;
    bool empty;
  };
  void open(char bracket, bool one_line);
  void close(char bracket);
  // What goes before a value: after a key nothing, else the comma after
  // the container's last value and the line break and indent.
  void separate();
  void new_line(std::size_t depth);
  template <typename Value>
  void write(const Value& value) {
    if constexpr (std::is_same_v<Value, bool>) {
      boolean(value);
    } else if constexpr (std::is_unsigned_v<Value>) {
      number(std::uint64_t{value});
    } else if constexpr (std::is_floating_point_v<Value>) {
      number(double{value});
    } else {
      string(value);
    }
  }

  std::string text_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};
