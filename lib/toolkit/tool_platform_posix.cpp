// The tools' platform layer on POSIX systems.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "toolkit/tool_platform.h"

namespace tool_platform {

void end_silently_on_broken_pipes() { (void)std::signal(SIGPIPE, SIG_DFL); }

void report_writes_past_file_size_limit() {
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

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

long long standard_input_position() {
  return static_cast<long long>(lseek(STDIN_FILENO, 0, SEEK_CUR));
}

int seek_standard_input(std::uint64_t offset) {
  return lseek(STDIN_FILENO, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno
                                                                       : 0;
}

std::size_t mapping_alignment() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

const unsigned char* map_standard_input(std::uint64_t offset,
                                        std::size_t size) {
  void* const bytes = mmap(nullptr, size, PROT_READ, MAP_SHARED, STDIN_FILENO,
                           static_cast<off_t>(offset));
  return bytes == MAP_FAILED ? nullptr : static_cast<unsigned char*>(bytes);
}

void unmap_input(const unsigned char* bytes, std::size_t size) {
  (void)munmap(const_cast<unsigned char*>(bytes), size);
}

bool is_terminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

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

void trim_pages(void* pages, std::size_t size, std::size_t keep) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (pages == nullptr || page == 0) {
    return;
  }
  const std::size_t kept = (keep + page - 1) / page * page;
  if (kept < size) {
    (void)munmap(static_cast<unsigned char*>(pages) + kept, size - kept);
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

int hold_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lower ones are open, so the new descriptor is this one.
    const int held =
        open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held < 0) {
      return errno;
    }
    if (held != fd) {
      const int error = dup2(held, fd) < 0 ? errno : 0;
      (void)close(held);
      if (error != 0) {
        return error;
      }
    }
  }
  return 0;
}

void replacement_target(const std::string& path, std::string& target,
                        bool& replaceable) {
  target = path;
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link that leads nowhere is replaced itself.
    if (char* const resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  replaceable = stat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

const char* standard_stream_file(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    return nullptr;
  }
  for (const auto& [fd, name] : {std::pair{STDOUT_FILENO, "standard output"},
                                 std::pair{STDERR_FILENO, "standard error"}}) {
    struct stat stream {};
    if (fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev &&
        stream.st_ino == file.st_ino) {
      return name;
    }
  }
  return nullptr;
}

std::size_t file_name_start(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

int create_new_file(const char* path, const char* like, int& fd) {
  fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errno;
  }
  struct stat status {};
  if (stat(like, &status) == 0 && S_ISREG(status.st_mode)) {
    // Best effort, as cp -p: a mode this user may not set is left.
    (void)fchmod(fd, status.st_mode & 07777);
  }
  return 0;
}

int open_for_writing(const char* path, int& fd) {
  fd = open(path, O_WRONLY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int write_file(int fd, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t written = write(fd, next, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int close_file(int fd) {
  // Not retried: on Linux the descriptor is gone whatever close returned.
  return close(fd) == 0 ? 0 : errno;
}

int replace_file(const char* from, const char* to) {
  return rename(from, to) == 0 ? 0 : errno;
}

void remove_file(const char* path) { (void)unlink(path); }

namespace {

void (*ending_clean_up)() = nullptr;
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};
sigset_t mask_before_hold;

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : ending_signals) {
    sigaddset(&set, signal);
  }
  return set;
}

extern "C" void end_after_clean_up(int signal) {
  ending_clean_up();
  // Blocked while the handler runs, the signal raised again ends the process
  // with its default action as soon as the handler returns.
  (void)std::signal(signal, SIG_DFL);
  (void)std::raise(signal);
}

// The line report_cut_mappings was given, and its length; and whether a
// thread has begun to say it (a lock-free atomic, safe in the handler).
const char* cut_line = nullptr;
std::size_t cut_line_size = 0;
std::atomic<bool> cut_reported{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void report_cut_then_end(int /*signal*/) {
  // Each thread reading the mapping's end faults there; one says so and
  // ends the run, the others wait for the end.
  if (cut_reported.exchange(true)) {
    wait_for_end();
  }
  [[maybe_unused]] const ssize_t said =
      write(STDERR_FILENO, cut_line, cut_line_size);
  if (ending_clean_up != nullptr) {
    ending_clean_up();
  }
  _exit(1);
}

}  // namespace

void report_cut_mappings(const char* line) {
  cut_line = line;
  cut_line_size = std::strlen(line);
  struct sigaction action {};
  action.sa_mask = ending_set();
  action.sa_handler = report_cut_then_end;
  (void)sigaction(SIGBUS, &action, nullptr);
}

void clean_up_on_ending_signals(void (*clean_up)()) {
  ending_clean_up = clean_up;
  // One clean-up at a time: the others wait while it runs.
  struct sigaction action {};
  action.sa_mask = ending_set();
  for (const int signal : ending_signals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN) {
      continue;
    }
    action.sa_handler = end_after_clean_up;
    (void)sigaction(signal, &action, nullptr);
  }
  report_writes_past_file_size_limit();
}

void pause_briefly() {
  const timespec millisecond{0, 1'000'000};
  (void)nanosleep(&millisecond, nullptr);
}

void wait_for_end() {
  for (;;) {
    (void)pause();
  }
}

void hold_ending_signals() {
  const sigset_t set = ending_set();
  (void)pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
}

void release_ending_signals() {
  (void)pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

namespace {

// The first line of a small sysfs file, without its line end; empty when
// it cannot be read.
std::size_t read_line(const char* path, char* line, std::size_t room) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return 0;
  }
  const ssize_t got = read(file, line, room - 1);
  (void)close(file);
  std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
  while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == ' ')) {
    --size;
  }
  line[size] = '\0';
  return size;
}

// Linux's sysfs, which names the cache each index describes: "32768K".
std::size_t sysfs_cache_bytes(unsigned level) {
  for (unsigned index = 0; index < 16; ++index) {
    char path[96];
    char line[32];
    (void)std::snprintf(path, sizeof path,
                        "/sys/devices/system/cpu/cpu0/cache/index%u/level",
                        index);
    if (read_line(path, line, sizeof line) == 0) {
      return 0;
    }
    if (std::strtoul(line, nullptr, 10) != level) {
      continue;
    }
    (void)std::snprintf(path, sizeof path,
                        "/sys/devices/system/cpu/cpu0/cache/index%u/type",
                        index);
    if (read_line(path, line, sizeof line) == 0 ||
        std::strcmp(line, "Instruction") == 0) {
      continue;
    }
    (void)std::snprintf(path, sizeof path,
                        "/sys/devices/system/cpu/cpu0/cache/index%u/size",
                        index);
    if (read_line(path, line, sizeof line) == 0) {
      return 0;
    }
    char* unit = nullptr;
    const unsigned long long size = std::strtoull(line, &unit, 10);
    const unsigned shift = *unit == 'K' ? 10 : *unit == 'M' ? 20 : 0;
    return static_cast<std::size_t>(size << shift);
  }
  return 0;
}

}  // namespace

