# Cross build for Windows with MinGW-w64 (posix thread flavour, so std::thread and std::mutex
# work). Everything is linked statically, so each .exe and the emulated vendor DLL run on their
# own, also under Wine, which runs the test binaries.
#
# KB_WIN_ARCH picks the processor: i686 (the default) builds the 32-bit programs users take.
# The receiver maker's PVRUSB.DLL is a 32-bit x86 library, and only a 32-bit process can load
# it. x86_64 builds the same sources as 64-bit programs, for machines whose Wine can run only
# 64-bit programs (tests/windows/wintest chooses).
set(KB_WIN_ARCH i686 CACHE STRING "Windows processor: i686 (32-bit, the programs users take) or x86_64")
set_property(CACHE KB_WIN_ARCH PROPERTY STRINGS i686 x86_64)
if(NOT KB_WIN_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "KB_WIN_ARCH must be i686 or x86_64, not '${KB_WIN_ARCH}'")
endif()
# The toolchain file is read again in try_compile projects, which see the cache only through
# this list.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KB_WIN_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KB_WIN_ARCH})

set(KB_MINGW_PREFIX ${KB_WIN_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${KB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KB_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test binaries run through Wine (ctest and its test discovery), by way of a small script that
# keeps Wine's own helper processes off the caller's pipes (tests/windows/wintest tells why).
find_program(KB_WINE NAMES wine)
if(KB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh ${KB_WINE})
endif()

# g++ 12 reports false positives inside libstdc++ headers when optimising (-Wrestrict in
# char_traits, -Wnull-dereference in streambuf); they stay warnings, not errors, here.
set(CMAKE_CXX_FLAGS_INIT "-Wno-error=restrict -Wno-error=null-dereference")
# The Windows builds are tested under Wine, where no debugger reads their debug information;
# without it the static test programs link in a fraction of the time. -Og rather than -O0:
# the objects come out at a third of the size, so they compile and link faster.
set(CMAKE_C_FLAGS_DEBUG "-Og" CACHE STRING "")
set(CMAKE_CXX_FLAGS_DEBUG "-Og" CACHE STRING "")
