# Release target: the 32-bit program that ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TRIPLE i686-w64-mingw32)
# Win32 threads: the program needs no thread library, and is smaller without one.
set(THREADS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
