// The standard descriptors, held before a tool opens any file.
#include "toolkit/standard_descriptors.h"

#include <cstdlib>
#include <cstring>

#include "standard_streams/exit_status.h"
#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

void hold_standard_streams() {
  if (const int error = tool_platform::hold_standard_descriptors();
      error != 0) {
    report("cannot open the null device for a closed standard stream: %s",
           std::strerror(error));
    std::exit(exit_failure);
  }
}
