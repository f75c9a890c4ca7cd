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
# (for example pvrreceiver_test.Lifecycle.ReceiverFoundAtOnce), and in a Windows build the
# whole binary is one test named <binary>; a test script is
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
  # A test binary's files compile together in batches (unity build), so the GoogleTest
  # headers are read once a batch instead of once a file: helpers in a test file's anonymous
  # namespace need names that the other test files of the binary do not use. The code under
  # test keeps the build's optimisation; the tests themselves need little of it.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
  if(CMAKE_CROSSCOMPILING)
    # A Windows test binary is one CTest test that runs all its cases in one Wine process:
    # starting Wine costs far more than most cases, and listing the cases would need Wine at
    # build time. GoogleTest's own output names each failing case.
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  else()
    gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
