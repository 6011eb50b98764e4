// What a module needs for its four exports: an object map, the registry data
// of each class, the module's object and lock count, and the exports.
//
//   const com::ClassEntry kClasses[] = {
//       {.clsid = CLSID_CoFoo, .progid = L"Vedor.Foo.1", .vi_progid = L"Vedor.Foo",
//        .description = L"CoFoo Class", .threading = L"Apartment", .create = &make_foo},
//   };
//   const com::ModuleInfo kModule{.name = L"Vedor", .file_key = L"Vedor.DLL", .appid = ...,
//                                 .classes = kClasses};
//   com::ModuleServer g_server(kModule);
//   PAVENTO_MODULE_EXPORTS(g_server)
//
// Everything here but register_module/unregister_module is compiled into each
// module, so each module has its own object and lock counts (object.h).
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/com/api.h"
#include "platform/com/factory.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace com {

// Makes an object and queries it for riid; refuses an outer unknown with
// CLASS_E_NOAGGREGATION unless the class can be aggregated.
using CreateFn = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
// Makes the class factory of an entry over its creator.
using FactoryFn = HRESULT (*)(CreateFn create, REFIID riid, void** ppv);

// One class of the object map, with its registry data.
struct ClassEntry {
  CLSID clsid;
  const wchar_t* progid = nullptr;       // "Vedor.Foo.1"
  const wchar_t* vi_progid = nullptr;    // "Vedor.Foo"
  const wchar_t* description = nullptr;  // "CoFoo Class": default value of the three keys
  const wchar_t* threading = L"Apartment";  // nullptr: no ThreadingModel value
  CreateFn create = nullptr;
  FactoryFn factory = nullptr;  // nullptr: the module's plain class factory
  // Where a class's registration differs from the common one:
  const wchar_t* typelib = nullptr;  // TypeLib text; nullptr: the module's LIBID, if any
  const wchar_t* version = nullptr;  // a Version subkey
  bool programmable = false;         // a Programmable subkey
  bool vi_clsid = true;              // the version-independent ProgID has a CLSID subkey
  bool appid_value = true;           // the class key has the AppID value
};

struct ModuleInfo {
  const wchar_t* name = nullptr;      // "Vedor": default value of the AppID key
  const wchar_t* file_key = nullptr;  // "Vedor.DLL": AppID key with the value AppID
  GUID appid = GUID_NULL;
  const wchar_t* class_appid = L"";   // the AppID value written in each class key
  const GUID* libid = nullptr;        // the module's type library, if it has one
  const wchar_t* typelib_name = nullptr;
  const wchar_t* typelib_version = L"1.0";
  std::span<const ClassEntry> classes;
  // Class objects beyond the map, asked when the map does not give one.
  HRESULT (*extra)(REFCLSID clsid, REFIID riid, void** ppv) = nullptr;
};

// Writes the module's registration into HKEY_CLASSES_ROOT: the AppID keys,
// then per class the ProgID keys and the CLSID key with InprocServer32 =
// module_path, then the type library key. Written as one batch; a failure
// writes nothing and gives SELFREG_E_CLASS.
PAVENTO_API HRESULT register_module(const ModuleInfo& info, const std::wstring& module_path);
// Removes what register_module wrote, leaving the CLSID and AppID keys.
PAVENTO_API HRESULT unregister_module(const ModuleInfo& info);

// The plain class factory of a module: CreateInstance calls the creator,
// LockServer locks the module.
class ModuleFactory final : public FactoryBase {
 public:
  explicit ModuleFactory(CreateFn create) : create_(create) {}

  static HRESULT make(CreateFn create, REFIID riid, void** ppv) {
    return make_factory<ModuleFactory>(riid, ppv, create);
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return module_entry([&] { return create_(outer, riid, ppv); });
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) ++lock_count();
    else --lock_count();
    return S_OK;
  }

 private:
  ~ModuleFactory() override = default;
  CreateFn create_;
};

// The module's object: serves the object map and registers the module.
// Define one as a static of the module.
class ModuleServer {
 public:
  explicit ModuleServer(const ModuleInfo& info) : info_(info), factories_(info.classes.size()) {}
  ModuleServer(const ModuleServer&) = delete;
  ModuleServer& operator=(const ModuleServer&) = delete;

  const ModuleInfo& info() const { return info_; }

  HRESULT get_class_object(REFCLSID clsid, REFIID riid, void** ppv) {
    HRESULT hr = from_map(clsid, riid, ppv);
    if (hr == S_OK || !info_.extra) return hr;
    return info_.extra(clsid, riid, ppv);
  }

  // S_OK when no object (com::Object) and no server lock of the module lives.
  HRESULT can_unload_now() const { return object_count() <= 0 && lock_count() <= 0 ? S_OK : S_FALSE; }

  // The module's file, found from the address of this object.
  std::wstring module_path() const {
    Dl_info dl{};
    if (!dladdr(static_cast<const void*>(this), &dl) || !dl.dli_fname) return {};
    std::error_code ec;
    auto p = std::filesystem::canonical(dl.dli_fname, ec);
    return ec ? std::filesystem::path(dl.dli_fname).wstring() : p.wstring();
  }

  HRESULT register_server() {
    std::wstring path = module_path();
    if (path.empty()) return SELFREG_E_CLASS;
    return register_module(info_, path);
  }
  HRESULT unregister_server() { return unregister_module(info_); }

 private:
  HRESULT from_map(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (size_t i = 0; i < info_.classes.size(); ++i) {
      const ClassEntry& e = info_.classes[i];
      if (!(e.clsid == clsid) || !e.create) continue;
      IUnknown* factory;
      {
        std::lock_guard g(mu_);
        if (!factories_[i]) {
          FactoryFn make = e.factory ? e.factory : &ModuleFactory::make;
          HRESULT hr = make(e.create, IID_IUnknown, factories_[i].put_void());
          if (FAILED(hr)) return hr;
          if (!factories_[i]) return CLASS_E_CLASSNOTAVAILABLE;
        }
        factory = factories_[i].get();  // kept by the map until the module ends
      }
      HRESULT hr = factory->QueryInterface(riid, ppv);
      if (hr == S_OK && !*ppv) return CLASS_E_CLASSNOTAVAILABLE;
      return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }

  const ModuleInfo info_;  // a copy: the tables it points to are the module's statics
  std::mutex mu_;
  std::vector<ComPtr<IUnknown>> factories_;  // made on first request, kept
};

}  // namespace com

// The module's four exports over its ModuleServer.
#define PAVENTO_MODULE_EXPORTS(server)                                                            \
  extern "C" PAVENTO_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {     \
    return ::com::module_entry([&] { return (server).get_class_object(clsid, riid, ppv); });      \
  }                                                                                               \
  extern "C" PAVENTO_API HRESULT DllCanUnloadNow() {                                              \
    return ::com::module_entry([&] { return (server).can_unload_now(); });                        \
  }                                                                                               \
  extern "C" PAVENTO_API HRESULT DllRegisterServer() {                                            \
    return ::com::module_entry([&] { return (server).register_server(); });                       \
  }                                                                                               \
  extern "C" PAVENTO_API HRESULT DllUnregisterServer() {                                          \
    return ::com::module_entry([&] { return (server).unregister_server(); });                     \
  }
