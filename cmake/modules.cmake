# Helpers shared by the folders' CMakeLists: every folder globs its own files, so adding a
# source or a test needs no build edit.
#
# kb_glob_sources(<var>): the folder's *.cpp that belong in its library: no tests, no main.cpp,
#   and only this platform's side (*-posix.cpp on Linux, *-win32.cpp on Windows).
# kb_glob_tests(<var>): the folder's *_test.cpp, again only this platform's side
#   (*-posix_test.cpp files are Linux-only tests, *-win32_test.cpp Windows-only ones).
# kb_add_gtest(<target> <tests> LIBS <libs...>): one GoogleTest binary registered with CTest.
#
# CTest names have one scheme: <group>.<name>. A GoogleTest case is <binary>.<suite>.<test>
# (for example pvrreceiver_test.Lifecycle.ReceiverFoundAtOnce); a test script is
# <folder>.<script> (e2e.grabber_run_test, testsite.guidesite_test), one group of a script
# e2e.<script>.<group>, and a run against the emulated receiver's little-endian packets ends
# in .little; a fuzzer's short run is fuzz.<fuzzer>.
include_guard(GLOBAL)

function(kb_drop_other_side var)
  set(kept)
  foreach(f ${ARGN})
    if(WIN32 AND f MATCHES "-posix(_test)?\\.cpp$")
      continue()
    elseif(NOT WIN32 AND f MATCHES "-win32(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

function(kb_glob_sources var)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER all EXCLUDE REGEX "(_test|/main)\\.cpp$")
  kb_drop_other_side(kept ${all})
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

function(kb_glob_tests var)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  kb_drop_other_side(kept ${all})
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

function(kb_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  if(NOT KB_TESTS OR NOT arg_SOURCES)
    return()
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest_main GTest::gmock)
  if(CMAKE_CROSSCOMPILING)
    # The tests of a Windows build are listed when ctest runs them, under Wine, so the build
    # itself needs no Wine and a build for a processor this machine cannot run still links.
    gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
