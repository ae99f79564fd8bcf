// Checked writes: each failure as its errno value.
#include "standard_streams/checked_write.h"

#include <cerrno>

#include "standard_streams/write_failure.h"

int checked_write(std::FILE* stream, const void* bytes, std::size_t size) {
  // write_failure() reads errno, so a stale value from an earlier call must not remain.
  errno = 0;
  return std::fwrite(bytes, 1, size, stream) == size ? 0 : write_failure();
}

int checked_flush(std::FILE* stream) {
  errno = 0;
  return std::fflush(stream) == 0 && std::ferror(stream) == 0 ? 0
                                                              : write_failure();
}

int checked_close(std::FILE* stream) {
  const int error = checked_flush(stream);
  errno = 0;
  // fclose runs even after a failed flush, whose error is kept as the earlier cause; close's own
  // counts when the flush succeeded.
  if (std::fclose(stream) != 0 && error == 0) {
    return write_failure();
  }
  return error;
}
