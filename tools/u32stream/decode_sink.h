// What decode does with a stream's values, whatever form it writes them in:
// straight out from a file, held from a pipe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/stream_decoder.h"
#include "stream_io/stream_input.h"
#include "text_codec/value_store.h"

// A file that holds the whole stream is written out as it is read, in
// constant memory; a too-short file is refused at its count. From a pipe
// the values are held (4 bytes each) until the reference has been read, so
// that a short stream writes nothing. A form of output says how values go
// out as they are read; the held ones it writes itself, at the end.
class DecodeSink : public ValueSink {
 public:
  explicit DecodeSink(const StreamInput& input) : input_(input) {}

  bool start(std::uint32_t value_count) final;
  void take(const unsigned char* bytes, std::size_t count) final;

  [[nodiscard]] bool direct() const { return direct_; }
  [[nodiscard]] const ValueStore& held() const { return held_; }

  // Where the stream is, for what memory it was getting: the count not
  // read yet, the room for the output being had, the values being taken.
  enum class Stage { reading_count, making_room, taking };
  [[nodiscard]] Stage stage() const { return stage_; }
  // The bytes the room for the output takes, once asked for.
  [[nodiscard]] virtual std::size_t room_bytes() const { return 0; }

 protected:
  ~DecodeSink() = default;
  // Had before anything is written, with the count known, so that nothing
  // partial goes out for want of memory: whatever the output needs. Throws
  // std::bad_alloc when that cannot be had.
  virtual void make_room(std::uint32_t /*value_count*/) {}
  // Written out before the values, from a file; `value_count` is announced.
  virtual void start_direct(std::uint32_t value_count) = 0;
  // `count` values as the stream holds them, from a file.
  virtual void write_direct(const unsigned char* bytes, std::size_t count) = 0;

 private:
  const StreamInput& input_;
  ValueStore held_;
  bool direct_ = false;
  Stage stage_ = Stage::reading_count;
};

// Reads the whole stream on `input` into `decoder`, whose sink is `sink`,
// as `reading` says, and the bytes after it. Reports what fails, out of memory
// too (saying what `command` was getting, and from a pipe pointing at
// `command` < FILE), and warns of trailing bytes. Whether the stream was
// read whole.
bool decode_whole_stream(StreamInput& input, StreamDecoder& decoder,
                         const DecodeSink& sink, StreamInput::Reading reading,
                         const char* command);
