// The build of vector code the CPU's features call for, as a test asks.
#pragma once

#include <cstdio>

#include "cpu_dispatch/cpu_dispatch.h"

namespace test_support {

// Asked of the compiler here, not of cpu_dispatch, so that a test can hold
// the chosen variant against it.
inline cpu_dispatch::Level level_the_cpu_calls_for() {
#if CPU_DISPATCH_X86
  const bool avx2 = static_cast<bool>(__builtin_cpu_supports("avx2"));
  const bool avx512 = static_cast<bool>(__builtin_cpu_supports("avx512f")) &&
                      static_cast<bool>(__builtin_cpu_supports("avx512bw"));
  if (avx2) {
    return avx512 ? cpu_dispatch::Level::avx512 : cpu_dispatch::Level::avx2;
  }
#endif
  return cpu_dispatch::Level::plain;
}

// One line on standard output naming the variant chosen, which
// tests/e2e/cpu_variants.sh holds against the CPU model qemu emulated.
inline void say_chosen(const char* what, const char* variant) {
  std::printf("%s variant chosen: %s\n", what, variant);
}

}  // namespace test_support
