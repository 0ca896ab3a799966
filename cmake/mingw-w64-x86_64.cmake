# Cross build for 64-bit Windows with MinGW-w64 on Debian; tests run under Wine.
#   cmake -S platform_windows -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix compilers: GoogleTest needs std::mutex, which the win32 thread
# model lacks.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLLs to carry next to each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian's wine64 loader; /usr/bin/wine is only the 32-bit/64-bit chooser.
find_program(VIDOREL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VIDOREL_WINE64)
  find_program(VIDOREL_WINE64 NAMES wine64 wine)
endif()
if(VIDOREL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIDOREL_WINE64})
endif()
