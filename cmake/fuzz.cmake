include_guard(GLOBAL)

# kb_add_fuzzer(name source libs...): a libFuzzer target, built only with KB_FUZZ (clang).
# Each fuzzer is also registered as a short CTest run so `make test` exercises it: 20000
# inputs from a fixed seed, or 10 seconds where inputs are slow (the receiver replies).
function(kb_add_fuzzer name source)
  if(NOT KB_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(KB_TESTS)
    add_test(NAME fuzz.${name} COMMAND ${name} -runs=20000 -max_total_time=10 -max_len=4096 -seed=1)
  endif()
endfunction()

# kb_add_fuzzers(dir libs...): one fuzzer for every dir/*_fuzz.cpp, named after the file.
function(kb_add_fuzzers dir)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(name ${f} NAME_WE)
    kb_add_fuzzer(${name} ${f} ${ARGN})
  endforeach()
endfunction()
