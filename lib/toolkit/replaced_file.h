// ReplacedFile: a file written whole under a temporary name, then put in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "problem/problem.h"

// A file a tool writes, which appears whole or not at all: the bytes go into
// a new file beside it, renamed over it once complete, so that a failure, a
// reader gone or a signal that ends the program leaves the file that was
// there as it was and no temporary file behind. Something that is not a
// regular file (a device such as /dev/full, a pipe) is written where it is.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile() { abandon(); }

  // Gets ready to write `path`: makes the temporary file, which shows that
  // the folder exists and can be written, before any work is done for it.
  Problem open(const std::string& path);
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }

  // Writes `bytes`, closes the file and puts it in place of the old one;
  // on failure the old one stays and the temporary file is removed.
  Problem finish(std::string_view bytes);

  // Removes the temporary file, leaving whatever is at the path as it was.
  void abandon();

 private:
  Problem failure(int error) const;

  std::string path_;
  std::string target_;
  // Empty when the file is written where it is.
  std::string temporary_;
  std::size_t slot_ = 0;
  int fd_ = -1;
};
