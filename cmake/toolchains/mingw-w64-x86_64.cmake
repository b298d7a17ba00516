# Windows x86-64 with MinGW-w64's posix-thread compilers (std::thread needs them).
# Libraries and headers come from the MinGW sysroot and the dependency prefix that
# scripts/build-windows.sh fills (TELLUVANE_WINDOWS_PREFIX); programs that run at
# build time (glad, glslangValidator) are the host's. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT TELLUVANE_WINDOWS_PREFIX)
  if(DEFINED ENV{TELLUVANE_WINDOWS_PREFIX})
    set(TELLUVANE_WINDOWS_PREFIX $ENV{TELLUVANE_WINDOWS_PREFIX})
  else()
    get_filename_component(TELLUVANE_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../../build/windows/prefix ABSOLUTE)
  endif()
endif()
# try_compile projects read this file again: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TELLUVANE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TELLUVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's pkg-config would hand out Linux libraries.
set(CMAKE_DISABLE_FIND_PACKAGE_PkgConfig TRUE)

# One self-contained .exe: the C and C++ runtimes and winpthread linked in, so it
# imports only Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian 12 keeps the 64-bit loader out of PATH; later Wine has one wine for both.
find_program(TELLUVANE_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(TELLUVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TELLUVANE_WINE})
endif()
