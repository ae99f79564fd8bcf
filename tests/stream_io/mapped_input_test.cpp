// MappedInput: standard input's file read through its windows gives its
// bytes from where standard input was, in order, and leaves standard input
// at the end of them.
#include "stream_io/mapped_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "toolkit/tool_platform.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

struct CloseFile {
  void operator()(std::FILE* file) const { (void)std::fclose(file); }
};

#ifdef _WIN32
int duplicate(int fd) { return _dup(fd); }
int duplicate_onto(int fd, int onto) { return _dup2(fd, onto); }
int close_descriptor(int fd) { return _close(fd); }
int descriptor(std::FILE* file) { return _fileno(file); }
#else
int duplicate(int fd) { return dup(fd); }
int duplicate_onto(int fd, int onto) { return dup2(fd, onto); }
int close_descriptor(int fd) { return close(fd); }
int descriptor(std::FILE* file) { return fileno(file); }
#endif

// Standard input is `file` while one lives, and what it was after.
class InputFrom {
 public:
  explicit InputFrom(std::FILE* file) : saved_(duplicate(0)) {
    ok_ = duplicate_onto(descriptor(file), 0) == 0;
  }
  ~InputFrom() {
    if (saved_ >= 0) {
      (void)duplicate_onto(saved_, 0);
      (void)close_descriptor(saved_);
    }
  }
  InputFrom(const InputFrom&) = delete;
  InputFrom& operator=(const InputFrom&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  int saved_;
  bool ok_ = false;
};

struct WindowCase {
  std::size_t window;  // rounded up to the mapping's alignment
  std::uint64_t start;
};

TEST(MappedInput, GivesTheFileFromWhereStandardInputIsAndLeavesItAtTheEnd) {
  const std::size_t alignment = tool_platform::mapping_alignment();
  Bytes bytes(5 * alignment + 123);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  }
  const std::unique_ptr<std::FILE, CloseFile> file(std::tmpfile());
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()),
            bytes.size());
  ASSERT_EQ(std::fflush(file.get()), 0);
  const InputFrom input(file.get());
  ASSERT_TRUE(input.ok());
  const WindowCase cases[] = {
      {1, 0},              // a window of the alignment
      {2 * alignment, 5},  // from within the first window
      {2 * alignment + 1, 3 * alignment + 9},
      {bytes.size() * 2, 0},      // the whole file in one
      {alignment, bytes.size()},  // at the end: nothing
  };
  for (const WindowCase& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << "windows of " << row.window << ", from " << row.start);
    ASSERT_EQ(tool_platform::seek_standard_input(row.start), 0);
    std::optional<MappedInput> mapped = MappedInput::standard_input(row.window);
    ASSERT_TRUE(mapped.has_value());
    Bytes read;
    for (std::span<const unsigned char> window = mapped->next();
         !window.empty(); window = mapped->next()) {
      EXPECT_LE(window.size(), std::max(row.window, alignment) + alignment);
      read.insert(read.end(), window.begin(), window.end());
    }
    EXPECT_EQ(read,
              Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(row.start),
                    bytes.end()));
    EXPECT_EQ(tool_platform::standard_input_position(),
              static_cast<long long>(bytes.size()));
  }
}

}  // namespace
