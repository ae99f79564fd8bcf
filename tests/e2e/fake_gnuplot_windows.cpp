// A stand-in for gnuplot.exe in the Windows build's checks, where Wine has
// no gnuplot: it reads the whole script, then, as $FAKE_GNUPLOT says, draws
// "<svg>" and the script's length, fails with a complaint, or never ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  const char* const mode = std::getenv("FAKE_GNUPLOT");
  static char block[1 << 16];
  std::size_t script_bytes = 0;
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) {
    script_bytes += got;
  }
  if (mode != nullptr && std::strcmp(mode, "hang") == 0) {
    Sleep(INFINITE);
  }
  if (mode != nullptr && std::strcmp(mode, "fail") == 0) {
    std::fputs("\n      ^\n  line 3: undefined variable\n", stderr);
    return 3;
  }
  std::printf("<svg> %zu bytes of script\n", script_bytes);
  return 0;
}
