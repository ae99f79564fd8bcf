// range-estimate's platform layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

#ifdef F_SETPIPE_SZ
// The largest pipe buffer an unprivileged process may ask for; Linux's
// default limit when it cannot be read.
int pipe_max_size() {
  constexpr int fallback = 1 << 20;
  const int fd = open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fallback;
  }
  char text[32] = {};
  const ssize_t size = read(fd, text, sizeof text - 1);
  close(fd);
  if (size <= 0) {
    return fallback;
  }
  const long value = std::strtol(text, nullptr, 10);
  return value > 0 && value <= (1L << 30) ? static_cast<int>(value) : fallback;
}
#endif

// Gives `descriptor`, when it is a pipe, the largest buffer allowed: fewer,
// larger reads and writes and fewer context switches between the two ends.
// Refusal (the user's pipe quota is spent) is harmless.
void enlarge_pipe(int descriptor) {
#ifdef F_SETPIPE_SZ
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode)) {
    (void)fcntl(descriptor, F_SETPIPE_SZ, pipe_max_size());
  }
#else
  (void)descriptor;
#endif
}

}  // namespace

namespace estimate_platform {

void prepare_standard_input() {
  // POSIX streams are binary already; only a pipe's buffer can be tuned.
  enlarge_pipe(STDIN_FILENO);
}

void prepare_standard_output() { enlarge_pipe(STDOUT_FILENO); }

void report_failed_writes() {
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

ReadResult read_standard_input(std::span<unsigned char> into) {
  for (;;) {
    const ssize_t size = read(STDIN_FILENO, into.data(), into.size());
    if (size >= 0) {
      return {static_cast<std::size_t>(size), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

bool standard_input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

bool names_existing_file(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

const char* error_text(int error) { return std::strerror(error); }

}  // namespace estimate_platform