std::size_t cache_bytes(unsigned level, std::size_t fallback) {
  // sysfs first: under some hypervisors sysconf's last level is the sum
  // over the machine's caches, not the one this CPU shares.
  std::size_t size = sysfs_cache_bytes(level);
#if defined(_SC_LEVEL1_DCACHE_SIZE) && defined(_SC_LEVEL2_CACHE_SIZE) && \
    defined(_SC_LEVEL3_CACHE_SIZE)
  if (size == 0 && level >= 1 && level <= 3) {
    const int names[] = {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE,
                         _SC_LEVEL3_CACHE_SIZE};
    const long reported = sysconf(names[level - 1]);
    size = reported > 0 ? static_cast<std::size_t>(reported) : 0;
  }
#endif
  return size > 0 ? size : fallback;
}

std::string cpu_model() {
  std::FILE* const file = std::fopen("/proc/cpuinfo", "r");
  if (file == nullptr) {
    return {};
  }
  // "model name\t: AMD EPYC 7B13 64-Core Processor": the first CPU's.
  std::string model;
  char line[512];
  while (model.empty() && std::fgets(line, sizeof line, file) != nullptr) {
    constexpr std::string_view key = "model name";
    const std::string_view text(line);
    const std::size_t colon = text.find(':');
    if (!text.starts_with(key) || colon == std::string_view::npos ||
        text.find_first_not_of(" \t", key.size()) != colon) {
      continue;
    }
    const std::size_t start = text.find_first_not_of(" \t", colon + 1);
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (start != std::string_view::npos && end >= start) {
      model = text.substr(start, end + 1 - start);
    }
  }
  (void)std::fclose(file);
  return model;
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

// --- Standard output as a file written in place ---------------------------

bool standard_output_at_file_end(std::uint64_t& start) {
  struct stat file {};
  struct stat errors {};
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (fstat(STDOUT_FILENO, &file) != 0 || !S_ISREG(file.st_mode) ||
      flags == -1 || (flags & O_APPEND) != 0 ||
      (flags & O_ACCMODE) == O_RDONLY) {
    return false;
  }
  // Standard error into the same file (> FILE 2>&1): what a failure says
  // there would be cut off with the stream.
  if (fstat(STDERR_FILENO, &errors) == 0 && errors.st_dev == file.st_dev &&
      errors.st_ino == file.st_ino) {
    return false;
  }
  const off_t position = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  if (position < 0 || position != file.st_size) {
    return false;
  }
  start = static_cast<std::uint64_t>(position);
  return true;
}

int write_standard_output_at(std::uint64_t offset, const void* bytes,
                             std::size_t size) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t written =
        pwrite(STDOUT_FILENO, next, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (written == 0) {
      return EIO;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
  return 0;
}

int read_standard_input_end(void* bytes, std::size_t size, std::size_t& got) {
  got = 0;
  struct stat file {};
  const long long left = standard_input_bytes_left();
  if (left < 0 || fstat(STDIN_FILENO, &file) != 0) {
    return EINVAL;
  }
  const std::size_t want = left < static_cast<long long>(size)
                               ? static_cast<std::size_t>(left)
                               : size;
  const off_t from = file.st_size - static_cast<off_t>(want);
  auto* const into = static_cast<unsigned char*>(bytes);
  while (got < want) {
    const ssize_t read = pread(STDIN_FILENO, into + got, want - got,
                               from + static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) {
      continue;
    }
    if (read <= 0) {
      return read < 0 ? errno : EIO;
    }
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

int cut_standard_output(std::uint64_t length) {
  const auto at = static_cast<off_t>(length);
  if (ftruncate(STDOUT_FILENO, at) != 0 ||
      lseek(STDOUT_FILENO, at, SEEK_SET) < 0) {
    return errno;
  }
  return 0;
}

}  // namespace tool_platform
