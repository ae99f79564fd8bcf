# 32-bit x86 Linux, where size_t has 32 bits. Run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CROSS_TRIPLE i686-linux-gnu)
set(CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Debian 12's qemu-i386 hangs in pthread_create for dynamically linked
# programs; statically linked ones run.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
