# Release target: the 32-bit program that ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TRIPLE i686-w64-mingw32)
# Win32 threads: the program needs no thread library, and is smaller without one. The tree of the
# 32-bit unit tests picks POSIX threads (-DUNINSTALL_I686_POSIX_THREADS=ON), which GoogleTest
# needs; the project's code is the same either way.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UNINSTALL_I686_POSIX_THREADS)
if(UNINSTALL_I686_POSIX_THREADS)
    set(THREADS "-posix")
else()
    set(THREADS "")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
