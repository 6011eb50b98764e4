// The registry functions: handles to key paths of the process's store.
#include "platform/settings/registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/settings/settings.h"

namespace {

using settings::Root;
using settings::Type;
using settings::Value;

struct OpenKey {
  Root root;
  std::wstring path;
};

std::mutex g_mu;
std::map<uintptr_t, OpenKey> g_keys;
uintptr_t g_next = 0x1000;

bool predefined(HKEY key, Root* root) {
  auto v = reinterpret_cast<uintptr_t>(key);
  if (v == 0x80000000u) { *root = Root::ClassesRoot; return true; }
  if (v == 0x80000001u) { *root = Root::CurrentUser; return true; }
  if (v == 0x80000002u) { *root = Root::LocalMachine; return true; }
  return false;
}

bool resolve(HKEY key, OpenKey* out) {
  Root r;
  if (predefined(key, &r)) {
    *out = {r, {}};
    return true;
  }
  std::lock_guard g(g_mu);
  auto it = g_keys.find(reinterpret_cast<uintptr_t>(key));
  if (it == g_keys.end()) return false;
  *out = it->second;
  return true;
}

std::wstring join(const std::wstring& base, LPCWSTR sub) {
  if (!sub || !*sub) return base;
  if (base.empty()) return sub;
  return base + L"\\" + sub;
}

HKEY make_handle(Root root, std::wstring path) {
  std::lock_guard g(g_mu);
  uintptr_t h = g_next;
  g_next += 4;
  g_keys.emplace(h, OpenKey{root, std::move(path)});
  return reinterpret_cast<HKEY>(h);
}

// Runs fn, turning the store's failures into registry codes.
template <class F>
LSTATUS guard(F&& fn) noexcept {
  try {
    return fn();
  } catch (const settings::error& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    return ERROR_CANTWRITE;
  }
}

// The bytes of a value as the registry hands them out.
std::string data_of(const Value& v) {
  switch (v.type) {
    case Type::String: {
      std::string out((v.text.size() + 1) * sizeof(wchar_t), '\0');
      std::memcpy(out.data(), v.text.data(), v.text.size() * sizeof(wchar_t));
      return out;
    }
    case Type::Dword: {
      uint32_t n = uint32_t(v.number);
      return std::string(reinterpret_cast<const char*>(&n), 4);
    }
    case Type::Qword: {
      uint64_t n = v.number;
      return std::string(reinterpret_cast<const char*>(&n), 8);
    }
    case Type::Binary: return std::string(v.bytes.begin(), v.bytes.end());
    case Type::None: return {};
  }
  return {};
}

// Copies data into the caller's buffer with the registry's size rules.
LSTATUS hand_out(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = DWORD(v.type);
  std::string bytes = data_of(v);
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD have = *size;
  *size = DWORD(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (have < bytes.size()) return ERROR_MORE_DATA;
  std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result,
                        LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey base;
  if (!resolve(key, &base)) return ERROR_INVALID_HANDLE;
  return guard([&] {
    auto& s = settings::store();
    if (!base.path.empty() && !s.key_exists(base.root, base.path)) return ERROR_KEY_DELETED;
    std::wstring path = join(base.path, subKey);
    bool created = s.create_key(base.root, path);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = make_handle(base.root, std::move(path));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey base;
  if (!resolve(key, &base)) return ERROR_INVALID_HANDLE;
  return guard([&] {
    std::wstring path = join(base.path, subKey);
    if (!settings::store().key_exists(base.root, path)) return ERROR_FILE_NOT_FOUND;
    *result = make_handle(base.root, std::move(path));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY key) {
  Root r;
  if (predefined(key, &r)) return ERROR_SUCCESS;
  std::lock_guard g(g_mu);
  return g_keys.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Value v;
  switch (type) {
    case REG_SZ: {
      if (size % sizeof(wchar_t)) return ERROR_INVALID_PARAMETER;
      std::wstring text(size / sizeof(wchar_t), L'\0');
      if (size) std::memcpy(text.data(), data, size);
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      v = Value::string(std::move(text));
      break;
    }
    case REG_DWORD: {
      if (size != 4) return ERROR_INVALID_PARAMETER;
      uint32_t n;
      std::memcpy(&n, data, 4);
      v = Value::dword(n);
      break;
    }
    case REG_QWORD: {
      if (size != 8) return ERROR_INVALID_PARAMETER;
      uint64_t n;
      std::memcpy(&n, data, 8);
      v = Value::qword(n);
      break;
    }
    case REG_BINARY: v = Value::binary(std::vector<uint8_t>(data, data + size)); break;
    default: return ERROR_INVALID_PARAMETER;
  }
  return guard([&] {
    auto& s = settings::store();
    if (!s.key_exists(k.root, k.path)) return ERROR_KEY_DELETED;
    s.set_value(k.root, k.path, name ? name : L"", v);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  return guard([&] {
    auto& s = settings::store();
    auto v = s.get_value(k.root, k.path, name ? name : L"");
    if (!v) return s.key_exists(k.root, k.path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    return hand_out(*v, type, data, size);
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  return guard([&] {
    auto& s = settings::store();
    if (s.delete_value(k.root, k.path, name ? name : L"")) return ERROR_SUCCESS;
    return s.key_exists(k.root, k.path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  return guard([&] {
    return settings::store().delete_key(k.root, join(k.path, subKey)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  return guard([&] {
    auto& s = settings::store();
    if (!subKey || !*subKey) {
      // Empties the key itself.
      if (!s.key_exists(k.root, k.path)) return ERROR_KEY_DELETED;
      settings::Batch b(s);
      auto subs = s.subkeys(k.root, k.path);
      auto vals = s.values(k.root, k.path);
      if (subs)
        for (const auto& sub : *subs) s.delete_tree(k.root, join(k.path, sub.c_str()));
      if (vals)
        for (const auto& [name, v] : *vals) s.delete_value(k.root, k.path, name);
      b.commit();
      return ERROR_SUCCESS;
    }
    return s.delete_tree(k.root, join(k.path, subKey)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR cls,
                      LPDWORD clsSize, FILETIME* lastWrite) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  return guard([&] {
    auto subs = settings::store().subkeys(k.root, k.path);
    if (!subs) return ERROR_KEY_DELETED;
    if (index >= subs->size()) return ERROR_NO_MORE_ITEMS;
    const std::wstring& n = (*subs)[index];
    if (*nameSize < n.size() + 1) return ERROR_MORE_DATA;
    std::wmemcpy(name, n.c_str(), n.size() + 1);
    *nameSize = DWORD(n.size());
    if (cls && clsSize && *clsSize) *cls = L'\0';
    if (clsSize) *clsSize = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
  OpenKey k;
  if (!resolve(key, &k)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  return guard([&] {
    auto vals = settings::store().values(k.root, k.path);
    if (!vals) return ERROR_KEY_DELETED;
    if (index >= vals->size()) return ERROR_NO_MORE_ITEMS;
    const auto& [n, v] = (*vals)[index];
    if (*nameSize < n.size() + 1) return ERROR_MORE_DATA;
    std::wmemcpy(name, n.c_str(), n.size() + 1);
    *nameSize = DWORD(n.size());
    return hand_out(v, type, data, dataSize);
  });
}

}  // extern "C"
