// The tools' platform layer on POSIX systems.
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <thread>

#include "tool_platform.h"

namespace tool_platform {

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

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) != 0; }
bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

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

unsigned usable_cpus() {
#ifdef __linux__
  // A mask as large as the system's: past CPU_SETSIZE CPUs the call fails
  // with EINVAL for a smaller one.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* const set = CPU_ALLOC(static_cast<unsigned>(cpus));
    if (set == nullptr) {
      break;
    }
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(cpus));
    const bool known = sched_getaffinity(0, size, set) == 0;
    const int count = known ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (count > 0) {
      return static_cast<unsigned>(count);
    }
    if (known || errno != EINVAL) {
      break;
    }
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace tool_platform
