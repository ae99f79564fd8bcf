#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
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

}  // namespace

namespace platform {

void prepare_standard_input() {
  // POSIX streams are binary already; only a pipe's buffer can be tuned.
#ifdef F_SETPIPE_SZ
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
    // A larger pipe means fewer, larger reads and fewer context switches
    // with the writer. Refusal (the user's pipe quota is spent) is harmless.
    (void)fcntl(STDIN_FILENO, F_SETPIPE_SZ, pipe_max_size());
  }
#endif
}

void report_broken_pipes() { (void)std::signal(SIGPIPE, SIG_IGN); }

void end_silently_on_broken_pipes() { (void)std::signal(SIGPIPE, SIG_DFL); }

void use_binary_standard_output() {}

long long standard_input_bytes_left() {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset < 0 || offset > status.st_size) {
    return -1;
  }
  return static_cast<long long>(status.st_size - offset);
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

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) != 0; }
bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) != 0; }
bool standard_input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

bool names_existing_file(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

void* allocate_pages(std::size_t size) {
  // Mapped with room to spare and trimmed to a huge-page boundary, so that
  // the whole table can be backed by huge pages. The end is trimmed at a
  // page's end, where munmap can cut.
  constexpr std::size_t huge_page = std::size_t{2} << 20;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || page > huge_page || huge_page % page != 0 ||
      size > SIZE_MAX - 2 * huge_page) {
    return nullptr;
  }
  size = (size + page - 1) / page * page;
  void* mapped = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    return nullptr;
  }
  auto* const start = static_cast<unsigned char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (huge_page - address % huge_page) % huge_page;
  if (head > 0) {
    (void)munmap(start, head);
  }
  (void)munmap(start + head + size, huge_page - head);
  void* const pages = start + head;
#ifdef MADV_HUGEPAGE
  // Refused where huge pages are off; the memory works as well without.
  (void)madvise(pages, size, MADV_HUGEPAGE);
#endif
  return pages;
}

void release_pages(void* pages, std::size_t size) {
  if (pages != nullptr) {
    (void)munmap(pages, size);
  }
}

const char* error_text(int error) { return std::strerror(error); }

}  // namespace platform
