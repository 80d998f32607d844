# Shared by the two mingw-w64 toolchains; MODEMPROBE_MINGW_TRIPLE names the
# target. Use through toolchain-mingw-i686.cmake or toolchain-mingw-x86_64.cmake.
set(CMAKE_SYSTEM_NAME Windows)
if(MODEMPROBE_MINGW_TRIPLE MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

# The -posix flavour: libstdc++ with winpthreads, which GoogleTest needs.
set(CMAKE_C_COMPILER ${MODEMPROBE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MODEMPROBE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MODEMPROBE_MINGW_TRIPLE}-windres)

# Look for libraries and packages in the target's tree only, so the host's
# GoogleTest or libcurl is never picked up.
set(CMAKE_FIND_ROOT_PATH /usr/${MODEMPROBE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# mingw's own stdio formats and scans long double as the 80-bit type; the
# msvcrt one would treat it as a double. libstdc++ asks for it as well, but a
# file that includes <stdio.h> first must get it too.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# No MinGW DLLs beside the exe: the C++ runtime, libgcc and winpthreads are
# linked in, leaving only the system's DLLs as imports.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
