# End-to-end tests of boxferry: the real program against the emulated receiver library.
# One CTest entry per test class of boxferry_e2e.py: e2e.boxferry_e2e.<class>[.little]. The
# classes are read from the script itself, so a class added there runs without editing a list.
if(NOT TARGET boxferry OR NOT TARGET pvrusb)
  return()
endif()
set(boxferry_e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/boxferry_e2e.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${boxferry_e2e_script})
file(STRINGS ${boxferry_e2e_script} class_lines REGEX "^class [A-Za-z_][A-Za-z0-9_]*\\(")
set(boxferry_e2e_classes "")
foreach(line ${class_lines})
  string(REGEX REPLACE "^class ([A-Za-z_][A-Za-z0-9_]*)\\(.*" "\\1" class "${line}")
  list(APPEND boxferry_e2e_classes ${class})
endforeach()
if(NOT boxferry_e2e_classes)
  message(FATAL_ERROR "no test class found in ${boxferry_e2e_script}")
endif()
# Every group runs against the emulated receiver in both packet byte orders; the sanitizer
# build runs the big-endian order only, since the byte order is a matter of logic, not memory.
set(boxferry_e2e_orders big)
if(NOT KB_SANITIZE)
  list(APPEND boxferry_e2e_orders little)
endif()
foreach(order ${boxferry_e2e_orders})
  foreach(group ${boxferry_e2e_classes})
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
