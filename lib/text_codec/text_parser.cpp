// TextParser: the decimal text encode reads, in pieces on the team.
#include "text_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "byte_classes.h"
#include "quote_value.h"

namespace {

constexpr std::uint64_t u32_max = UINT32_MAX;

using byte_classes::Class;
using byte_classes::classes;
using enum byte_classes::Class;

constexpr std::string_view count_keyword = "# count ";
constexpr std::string_view reference_keyword = "# reference ";

// A decimal digit added to a number that stays just above 4294967295 once
// past it, so that no length of digits overflows.
constexpr std::uint64_t add_digit(std::uint64_t value, unsigned char c) {
  const std::uint64_t next = value * 10 + (c - '0');
  return next > u32_max ? u32_max + 1 : next;
}

// Plain numbers read by `scan` (see NumberScanFunction), passed to
// append() a bufferful at a time.
template <typename Append>
NumberScan scan_numbers(NumberScanFunction scan, const unsigned char* begin,
                        const unsigned char* next, const unsigned char* limit,
                        const unsigned char* end, std::uint64_t capacity,
                        Append&& append) {
  std::array<std::uint32_t, 1024> buffer;
  NumberScan total{next, 0, 0, false, false, false};
  for (;;) {
    const NumberScan part =
        scan(begin, total.stop, limit, end, capacity - total.values, buffer);
    append(std::span<const std::uint32_t>(
        buffer.data(), static_cast<std::size_t>(part.values)));
    total.stop = part.stop;
    total.values += part.values;
    total.lines += part.lines;
    if (part.separated) {
      total.separated = true;
      total.line_start = part.line_start;
    }
    if (!part.full) {
      return total;
    }
  }
}

std::string at_line(std::uint64_t line) {
  return "line " + std::to_string(line) + ": ";
}

}  // namespace

TextParser::TextParser(ValueStore& values, unsigned threads)
    : TextParser(values, Tuning{threads, default_parallel_minimum}) {}

// The threaded path reads the block's first line on its own, looking for
// its end from the ninth byte on: smaller blocks are always read here.
TextParser::TextParser(ValueStore& values, const Tuning& tuning)
    : values_(values),
      threads_(tuning.threads == 0 ? Team::shared().size() : tuning.threads),
      parallel_minimum_(std::max(tuning.parallel_minimum, std::size_t{9})),
      team_(tuning.team),
      scan_(tuning.scan != nullptr ? tuning.scan : fastest_number_scan()) {}

TextParser::~TextParser() = default;

bool TextParser::feed(std::span<const unsigned char> text) {
  if (!problem_.empty()) {
    return false;
  }
  const unsigned char* const begin = text.data();
  const unsigned char* const end = begin + text.size();
  if (text.size() >= parallel_minimum_ && threads_ > 1 && !reference_ &&
      taken_ < u32_max - text.size()) {
    return feed_in_parallel(begin, end);
  }
  return feed_serial(begin, begin, end);
}

