/*
 * Holds the state of one module and runs its life from load to unload. Startup fills the static
 * state and calls InitInstance under a guard; its destructor calls ExitInstance the same way.
 * GetClassObject and CanUnloadNow make that state current and pass the call to the module server,
 * while FromFactories lets the application serve classes from its own factory list. Registration
 * joins that list to the module's classes. The profile functions build their key from the registry
 * key, the profile name that InitInstance sets, and a section.
 */
#include "base/service/svcapp.h"

#include "platform/settings/settings.h"

namespace {

// Each thread starts with null, and a guard changes only the pointer of the thread it runs on.
thread_local CPtxModuleState* t_current = nullptr;

using settings::Root;

}  // namespace

CPtxModuleState& PtxStaticModuleState() {
  static CPtxModuleState state;
  return state;
}

CPtxModuleState* PtxCurrentModuleState() { return t_current; }

// The old pointer is saved before it is overwritten, so nested guards unwind in reverse: with A
// then B, leaving B brings A back and leaving A brings back null.
CPtxModuleStateGuard::CPtxModuleStateGuard(CPtxModuleState& state) : previous_(t_current) { t_current = &state; }
CPtxModuleStateGuard::~CPtxModuleStateGuard() { t_current = previous_; }

CPtxSvcApp::CPtxSvcApp(std::wstring appName, std::wstring registryKey)
    : app_name_(std::move(appName)), registry_key_(std::move(registryKey)) {}

CPtxSvcApp::~CPtxSvcApp() {
  // ExitInstance sets the handle to null after closing it, so this closes only a handle that is
  // still open.
  if (tracing_) dlclose(tracing_);
}

CPtxSvcApp* CPtxSvcApp::Current() {
  CPtxModuleState* s = PtxCurrentModuleState();
  return s ? s->app : nullptr;
}

BOOL CPtxSvcApp::InitInstance() {
  // Both lists start empty so that a repeated call doesn't append the same factories twice.
  factories_.clear();
  factory_objects_.clear();
  RegisterObjectFactories();
  // Slot i holds the class object of factories_[i]. GetFactoryClassObject indexes both lists
  // alike, so entries must be added in RegisterObjectFactories, before this resize.
  factory_objects_.resize(factories_.size());
  // The hook is taken from the module's own folder only, never from the
  // library search path.
  std::error_code ec;
  const std::filesystem::path hook = TracingLibraryPath();
  // With the error_code overload a failed check counts as no file instead of throwing. If dlopen
  // fails, tracing_ is null and the start-up goes on.
  if (!hook.empty() && std::filesystem::is_regular_file(hook, ec))
    tracing_ = dlopen(hook.c_str(), RTLD_NOW | RTLD_LOCAL);
  profile_name_ = app_name_ + L"\\1.0";
  InitGridLibrary(2);
  grid_started_ = true;
  return TRUE;
}

int CPtxSvcApp::ExitInstance() {
  if (grid_started_) ExitGridLibrary();
  grid_started_ = false;
  factory_objects_.clear();
  if (tracing_) dlclose(tracing_);
  tracing_ = nullptr;
  return 0;
}

std::filesystem::path CPtxSvcApp::TracingLibraryPath() const {
  std::filesystem::path folder = ptx::module::Folder();
  // An empty folder is returned as it is; joining it would give a bare file name, which dlopen
  // looks up in the library search path.
  return folder.empty() ? folder : folder / kPtxTracingLibrary;
}

std::wstring CPtxSvcApp::GetProfileKey() const {
  // Before InitInstance the profile name is empty, and the key is the registry key without a
  // trailing backslash.
  return profile_name_.empty() ? registry_key_ : registry_key_ + L"\\" + profile_name_;
}

UINT CPtxSvcApp::GetProfileInt(std::wstring_view section, std::wstring_view entry, UINT defaultValue) const {
  try {
    auto v = settings::store().get_dword(Root::CurrentUser, GetProfileKey() + L"\\" + std::wstring(section), entry);
    // A missing value and a store that throws both give the default, so callers can't tell either
    // from a stored value equal to it.
    return v ? *v : defaultValue;
  } catch (const std::exception&) {
    return defaultValue;
  }
}

