// BSTR: a length word before the text, the text, a terminating zero.
#include <cstdlib>
#include <cstring>

#include "platform/com/api.h"
#include "platform/com/variant.h"

namespace {
struct Header {
  uint64_t bytes;  // length of the text in bytes, without the terminator
};

BSTR alloc_bytes(size_t bytes) {
  size_t total = sizeof(Header) + bytes + sizeof(OLECHAR);
  auto* h = static_cast<Header*>(std::malloc(total));
  if (!h) return nullptr;
  h->bytes = bytes;
  auto* text = reinterpret_cast<char*>(h + 1);
  std::memset(text + bytes, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(text);
}

Header* header(BSTR s) { return reinterpret_cast<Header*>(s) - 1; }
static_assert(sizeof(Header) == com::LendableText::kRoom * sizeof(OLECHAR));
}  // namespace

BSTR com::LendableText::lend() {
  if (s_.size() < kRoom) s_.insert(0, kRoom - s_.size(), L'\0');
  if (reinterpret_cast<uintptr_t>(s_.data()) % alignof(Header) != 0) s_.reserve(s_.capacity() + 1);  // new storage
  const Header h{(s_.size() - kRoom) * sizeof(OLECHAR)};
  std::memcpy(s_.data(), &h, sizeof h);  // the text ends with the string's own zero
  return s_.data() + kRoom;
}

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
  BSTR s = alloc_bytes(size_t(len) * sizeof(OLECHAR));
  if (!s) return nullptr;
  if (text)
    std::memcpy(s, text, size_t(len) * sizeof(OLECHAR));
  else
    std::memset(s, 0, size_t(len) * sizeof(OLECHAR));
  return s;
}

BSTR SysAllocStringByteLen(const char* bytes, UINT len) {
  BSTR s = alloc_bytes(len);
  if (!s) return nullptr;
  if (bytes) std::memcpy(s, bytes, len);
  else std::memset(s, 0, len);
  reinterpret_cast<char*>(s)[len] = 0;
  return s;
}

int SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (!target) return FALSE;
  BSTR s = SysAllocString(text);
  if (text && !s) return FALSE;
  SysFreeString(*target);
  *target = s;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text) std::free(header(text));
}

UINT SysStringLen(BSTR text) {
  return text ? static_cast<UINT>(header(text)->bytes / sizeof(OLECHAR)) : 0;
}

UINT SysStringByteLen(BSTR text) {
  return text ? static_cast<UINT>(header(text)->bytes) : 0;
}

void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

}  // extern "C"
