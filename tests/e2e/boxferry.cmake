# End-to-end tests of boxferry: the real program against the emulated receiver library.
# One CTest entry per test class of boxferry_e2e.py. Safe to include more than once.
get_property(boxferry_e2e_done GLOBAL PROPERTY BOXFERRY_E2E_REGISTERED)
if(boxferry_e2e_done OR NOT KB_TESTS OR NOT TARGET boxferry OR NOT TARGET pvrusb)
  return()
endif()
set_property(GLOBAL PROPERTY BOXFERRY_E2E_REGISTERED TRUE)

find_package(Python3 COMPONENTS Interpreter REQUIRED)
# Every group runs against the emulated receiver in both packet byte orders; the sanitizer
# build runs the big-endian order only, since the byte order is a matter of logic, not memory.
set(boxferry_e2e_orders big)
if(NOT KB_SANITIZE)
  list(APPEND boxferry_e2e_orders little)
endif()
foreach(order ${boxferry_e2e_orders})
  foreach(group Directions Filters Failures Modes Faults Mends Terminal)
    set(name e2e.boxferry.${group})
    if(order STREQUAL "little")
      set(name e2e.boxferry.little.${group})
    endif()
    add_test(NAME ${name}
             COMMAND ${Python3_EXECUTABLE} -m unittest -v boxferry_e2e.${group}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "BOXFERRY_BIN=$<TARGET_FILE:boxferry>;BOXFERRY_E2E_BYTEORDER=${order}"
      TIMEOUT 300)
  endforeach()
endforeach()
