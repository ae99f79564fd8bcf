// JsonWriter: one JSON document built as text, for scripts to read.
#include "toolkit/json_writer.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "toolkit/quote_value.h"

// The key takes the comma and indent that its value would otherwise get; `after_key_` then makes
// the value's own separate() add nothing, so the value stays on the key's line.
void JsonWriter::key(std::string_view name) {
  separate();
  text_ += json_string(name);
  text_ += ": ";
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  text_ += json_string(text);
}

void JsonWriter::number(std::uint64_t value) {
  separate();
  text_ += std::to_string(value);
}

void JsonWriter::number(double value) {
  // Checked before separate(), since null() calls it too and a second call would add a stray
  // comma.
  if (!std::isfinite(value)) {
    null();
    return;
  }
  separate();
  // The shortest form that reads back as `value`, in the C locale's digits.
  char digits[32];
  const std::to_chars_result end =
      std::to_chars(std::begin(digits), std::end(digits), value);
  if (end.ec != std::errc()) {
    throw std::logic_error("a double does not fit 32 characters");
  }
  text_.append(digits, end.ptr);
}

void JsonWriter::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  text_ += "null";
}

void JsonWriter::string_or_null(std::string_view name, std::string_view text) {
  key(name);
  if (text.empty()) {
    null();
  } else {
    string(text);
  }
}

std::string JsonWriter::finish() {
  // A key still waiting for its value counts as unfinished too.
  if (!levels_.empty() || after_key_) {
    throw std::logic_error("a JSON document finished inside a container");
  }
  text_ += '\n';
  std::string done;
  done.swap(text_);
  return done;
}

void JsonWriter::open(char bracket, bool one_line) {
  separate();
  text_ += bracket;
  // The separator above belongs to the parent, so it comes before the new level is pushed. A
  // container inside a one-line one is one-line whatever its caller asked, or its line breaks
  // would split the parent's line.
  const bool within_one_line = !levels_.empty() && levels_.back().one_line;
  levels_.push_back({one_line || within_one_line, true});
}

void JsonWriter::close(char bracket) {
  if (levels_.empty()) {
    throw std::logic_error("a JSON container closed that was not open");
  }
  const Level level = levels_.back();
  levels_.pop_back();
  // The level is popped first, so the bracket gets the parent's indent. An empty container closes
  // at once, as "[]".
  if (!level.empty && !level.one_line) {
    new_line(levels_.size());
  }
  text_ += bracket;
}

void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) {
    return;
  }
  // For the values 1 and 2, a one-line array gives "[1, 2]"; otherwise each goes on its own line,
  // with the comma ending the line before.
  Level& level = levels_.back();
  if (!level.empty) {
    text_ += ',';
  }
  if (level.one_line) {
    if (!level.empty) {
      text_ += ' ';
    }
  } else {
    new_line(levels_.size());
  }
  level.empty = false;
}

void JsonWriter::new_line(std::size_t depth) {
  text_ += '\n';
  text_.append(2 * depth, ' ');
}