bool TextParser::feed_in_parallel(const unsigned char* begin,
                                  const unsigned char* end) {
  // The text split into one piece a thread, each ending after a line end,
  // so every piece starts where a number may; the threads read the plain
  // numbers of their pieces side by side. Whatever a thread leaves (the
  // tail of the last piece, or from a comment or a bad token on) is read
  // here in order, and where that changes what the later pieces mean (a
  // '# reference' line, a problem) their numbers are read again in order.
  pieces_.resize(threads_);
  // The first line is read here: it may end a token or comment that the
  // last block began, and the threads read a number from the word that
  // ends with it, which the block's first number does not have.
  const void* first_end =
      std::memchr(begin + 8, '\n', static_cast<std::size_t>(end - begin - 8));
  if (first_end == nullptr) {
    return feed_serial(begin, begin, end);
  }
  const auto* const first = static_cast<const unsigned char*>(first_end) + 1;
  if (!feed_serial(begin, begin, first)) {
    return false;
  }
  if (reference_) {
    return feed_serial(begin, first, end);
  }
  const auto size = static_cast<std::size_t>(end - first);
  std::vector<const unsigned char*> bounds(threads_ + 1, end);
  bounds[0] = first;
  for (unsigned part = 1; part < threads_; ++part) {
    const unsigned char* split =
        std::max(first + size / threads_ * part, bounds[part - 1]);
    const void* line_end =
        std::memchr(split, '\n', static_cast<std::size_t>(end - split));
    bounds[part] = line_end == nullptr
                       ? end
                       : static_cast<const unsigned char*>(line_end) + 1;
  }
  // Room for every number a piece can hold (each takes two bytes at the
  // least) is made on this thread, so that the threads never allocate.
  for (unsigned part = 0; part < threads_; ++part) {
    pieces_[part].values.clear();
    pieces_[part].values.reserve(
        static_cast<std::size_t>(bounds[part + 1] - bounds[part]) / 2 + 1);
  }
  Team& team = team_ != nullptr ? *team_ : Team::shared();
  team.run(threads_, [&](unsigned part) {
    Piece& piece = pieces_[part];
    piece.found = scan_numbers(
        scan_, begin, bounds[part], bounds[part + 1], end, u32_max,
        [&piece](std::span<const std::uint32_t> found) {
          piece.values.insert(piece.values.end(), found.begin(), found.end());
        });
  });
  for (unsigned part = 0; part < threads_; ++part) {
    const Piece& piece = pieces_[part];
    values_.append(piece.values);
    taken_ += piece.values.size();
    line_ += piece.found.lines;
    if (piece.found.separated) {
      state_ = piece.found.line_start ? State::line_start : State::between;
    }
    const unsigned char* const piece_end = bounds[part + 1];
    if (piece.found.stop != piece_end) {
      if (!feed_serial(begin, piece.found.stop, piece_end)) {
        return false;
      }
      if (reference_ && part + 1 < threads_) {
        return feed_serial(begin, piece_end, end);
      }
    }
  }
  return true;
}

bool TextParser::feed_serial(const unsigned char* begin,
                             const unsigned char* next,
                             const unsigned char* const end) {
  while (next < end) {
    if (state_ == State::line_start || state_ == State::between) {
      next = take_numbers(begin, next, end);
      if (next == end) {
        break;
      }
    }
    const unsigned char c = *next++;
    const Class kind = classes[c];
    switch (state_) {
      case State::token:
        if (kind == digit) {
          // Most bytes of most inputs: the digits of a number.
          value_ = add_digit(value_, c);
          if (length_ < sizeof head_) {
            head_[length_] = static_cast<char>(c);
          }
          ++length_;
          continue;
        }
        if (kind == other) {
          // No byte after it can make the token a number: said now, with
          // nothing more read, whether or not more input ever comes.
          add_to_token(c);
          return not_a_number();
        }
        if (!end_token()) {
          return false;
        }
        break;
      case State::line_start:
      case State::between:
        if (kind == digit || c == '-') {
          start_token(c);
          continue;
        }
        if (kind == other) {
          start_token(c);
          return not_a_number();
        }
        if (kind == hash && state_ == State::line_start) {
          state_ = State::directive;
          keyword_ = nullptr;
          matched_ = 1;
          number_digits_ = 0;
          after_number_ = false;
          value_ = 0;
          continue;
        }
        break;
      case State::directive:
        if (kind != newline) {
          directive_byte(c);
          continue;
        }
        if (!end_directive()) {
          return false;
        }
        break;
      case State::comment:
        break;
    }
    // A byte that ends a token or a line, or passes between tokens.
    if (kind == newline) {
      ++line_;
      state_ = State::line_start;
    } else if (kind == hash) {
      state_ = State::comment;
    } else if (state_ != State::comment) {
      state_ = State::between;
    }
  }
  return true;
}

const unsigned char* TextParser::take_numbers(const unsigned char* begin,
                                              const unsigned char* next,
                                              const unsigned char* end) {
  if (reference_) {
    return next;
  }
  const NumberScan found =
      scan_numbers(scan_, begin, next, end, end, u32_max - taken_,
                   [this](std::span<const std::uint32_t> values) {
                     values_.append(values);
                   });
  taken_ += found.values;
  line_ += found.lines;
  if (found.separated) {
    state_ = found.line_start ? State::line_start : State::between;
  }
  return found.stop;
}

