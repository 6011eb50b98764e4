// A module with two classes, for the tests of activation and registration.
#include "platform/com/testmodule/testmodule.h"

#include "platform/com/module.h"

namespace {

using namespace testmodule;

// Reference count and module lock of the test objects.
template <class Self>
class Counted {
 public:
  Counted() { com::module_lock(); }
  virtual ~Counted() { com::module_unlock(); }
  ULONG add_ref() { return ++refs_; }
  ULONG release() {
    ULONG n = --refs_;
    if (n == 0) delete static_cast<Self*>(this);
    return n;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class TestCalc final : public ITestCalc, public ISupportErrorInfo, public Counted<TestCalc> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_of<ITestCalc>())
      *ppv = static_cast<ITestCalc*>(this);
    else if (riid == IID_ISupportErrorInfo)
      *ppv = static_cast<ISupportErrorInfo*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    add_ref();
    return S_OK;
  }
  ULONG AddRef() override { return add_ref(); }
  ULONG Release() override { return release(); }

  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    int64_t r = int64_t(a) + b;
    if (r != LONG(r)) return DISP_E_OVERFLOW;
    *sum = LONG(r);
    return S_OK;
  }
  HRESULT Fail() override { return E_TESTFAIL; }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == iid_of<ITestCalc>() ? S_OK : S_FALSE;
  }
};

class TestCounter final : public ITestCounter, public Counted<TestCounter> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_of<ITestCounter>()) {
      *ppv = static_cast<ITestCounter*>(this);
      add_ref();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return add_ref(); }
  ULONG Release() override { return release(); }
  HRESULT Next(LONG* value) override {
    if (!value) return E_POINTER;
    *value = ++n_;
    return S_OK;
  }

 private:
  LONG n_ = 0;
};

template <class T, class Itf>
HRESULT create(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* obj = new (std::nothrow) T;
  if (!obj) return E_OUTOFMEMORY;
  HRESULT hr = obj->QueryInterface(riid, ppv);
  obj->Release();
  return hr;
}

const com::ClassEntry kClasses[] = {
    {.clsid = CLSID_TestCalc,
     .progid = L"Pavento.TestCalc.1",
     .vi_progid = L"Pavento.TestCalc",
     .description = L"TestCalc Class",
     .create = &create<TestCalc, ITestCalc>,
     .programmable = true},
    // Found from its version-independent ProgID through CurVer only.
    {.clsid = CLSID_TestCounter,
     .progid = L"Pavento.TestCounter.1",
     .vi_progid = L"Pavento.TestCounter",
     .description = L"TestCounter Class",
     .threading = L"Both",
     .create = &create<TestCounter, ITestCounter>,
     .vi_clsid = false},
};

const com::ModuleInfo kModule{
    .name = L"PaventoTestModule",
    .file_key = L"PaventoTestModule.DLL",
    .appid = APPID_TestModule,
    .libid = &LIBID_TestModule,
    .typelib_name = L"PaventoTestModuleLib",
    .classes = kClasses,
};

com::ModuleServer g_server(kModule);

}  // namespace

PAVENTO_MODULE_EXPORTS(g_server)
