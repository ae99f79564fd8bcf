// The errno value of a failed write on Windows.
#include "standard_streams/write_failure.h"

#define NOMINMAX
#include <windows.h>

#include <cerrno>

int write_failure() {
  if (errno == EINVAL) {
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) {
      return EPIPE;
    }
  }
  return errno != 0 ? errno : EIO;
}
