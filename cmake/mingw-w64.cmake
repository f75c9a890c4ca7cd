# Cross build for 64-bit Windows with MinGW-w64 (posix thread flavour, so std::thread and
# std::mutex work). Everything is linked statically, so each .exe and the emulated vendor
# DLL run on their own, also under Wine, which runs the test binaries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KB_MINGW_PREFIX x86_64-w64-mingw32)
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

# Test binaries and programs run through Wine (ctest, gtest discovery), by way of a small
# script that keeps Wine's own helper processes off the caller's pipes.
find_program(KB_WINE NAMES wine64 wine)
if(KB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${KB_WINE})
endif()

# g++ 12 reports false positives inside libstdc++ headers when optimising (-Wrestrict in
# char_traits, -Wnull-dereference in streambuf); they stay warnings, not errors, here.
set(CMAKE_CXX_FLAGS_INIT "-Wno-error=restrict -Wno-error=null-dereference")
