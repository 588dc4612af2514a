# Helpers shared by every folder's CMakeLists.txt.

# For programs that draw through Mesa: its driver keeps allocations until exit whose stacks no
# suppression can name, so leak checking is off there (the program's own leaks are checked by the
# null-device tests).
set(VELTORA_NO_LEAK_CHECK "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")

# veltora_takes_a_core(<test>)
# Given a resource file of the machine's cores (test.sh writes one), ctest runs at once only as many
# tests that take a core as there are cores, and beside them those that mostly wait (WAITS), which
# take none; without that file, -j alone counts.
function(veltora_takes_a_core name)
  set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "cores:1")
endfunction()

# veltora_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# One GoogleTest executable, registered with ctest as one test.
# - Test files are compiled without optimisation: they run once, and compiling them is most of the
#   build. What they test keeps its own flags.
# - They share one precompiled header of the test framework, a third of a test file's compile
#   time. The flags that must match it (position-independent code, which Qt asks for) are set on
#   every test; a test whose flags differ would fail to build rather than silently parse it again.
function(veltora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT TARGET veltora_test_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/veltora_test_pch.cpp "")
    add_library(veltora_test_pch OBJECT ${CMAKE_BINARY_DIR}/veltora_test_pch.cpp)
    target_link_libraries(veltora_test_pch PRIVATE GTest::gmock)
    target_compile_options(veltora_test_pch PRIVATE -O0 -fPIC -Winvalid-pch)
    target_precompile_headers(veltora_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE -O0 -fPIC -Winvalid-pch)
  target_precompile_headers(${name} REUSE_FROM veltora_test_pch)
  add_test(NAME ${name} COMMAND ${name})
  veltora_takes_a_core(${name})
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# veltora_add_script_test(<name> SCRIPT <file> [ARGS <args...>] COST <seconds> TIMEOUT <seconds>
#                         [ENV <VAR=value...>] [LOCK <resource>] [SERIAL] [WAITS] [UNSANITIZED])
# A shell-script test, most of them starting the program on private servers.
# - COST is its seconds on two cores, so that ctest starts the longest first.
# - Exit status 77 is a skip (a server or tool missing here).
# - Leak checking is off (VELTORA_NO_LEAK_CHECK).
# - LOCK: it never runs beside another test holding the same lock (a file or folder they share).
# - SERIAL: it loads the machine (busy loops) or times what it sees, and runs alone.
# - WAITS: it spends most of its time waiting (a display that does not answer, a paused program)
#   and times nothing that load would slow; it takes no core of its own (veltora_takes_a_core).
# - UNSANITIZED: in the sanitizer build it is not registered, since it runs no instrumented code
#   path that another sanitized test does not already run.
function(veltora_add_script_test name)
  cmake_parse_arguments(ARG "SERIAL;WAITS;UNSANITIZED" "SCRIPT;COST;TIMEOUT;LOCK" "ARGS;ENV" ${ARGN})
  if(ARG_UNSANITIZED AND VELTORA_SANITIZE)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${ARG_SCRIPT} ${ARG_ARGS})
  set(environment ${ARG_ENV} ${VELTORA_NO_LEAK_CHECK})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST} SKIP_RETURN_CODE 77
                       RUN_SERIAL ${ARG_SERIAL} ENVIRONMENT "${environment}")
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(NOT ARG_WAITS)
    veltora_takes_a_core(${name})
  endif()
endfunction()

# veltora_add_bench(<name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark executable; ctest runs it briefly so that CI sees it still works.
function(veltora_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} veltora_alloc_counter benchmark::benchmark_main)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
  set_tests_properties(${name} PROPERTIES LABELS bench)
  veltora_takes_a_core(${name})
endfunction()
