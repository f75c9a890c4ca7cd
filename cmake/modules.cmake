# Helpers shared by the folders' CMakeLists: every folder globs its own files, so adding a
# source or a test needs no build edit.
#
# kb_glob_sources(<var>): the folder's *.cpp that belong in its library: no tests, no main.cpp,
#   and only this platform's side (*-posix.cpp on Linux, *-win32.cpp on Windows).
# kb_glob_tests(<var>): the folder's *_test.cpp, again only this platform's side
#   (*-posix_test.cpp files are Linux-only tests, *-win32_test.cpp Windows-only ones).
# kb_add_gtest(<target> SOURCES <tests> LIBS <libs...> [SHARDS <n>]): one GoogleTest binary
#   registered with CTest as one test, or as <n> shards.
#
# CTest names have one scheme: a GoogleTest binary is <binary> (pvrreceiver_test) or its
# shards <binary>.<i> (platform_test.0); a test script is <folder>.<script>
# (e2e.grabber_run_test, testsite.guidesite_test), one group of a script e2e.<script>.<group>,
# and a run against the emulated receiver's little-endian packets ends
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
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "SOURCES;LIBS")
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
  # A test binary is one CTest test that runs all its cases in one process: starting a
  # process (a sanitizer build's, or Wine) costs more than most cases, and a Windows binary
  # could only be listed under Wine. GoogleTest's output names each failing case. A binary
  # whose cases wait (timeouts, the loopback site) is split into SHARDS tests <binary>.<i>
  # that run side by side, each a fixed share of the cases.
  set(shards 1)
  if(arg_SHARDS)
    set(shards ${arg_SHARDS})
  endif()
  if(shards EQUAL 1)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  else()
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${target}.${i} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${target}.${i} PROPERTIES
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()
