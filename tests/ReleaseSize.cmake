# Fails when the release program is missing or larger than LIMIT bytes; a failure shows its
# sections' sizes, where the growth is to be looked for.
#   cmake -DPROGRAM=<exe> -DLIMIT=<bytes> -DSIZE_TOOL=<i686-w64-mingw32-size> -P ReleaseSize.cmake
if(NOT EXISTS "${PROGRAM}")
    message(FATAL_ERROR "${PROGRAM} is missing: tools/build builds it")
endif()
file(SIZE "${PROGRAM}" size)
if(size GREATER LIMIT)
    execute_process(COMMAND "${SIZE_TOOL}" -A "${PROGRAM}")
    message(FATAL_ERROR "${PROGRAM} has ${size} bytes, more than ${LIMIT}")
endif()
message(STATUS "${PROGRAM} has ${size} bytes, at most ${LIMIT}")
