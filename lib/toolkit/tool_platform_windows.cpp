// The tools' platform layer on Windows.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>

// Without NOMINMAX, windows.h's min and max macros would break std::min.
#define NOMINMAX
#include <windows.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <thread>
#include <vector>

#include "tool_platform.h"

namespace platform {

// Windows has no SIGPIPE: such a write already fails with an error.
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

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
bool standard_output_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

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

unsigned usable_cpus() {
  // The mask covers the process's processor group, at most 64 CPUs.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 &&
      process != 0) {
    return static_cast<unsigned>(
        std::popcount(static_cast<unsigned long long>(process)));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

// --- Threads with stacks of a chosen size ---------------------------------

namespace {

unsigned __stdcall run_thread(void* started) {
  const Thread& thread = *static_cast<const Thread*>(started);
  thread.work(thread.argument);
  return 0;
}

}  // namespace

int start_thread(Thread& thread, std::size_t stack_bytes, void (*work)(void*),
                 void* argument) {
  if (stack_bytes > UINT_MAX) {
    return EINVAL;
  }
  thread.work = work;
  thread.argument = argument;
  // The size reserved, not committed: the system commits pages as the
  // stack grows, and frees the reservation when the thread ends.
  thread.handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_thread,
                     &thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread.handle == 0) {
    return errno != 0 ? errno : EAGAIN;
  }
  return 0;
}

void join_thread(Thread& thread) {
  if (thread.handle == 0) {
    return;
  }
  const auto handle = reinterpret_cast<HANDLE>(thread.handle);
  (void)WaitForSingleObject(handle, INFINITE);
  (void)CloseHandle(handle);
  thread.handle = 0;
}

std::size_t level2_cache_bytes() {
  DWORD bytes = 0;
  (void)GetLogicalProcessorInformation(nullptr, &bytes);
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
      bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
  if (entries.empty() ||
      GetLogicalProcessorInformation(entries.data(), &bytes) == 0) {
    return 0;
  }
  for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry : entries) {
    if (entry.Relationship == RelationCache && entry.Cache.Level == 2 &&
        entry.Cache.Type != CacheInstruction) {
      return entry.Cache.Size;
    }
  }
  return 0;
}

}  // namespace platform
