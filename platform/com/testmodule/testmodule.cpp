// A module with two classes, for the tests of activation and registration.
#include "platform/com/testmodule/testmodule.h"

#include "platform/com/error.h"
#include "platform/com/module.h"
#include "platform/com/object.h"

namespace {

using namespace testmodule;

class TestCalc final : public com::Object<ITestCalc, com::SupportErrorInfo<ITestCalc>> {
 public:
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    // The sum is made in 64 bits, where two LONGs cannot overflow, and must survive the cast back:
    // 2147483647 + 1 becomes -2147483648, differs, and is refused with *sum untouched.
    int64_t r = int64_t(a) + b;
    if (r != LONG(r)) return DISP_E_OVERFLOW;
    *sum = LONG(r);
    return S_OK;
  }
  HRESULT Fail() override {
    // The source name is the version-independent ProgID that kClasses gives this class.
    return com::set_error_info(E_TESTFAIL, kFailText, iid_of<ITestCalc>(), L"Pavento.TestCalc");
  }
};

class TestCounter final : public com::Object<ITestCounter> {
 public:
  HRESULT Next(LONG* value) override {
    if (!value) return E_POINTER;
    *value = ++n_;
    return S_OK;
  }

 private:
  // Kept per object and raised before it is handed out, so each new counter answers 1 first.
  LONG n_ = 0;
};

const com::ClassEntry kClasses[] = {
    {.clsid = CLSID_TestCalc,
     .progid = L"Pavento.TestCalc.1",
     .vi_progid = L"Pavento.TestCalc",
     .description = L"TestCalc Class",
     .create = &com::create_instance<TestCalc>,
     .programmable = true},
    // Found from its version-independent ProgID through CurVer only.
    {.clsid = CLSID_TestCounter,
     .progid = L"Pavento.TestCounter.1",
     .vi_progid = L"Pavento.TestCounter",
     .description = L"TestCounter Class",
     .threading = L"Both",
     .create = &com::create_instance<TestCounter>,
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

// Defined after kClasses and kModule, which it is built from; objects in one source file are
// initialized in the order of their definitions.
com::ModuleServer g_server(kModule);

}  // namespace

PAVENTO_MODULE_EXPORTS(g_server)
