// FileBlocks: a regular file read a block at a time, the block's parts side
// by side on the team.
#include "stream_io/file_blocks.h"

#include <algorithm>

#include "toolkit/tool_platform.h"

namespace {

constexpr int standard_input_descriptor = 0;

}  // namespace

FileBlocks::FileBlocks(int fd, std::uint64_t start, Team& team)
    : fd_(fd), position_(start), team_(team), parts_(team.size()) {}

std::optional<FileBlocks> FileBlocks::standard_input() {
  const long long start = tool_platform::standard_input_position();
  if (start < 0) {
    return std::nullopt;
  }
  return FileBlocks(standard_input_descriptor,
                    static_cast<std::uint64_t>(start));
}

int FileBlocks::leave_standard_input() const {
  return tool_platform::seek_file(standard_input_descriptor, position_);
}

ReadResult FileBlocks::read(std::span<unsigned char> into) {
  const auto parts = static_cast<unsigned>(
      std::clamp<std::size_t>(into.size() / part_minimum, 1, parts_.size()));
  const auto bounds = [&](unsigned part) { return into.size() * part / parts; };
  team_.run(parts, [&](unsigned part) {
    const std::size_t first = bounds(part);
    Part& read = parts_[part];
    read.error =
        tool_platform::read_file_at(fd_, position_ + first, into.data() + first,
                                    bounds(part + 1) - first, read.got);
  });
  // The block ends where the first part that came up short ends: the
  // file's end, or where it was cut while it was read. What parts after
  // it read or failed on lies past that end.
  std::size_t size = 0;
  for (unsigned part = 0; part < parts; ++part) {
    const Part& read = parts_[part];
    if (read.error != 0) {
      return {0, read.error};
    }
    size += read.got;
    if (bounds(part) + read.got < bounds(part + 1)) {
      break;
    }
  }
  position_ += size;
  return {size, 0};
}
