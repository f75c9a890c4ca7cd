# Run by CPack after it has built the packages (CPACK_POST_BUILD_SCRIPTS): their
# Installed-Size fields then count each package's own files only.
foreach(package ${CPACK_PACKAGE_FILES})
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND ${CPACK_KB_PYTHON} ${CPACK_KB_INSTALLED_SIZE_SCRIPT} ${package} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Installed-Size of ${package} could not be set")
    endif()
  endif()
endforeach()
