/*
 * Gathers output in one buffer and hands it to stdout in large blocks, as plain bytes, 4-byte
 * fields or decimal lines. Each writer flushes when the room left is too small for its next piece,
 * then writes straight into the buffer and advances used_ and total_ together. The first failure
 * stays in error_ and later data is dropped, so callers may write on and learn of it from
 * finish().
 */
#include "output_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "stream_format.h"

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;
// A value's line: at most 10 digits and the line end.
constexpr std::size_t longest_line = 11;

constexpr std::uint32_t powers_of_ten[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Digits of `value` in decimal: log10 from the bit width (1233 / 4096 is
// just above log10 2), corrected by one comparison.
unsigned decimal_digits(std::uint32_t value) {
  // Makes 0 count as one digit. No other count changes, since setting the lowest bit never carries
  // a number to the next power of ten.
  value |= 1;
  const unsigned guess =
      (static_cast<unsigned>(std::bit_width(value)) * 1233) >> 12;
  // Both 999 and 1000 are 10 bits wide, so the guess is 12330 >> 12 = 3; 999 is below 1000 and
  // gets 3 digits, 1000 gets 4.
  return guess + 1 - static_cast<unsigned>(value < powers_of_ten[guess]);
}

// Writes `value` and a line end at `out`; returns the end. Two digits at a
// time from the right, from a table, instead of a division per digit.
unsigned char* format_line(std::uint32_t value, unsigned char* out) {
  static constexpr char pairs[] =
      "000102030405060708091011121314151617181920212223242526272829303132333435"
      "36373839"
      "404142434445464748495051525354555657585960616263646566676869707172737475"
      "76777879"
      "8081828384858687888990919293949596979899";
  const unsigned digits = decimal_digits(value);
  unsigned char* const end = out + digits;
  unsigned char* at = end;
  // For 12345 this writes 45, then 23, and leaves 1 for the single-digit branch; 1234 leaves 12
  // for the pair branch.
  while (value >= 100) {
    const std::uint32_t pair = value % 100;
    value /= 100;
    at -= 2;
    std::memcpy(at, pairs + 2 * pair, 2);
  }
  if (value >= 10) {
    std::memcpy(at - 2, pairs + 2 * value, 2);
  } else {
    at[-1] = static_cast<unsigned char>('0' + value);
  }
  *end = '\n';
  return end + 1;
}

}  // namespace

OutputWriter::OutputWriter() : buffer_(buffer_size) {}

void OutputWriter::flush() {
  if (used_ == 0 || error_ != 0) {
    // Emptied even when the data is dropped, so a writer finds room after a flush whatever
    // happened.
    used_ = 0;
    return;
  }
  // Cleared so that an older errno is not taken for this failure; EIO stands in when fwrite sets
  // none.
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, used_, stdout) != used_) {
    error_ = errno != 0 ? errno : EIO;
  }
  used_ = 0;
}

void OutputWriter::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      flush();
    }
    const std::size_t take = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), take);
    used_ += take;
    total_ += take;
    bytes = bytes.subspan(take);
  }
}

void OutputWriter::write_u32(std::uint32_t value) {
  unsigned char field[4];
  stream_format::store_u32le(value, field);
  write(field);
}

void OutputWriter::write_u32s(std::span<const std::uint32_t> values) {
  while (!values.empty()) {
    // A field is not split across flushes: up to 3 bytes at the buffer's end may stay unused.
    if (buffer_.size() - used_ < 4) {
      flush();
    }
    const std::size_t take =
        std::min(values.size(), (buffer_.size() - used_) / 4);
    unsigned char* out = buffer_.data() + used_;
    for (std::size_t i = 0; i < take; ++i) {
      stream_format::store_u32le(values[i], out + 4 * i);
    }
    used_ += 4 * take;
    total_ += 4 * take;
    values = values.subspan(take);
  }
}

void OutputWriter::write_line(std::string_view prefix, std::uint64_t value) {
  // Formatted in place: a short prefix, 20 digits and a line end fit.
  constexpr std::size_t longest = 64;
  // With 20 digits and the line end, 64 bytes leave 43 for the prefix, whose copy is not checked
  // against that limit.
  if (buffer_.size() - used_ < longest) {
    flush();
  }
  char* const start = reinterpret_cast<char*>(buffer_.data() + used_);
  char* end = std::copy(prefix.begin(), prefix.end(), start);
  end = std::to_chars(end, start + longest - 1, value).ptr;
  *end++ = '\n';
  const auto size = static_cast<std::size_t>(end - start);
  used_ += size;
  total_ += size;
}

void OutputWriter::write_lines(std::span<const std::uint32_t> values) {
  for (const std::uint32_t value : values) {
    if (buffer_.size() - used_ < longest_line) {
      flush();
    }
    unsigned char* const start = buffer_.data() + used_;
    const auto size =
        static_cast<std::size_t>(format_line(value, start) - start);
    used_ += size;
    total_ += size;
  }
}

void OutputWriter::write_encoded_lines(const unsigned char* bytes,
                                       std::size_t count) {
  // Decoded a stretch at a time, which the compiler keeps in registers and
  // cache.
  constexpr std::size_t stretch = 1024;
  std::uint32_t values[stretch];
  while (count > 0) {
    const std::size_t take = std::min(count, stretch);
    for (std::size_t i = 0; i < take; ++i) {
      values[i] =
          stream_format::load_u32le(bytes + i * stream_format::field_size);
    }
    write_lines(std::span(values, take));
    bytes += take * stream_format::field_size;
    count -= take;
  }
}

int OutputWriter::finish() {
  flush();
  if (error_ == 0) {
    errno = 0;
    // fwrite may leave bytes in stdio's own buffer, so a full disk can first show up here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  return error_;
}
