// Activation: the program's own classes, the registrations of the settings
// store and the modules loaded from them.
#include "platform/com/classtable.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/factory.h"
#include "platform/com/ptr.h"
#include "platform/settings/settings.h"

namespace com {
namespace {

using settings::Root;

// Sets the thread's error information for a failure and returns its code.
HRESULT fail(HRESULT hr, const std::wstring& description) {
  return set_error_info(hr, description, IID_NULL, L"pavento class table");
}

bool same_text(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'a' && x <= L'z') x = wchar_t(x - 32);
    if (y >= L'a' && y <= L'z') y = wchar_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The class factory of a class of the program.
class LocalFactory final : public FactoryBase {
 public:
  explicit LocalFactory(Creator create) : create_(std::move(create)) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return module_entry([&] { return create_(riid, ppv); });
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~LocalFactory() override = default;
  Creator create_;
};

struct Release {
  void operator()(IUnknown* p) const { p->Release(); }
};

struct LocalClass {
  DWORD cookie;
  CLSID clsid;
  std::wstring progid, vi_progid;
  std::shared_ptr<IClassFactory> factory;
};

struct LoadedModule {
  void* handle = nullptr;
  PFN_DllGetClassObject get_class_object = nullptr;
  PFN_DllCanUnloadNow can_unload_now = nullptr;
};

std::recursive_mutex g_mu;
std::vector<LocalClass> g_local;  // later registrations last
DWORD g_next_cookie = 1;
std::map<std::string, LoadedModule> g_modules;  // by canonical path
std::map<std::string, std::string> g_canonical;  // a module path as given: its canonical path

const LocalClass* local_by_clsid(REFCLSID clsid) {
  for (auto it = g_local.rbegin(); it != g_local.rend(); ++it)
    if (it->clsid == clsid) return &*it;
  return nullptr;
}

const LocalClass* local_by_progid(std::wstring_view progid) {
  for (auto it = g_local.rbegin(); it != g_local.rend(); ++it)
    if ((!it->progid.empty() && same_text(it->progid, progid)) ||
        (!it->vi_progid.empty() && same_text(it->vi_progid, progid)))
      return &*it;
  return nullptr;
}

// Loads (or finds loaded) the module file; S_OK with *out set.
HRESULT load_module(const std::string& bytes, const std::wstring& file, LoadedModule** out) {
  std::error_code ec;
  std::filesystem::path p(bytes);
  if (bytes.empty() || !std::filesystem::is_regular_file(p, ec))
    return fail(CO_E_DLLNOTFOUND, L"module file " + file + L" not found");
  // A class's module is asked for at each instance: its path resolved once.
  auto known = g_canonical.find(bytes);
  std::string key;
  if (known != g_canonical.end()) {
    key = known->second;
  } else {
    auto canonical = std::filesystem::canonical(p, ec);
    key = ec ? bytes : canonical.string();
    if (!ec) g_canonical.emplace(bytes, key);
  }
  auto it = g_modules.find(key);
  if (it == g_modules.end()) {
    dlerror();
    void* h = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = dlerror();
      return fail(CO_E_ERRORINDLL, L"module " + file + L" cannot be loaded: " + from_utf8(why ? why : "unknown error"));
    }
    LoadedModule m;
    m.handle = h;
    m.get_class_object = reinterpret_cast<PFN_DllGetClassObject>(dlsym(h, "DllGetClassObject"));
    m.can_unload_now = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(h, "DllCanUnloadNow"));
    it = g_modules.emplace(key, m).first;
  }
  *out = &it->second;
  return S_OK;
}

// The registered module file of a class; S_OK, REGDB_E_CLASSNOTREG or
// REGDB_E_READREGDB.
HRESULT registered_module(REFCLSID clsid, std::wstring* file) {
  std::wstring key = L"CLSID\\" + to_wstring(clsid) + L"\\InprocServer32";
  try {
    auto path = settings::store().get_string(Root::ClassesRoot, key, L"");
    if (!path) return fail(REGDB_E_CLASSNOTREG, L"class " + to_wstring(clsid) + L" is not registered");
    *file = *path;
    return S_OK;
  } catch (const settings::error& e) {
    return fail(REGDB_E_READREGDB, from_utf8(e.what()));
  }
}

// CLSIDFromProgID through the store: CurVer first, then the CLSID subkey.
HRESULT progid_from_store(const std::wstring& progid, CLSID* out, int depth) {
  auto& s = settings::store();
  if (!s.key_exists(Root::ClassesRoot, progid)) return CO_E_CLASSSTRING;
  if (depth < 4) {
    auto cur = s.get_string(Root::ClassesRoot, progid + L"\\CurVer", L"");
    if (cur && !cur->empty() && cur->find(L'\\') == std::wstring::npos && !same_text(*cur, progid) &&
        progid_from_store(*cur, out, depth + 1) == S_OK)
      return S_OK;
  }
  auto text = s.get_string(Root::ClassesRoot, progid + L"\\CLSID", L"");
  if (text && parse_guid(*text, out)) return S_OK;
  return CO_E_CLASSSTRING;
}

}  // namespace

