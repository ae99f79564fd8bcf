# Shared by the Linux cross toolchain files, which set CROSS_TRIPLE (the
# Debian triple, e.g. aarch64-linux-gnu), CROSS_QEMU (the qemu-user program)
# and CMAKE_SYSTEM_PROCESSOR before including it. Builds with Debian's cross
# compiler (package g++-<triple>) and runs what it builds under qemu-user,
# with the target's libraries from /usr/<triple>.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs are started through qemu, not directly: the kernel's binfmt
# hook for foreign executables is not there on every machine.
find_program(QEMU_PROGRAM ${CROSS_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(NOT QEMU_PROGRAM)
  message(FATAL_ERROR "${CROSS_QEMU} not found (Debian package qemu-user). "
    "Run scripts/install-dependencies cross.")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L /usr/${CROSS_TRIPLE})
