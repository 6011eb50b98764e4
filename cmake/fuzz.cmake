# Fuzz targets (PAVENTO_FUZZ=ON, clang only). Every platform/<folder>/*_fuzz.cpp
# builds into a libFuzzer program of its own name, linked with the library of
# its folder (pavento_<folder>); a *_fuzz.cpp elsewhere is named by its
# folder's CMakeLists.txt with pavento_fuzz(<name> LIBS <libs...>) (and left
# out of a library that globs the folder's sources). All code
# is built with coverage for the fuzzer and with the address and
# undefined-behaviour sanitizers. tools/fuzz builds and runs them; they are
# not tests.
option(PAVENTO_FUZZ "Build the fuzz targets with clang's libFuzzer" OFF)

# pavento_fuzz(<name> [SOURCES <sources...>] LIBS <libs...>): the fuzz target
# <name>.cpp of the calling folder, with sources of the reader compiled into
# it where its library would bring much more to build; nothing without
# PAVENTO_FUZZ.
function(pavento_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PAVENTO_FUZZ)
    return()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

if(PAVENTO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PAVENTO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  if(PAVENTO_SANITIZE)
    message(FATAL_ERROR "PAVENTO_FUZZ brings its own sanitizers; leave PAVENTO_SANITIZE off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)

  file(GLOB pavento_fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*/*_fuzz.cpp)
  foreach(source ${pavento_fuzz_sources})
    get_filename_component(name ${source} NAME_WE)
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE pavento_${folder})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endif()
