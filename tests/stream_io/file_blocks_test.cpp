// FileBlocks: a file read in blocks whose parts the team reads side by
// side gives its bytes in order, each block full but the last, whatever the
// block, the team and where reading starts.
#include "stream_io/file_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "toolkit/team.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct CloseFile {
  void operator()(std::FILE* file) const { (void)std::fclose(file); }
};

// A temporary file holding `bytes`, open for reading and writing.
std::unique_ptr<std::FILE, CloseFile> file_of(const Bytes& bytes) {
  std::unique_ptr<std::FILE, CloseFile> file(std::tmpfile());
  if (file != nullptr) {
    (void)std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    (void)std::fflush(file.get());
  }
  return file;
}

int descriptor(std::FILE* file) {
#ifdef _WIN32
  return _fileno(file);
#else
  return fileno(file);
#endif
}

struct BlockCase {
  std::size_t block;
  unsigned threads;
  std::uint64_t start;
};

TEST(FileBlocks, GiveTheFileInOrderEachBlockFullButTheLast) {
  constexpr std::size_t part = FileBlocks::part_minimum;
  Bytes bytes(5 * part + 123);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  }
  const auto file = file_of(bytes);
  ASSERT_NE(file, nullptr);
  const BlockCase cases[] = {
      {1, 4, 0},
      {part - 1, 4, 0},
      {2 * part + 7, 3, 0},
      {2 * part + 7, 1, 5},
      {8 * part, 8, 0},             // more parts than the file fills
      {bytes.size(), 6, 0},         // one block, the file exactly
      {3 * part, 4, 4 * part},      // from a position near the end
      {3 * part, 4, bytes.size()},  // from the end: nothing
  };
  for (const BlockCase& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << "blocks of " << row.block << ", " << row.threads
                 << " threads, from " << row.start);
    Team team(row.threads);
    FileBlocks blocks(descriptor(file.get()), row.start, team);
    Bytes read;
    Bytes block(row.block);
    bool ended = false;
    for (;;) {
      const ReadResult result = blocks.read(block);
      ASSERT_EQ(result.error, 0);
      if (result.size == 0) {
        break;
      }
      ASSERT_FALSE(ended) << "a block after a short one";
      ended = result.size < row.block;
      read.insert(read.end(), block.begin(),
                  block.begin() + static_cast<std::ptrdiff_t>(result.size));
    }
    EXPECT_EQ(read,
              Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(row.start),
                    bytes.end()));
    EXPECT_EQ(blocks.position(), bytes.size());
  }
}

TEST(FileBlocks, AReadErrorIsReported) {
  // A file open for writing only cannot be read.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "file_blocks_test_write_only";
  const std::unique_ptr<std::FILE, CloseFile> file(
      std::fopen(path.string().c_str(), "wb"));
  ASSERT_NE(file, nullptr);
  const Bytes bytes(4 * FileBlocks::part_minimum, 1);
  (void)std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  (void)std::fflush(file.get());
  Team team(4);
  FileBlocks blocks(descriptor(file.get()), 0, team);
  Bytes block(bytes.size());
  const ReadResult result = blocks.read(block);
  EXPECT_NE(result.error, 0);
  EXPECT_EQ(result.size, 0U);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace
