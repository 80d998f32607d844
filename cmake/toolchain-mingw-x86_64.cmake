# Cross build for 64-bit Windows with mingw-w64. This is the build that runs
# here under wine64; the release exe is the i686 one.
set(MODEMPROBE_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
