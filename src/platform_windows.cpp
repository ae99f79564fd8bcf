// range-estimate's platform layer on Windows.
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

namespace estimate_platform {

void prepare_standard_input() {
  // In text mode the C runtime would turn CR LF into LF and stop at the
  // first 0x1A byte, silently losing values.
  (void)_setmode(_fileno(stdin), _O_BINARY);
}

// A Windows pipe's buffer is set by whoever made it.
void prepare_standard_output() {}

// Windows has neither SIGPIPE nor SIGXFSZ: such a write already fails with
// an error.
void report_failed_writes() {}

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

// A console, not any character device as _isatty says: NUL is one too, and
// is read and written as an empty file.
bool standard_input_is_terminal() {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool names_existing_file(const char* path) {
  struct _stat64 status {};
  return _stat64(path, &status) == 0 && (status.st_mode & _S_IFDIR) == 0;
}

const char* error_text(int error) { return std::strerror(error); }

}  // namespace estimate_platform
