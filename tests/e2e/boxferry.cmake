# End-to-end tests of boxferry: the real program against the emulated receiver library.
# One CTest entry per test class of boxferry_e2e.py: e2e.boxferry_e2e.<class>[.little].
if(NOT TARGET boxferry OR NOT TARGET pvrusb)
  return()
endif()
# Every group runs against the emulated receiver in both packet byte orders; the sanitizer
# build runs the big-endian order only, since the byte order is a matter of logic, not memory.
set(boxferry_e2e_orders big)
if(NOT KB_SANITIZE)
  list(APPEND boxferry_e2e_orders little)
endif()
foreach(order ${boxferry_e2e_orders})
  foreach(group Directions Filters Failures Modes Faults Mends Terminal)
    set(name e2e.boxferry_e2e.${group})
    if(order STREQUAL "little")
      set(name e2e.boxferry_e2e.${group}.little)
    endif()
    add_test(NAME ${name}
             COMMAND ${Python3_EXECUTABLE} -m unittest -v boxferry_e2e.${group}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "BOXFERRY_BIN=$<TARGET_FILE:boxferry>;BOXFERRY_E2E_BYTEORDER=${order}"
      TIMEOUT 300)
  endforeach()
endforeach()
