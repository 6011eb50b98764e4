# Writes files' bytes into a C++ source, so that a program needs no file at run time.
#
#   cmake -DIN=<file> -DOUT=<cpp> -DNAMESPACE=<ns> -DNAME=<name> -P embed.cmake
#     const unsigned char <ns>::<name>_bytes[]; const std::size_t <ns>::<name>_size;
#   cmake -DIN=<file>|<file>... -DINDEX=ON ... -P embed.cmake
#     the files in the order given, as parallel arrays:
#     const char* const <name>_names[] (file names without folder);
#     const unsigned char* const <name>_data[]; const std::size_t <name>_sizes[];
#     const std::size_t <name>_count.
# Each array of bytes ends with a 0 that its size does not count.
string(REPLACE "|" ";" files "${IN}")

function(hex_bytes file out_bytes out_size)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  set(${out_bytes} "${bytes}0x00" PARENT_SCOPE)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()

set(names)
foreach(f ${files})
  get_filename_component(n ${f} NAME)
  list(APPEND names ${n})
endforeach()
list(JOIN names ", " from)
set(text "// Generated from ${from}; do not edit.\n#include <cstddef>\nnamespace ${NAMESPACE} {\n")

if(NOT INDEX)
  list(LENGTH files n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "embed.cmake: one file without INDEX, got ${IN}")
  endif()
  hex_bytes(${files} bytes size)
  string(APPEND text
"extern const unsigned char ${NAME}_bytes[];
extern const std::size_t ${NAME}_size;
const unsigned char ${NAME}_bytes[] = {
${bytes}};
const std::size_t ${NAME}_size = ${size};
")
else()
  set(i 0)
  set(data_list)
  set(names_list)
  set(sizes_list)
  foreach(f ${files})
    get_filename_component(n ${f} NAME)
    hex_bytes(${f} bytes size)
    string(APPEND text "static const unsigned char ${NAME}_${i}[] = {\n${bytes}};\n")
    string(APPEND data_list "${NAME}_${i}, ")
    string(APPEND names_list "\"${n}\", ")
    string(APPEND sizes_list "${size}, ")
    math(EXPR i "${i} + 1")
  endforeach()
  if(i EQUAL 0)
    message(FATAL_ERROR "embed.cmake: no files")
  endif()
  string(APPEND text
"extern const char* const ${NAME}_names[];
extern const unsigned char* const ${NAME}_data[];
extern const std::size_t ${NAME}_sizes[];
extern const std::size_t ${NAME}_count;
const char* const ${NAME}_names[] = {${names_list}};
const unsigned char* const ${NAME}_data[] = {${data_list}};
const std::size_t ${NAME}_sizes[] = {${sizes_list}};
const std::size_t ${NAME}_count = ${i};
")
endif()
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
