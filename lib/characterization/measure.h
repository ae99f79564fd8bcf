// One stream measured, generated or read from a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "generation/value_generator.h"
#include "src/source_sink.h"
#include "src/stream_decoder.h"

// What the estimator made of one stream.
struct Measurement {
  std::uint32_t count = 0;
  std::uint32_t minimum = 0;  // the least and greatest value it saw
  std::uint32_t maximum = 0;
  double estimate = 0;
  std::uint32_t reference = 0;
};

// Runs one stream from `input` through range-estimate's decoder and scan,
// reading through `buffer`. Returns 0, or the errno value of a failed read;
// a stream that ends early leaves decoder.done() false.
int measure_stream(ByteSource& input, std::span<unsigned char> buffer,
                   StreamDecoder& decoder, Measurement& measurement);

// The bytes `u32stream generate` writes for `options` (which must be
// valid), made as they are read, in batches of values made in `room`, or in
// room of its own when that is empty.
class GeneratedStream final : public ByteSource {
 public:
  // Values a batch holds at most: room beyond it goes unused.
  static constexpr std::size_t batch_values = std::size_t{1} << 16;

  explicit GeneratedStream(const GenerateOptions& options,
                           std::span<std::uint32_t> room = {});
  // Hands out whole fields only; `into` must hold at least one.
  ReadResult read(std::span<unsigned char> into) override;

 private:
  GenerateOptions options_;
  ValueGenerator generator_;
  std::uint64_t next_field_ = 0;  // 0: the count, then values, then reference
  std::vector<std::uint32_t> own_room_;
  std::span<std::uint32_t> values_;
};

// A file read in blocks; a failed read gives its errno value.
class FileStream final : public ByteSource {
 public:
  explicit FileStream(std::FILE* file) : file_(file) {}
  ReadResult read(std::span<unsigned char> into) override;

 private:
  std::FILE* file_;
};
