# Cross build for 32-bit Windows with mingw-w64: the release console exe.
set(MODEMPROBE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
