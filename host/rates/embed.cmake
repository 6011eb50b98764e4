# cmake -DIN=<file> -DOUT=<cpp> -P embed.cmake: writes the bytes of IN as a C++ array.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp
"// Generated from seed.tsv; do not edit.
#include <cstddef>
namespace rates::detail {
extern const unsigned char seed_bytes[];
extern const std::size_t seed_size;
const unsigned char seed_bytes[] = {
${bytes}0x00};
const std::size_t seed_size = ${size};
}  // namespace rates::detail
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
