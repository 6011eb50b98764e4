// The start-up every module shares: its application object (CPtxSvcApp),
// its module state and the guard that makes it current, and the four
// exports over its object map.
//
//   class CFooApp : public CPtxSvcApp {
//    public:
//     CFooApp() : CPtxSvcApp(L"Foo") {}
//   };
//   const com::ClassEntry kClasses[] = {...};
//   const com::ModuleInfo kModule{.name = L"Foo", ..., .classes = kClasses};
//   CFooApp theApp;
//   PAVENTO_SVC_MODULE(theApp, kModule)
//
// Loading the module builds the application object and runs its
// InitInstance (the object factories, the user-tracing hook, the registry
// profile, the grid library); nothing else runs at load. Unloading runs
// ExitInstance. Every export, and every interface method of the module's
// classes (PTX_MANAGE_STATE), runs under the module state.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/module.h"

class CPtxSvcApp;

// The context of one module: its name, application object and object map.
// Each module has its own (the base library is linked into each).
struct CPtxModuleState {
  const wchar_t* name = nullptr;
  CPtxSvcApp* app = nullptr;
  com::ModuleServer* server = nullptr;
  bool initialised = false;  // InitInstance succeeded
};

// This module's state.
CPtxModuleState& PtxStaticModuleState();
// The state made current on this thread by the innermost guard; null outside.
CPtxModuleState* PtxCurrentModuleState();

// Makes a module state current for its scope and restores the one before.
class CPtxModuleStateGuard {
 public:
  explicit CPtxModuleStateGuard(CPtxModuleState& state);
  ~CPtxModuleStateGuard();
  CPtxModuleStateGuard(const CPtxModuleStateGuard&) = delete;
  CPtxModuleStateGuard& operator=(const CPtxModuleStateGuard&) = delete;

 private:
  CPtxModuleState* previous_;
};

// Taken on entry by every interface method of a module's classes.
#define PTX_MANAGE_STATE() CPtxModuleStateGuard ptx_module_state_guard_(PtxStaticModuleState())

// The per-user key of the product's applications.
inline constexpr wchar_t kPtxRegistryKey[] = L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv";
// The user-tracing library, loaded from the module's folder when it is there.
inline constexpr char kPtxTracingLibrary[] = "libombrel.so";

// The application object of a module.
class CPtxSvcApp {
 public:
  // The application name ("Dazirizedaror") and the per-user key it lives under.
  explicit CPtxSvcApp(std::wstring appName, std::wstring registryKey = kPtxRegistryKey);
  virtual ~CPtxSvcApp();
  CPtxSvcApp(const CPtxSvcApp&) = delete;
  CPtxSvcApp& operator=(const CPtxSvcApp&) = delete;

  // The module's start-up: registers the object factories, loads the
  // user-tracing hook when present, sets the registry profile to the
  // application name followed by "\1.0" and starts the grid library (mode
  // 2). Returns TRUE. Touches no file but the optional library.
  virtual BOOL InitInstance();
  // Ends the grid library and lets the tracing hook go; returns 0.
  virtual int ExitInstance();

  // The application of the current module state; null outside every guard.
  static CPtxSvcApp* Current();

  const std::wstring& GetAppName() const { return app_name_; }
  const std::wstring& GetRegistryKey() const { return registry_key_; }
  // "Dazirizedaror\1.0"; empty before InitInstance.
  const std::wstring& GetProfileName() const { return profile_name_; }
  // The per-user key of the profile: registry key, "\", profile name.
  std::wstring GetProfileKey() const;

  // Values of the profile: HKEY_CURRENT_USER\<profile key>\<section>, value entry.
  UINT GetProfileInt(std::wstring_view section, std::wstring_view entry, UINT defaultValue) const;
  bool WriteProfileInt(std::wstring_view section, std::wstring_view entry, UINT value) const;
  std::wstring GetProfileString(std::wstring_view section, std::wstring_view entry,
                                std::wstring_view defaultValue = {}) const;
  bool WriteProfileString(std::wstring_view section, std::wstring_view entry, std::wstring_view value) const;

  // Object factories beyond the object map: asked by DllGetClassObject when
  // the map has no class, and registered with the map's classes.
  void AddObjectFactory(const com::ClassEntry& entry) { factories_.push_back(entry); }
  const std::vector<com::ClassEntry>& ObjectFactories() const { return factories_; }
  HRESULT GetFactoryClassObject(REFCLSID clsid, REFIID riid, void** ppv);

  bool TracingHookLoaded() const { return tracing_ != nullptr; }
  bool GridLibraryStarted() const { return grid_started_; }

 protected:
  // Adds the module's object factories; nothing by default.
  virtual void RegisterObjectFactories() {}
  // Where the tracing library would be: the module's folder.
  virtual std::filesystem::path TracingLibraryPath() const;
  // The grid library of the windows; nothing to start here.
  virtual void InitGridLibrary(int /*mode*/) {}
  virtual void ExitGridLibrary() {}

 private:
  std::wstring app_name_;
  std::wstring registry_key_;
  std::wstring profile_name_;
  std::vector<com::ClassEntry> factories_;
  std::vector<com::ComPtr<IUnknown>> factory_objects_;
  void* tracing_ = nullptr;
  bool grid_started_ = false;
};

// What the exports do, under the module state.
namespace ptx::module {

// The module's folder, from the address of this module's code.
std::filesystem::path Folder();

// Builds the module state at load and runs the application's start-up; at
// unload runs its exit.
class Startup {
 public:
  Startup(CPtxSvcApp& app, com::ModuleServer& server, const com::ModuleInfo& info);
  ~Startup();
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

 private:
  CPtxSvcApp& app_;
};

// The module's object map with the application's factories as its fallback.
com::ModuleInfo WithFactories(const com::ModuleInfo& info);

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT CanUnloadNow();
// The map's classes and the application's factories, with the AppID and
// the type library.
HRESULT RegisterServer(const com::ModuleInfo& info);
HRESULT UnregisterServer(const com::ModuleInfo& info);

}  // namespace ptx::module

// The module's start-up and its four exports over the application object
// and the module's object map.
#define PAVENTO_SVC_MODULE(app, info)                                                              \
  namespace {                                                                                      \
  ::com::ModuleServer ptx_module_server_(::ptx::module::WithFactories(info));                      \
  ::ptx::module::Startup ptx_module_startup_(app, ptx_module_server_, info);                       \
  }                                                                                                \
  extern "C" PAVENTO_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {      \
    return ::com::module_entry([&] { return ::ptx::module::GetClassObject(clsid, riid, ppv); });   \
  }                                                                                                \
  extern "C" PAVENTO_API HRESULT DllCanUnloadNow() {                                               \
    return ::com::module_entry([&] { return ::ptx::module::CanUnloadNow(); });                     \
  }                                                                                                \
  extern "C" PAVENTO_API HRESULT DllRegisterServer() {                                             \
    return ::com::module_entry([&] { return ::ptx::module::RegisterServer(info); });               \
  }                                                                                                \
  extern "C" PAVENTO_API HRESULT DllUnregisterServer() {                                           \
    return ::com::module_entry([&] { return ::ptx::module::UnregisterServer(info); });             \
  }
