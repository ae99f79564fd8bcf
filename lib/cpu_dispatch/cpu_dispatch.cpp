// The one check of what the CPU runs.
#include "cpu_dispatch/cpu_dispatch.h"

namespace cpu_dispatch {

// The compiler's own check (bool with clang, int with g++), which reads what
// libgcc or compiler-rt found at start-up: cheap enough to ask on every call,
// so nothing is cached. A target of AVX-512 lets the compiler use AVX2 as well,
// so that level asks for both.
Level widest_level() {
#if CPU_DISPATCH_X86
  if (!static_cast<bool>(__builtin_cpu_supports("avx2"))) {
    return Level::plain;
  }
  return static_cast<bool>(__builtin_cpu_supports("avx512f")) &&
                 static_cast<bool>(__builtin_cpu_supports("avx512bw"))
             ? Level::avx512
             : Level::avx2;
#else
  return Level::plain;
#endif
}

}  // namespace cpu_dispatch
