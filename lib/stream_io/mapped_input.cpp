// MappedInput: standard input's regular file read through a mapping, a
// window at a time.
#include "stream_io/mapped_input.h"

#include <algorithm>
#include <string>

#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

std::optional<MappedInput> MappedInput::standard_input(std::size_t window) {
  const long long left = tool_platform::standard_input_bytes_left();
  const long long position = tool_platform::standard_input_position();
  if (left < 0 || position < 0) {
    return std::nullopt;
  }
  // Said from the signal handler, so made whole beforehand; kept for the
  // rest of the run.
  static const std::string line =
      std::string(program_name()) +
      ": standard input's file was cut shorter while it was read\n";
  tool_platform::report_cut_mappings(line.c_str());
  const std::size_t alignment = tool_platform::mapping_alignment();
  return MappedInput(static_cast<std::uint64_t>(position),
                     static_cast<std::uint64_t>(position + left),
                     (std::max(window, alignment) / alignment) * alignment);
}

MappedInput::MappedInput(std::uint64_t position, std::uint64_t end,
                         std::size_t window)
    : position_(position), end_(end), window_(window) {}

MappedInput::MappedInput(MappedInput&& other) noexcept
    : position_(other.position_),
      end_(other.end_),
      window_(other.window_),
      mapped_(other.mapped_),
      mapped_size_(other.mapped_size_) {
  other.mapped_ = nullptr;
}

MappedInput::~MappedInput() { unmap(); }

void MappedInput::unmap() {
  if (mapped_ != nullptr) {
    tool_platform::unmap_input(mapped_, mapped_size_);
    mapped_ = nullptr;
  }
}

std::span<const unsigned char> MappedInput::next() {
  unmap();
  if (position_ >= end_) {
    return {};
  }
  // A window starts where a mapping may: the first one may begin before
  // the position, on the boundary below it.
  const std::uint64_t start = position_ / window_ * window_;
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(end_ - start, window_));
  mapped_ = tool_platform::map_standard_input(start, size);
  if (mapped_ == nullptr) {
    end_ = position_;
    return {};
  }
  mapped_size_ = size;
  const auto skip = static_cast<std::size_t>(position_ - start);
  position_ = start + size;
  (void)tool_platform::seek_standard_input(position_);
  return {mapped_ + skip, size - skip};
}