DWORD register_class(REFCLSID clsid, std::wstring_view progid, std::wstring_view vi_progid, Creator create) {
  std::lock_guard g(g_mu);
  LocalClass c;
  c.cookie = g_next_cookie++;
  c.clsid = clsid;
  c.progid = progid;
  c.vi_progid = vi_progid;
  c.factory = std::shared_ptr<IClassFactory>(new LocalFactory(std::move(create)), Release{});
  g_local.push_back(std::move(c));
  return g_local.back().cookie;
}

bool revoke_class(DWORD cookie) {
  std::shared_ptr<IClassFactory> gone;  // released outside the lock
  std::lock_guard g(g_mu);
  for (auto it = g_local.begin(); it != g_local.end(); ++it) {
    if (it->cookie == cookie) {
      gone = std::move(it->factory);
      g_local.erase(it);
      return true;
    }
  }
  return false;
}

HRESULT register_server(const std::filesystem::path& module, bool unregister) {
  PFN_DllRegisterServer fn = nullptr;
  {
    std::lock_guard g(g_mu);
    LoadedModule* m = nullptr;
    std::wstring file = from_utf8(module.string());
    if (HRESULT hr = load_module(module.string(), file, &m); FAILED(hr)) return hr;
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    fn = reinterpret_cast<PFN_DllRegisterServer>(dlsym(m->handle, name));
    if (!fn) return fail(CO_E_ERRORINDLL, L"module " + file + L" has no " + from_utf8(name));
  }
  return fn();
}

}  // namespace com

using namespace com;

extern "C" {

HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
    return fail(REGDB_E_CLASSNOTREG, L"class " + to_wstring(clsid) + L" is not registered for that context");
  PFN_DllGetClassObject get = nullptr;
  {
    std::lock_guard g(g_mu);
    if (const LocalClass* c = local_by_clsid(clsid)) return c->factory->QueryInterface(riid, ppv);
    std::wstring file;
    if (HRESULT hr = registered_module(clsid, &file); FAILED(hr)) return hr;
    LoadedModule* m = nullptr;
    if (HRESULT hr = load_module(to_utf8(file), file, &m); FAILED(hr)) return hr;
    if (!m->get_class_object) return fail(CO_E_ERRORINDLL, L"module " + file + L" has no DllGetClassObject");
    get = m->get_class_object;
  }
  HRESULT hr = get(clsid, riid, ppv);
  if (SUCCEEDED(hr) && !*ppv) return E_UNEXPECTED;
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An aggregated object hands out its inner IUnknown only.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  ComPtr<IClassFactory> factory;
  if (HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.put_void()); FAILED(hr))
    return hr;
  HRESULT hr = factory->CreateInstance(outer, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* out) {
  if (!progid || !out) return E_INVALIDARG;
  *out = CLSID_NULL;
  std::wstring p(progid);
  {
    std::lock_guard g(g_mu);
    if (const LocalClass* c = local_by_progid(p)) {
      *out = c->clsid;
      return S_OK;
    }
  }
  if (p.empty() || p.find(L'\\') != std::wstring::npos)
    return fail(CO_E_CLASSSTRING, L"\"" + p + L"\" is not a ProgID");
  try {
    if (progid_from_store(p, out, 0) == S_OK) return S_OK;
  } catch (const settings::error& e) {
    return fail(REGDB_E_READREGDB, from_utf8(e.what()));
  }
  *out = CLSID_NULL;
  return fail(CO_E_CLASSSTRING, L"ProgID \"" + p + L"\" is not registered");
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::wstring progid;
  {
    std::lock_guard g(g_mu);
    if (const LocalClass* c = local_by_clsid(clsid)) progid = c->progid.empty() ? c->vi_progid : c->progid;
  }
  if (progid.empty()) {
    try {
      auto p = settings::store().get_string(Root::ClassesRoot, L"CLSID\\" + to_wstring(clsid) + L"\\ProgID", L"");
      if (!p || p->empty()) return fail(REGDB_E_CLASSNOTREG, L"class " + to_wstring(clsid) + L" has no ProgID");
      progid = *p;
    } catch (const settings::error& e) {
      return fail(REGDB_E_READREGDB, from_utf8(e.what()));
    }
  }
  auto* buf = static_cast<LPOLESTR>(CoTaskMemAlloc((progid.size() + 1) * sizeof(OLECHAR)));
  if (!buf) return E_OUTOFMEMORY;
  std::wmemcpy(buf, progid.c_str(), progid.size() + 1);
  *out = buf;
  return S_OK;
}

HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }

HRESULT CoDisconnectObject(IUnknown* object, DWORD) { return object ? S_OK : E_INVALIDARG; }

void CoFreeUnusedLibraries() {
  std::lock_guard g(g_mu);
  for (auto it = g_modules.begin(); it != g_modules.end();) {
    if (it->second.can_unload_now && it->second.can_unload_now() == S_OK) {
      dlclose(it->second.handle);
      it = g_modules.erase(it);
    } else {
      ++it;
    }
  }
}

}  // extern "C"
