// Byte helpers, sources and sinks the tests share.
#pragma once

// Small helpers shared by the in-process tests: streams built from values,
// a byte source that hands out chosen chunk sizes, a sink that keeps what
// was written, and one that keeps the values a decoder hands on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/source_sink.h"
#include "src/stream_decoder.h"
#include "src/stream_format.h"

namespace test_support {

using Bytes = std::vector<unsigned char>;

inline void append_u32(Bytes& bytes, std::uint32_t value) {
  unsigned char field[4];
  stream_format::store_u32le(value, field);
  for (const unsigned char byte : field) {
    bytes.push_back(byte);
  }
}

// count, values, reference: a well-formed stream.
inline Bytes make_stream(const std::vector<std::uint32_t>& values,
                         std::uint32_t reference) {
  Bytes bytes;
  append_u32(bytes, static_cast<std::uint32_t>(values.size()));
  for (const std::uint32_t value : values) {
    append_u32(bytes, value);
  }
  append_u32(bytes, reference);
  return bytes;
}

// Hands out `bytes` in chunks: chunk_sizes in turn (cycling), each cut to
// what the reader asked for. An error, if set, replaces end of input.
class ChunkedSource final : public ByteSource {
 public:
  explicit ChunkedSource(Bytes bytes, std::vector<std::size_t> chunk_sizes = {},
                         int error_at_end = 0)
      : bytes_(std::move(bytes)),
        chunk_sizes_(std::move(chunk_sizes)),
        error_at_end_(error_at_end) {}

  ReadResult read(std::span<unsigned char> into) override {
    if (offset_ == bytes_.size()) {
      return {0, error_at_end_};
    }
    std::size_t size = into.size();
    if (!chunk_sizes_.empty()) {
      size = std::min(size, chunk_sizes_[next_chunk_++ % chunk_sizes_.size()]);
    }
    size = std::min(size, bytes_.size() - offset_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), size,
                into.begin());
    offset_ += size;
    return {size, 0};
  }

 private:
  Bytes bytes_;
  std::vector<std::size_t> chunk_sizes_;
  int error_at_end_;
  std::size_t offset_ = 0;
  std::size_t next_chunk_ = 0;
};

class CaptureSink final : public TextSink {
 public:
  explicit CaptureSink(int write_error = 0) : write_error_(write_error) {}

  int write(std::string_view text) override {
    if (write_error_ != 0) {
      return write_error_;
    }
    text_ += text;
    return 0;
  }
  int flush() override { return write_error_; }

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  int write_error_;
  std::string text_;
};

// Keeps what a StreamDecoder hands its sink; accept(count) says whether to
// go on past the count.
class KeepingSink final : public ValueSink {
 public:
  explicit KeepingSink(std::function<bool(std::uint32_t)> accept =
                           [](std::uint32_t) { return true; })
      : accept_(std::move(accept)) {}

  bool start(std::uint32_t value_count) override {
    starts.push_back(value_count);
    return accept_(value_count);
  }
  void take(const unsigned char* bytes, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      values.push_back(
          stream_format::load_u32le(bytes + i * stream_format::field_size));
    }
  }

  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> values;

 private:
  std::function<bool(std::uint32_t)> accept_;
};

}  // namespace test_support