void TextParser::start_token(unsigned char c) {
  state_ = State::token;
  value_ = classes[c] == digit ? add_digit(0, c) : 0;
  length_ = 0;
  add_to_token(c);
}

void TextParser::add_to_token(unsigned char c) {
  if (length_ < sizeof head_) {
    head_[length_] = static_cast<char>(c);
  }
  ++length_;
}

std::string TextParser::quoted_token() const {
  return quote_value({head_, std::min(length_, sizeof head_)});
}

bool TextParser::not_a_number() {
  return fail(at_line(line_) + quoted_token() + " is not a decimal number");
}

bool TextParser::end_token() {
  state_ = State::between;
  if (head_[0] == '-') {
    // A minus sign and nothing but digits after it.
    if (length_ == 1) {
      return not_a_number();
    }
    return fail(at_line(line_) + quoted_token() +
                " is negative; values are unsigned");
  }
  if (value_ > u32_max) {
    return fail(at_line(line_) + quoted_token() + " is above 4294967295");
  }
  if (reference_) {
    return fail(at_line(line_) + "a value after the '# reference' line (line " +
                std::to_string(reference_line_) +
                "); the reference comes after the last value");
  }
  if (taken_ == u32_max) {
    return fail(at_line(line_) + quoted_token() +
                " is one number more than a stream can hold (4294967295)");
  }
  values_.push_back(static_cast<std::uint32_t>(value_));
  ++taken_;
  return true;
}

void TextParser::directive_byte(unsigned char c) {
  if (keyword_ == nullptr && matched_ == 2) {
    keyword_ = c == 'c'   ? count_keyword.data()
               : c == 'r' ? reference_keyword.data()
                          : nullptr;
  }
  const std::string_view keyword =
      keyword_ == nullptr ? std::string_view("# ") : std::string_view(keyword_);
  if (matched_ < keyword.size()) {
    if (keyword[matched_] == static_cast<char>(c)) {
      ++matched_;
      return;
    }
  } else if (keyword_ != nullptr) {
    const Class kind = classes[c];
    if (kind == digit && !after_number_) {
      value_ = add_digit(value_, c);
      ++number_digits_;
      return;
    }
    if (kind == blank && c != '\v' && c != '\f' && number_digits_ > 0) {
      after_number_ = true;
      return;
    }
  }
  // Not such a line after all: a comment.
  state_ = State::comment;
}

bool TextParser::end_directive() {
  const std::string_view keyword =
      keyword_ == nullptr ? std::string_view() : std::string_view(keyword_);
  if (keyword.empty() || matched_ < keyword.size() || number_digits_ == 0) {
    return true;  // a comment line that began like one
  }
  if (value_ > u32_max) {
    const char* name = keyword == count_keyword ? "'# count'" : "'# reference'";
    return fail(at_line(line_) + name + " takes a number from 0 to 4294967295");
  }
  const auto value = static_cast<std::uint32_t>(value_);
  if (keyword == count_keyword) {
    if (count_) {
      return fail(at_line(line_) +
                  "a second '# count' line (the first is on line " +
                  std::to_string(count_line_) + ")");
    }
    if (reference_ || taken_ > 0) {
      return fail(at_line(line_) + "'# count' after " +
                  (reference_ ? "the '# reference' line" : "the first value") +
                  "; the count comes before the values");
    }
    count_ = value;
    count_line_ = line_;
    return true;
  }
  if (reference_) {
    return fail(at_line(line_) +
                "a second '# reference' line (the first is on line " +
                std::to_string(reference_line_) + ")");
  }
  reference_ = value;
  reference_line_ = line_;
  return true;
}

bool TextParser::finish() {
  if (!problem_.empty()) {
    return false;
  }
  if (state_ == State::token && !end_token()) {
    return false;
  }
  if (state_ == State::directive && !end_directive()) {
    return false;
  }
  state_ = State::between;
  if (count_ && *count_ != taken_) {
    return fail("'# count " + std::to_string(*count_) + "' on line " +
                std::to_string(count_line_) + ", but the text holds " +
                std::to_string(taken_) + (taken_ == 1 ? " value" : " values"));
  }
  return true;
}

bool TextParser::fail(std::string problem) {
  problem_ = std::move(problem);
  return false;
}
