// Problem: what every library function that can fail returns.
#pragma once

#include <string>
#include <utility>

// Empty when all went well; otherwise the words of one error line, without
// the program's name ("line 3: '-7' is negative"), ready for report().
// A function that can fail returns one; a value it makes goes out through
// a parameter, so no result is ever read from a failed call.
class [[nodiscard]] Problem {
 public:
  Problem() = default;
  explicit Problem(std::string text) : text_(std::move(text)) {}

  // True when something went wrong.
  explicit operator bool() const { return !text_.empty(); }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};
