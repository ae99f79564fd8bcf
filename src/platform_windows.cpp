#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

// Without NOMINMAX, windows.h's min and max macros would break std::min.
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace platform {

void prepare_standard_input() {
  // In text mode the C runtime would turn CR LF into LF and stop at the
  // first 0x1A byte, silently losing values.
  (void)_setmode(_fileno(stdin), _O_BINARY);
}

// Windows has no SIGPIPE: such a write already fails with an error.
void report_broken_pipes() {}
void end_silently_on_broken_pipes() {}

void use_binary_standard_output() {
  (void)std::fflush(stdout);
  (void)_setmode(_fileno(stdout), _O_BINARY);
}

long long standard_input_bytes_left() {
  struct _stat64 status {};
  const int fd = _fileno(stdin);
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
    return -1;
  }
  const long long offset = _lseeki64(fd, 0, SEEK_CUR);
  if (offset < 0 || offset > status.st_size) {
    return -1;
  }
  return status.st_size - offset;
}

ReadResult read_standard_input(std::span<unsigned char> into) {
  const auto request =
      static_cast<unsigned>(std::min<std::size_t>(into.size(), INT_MAX));
  for (;;) {
    const int size = _read(_fileno(stdin), into.data(), request);
    if (size >= 0) {
      return {static_cast<std::size_t>(size), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
bool standard_output_is_terminal() { return _isatty(_fileno(stdout)) != 0; }
bool standard_input_is_terminal() { return _isatty(_fileno(stdin)) != 0; }

bool names_existing_file(const char* path) {
  struct _stat64 status {};
  return _stat64(path, &status) == 0 && (status.st_mode & _S_IFDIR) == 0;
}

void* allocate_pages(std::size_t size) {
  // Committed memory is zeroed; large pages need a privilege most users
  // lack, so ordinary pages it is.
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void release_pages(void* pages, std::size_t size) {
  (void)size;
  if (pages != nullptr) {
    (void)VirtualFree(pages, 0, MEM_RELEASE);
  }
}

const char* error_text(int error) { return std::strerror(error); }

}  // namespace platform
