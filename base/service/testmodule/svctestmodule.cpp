// A module on the shared start-up, for the tests of start-up and registration.
#include "base/service/testmodule/svctestmodule.h"

#include "base/service/svcapp.h"
#include "platform/com/object.h"

namespace {

using namespace svctest;

// Reports what code inside the module sees. Each method takes the guard first, since the lookups
// of the current state or application would otherwise depend on what the caller's thread had
// current.
class Probe final : public com::Object<ISvcProbe> {
 public:
  HRESULT GetModuleName(BSTR* name) override {
    PTX_MANAGE_STATE();
    if (!name) return E_POINTER;
    CPtxModuleState* s = PtxCurrentModuleState();
    if (!s || !s->name) return E_UNEXPECTED;
    *name = SysAllocString(s->name);
    // The caller owns the returned string and frees it with SysFreeString.
    return S_OK;
  }
  HRESULT GetProfileKey(BSTR* key) override {
    PTX_MANAGE_STATE();
    if (!key) return E_POINTER;
    CPtxSvcApp* app = CPtxSvcApp::Current();
    if (!app) return E_UNEXPECTED;
    *key = SysAllocString(app->GetProfileKey().c_str());
    return S_OK;
  }
  HRESULT GetTracingLoaded(LONG* loaded) override {
    PTX_MANAGE_STATE();
    if (!loaded) return E_POINTER;
    *loaded = CPtxSvcApp::Current() && CPtxSvcApp::Current()->TracingHookLoaded() ? 1 : 0;
    return S_OK;
  }
};

class CSvcTestApp final : public CPtxSvcApp {
 public:
  CSvcTestApp() : CPtxSvcApp(L"PaventoSvcTest") {}

 protected:
  // Called from InitInstance, before the class object slots are sized. The entry names no factory
  // function, so GetFactoryClassObject uses com::ModuleFactory::make.
  void RegisterObjectFactories() override {
    AddObjectFactory({.clsid = CLSID_SvcFactoryProbe,
                      .progid = L"Pavento.SvcFactoryProbe.1",
                      .vi_progid = L"Pavento.SvcFactoryProbe",
                      .description = L"SvcFactoryProbe Class",
                      .create = &com::create_instance<Probe>});
  }
};

const com::ClassEntry kClasses[] = {
    {.clsid = CLSID_SvcProbe,
     .progid = L"Pavento.SvcProbe.1",
     .vi_progid = L"Pavento.SvcProbe",
     .description = L"SvcProbe Class",
     .create = &com::create_instance<Probe>},
};

const com::ModuleInfo kModule{
    .name = L"PaventoSvcTestModule",
    .file_key = L"PaventoSvcTestModule.DLL",
    .appid = APPID_SvcTest,
    .libid = &LIBID_SvcTest,
    .typelib_name = L"PaventoSvcTestLib",
    .classes = kClasses,
};

CSvcTestApp theApp;

}  // namespace

// This must stay below theApp. Objects of one source file are built in order and destroyed in
// reverse, so the application and the server exist before the start-up object and outlive its call
// to ExitInstance.
PAVENTO_SVC_MODULE(theApp, kModule)
