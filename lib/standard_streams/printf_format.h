// The attribute that has the compiler check a printf-like function's arguments.
#pragma once

#include <cstdio>

// mingw-w64's printf family, with __USE_MINGW_ANSI_STDIO, is GNU's (it knows
// %zu and %llu), which GCC checks as gnu_printf; plain printf there would
// be checked as the Windows C runtime's. clang knows only printf.
#ifdef __MINGW_PRINTF_FORMAT
#define PRINTF_FORMAT(format_index, first_argument) \
  gnu::format(__MINGW_PRINTF_FORMAT, format_index, first_argument)
#else
#define PRINTF_FORMAT(format_index, first_argument) \
  gnu::format(printf, format_index, first_argument)
#endif
