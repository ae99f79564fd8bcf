// MappedInput: standard input's regular file read through a mapping, a
// window at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Standard input's file from where standard input is to the end it had at
// the start, a window at a time, read in place through a mapping instead of
// copied into blocks: on many CPUs the copying was the slowest step of
// encode and decode, and on one it took a third of encode's time
// (docs/performance.md, "reading a file through a mapping"). Only one
// window is mapped at a time, so the memory it takes stays that of a
// block. Should the file be cut shorter while it is read, the run ends
// with a line saying so (see tool_platform::report_cut_mappings).
class MappedInput {
 public:
  // Standard input's file, when it is a regular file that can be mapped;
  // windows of `window` bytes.
  static std::optional<MappedInput> standard_input(std::size_t window);

  MappedInput(MappedInput&& other) noexcept;
  MappedInput& operator=(MappedInput&&) = delete;
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  ~MappedInput();

  // The next bytes, at most a window's, readable until the next call;
  // empty at the end, or where a window cannot be mapped. Standard input is
  // left at the end of what was given, so that reading it on from there
  // gives what is left, if anything: what the file grew by, or what could
  // not be mapped.
  std::span<const unsigned char> next();

 private:
  MappedInput(std::uint64_t position, std::uint64_t end, std::size_t window);
  void unmap();

  std::uint64_t position_;  // where the next window's bytes start
  std::uint64_t end_;
  std::size_t window_;
  const unsigned char* mapped_ = nullptr;  // the window given last
  std::size_t mapped_size_ = 0;
};
