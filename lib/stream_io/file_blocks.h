// FileBlocks: a regular file read a block at a time, the block's parts side
// by side on the team.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "src/source_sink.h"
#include "toolkit/team.h"

// A regular file read from a position on, each block in parts that the
// team's threads read at their offsets side by side. One thread copying a
// large file out of the page cache into large blocks takes longer than
// `wc -l` takes to read it all, and was the slowest step of encode and
// decode on many CPUs (docs/performance.md, "reading a file in parts").
// A read fills the block but where the file ends; the descriptor's
// position is left alone (see position()).
class FileBlocks final : public ByteSource {
 public:
  // Reads the file open as `fd` from `start` bytes into it on.
  FileBlocks(int fd, std::uint64_t start, Team& team = Team::shared());

  // Standard input's file from where standard input is, when it is a
  // regular file; nothing else can be read at offsets.
  static std::optional<FileBlocks> standard_input();

  ReadResult read(std::span<unsigned char> into) override;

  // Sets standard input's position to where these blocks end, once read,
  // as reading it in turn would have left it; 0 or the errno value of the
  // failure.
  [[nodiscard]] int leave_standard_input() const;

  // Where the next read starts, from the file's start.
  [[nodiscard]] std::uint64_t position() const { return position_; }

  // The least a part holds: a smaller block is read by fewer threads, and
  // one under two parts by the calling thread alone, which copies 128 KiB
  // in well under the time it takes to wake a thread.
  static constexpr std::size_t part_minimum = std::size_t{64} << 10;

 private:
  struct Part {
    std::size_t got = 0;
    int error = 0;
  };

  int fd_;
  std::uint64_t position_;
  Team& team_;
  std::vector<Part> parts_;  // one a thread, had before the first read
};
