// The errno value of a failed write on POSIX systems.
#include "standard_streams/write_failure.h"

#include <cerrno>

int write_failure() { return errno != 0 ? errno : EIO; }
