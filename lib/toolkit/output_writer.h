// OutputWriter: buffered, checked writes to standard output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Buffered writes to standard output, of bytes or of text lines.
// The first failure is kept and later writes are dropped, so callers check
// once, at finish().
class OutputWriter {
 public:
  OutputWriter();
  void write(std::span<const unsigned char> bytes);
  void write(std::string_view text) {
    write({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  }
  // One text line: prefix, value in decimal, line end.
  void write_line(std::string_view prefix, std::uint64_t value);
  // Writes `count` items formatted in place: format(first, take, out)
  // writes items first to first + take at out and returns the end. An item
  // is at most `longest` bytes, and format may touch `slack` bytes past
  // the last one.
  template <typename Format>
  void write_formatted(std::size_t count, std::size_t longest,
                       std::size_t slack, Format&& format);
  // Writes out the buffer and flushes standard output; returns 0 or the
  // errno value of the first failure.
  int finish();
  [[nodiscard]] bool failed() const { return error_ != 0; }
  [[nodiscard]] std::uint64_t bytes_written() const { return total_; }

 private:
  void flush();
  void put(const void* bytes, std::size_t size);

  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
  int error_ = 0;
};

template <typename Format>
void OutputWriter::write_formatted(std::size_t count, std::size_t longest,
                                   std::size_t slack, Format&& format) {
  // As many items as surely fit go in one call, with no check of room.
  std::size_t done = 0;
  while (done < count) {
    if (buffer_.size() - used_ < slack + longest) {
      flush();
    }
    const std::size_t fit = (buffer_.size() - used_ - slack) / longest;
    const std::size_t take = std::min(count - done, fit);
    unsigned char* const start = buffer_.data() + used_;
    const auto size =
        static_cast<std::size_t>(format(done, take, start) - start);
    used_ += size;
    total_ += size;
    done += take;
  }
}

// Standard output when it is a regular file written at its end (see
// tool_platform::standard_output_at_file_end): a stream goes out as it is
// made, a field written before it was known is set once it is, and should
// the run fail or be ended by a signal the file is cut back to where it
// was, so that a failing run leaves it as it was.
class OutputFile {
 public:
  // Whether standard output is such a file. If so, from then until
  // settle() a failure or an ending signal cuts it back; and standard output
  // is unbuffered (an OutputWriter buffers), so that nothing the C library
  // holds reaches the file after a cut.
  bool take();
  // Writes `bytes` at `offset` bytes past where the output started, once
  // what went before is out (OutputWriter::finish()); 0 or the errno value
  // of the failure.
  [[nodiscard]] int set(std::uint64_t offset,
                        std::span<const unsigned char> bytes) const;
  // Ends the run of exit status `status`: a failed one cuts the file back
  // to where it started, and after a good one no signal cuts it any more.
  // Returns `status`.
  int settle(int status);

 private:
  bool taken_ = false;
  std::uint64_t start_ = 0;
};

// Runs `run`, which returns an exit status, with standard output taken
// (OutputFile::take) where it is a regular file written at its end, so
// that a failing run leaves such a file as it was: for a writer that needs
// nothing else of the file.
template <typename Run>
int cut_back_on_failure(Run run) {
  OutputFile file;
  (void)file.take();
  return file.settle(run());
}

// Writes `text`, output made whole beforehand, on standard output and
// flushes it; returns 0 or the errno value of the failure.
int write_standard_output(std::string_view text);