bool CPtxSvcApp::WriteProfileInt(std::wstring_view section, std::wstring_view entry, UINT value) const {
  try {
    settings::store().set_dword(Root::CurrentUser, GetProfileKey() + L"\\" + std::wstring(section), entry, value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::wstring CPtxSvcApp::GetProfileString(std::wstring_view section, std::wstring_view entry,
                                          std::wstring_view defaultValue) const {
  try {
    auto v = settings::store().get_string(Root::CurrentUser, GetProfileKey() + L"\\" + std::wstring(section), entry);
    return v ? *v : std::wstring(defaultValue);
  } catch (const std::exception&) {
    return std::wstring(defaultValue);
  }
}

bool CPtxSvcApp::WriteProfileString(std::wstring_view section, std::wstring_view entry, std::wstring_view value) const {
  try {
    settings::store().set_string(Root::CurrentUser, GetProfileKey() + L"\\" + std::wstring(section), entry, value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

HRESULT CPtxSvcApp::GetFactoryClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (size_t i = 0; i < factories_.size(); ++i) {
    const com::ClassEntry& e = factories_[i];
    // An entry without a create function is passed over, so a later entry with the same CLSID can
    // still answer.
    if (!(e.clsid == clsid) || !e.create) continue;
    // The class object is made at the first request and kept; later requests only query it for the
    // interface they want.
    if (!factory_objects_[i]) {
      com::FactoryFn make = e.factory ? e.factory : &com::ModuleFactory::make;
      HRESULT hr = make(e.create, IID_IUnknown, factory_objects_[i].put_void());
      if (FAILED(hr)) return hr;
    }
    return factory_objects_[i]->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

namespace ptx::module {

std::filesystem::path Folder() {
  Dl_info dl{};
  // The address of a function linked into this module makes dladdr name the module's file, not the
  // host program's.
  if (!dladdr(reinterpret_cast<const void*>(&PtxStaticModuleState), &dl) || !dl.dli_fname) return {};
  std::error_code ec;
  auto p = std::filesystem::canonical(dl.dli_fname, ec);
  // Links are resolved where possible; otherwise the path reported by the loader is used.
  return (ec ? std::filesystem::path(dl.dli_fname) : p).parent_path();
}

namespace {

HRESULT FromFactories(REFCLSID clsid, REFIID riid, void** ppv) {
  CPtxModuleState& s = PtxStaticModuleState();
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!s.app) return CLASS_E_CLASSNOTAVAILABLE;
  return s.app->GetFactoryClassObject(clsid, riid, ppv);
}

HRESULT Registration(const com::ModuleInfo& info, bool unregister) {
  CPtxModuleState& s = PtxStaticModuleState();
  CPtxModuleStateGuard guard(s);
  if (!s.server) return E_UNEXPECTED;
  std::vector<com::ClassEntry> classes(info.classes.begin(), info.classes.end());
  if (s.app) classes.insert(classes.end(), s.app->ObjectFactories().begin(), s.app->ObjectFactories().end());
  com::ModuleInfo all = info;
  all.classes = classes;
  // Unregistering comes before the path lookup because it doesn't need the module's path.
  if (unregister) return com::unregister_module(all);
  std::wstring path = s.server->module_path();
  if (path.empty()) return SELFREG_E_CLASS;
  return com::register_module(all, path);
}

}  // namespace

com::ModuleInfo WithFactories(const com::ModuleInfo& info) {
  com::ModuleInfo m = info;
  // A fallback already set in the module's info is kept.
  if (!m.extra) m.extra = &FromFactories;
  return m;
}

Startup::Startup(CPtxSvcApp& app, com::ModuleServer& server, const com::ModuleInfo& info) : app_(app) {
  CPtxModuleState& s = PtxStaticModuleState();
  s.name = info.name;
  s.app = &app;
  s.server = &server;
  CPtxModuleStateGuard guard(s);
  try {
    // The state is filled before this call so that start-up code can reach it through Current().
    // An exception ends here as a failed start-up: GetClassObject then returns E_UNEXPECTED, while
    // registration still works because it needs only the server.
    s.initialised = app.InitInstance() != FALSE;
  } catch (...) {
    s.initialised = false;
  }
}

Startup::~Startup() {
  CPtxModuleState& s = PtxStaticModuleState();
  CPtxModuleStateGuard guard(s);
  // ExitInstance runs only after a start-up that succeeded.
  if (s.initialised) {
    try {
      app_.ExitInstance();
    } catch (...) {
    }
  }
  s.initialised = false;
  s.server = nullptr;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  CPtxModuleState& s = PtxStaticModuleState();
  CPtxModuleStateGuard guard(s);
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!s.server) return E_INVALIDARG;
  if (!s.initialised) return E_UNEXPECTED;
  return s.server->get_class_object(clsid, riid, ppv);
}

HRESULT CanUnloadNow() {
  CPtxModuleState& s = PtxStaticModuleState();
  CPtxModuleStateGuard guard(s);
  // Without a server the answer is S_OK, so nothing here keeps the module loaded.
  return s.server ? s.server->can_unload_now() : S_OK;
}

HRESULT RegisterServer(const com::ModuleInfo& info) { return Registration(info, false); }
HRESULT UnregisterServer(const com::ModuleInfo& info) { return Registration(info, true); }

}  // namespace ptx::module
