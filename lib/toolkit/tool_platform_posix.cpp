// The tools' platform layer on POSIX systems.
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tool_platform.h"

namespace platform {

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

// --- Threads with stacks of a chosen size ---------------------------------

namespace {

void* run_thread(void* started) {
  const Thread& thread = *static_cast<const Thread*>(started);
  thread.work(thread.argument);
  return nullptr;
}

}  // namespace

int start_thread(Thread& thread, std::size_t stack_bytes, void (*work)(void*),
                 void* argument) {
  static_assert(sizeof(pthread_t) <= sizeof(thread.handle));
  // The stack is mapped here, with a guard page below it, rather than by
  // the thread library, which keeps a joined thread's stack for the next
  // one: given back at the join, its room is the caller's again.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || stack_bytes > SIZE_MAX / 2) {
    return EINVAL;
  }
  stack_bytes =
      std::max(stack_bytes, static_cast<std::size_t>(PTHREAD_STACK_MIN));
  const std::size_t size = (stack_bytes + page - 1) / page * page + page;
  void* const mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) {
    return errno;
  }
  // Stacks grow down on every system this builds for.
  (void)mprotect(mapped, page, PROT_NONE);
  thread.work = work;
  thread.argument = argument;
  thread.stack = mapped;
  thread.stack_bytes = size;
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstack(
        &attributes, static_cast<unsigned char*>(mapped) + page, size - page);
    pthread_t id{};
    if (error == 0) {
      error = pthread_create(&id, &attributes, run_thread, &thread);
    }
    (void)pthread_attr_destroy(&attributes);
    std::memcpy(&thread.handle, &id, sizeof id);
  }
  if (error != 0) {
    (void)munmap(mapped, size);
    thread.stack = nullptr;
  }
  return error;
}

void join_thread(Thread& thread) {
  if (thread.stack == nullptr) {
    return;
  }
  pthread_t id{};
  std::memcpy(&id, &thread.handle, sizeof id);
  (void)pthread_join(id, nullptr);
  (void)munmap(thread.stack, thread.stack_bytes);
  thread.stack = nullptr;
}

namespace {

// The first line of a small file under /sys, or "" when it cannot be read.
std::string first_line(const std::string& path) {
  std::FILE* const file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    return "";
  }
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  (void)std::fclose(file);
  std::string text = read ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::size_t level2_cache_bytes() {
#ifdef _SC_LEVEL2_CACHE_SIZE
  const long said = sysconf(_SC_LEVEL2_CACHE_SIZE);
  if (said > 0) {
    return static_cast<std::size_t>(said);
  }
#endif
  // Where the C library does not say (other architectures), Linux's list
  // of the first CPU's caches: "1024K" for a data or unified level 2.
  for (int index = 0; index < 8; ++index) {
    const std::string cache =
        "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
    if (first_line(cache + "/level") != "2" ||
        first_line(cache + "/type") == "Instruction") {
      continue;
    }
    const std::string size = first_line(cache + "/size");
    char* end = nullptr;
    const unsigned long long kib = std::strtoull(size.c_str(), &end, 10);
    return end != nullptr && *end == 'K' ? static_cast<std::size_t>(kib) << 10
                                         : 0;
  }
  return 0;
}

}  // namespace platform
