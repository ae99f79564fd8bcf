// TextParser: the decimal text encode reads, in pieces on the team.
#include "text_codec/text_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "text_codec/byte_classes.h"
#include "toolkit/quote_value.h"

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

// The bytes of text to make a part's room for a number every: from the
// white space in the first 64 KiB from `begin`, which ends a number at
// most once a byte, with half as many numbers again to spare; from 2, the
// densest text, to 6, numbers of five digits or more.
std::size_t sampled_density(const unsigned char* begin,
                            const unsigned char* end) {
  const auto size =
      std::min(static_cast<std::size_t>(end - begin), std::size_t{64} << 10);
  std::size_t ends = 1;
  for (std::size_t at = 0; at < size; ++at) {
    const Class kind = classes[begin[at]];
    ends += kind == blank || kind == newline ? 1 : 0;
  }
  return std::clamp<std::size_t>(size * 2 / (ends * 3), 2, 6);
}

std::string at_line(std::uint64_t line) {
  return "line " + std::to_string(line) + ": ";
}

}  // namespace

TextParser::TextParser(ValueStore& values) : TextParser(values, Tuning{}) {}

// The parts' reading looks for the first line's end from the ninth byte
// on, and its parts begin after it.
TextParser::TextParser(ValueStore& values, const Tuning& tuning)
    : values_(values),
      part_minimum_(std::max(tuning.part_minimum, std::size_t{9})),
      team_(tuning.team != nullptr ? *tuning.team : Team::shared()),
      most_threads_(tuning.most_threads),
      scan_(tuning.scan != nullptr ? tuning.scan : fastest_number_scan()),
      runs_taken_(tuning.runs_taken) {}

TextParser::~TextParser() = default;

Problem TextParser::feed(std::span<const unsigned char> text) {
  if (!problem_) {
    problem_ = read_block(text.data(), text.data() + text.size());
  }
  return problem_;
}

Problem TextParser::read_block(const unsigned char* const begin,
                               const unsigned char* const end) {
  const auto size = static_cast<std::size_t>(end - begin);
  const auto parts = static_cast<unsigned>(
      std::min<std::size_t>(team_.size(), size / part_minimum_));
  if (parts > 1 && !reference_ && taken_ < u32_max - size && runs_ == 0) {
    return read_in_parts(begin, end, parts);
  }
  return read_in_order(begin, begin, end);
}

// The text split into parts, each ending after a line end, so that every
// part starts where a number may; the team's threads read the plain
// numbers of the parts side by side. Whatever a thread leaves (the tail of
// the last part, or from a comment or a bad token on) is read here in
// order, and where that changes what the later parts mean (a '# reference'
// line, a problem) their numbers are read again in order.
Problem TextParser::read_in_parts(const unsigned char* const begin,
                                  const unsigned char* const end,
                                  unsigned parts) {
  // The first line is read here: it may end a token or comment that the
  // last block began, and the threads read a number from the word that
  // ends with it, which the block's first number does not have.
  const void* first_end =
      std::memchr(begin + 8, '\n', static_cast<std::size_t>(end - begin - 8));
  if (first_end == nullptr) {
    return read_in_order(begin, begin, end);
  }
  const auto* const first = static_cast<const unsigned char*>(first_end) + 1;
  const std::uint64_t held_before = values_.size();
  if (Problem problem = read_in_order(begin, begin, first)) {
    return problem;
  }
  if (reference_) {
    return read_in_order(begin, first, end);
  }
  split(first, end, parts);
  try {
    scan_parts(begin, end);
  } catch (const std::bad_alloc&) {
    // The parts' rooms are where the store is to hold their values: past
    // the first block, a room not had is the store's room running out,
    // unless the values held take less than the block whose room it was.
    if (runs_taken_ || held_before == 0 ||
        held_before * sizeof(std::uint32_t) <
            static_cast<std::uint64_t>(end - begin)) {
      throw;
    }
    throw ValueStore::Full(values_.size());
  }
  return take_parts(begin, end);
}

// bounds_ for `parts` pieces of about the same size from `first` on, each
// but the last ending after a line end (or empty at the end).
void TextParser::split(const unsigned char* const first,
                       const unsigned char* const end, unsigned parts) {
  const auto size = static_cast<std::size_t>(end - first);
  bounds_.assign(parts + 1, end);
  bounds_[0] = first;
  for (unsigned part = 1; part < parts; ++part) {
    const unsigned char* const split =
        std::max(first + size / parts * part, bounds_[part - 1]);
    const void* line_end =
        std::memchr(split, '\n', static_cast<std::size_t>(end - split));
    bounds_[part] = line_end == nullptr
                        ? end
                        : static_cast<const unsigned char*>(line_end) + 1;
  }
}

// The plain numbers of each piece, on the team. The room for a piece's
// numbers is made on this thread, so that the threads never allocate: for
// a number every `piece_density_` bytes, found from the first block read
// in parts. A piece's scan stops where its room runs out, its rest is then
// read in order (take_parts), and every piece after is given room for the
// densest text, a number every two bytes. A block of numbers of five
// digits or more so takes a third of the room (address space, of which a
// run may be allowed little) that the densest text takes.
void TextParser::scan_parts(const unsigned char* const begin,
                            const unsigned char* const end) {
  const auto parts = static_cast<unsigned>(bounds_.size() - 1);
  if (piece_density_ == 0) {
    piece_density_ = sampled_density(bounds_[0], end);
  }
  pieces_.resize(parts);
  for (unsigned part = 0; part < parts; ++part) {
    pieces_[part].values.make_room(
        static_cast<std::size_t>(bounds_[part + 1] - bounds_[part]) /
            piece_density_ +
        numbers_per_window);
  }
  team_.run(
      parts,
      [&](unsigned part) {
        Piece& piece = pieces_[part];
        piece.found =
            scan_numbers(scan_, begin, bounds_[part], bounds_[part + 1], end,
                         piece.values.room(),
                         [&piece](std::span<const std::uint32_t> found) {
                           piece.values.append(found);
                         });
      },
      most_threads_);
  for (const Piece& piece : pieces_) {
    if (piece.values.size() == piece.values.room()) {
      piece_density_ = 2;
    }
  }
}

