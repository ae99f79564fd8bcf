// The tools' platform layer on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

// Without NOMINMAX, windows.h's min and max macros would break std::min.
#define NOMINMAX
#include <windows.h>

#include <bit>
#include <cstdio>
#include <thread>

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

std::size_t cache_bytes(unsigned level, std::size_t fallback) {
  // The first data or unified cache of that level the system lists: the
  // sizes are the same for every core of a kind.
  SYSTEM_LOGICAL_PROCESSOR_INFORMATION entries[256];
  DWORD size = sizeof entries;
  if (GetLogicalProcessorInformation(entries, &size) == 0) {
    return fallback;
  }
  const std::size_t count = size / sizeof entries[0];
  for (std::size_t i = 0; i < count; ++i) {
    const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry = entries[i];
    if (entry.Relationship == RelationCache && entry.Cache.Level == level &&
        entry.Cache.Type != CacheInstruction && entry.Cache.Size > 0) {
      return entry.Cache.Size;
    }
  }
  return fallback;
}

}  // namespace platform
