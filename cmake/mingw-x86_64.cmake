# Test target: the same sources as a 64-bit program, which wine64 can run here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRIPLE x86_64-w64-mingw32)
# The -posix compilers: GoogleTest needs std::mutex, which the win32-thread variants lack.
set(THREADS "-posix")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
