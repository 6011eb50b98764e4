# LeakSanitizer's walk of the dynamic TLS blocks of modules loaded with dlopen
# crashes at exit (GCC 12 with glibc 2.36): TLS stays out of its root set.
set(PAVENTO_LSAN_ENV "LSAN_OPTIONS=use_tls=0:print_suppressions=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
# Every test runs through cmake/test_env.sh: a folder of its own in the build
# tree (under test-env/) holds its settings store, its temporary files, its
# per-user configuration and its working folder, apart from the user's own
# settings (which may name the modules of another build) and from every other
# test running at once.
set(PAVENTO_TEST_LAUNCHER sh ${CMAKE_CURRENT_LIST_DIR}/test_env.sh)
set(PAVENTO_TEST_ENV "PAVENTO_TEST_ROOT=${CMAKE_BINARY_DIR}/test-env")

# Build speed. Every target compiles its sources in batches (PAVENTO_UNITY,
# CMAKE_UNITY_BUILD: one batch per group of files of one folder, never across
# folders), and the test programs include precompiled common headers
# (PAVENTO_PCH). A source that cannot share a batch is named in
# PAVENTO_UNITY_ALONE; a folder stays buildable on its own either way. The
# test programs' own code is compiled without optimisation
# (PAVENTO_TEST_OPTIMIZE): it is most of what is compiled, and optimising it
# under the sanitizers costs three times as much for little run time.
set(CMAKE_UNITY_BUILD ${PAVENTO_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# The headers most sources include; the test programs add GoogleTest's.
set(PAVENTO_PCH_HEADERS
  <string> <string_view> <vector> <map> <memory> <algorithm> <functional>
  <optional> <utility> <filesystem> <cstdint> <cstdio> <cstdlib> <cstring>)
set(PAVENTO_PCH_TEST_HEADERS ${PAVENTO_PCH_HEADERS} <gtest/gtest.h>)

# Sources compiled on their own in a unity build, because a file-local name of
# theirs (in an unnamed namespace or static) is also one of a neighbour's in
# the same folder. Paths are from the top of the tree; a gone file is ignored.
set(PAVENTO_UNITY_ALONE
  platform/db/sql_functions.cpp
  platform/ui/driver.cpp
  base/service/ox2.cpp
  varimo/fillers_test.cpp)

function(pavento_apply_unity_alone)
  foreach(path IN LISTS PAVENTO_UNITY_ALONE)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      continue()
    endif()
    # The folder whose CMakeLists.txt builds it: the nearest one that has one.
    get_filename_component(dir ${PROJECT_SOURCE_DIR}/${path} DIRECTORY)
    while(NOT EXISTS ${dir}/CMakeLists.txt)
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${path} DIRECTORY ${dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
if(PAVENTO_UNITY)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL pavento_apply_unity_alone)
endif()

set(PAVENTO_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation flag of the test programs' own sources")

# Test time limits: no test program may take longer than this on a loaded
# two-core machine under the sanitizers (PAVENTO_TEST_TIMEOUT seconds).
set(PAVENTO_TEST_TIMEOUT 20 CACHE STRING "The time limit of one test program, in seconds")

# pavento_tests(<name> LIBS <libs...> [EACH_SUITE]): every *_test.cpp of the
# calling folder builds into one test program, registered with CTest; with
# EACH_SUITE every suite of cases of the program is a test of its own, within
# the time limit of one.
function(pavento_tests name)
  cmake_parse_arguments(T "EACH_SUITE" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${PAVENTO_TEST_OPTIMIZE})
  if(PAVENTO_PCH)
    target_precompile_headers(${name} PRIVATE ${PAVENTO_PCH_TEST_HEADERS})
  endif()
  set(env "PAVENTO_MODULE_DIR=${PAVENTO_MODULE_DIR};PAVENTO_SCHEMA_DIR=${PROJECT_SOURCE_DIR}/schema;${PAVENTO_TEST_ENV}")
  if(T_EACH_SUITE)
    # One test per suite the sources name, and one for any case of a suite
    # they were not seen to name (a suite added since the last configure).
    set(suites)
    foreach(test ${tests})
      file(STRINGS ${test} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\([ \t]*[A-Za-z0-9_]+")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z0-9_]+).*" "\\1" suite "${line}")
        list(APPEND suites ${suite})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set(seen)
    foreach(suite ${suites})
      set(filter "${suite}.*:*/${suite}.*:${suite}/*")
      string(APPEND seen ":${filter}")
      add_test(NAME ${name}.${suite} COMMAND ${PAVENTO_TEST_LAUNCHER} $<TARGET_FILE:${name}> --gtest_filter=${filter})
      set_tests_properties(${name}.${suite} PROPERTIES
        ENVIRONMENT "${env};${PAVENTO_LSAN_ENV}" TIMEOUT ${PAVENTO_TEST_TIMEOUT})
    endforeach()
    string(SUBSTRING "${seen}" 1 -1 seen)
    add_test(NAME ${name}.unlisted COMMAND ${PAVENTO_TEST_LAUNCHER} $<TARGET_FILE:${name}> --gtest_filter=-${seen})
    set_tests_properties(${name}.unlisted PROPERTIES
      ENVIRONMENT "${env};${PAVENTO_LSAN_ENV}" TIMEOUT ${PAVENTO_TEST_TIMEOUT})
    return()
  endif()
  add_test(NAME ${name} COMMAND ${PAVENTO_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${env};${PAVENTO_LSAN_ENV}"
    TIMEOUT ${PAVENTO_TEST_TIMEOUT})
endfunction()

# pavento_cli_test(<name> <script> <args...>): a test of the pavento program
# run by a bash script of checks (tools/cli_checks.sh), with the time limit of
# the test programs.
function(pavento_cli_test name script)
  add_test(NAME ${name} COMMAND ${PAVENTO_TEST_LAUNCHER} bash ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${PAVENTO_TEST_TIMEOUT}
    ENVIRONMENT "${PAVENTO_LSAN_ENV};${PAVENTO_TEST_ENV}")
endfunction()

# pavento_benchmarks(<name> LIBS <libs...>): every *_bench.cpp of the folder
# builds into one benchmark program; not run by the tests.
function(pavento_benchmarks name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  if(NOT PAVENTO_BENCHMARKS OR NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  if(NOT benches)
    return()
  endif()
  add_executable(${name} ${benches})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# pavento_module(<target> SOURCES ...): a plug-in module, a shared library
# that exports only the four Dll entry points.
function(pavento_module target)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PAVENTO_MODULE_DIR}
    PREFIX "lib")
  target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module.map)
  # Clang links its sanitizer runtimes into the program alone, so a sanitized
  # module leaves their symbols to the program that loads it.
  if(NOT (PAVENTO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# pavento_embed(<cpp> NAMESPACE <ns> NAME <name> FILES <files...> [INDEX]):
# a rule that writes the files' bytes into the source <cpp> (cmake/embed.cmake
# tells what it declares), rebuilt when a file changes.
function(pavento_embed cpp)
  cmake_parse_arguments(E "INDEX" "NAMESPACE;NAME" "FILES" ${ARGN})
  list(JOIN E_FILES "|" in)
  set(index OFF)
  if(E_INDEX)
    set(index ON)
  endif()
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} "-DIN=${in}" -DOUT=${cpp} -DNAMESPACE=${E_NAMESPACE} -DNAME=${E_NAME}
            -DINDEX=${index} -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${E_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${E_NAME}"
    VERBATIM)
endfunction()