// The pieces' numbers in order, and what the threads left of each read in
// order after them: the store takes each piece's values where they lie
// (adopt), a copy on one thread or a pass of every thread over them spared;
// with runs_taken_ they stay where they are, each marked where it goes in
// the store.
Problem TextParser::take_parts(const unsigned char* const begin,
                               const unsigned char* const end) {
  const auto parts = static_cast<unsigned>(bounds_.size() - 1);
  if (runs_taken_) {
    run_at_.resize(parts);
  }
  for (unsigned part = 0; part < parts; ++part) {
    Piece& piece = pieces_[part];
    const std::size_t found = piece.values.size();
    if (runs_taken_) {
      run_at_[part] = values_.size();
      runs_ = part + 1;
    } else {
      values_.adopt(std::move(piece.values));
    }
    taken_ += found;
    line_ += piece.found.lines;
    if (piece.found.separated) {
      state_ = piece.found.line_start ? State::line_start : State::between;
    }
    const unsigned char* const piece_end = bounds_[part + 1];
    if (piece.found.stop != piece_end) {
      if (Problem problem = read_in_order(begin, piece.found.stop, piece_end)) {
        return problem;
      }
      if (reference_ && part + 1 < parts) {
        return read_in_order(begin, piece_end, end);
      }
    }
  }
  return {};
}

void TextParser::take_runs(ValueRuns& runs) {
  if (runs.runs_.size() < runs_) {
    runs.runs_.resize(runs_);
  }
  for (unsigned part = 0; part < runs_; ++part) {
    runs.runs_[part].at = run_at_[part];
    std::swap(runs.runs_[part].values, pieces_[part].values);
  }
  runs.used_ = runs_;
  runs_ = 0;
}

Problem TextParser::read_in_order(const unsigned char* begin,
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
        if (Problem problem = end_token()) {
          return problem;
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
          length_ = 0;
          continue;
        }
        break;
      case State::directive:
        if (kind != newline) {
          directive_byte(c);
          continue;
        }
        if (Problem problem = end_directive()) {
          return problem;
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
  return {};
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

Problem TextParser::not_a_number() const {
  return Problem(at_line(line_) + quoted_token() + " is not a decimal number");
}

Problem TextParser::end_token() {
  state_ = State::between;
  if (head_[0] == '-') {
    // A minus sign and nothing but digits after it.
    if (length_ == 1) {
      return not_a_number();
    }
    return Problem(at_line(line_) + quoted_token() +
                   " is negative; values are unsigned");
  }
  if (value_ > u32_max) {
    return Problem(at_line(line_) + quoted_token() + " is above 4294967295");
  }
  if (reference_) {
    return Problem(at_line(line_) +
                   "a value after the '# reference' line (line " +
                   std::to_string(reference_line_) +
                   "); the reference comes after the last value");
  }
  if (taken_ == u32_max) {
    return Problem(at_line(line_) + quoted_token() +
                   " is one number more than a stream can hold (4294967295)");
  }
  const auto value = static_cast<std::uint32_t>(value_);
  values_.append({&value, 1});
  ++taken_;
  return {};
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
      add_to_token(c);  // its digits, for a message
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

Problem TextParser::end_directive() {
  const std::string_view keyword =
      keyword_ == nullptr ? std::string_view() : std::string_view(keyword_);
  if (keyword.empty() || matched_ < keyword.size() || number_digits_ == 0) {
    return {};  // a comment line that began like one
  }
  if (value_ > u32_max) {
    const char* name = keyword == count_keyword ? "'# count'" : "'# reference'";
    return Problem(at_line(line_) + name +
                   " takes a number from 0 to 4294967295; found " +
                   quoted_token());
  }
  const auto value = static_cast<std::uint32_t>(value_);
  if (keyword == count_keyword) {
    if (count_) {
      return Problem(at_line(line_) +
                     "a second '# count' line (the first is on line " +
                     std::to_string(count_line_) + ")");
    }
    if (reference_ || taken_ > 0) {
      return Problem(
          at_line(line_) + "'# count' after " +
          (reference_ ? "the '# reference' line" : "the first value") +
          "; the count comes before the values");
    }
    count_ = value;
    count_line_ = line_;
    return {};
  }
  if (reference_) {
    return Problem(at_line(line_) +
                   "a second '# reference' line (the first is on line " +
                   std::to_string(reference_line_) + ")");
  }
  reference_ = value;
  reference_line_ = line_;
  return {};
}

Problem TextParser::finish() {
  if (!problem_) {
    problem_ = end_text();
  }
  return problem_;
}

Problem TextParser::end_text() {
  if (state_ == State::token) {
    if (Problem problem = end_token()) {
      return problem;
    }
  }
  if (state_ == State::directive) {
    if (Problem problem = end_directive()) {
      return problem;
    }
  }
  state_ = State::between;
  if (count_ && *count_ != taken_) {
    return Problem("'# count " + std::to_string(*count_) + "' on line " +
                   std::to_string(count_line_) + ", but the text holds " +
                   std::to_string(taken_) +
                   (taken_ == 1 ? " value" : " values"));
  }
  return {};
}
