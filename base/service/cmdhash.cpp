#include "base/service/cmdhash.h"

#include "platform/com/api.h"

namespace {

// Upper case of one code page 1250 byte.
unsigned char upper_1250(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - ('a' - 'A'));
  switch (c) {
    case 0xB9: return 0xA5;  // ą Ą
    case 0xE6: return 0xC6;  // ć Ć
    case 0xEA: return 0xCA;  // ę Ę
    case 0xB3: return 0xA3;  // ł Ł
    case 0xF1: return 0xD1;  // ń Ń
    case 0xF3: return 0xD3;  // ó Ó
    case 0x9C: return 0x8C;  // ś Ś
    case 0x9F: return 0x8F;  // ź Ź
    case 0xBF: return 0xAF;  // ż Ż
    default: return c;
  }
}

}  // namespace

std::string CommandNameUpper(std::wstring_view name) {
  std::string bytes = com::to_cp1250(name);
  for (char& c : bytes) c = static_cast<char>(upper_1250(static_cast<unsigned char>(c)));
  return bytes;
}

uint32_t CommandNameHashBytes(std::string_view upper) {
  uint32_t h = 0;
  for (char c : upper) {
    // The byte as a signed value, whatever the signedness of char.
    int32_t v = static_cast<int8_t>(static_cast<unsigned char>(c));
    h = h * 33u + static_cast<uint32_t>(v);
  }
  return h;
}

uint32_t CommandNameHash(std::wstring_view name) { return CommandNameHashBytes(CommandNameUpper(name)); }
