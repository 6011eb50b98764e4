#include <cstdio>
#include <random>

#include "platform/com/api.h"

namespace com {

std::wstring to_wstring(REFGUID g) {
  wchar_t buf[40];
  std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::string to_string(REFGUID g) {
  std::wstring w = to_wstring(g);
  return std::string(w.begin(), w.end());
}

bool parse_guid(std::wstring_view s, GUID* out) {
  if (s.size() == 38) {
    if (s.front() != L'{' || s.back() != L'}') return false;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return false;
  auto hex = [&](size_t pos, int n, uint32_t* v) {
    *v = 0;
    for (int i = 0; i < n; ++i) {
      wchar_t c = s[pos + i];
      uint32_t d;
      if (c >= L'0' && c <= L'9') d = c - L'0';
      else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
      else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
      else return false;
      *v = (*v << 4) | d;
    }
    return true;
  };
  if (s[8] != L'-' || s[13] != L'-' || s[18] != L'-' || s[23] != L'-') return false;
  GUID g{};
  uint32_t v;
  if (!hex(0, 8, &v)) return false;
  g.Data1 = v;
  if (!hex(9, 4, &v)) return false;
  g.Data2 = uint16_t(v);
  if (!hex(14, 4, &v)) return false;
  g.Data3 = uint16_t(v);
  if (!hex(19, 2, &v)) return false;
  g.Data4[0] = uint8_t(v);
  if (!hex(21, 2, &v)) return false;
  g.Data4[1] = uint8_t(v);
  for (int i = 0; i < 6; ++i) {
    if (!hex(24 + 2 * i, 2, &v)) return false;
    g.Data4[2 + i] = uint8_t(v);
  }
  *out = g;
  return true;
}

}  // namespace com

extern "C" {

int StringFromGUID2(REFGUID guid, LPOLESTR out, int size) {
  std::wstring s = com::to_wstring(guid);
  if (!out || size < int(s.size() + 1)) return 0;
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  return int(s.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
  if (!out) return E_INVALIDARG;
  if (!text) { *out = GUID_NULL; return S_OK; }
  return com::parse_guid(text, out) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* out) {
  if (!text || !out) return E_INVALIDARG;
  return com::parse_guid(text, out) ? S_OK : E_INVALIDARG;
}

HRESULT CoCreateGuid(GUID* out) {
  if (!out) return E_INVALIDARG;
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  uint64_t a = gen(), b = gen();
  GUID g;
  g.Data1 = uint32_t(a >> 32);
  g.Data2 = uint16_t(a >> 16);
  g.Data3 = uint16_t((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) g.Data4[i] = uint8_t(b >> (8 * i));
  g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);  // variant 1
  *out = g;
  return S_OK;
}

}  // extern "C"
