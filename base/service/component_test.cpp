// A two-object component made of fixture classes: a list service and its
// automation module, created by either ProgID through the class table.
#include "base/service/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/classtable.h"
#include "platform/com/com.h"
#include "platform/com/dispatch.h"
#include "platform/com/module.h"

using com::ComPtr;

// Drives the component templates with two small halves that count their live instances and an
// outside owner that touches its peer while the pair ends. The fixture makes a class factory for
// each shape, registers it under a versioned and an unversioned ProgID, and at the end compares
// the live, object and lock counters with where they stood. The tests reach one half from the
// other through GetAutomation and GetObjectUnknown, then check identity, lifetime, owner links,
// refused aggregation, failed queries and the object map. The counters are static, so a pair that
// outlives its block upsets the counts checked after it.
struct ITestService : IUnknown {
  virtual HRESULT GetAutomation(IDispatch** out) = 0;
  virtual HRESULT GetTitle(BSTR* out) = 0;
 protected:
  // Protected and not virtual: code holding an interface pointer cannot delete through it and has
  // to go through Release, which both halves pass on to the count of the pair.
  ~ITestService() = default;
};
PAVENTO_IID(ITestService, "{0B5E6A44-8F43-4E0E-9C3A-5D6A1C2B7F01}");

struct ITestModule : IDispatch {
  virtual HRESULT GetTitle(BSTR* out) = 0;
 protected:
  ~ITestModule() = default;
};
PAVENTO_IID(ITestModule, "{0B5E6A44-8F43-4E0E-9C3A-5D6A1C2B7F02}");

namespace {

constexpr CLSID CLSID_TestService = make_guid("{0B5E6A44-8F43-4E0E-9C3A-5D6A1C2B7F11}");
constexpr CLSID CLSID_TestModule = make_guid("{0B5E6A44-8F43-4E0E-9C3A-5D6A1C2B7F12}");

// Declared ahead because TestService names it in its Half base. The body of GetAutomation has to
// wait until TestModule is complete, so it follows that class.
class TestModule;

// The host-facing half.
class TestService : public com::Object<ITestService, com::SupportErrorInfo<ITestService>>,
                    public ox2::Half<TestModule> {
 public:
  TestService() { ++live; }
  // Runs after ~TestModule in both shapes: the automation half is either a member of the outer
  // part, destroyed before its T base, or a base listed after the slot that holds the service.
  ~TestService() override { --live; }

  HRESULT GetAutomation(IDispatch** out) override;
  HRESULT GetTitle(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocString(title.c_str());
    return S_OK;
  }

  std::wstring title = L"Listy płac";
  static inline int live = 0;
};

// The automation half: its title is the service's.
class TestModule : public com::Object<com::Dispatch<TestModule, ITestModule>, IObjectImpl,
                                      com::SupportErrorInfo<ITestModule>>,
                   public ox2::Half<TestService> {
 public:
  TestModule() { ++live; }
  // Records how many services are alive at this moment: 1 for a single whole pair, 0 if the
  // service had gone first, -1 for a module made without a partner.
  ~TestModule() override {
    // The business half is still there while the automation half ends.
    service_live_at_end.push_back(partner() ? TestService::live : -1);
    --live;  // the component has let the owner go already

  }

  HRESULT GetTitle(BSTR* out) override {
    if (!out) return E_POINTER;
    // A module constructed on its own has no service to ask. Inside a component the outer part's
    // constructor has set the partner before a caller gets a pointer.
    if (!partner()) return E_UNEXPECTED;
    return partner()->GetTitle(out);
  }

  // Built once, at the first call, and shared by all modules; the row's function therefore gets
  // the module as an argument instead of capturing it.
  static const com::DispatchTable<TestModule>& dispatch_table() {
    static const com::DispatchTable<TestModule> table{
        {L"Title", 1, com::DispKind::get, {}, 0, VT_BSTR,
         [](TestModule& m, const com::DispArgs&, com::Variant* r) -> HRESULT {
           com::Bstr b;
           HRESULT hr = m.GetTitle(b.put());
           // The result is written on success alone, so a failed GetTitle leaves the caller's
           // variant as it was.
           if (SUCCEEDED(hr)) *r = b.view();
           return hr;
         }},
    };
    return table;
  }

  static inline int live = 0;
  static inline std::vector<int> service_live_at_end;
};

HRESULT TestService::GetAutomation(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!partner()) return E_NOINTERFACE;
  // The query goes to the other half, but the reference it hands out lands on the shared count, so
  // the IDispatch pointer keeps the service alive too.
  return partner()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

using ServiceFactory = _Ox2PtxClassFactory<TestService, TestModule>;
using ModuleFactory = _Ox2QVAClassFactory<TestService, TestModule>;

// An outside owner of an automation object (a manager holding what it opened).
class Owner : public com::Object<IObjectImpl> {
 public:
  Owner() { ++live; }
  ~Owner() override {
    // For the halves of a pair, destroy_pair makes this call through break_links. Owner is a plain
    // object outside that scheme and has to make it itself, while it is still whole.
    DestroyBase();
    --live;
  }
  HRESULT DisconnectPeer(QVE::IObject* peer) override {
    ++told;
    // Touch the peer as a manager forgetting it would.
    ComPtr<IUnknown> u;
    // The pair's count is already 0 here. The query raises it to 1 and the reset below drops it to
    // 0 again; the destroying_ flag in PairCount keeps that second 0 from destroying the pair
    // twice.
    peer->QueryInterface(IID_IUnknown, u.put_void());
    u.reset();
    return IObjectImpl::DisconnectPeer(peer);
  }
  int told = 0;
  static inline int live = 0;
};

// COM promises one stable pointer per object for IUnknown alone, so two interface pointers are
// compared through it. Null gives null, and the returned reference keeps the object alive during
// the comparison.
ComPtr<IUnknown> identity(IUnknown* p) {
  ComPtr<IUnknown> u;
  if (p) p->QueryInterface(IID_IUnknown, u.put_void());
  return u;
}

// Goes from the automation half to the business half through GetObjectUnknown. A null face, a
// missing interface or an answer other than S_OK gives an empty pointer, which the callers' checks
// then catch.
ComPtr<IUnknown> wrapped_object(IUnknown* face) {
  ComPtr<QVE::IObject> engine;
  if (!face || face->QueryInterface(iid_of<QVE::IObject>(), engine.put_void()) != S_OK) return {};
  ComPtr<IUnknown> out;
  if (engine->GetObjectUnknown(out.put()) != S_OK) return {};
  return out;
}

std::wstring title_of(ITestModule* m) {
  com::Bstr b;
  // A failure becomes a text that differs from the title, so the caller's comparison fails and
  // prints it.
  if (m->GetTitle(b.put()) != S_OK) return L"(failed)";
  return b.str();
}

class Component : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before this test makes anything, as the counters belong to the whole process: TearDown
    // compares with what was found, not with zero.
    objects_before = com::object_count().load();
    locks_before = com::lock_count().load();
    TestModule::service_live_at_end.clear();
    // The first argument is the map entry's creator, which make ignores, so null will do. A failed
    // ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(ServiceFactory::make(nullptr, IID_IClassFactory, service_factory.put_void()), S_OK);
    ASSERT_EQ(ModuleFactory::make(nullptr, IID_IClassFactory, module_factory.put_void()), S_OK);
    // The lambdas capture these copies by value, so each registration holds its own reference to
    // the factory and does not point into the fixture.
    ComPtr<IClassFactory> sf = service_factory, mf = module_factory;
    cookies.push_back(com::register_class(CLSID_TestService, L"Test.ListaPlac.1", L"Test.ListaPlac",
                                          [sf](REFIID riid, void** ppv) {
                                            return sf->CreateInstance(nullptr, riid, ppv);
                                          }));
    cookies.push_back(com::register_class(CLSID_TestModule, L"Test.QVAModulListaPlac.1", L"Test.QVAModulListaPlac",
                                          [mf](REFIID riid, void** ppv) {
                                            return mf->CreateInstance(nullptr, riid, ppv);
                                          }));
  }
  void TearDown() override {
    for (DWORD c : cookies) com::revoke_class(c);
    service_factory.reset();
    module_factory.reset();
    EXPECT_EQ(TestService::live, 0);
    EXPECT_EQ(TestModule::live, 0);
    EXPECT_EQ(Owner::live, 0);
    EXPECT_EQ(com::object_count().load(), objects_before);
    // PairCount raises the lock count when built and lowers it when destroyed, so a leaked pair
    // shows here as a difference of one.
    EXPECT_EQ(com::lock_count().load(), locks_before);
  }

  template <class Itf>
  static HRESULT create(const wchar_t* progid, ComPtr<Itf>& out) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progid, &clsid);
    // Without this return a failed lookup would go on to CoCreateInstance with a class id that was
    // not found, and the lookup's own error would be lost.
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<Itf>(), out.put_void());
  }

  // The pair reached from the service half, checked for its shape.
  static void expect_pair(ITestService* service, ITestModule* module) {
    ComPtr<IUnknown> su = identity(service), mu = identity(module);
    // ASSERT leaves this helper but not the test that called it; the caller goes on with its next
    // statement.
    ASSERT_TRUE(su && mu);
    EXPECT_NE(su.get(), mu.get());
    // The module's business object is this service; the service's automation
    // object is this module.
    EXPECT_EQ(wrapped_object(module).get(), su.get());
    ComPtr<IDispatch> automation;
    ASSERT_EQ(service->GetAutomation(automation.put()), S_OK);
    EXPECT_EQ(identity(automation).get(), mu.get());
    // Each answers its own interfaces only.
    ComPtr<IUnknown> p;
    EXPECT_EQ(service->QueryInterface(iid_of<ITestModule>(), p.put_void()), E_NOINTERFACE);
    EXPECT_EQ(service->QueryInterface(IID_IDispatch, p.put_void()), E_NOINTERFACE);
    EXPECT_EQ(service->QueryInterface(iid_of<QVE::IObject>(), p.put_void()), E_NOINTERFACE);
    EXPECT_EQ(module->QueryInterface(iid_of<ITestService>(), p.put_void()), E_NOINTERFACE);
    ComPtr<ISupportErrorInfo> sei;
    ASSERT_EQ(module->QueryInterface(IID_ISupportErrorInfo, sei.put_void()), S_OK);
    // Error information is answered per half: the module vouches for its own interface and returns
    // S_FALSE for the service's, even though the two share one lifetime.
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(iid_of<ITestModule>()), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(iid_of<ITestService>()), S_FALSE);
    EXPECT_EQ(identity(sei).get(), mu.get());
    ASSERT_EQ(service->QueryInterface(IID_ISupportErrorInfo, sei.put_void()), S_OK);
    EXPECT_EQ(identity(sei).get(), su.get());
    // Identities are stable.
    ComPtr<QVE::IObject> engine;
    ASSERT_EQ(module->QueryInterface(iid_of<QVE::IObject>(), engine.put_void()), S_OK);
    EXPECT_EQ(identity(engine).get(), mu.get());
    EXPECT_EQ(identity(automation).get(), mu.get());
    // The module works through the service, also late-bound.
    EXPECT_EQ(title_of(module), L"Listy płac");
    com::Variant title;
    // The late-bound path runs through the dispatch table to TestModule::GetTitle and on to the
    // service, so it covers the partner link as well as the table.
    ASSERT_EQ(com::invoke_by_name(automation, L"Title", DISPATCH_PROPERTYGET, {}, &title), S_OK);
    // Has to hold before bstrVal is read, since the variant is a union and another type would make
    // that pointer meaningless.
    ASSERT_EQ(title.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(title.bstrVal), L"Listy płac");
  }

  long objects_before = 0, locks_before = 0;
  ComPtr<IClassFactory> service_factory, module_factory;
  std::vector<DWORD> cookies;
};

TEST_F(Component, EitherProgIdGivesTheSamePair) {
  for (const wchar_t* progid : {L"Test.ListaPlac", L"Test.ListaPlac.1"}) {
    ComPtr<ITestService> service;
    ASSERT_EQ(create(progid, service), S_OK) << progid;
    // Holds in the second round as well only because the pair of the first round ended with its
    // loop body.
    EXPECT_EQ(TestService::live, 1);
    EXPECT_EQ(TestModule::live, 1);  // the service made its module
    ComPtr<IDispatch> d;
    ASSERT_EQ(service->GetAutomation(d.put()), S_OK);
    ComPtr<ITestModule> module = d.query<ITestModule>();
    ASSERT_TRUE(module);
    expect_pair(service, module);
  }
  for (const wchar_t* progid : {L"Test.QVAModulListaPlac", L"Test.QVAModulListaPlac.1"}) {
    ComPtr<ITestModule> module;
    ASSERT_EQ(create(progid, module), S_OK) << progid;
    EXPECT_EQ(TestService::live, 1);  // the module made its service
    EXPECT_EQ(TestModule::live, 1);
    ComPtr<IUnknown> object = wrapped_object(module);
    ComPtr<ITestService> service = object.query<ITestService>();
    ASSERT_TRUE(service);
    expect_pair(service, module);
  }
}

// Every order of letting go, for both shapes: the pair lives while any
// outside reference to either half does, and goes with the last.
TEST_F(Component, PairEndsWithTheLastOutsideReference) {
  struct Case {
    const wchar_t* progid;
    bool release_service_first;
  };
  for (Case c : {Case{L"Test.ListaPlac", true}, Case{L"Test.ListaPlac", false},
                 Case{L"Test.QVAModulListaPlac", true}, Case{L"Test.QVAModulListaPlac", false}}) {
    SCOPED_TRACE(com::to_utf8(c.progid) + (c.release_service_first ? ", service let go first" : ", module let go first"));
    // Emptied for each case, so the comparison with {1} at the end also proves that exactly one
    // module ended.
    TestModule::service_live_at_end.clear();
    ComPtr<ITestService> service;
    ComPtr<ITestModule> module;
    if (std::wstring(c.progid) == L"Test.ListaPlac") {
      ASSERT_EQ(create(c.progid, service), S_OK);
      // Local to the branch on purpose of the count: service, d and module make 3 references, and
      // 2 remain once d goes out of scope, one for each pointer released below.
      ComPtr<IDispatch> d;
      ASSERT_EQ(service->GetAutomation(d.put()), S_OK);
      module = d.query<ITestModule>();
    } else {
      ASSERT_EQ(create(c.progid, module), S_OK);
      service = wrapped_object(module).query<ITestService>();
    }
    ASSERT_TRUE(service && module);
    if (c.release_service_first) {
      // Takes the count from 2 to 1, so both halves must survive; the module's reset below takes
      // it to 0 and ends them together.
      service.reset();
      ASSERT_EQ(TestService::live, 1);
      ASSERT_EQ(TestModule::live, 1);
      EXPECT_EQ(title_of(module), L"Listy płac");  // its service is still there
      module.reset();
    } else {
      module.reset();
      ASSERT_EQ(TestService::live, 1);
      ASSERT_EQ(TestModule::live, 1);
      ComPtr<IDispatch> d;
      ASSERT_EQ(service->GetAutomation(d.put()), S_OK);
      EXPECT_EQ(title_of(d.query<ITestModule>()), L"Listy płac");
      // This is a reference to the pair as well. Left in place, it would hold the count at 1 after
      // the service is let go, and the zero checks below would fail.
      d.reset();
      service.reset();
    }
    EXPECT_EQ(TestService::live, 0);
    EXPECT_EQ(TestModule::live, 0);
    // The automation half ended first, with the business half still whole.
    EXPECT_EQ(TestModule::service_live_at_end, std::vector<int>{1});
  }
}

TEST_F(Component, OwnerLinksLeaveNoCycle) {
  // The module owned by its own service: the link is not a reference.
  {
    ComPtr<ITestService> service;
    ASSERT_EQ(create(L"Test.ListaPlac", service), S_OK);
    ComPtr<IDispatch> d;
    ASSERT_EQ(service->GetAutomation(d.put()), S_OK);
    ComPtr<QVE::IObject> engine = d.query<QVE::IObject>();
    // SharesLifetime finds that the new owner is the module's own service, so no reference is
    // held. A counted one would keep the pair's count above 0 for good.
    ASSERT_EQ(engine->SetOwner(service), S_OK);
    ComPtr<QVE::IObject> owner_engine;
    EXPECT_EQ(engine->GetOwnerObject(owner_engine.put()), E_NOINTERFACE);  // a service is no automation object
  }
  EXPECT_EQ(TestService::live, 0);
  EXPECT_EQ(TestModule::live, 0);
  {
    ComPtr<ITestModule> module;
    ASSERT_EQ(create(L"Test.QVAModulListaPlac", module), S_OK);
    ComPtr<QVE::IObject> engine = module.query<QVE::IObject>();
    // The same in the other shape, where the module is the outer part. The temporary from
    // wrapped_object lets its reference go at the end of the statement.
    ASSERT_EQ(engine->SetOwner(wrapped_object(module)), S_OK);
  }
  EXPECT_EQ(TestService::live, 0);
  EXPECT_EQ(TestModule::live, 0);

  // An outside owner is held while the pair lives, told once when it ends
  // (it may touch the module then), and let go.
  ComPtr<Owner> owner = com::make<Owner>();
  {
    ComPtr<ITestModule> module;
    ASSERT_EQ(create(L"Test.QVAModulListaPlac", module), S_OK);
    ComPtr<QVE::IObject> engine = module.query<QVE::IObject>();
    ASSERT_EQ(owner->ConnectPeer(engine), S_OK);
  }
  EXPECT_EQ(TestModule::live, 0);
  EXPECT_EQ(owner->told, 1);
  IUnknown* raw = owner.get()->unknown();
  raw->AddRef();
  // AddRef makes 2 of the 1 held by owner, and Release answers 1. A reference still kept by the
  // ended pair would make it 2.
  EXPECT_EQ(raw->Release(), 1u);  // only our reference is left
  owner.reset();
}

TEST_F(Component, AggregationIsRefused) {
  ComPtr<Owner> outer = com::make<Owner>();
  for (IClassFactory* f : {service_factory.get(), module_factory.get()}) {
    // Starts as a non-null value so that the check for null proves that create cleared the output
    // before refusing.
    void* p = reinterpret_cast<void*>(1);
    // Asks for IUnknown, the one interface COM allows when aggregating, so the refusal is due to
    // the outer object and not to the interface id.
    EXPECT_EQ(f->CreateInstance(outer->unknown(), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
  }
  for (CLSID clsid : {CLSID_TestService, CLSID_TestModule}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(CoCreateInstance(clsid, outer->unknown(), CLSCTX_INPROC_SERVER, IID_IUnknown, p.put_void()),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(p);
  }
  EXPECT_EQ(TestService::live, 0);
  EXPECT_EQ(TestModule::live, 0);
}

TEST_F(Component, FailedQueryDestroysTheNewPair) {
  ComPtr<IUnknown> p;
  // The pair is built before the query: AddRef makes the count 1, the service half does not know
  // ITestModule, and the Release after it brings the count to 0 and destroys both halves.
  EXPECT_EQ(service_factory->CreateInstance(nullptr, iid_of<ITestModule>(), p.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(p);
  EXPECT_EQ(module_factory->CreateInstance(nullptr, iid_of<ITestService>(), p.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(p);
  // The null output pointer is turned down before a pair is built.
  EXPECT_EQ(service_factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(TestService::live, 0);
  EXPECT_EQ(TestModule::live, 0);
}

// The factories in a module's object map: cached, not live objects, and the
// pair holds the module until it ends.
TEST_F(Component, ObjectMapServesBothFactories) {
  static const com::ClassEntry classes[] = {
      {.clsid = CLSID_TestService, .progid = L"Test.ListaPlac.1", .vi_progid = L"Test.ListaPlac",
       .create = &ServiceFactory::create, .factory = &ServiceFactory::make},
      {.clsid = CLSID_TestModule, .progid = L"Test.QVAModulListaPlac.1", .vi_progid = L"Test.QVAModulListaPlac",
       .create = &ModuleFactory::create, .factory = &ModuleFactory::make},
  };
  static const com::ModuleInfo info{.name = L"Test", .classes = classes};
  com::ModuleServer server(info);
  ComPtr<IClassFactory> sf, mf;
  ASSERT_EQ(server.get_class_object(CLSID_TestService, IID_IClassFactory, sf.put_void()), S_OK);
  ASSERT_EQ(server.get_class_object(CLSID_TestModule, IID_IClassFactory, mf.put_void()), S_OK);
  // The two factories held here do not block unloading. S_FALSE is expected only if locks or
  // objects from elsewhere in the process were already counted at SetUp.
  EXPECT_EQ(server.can_unload_now(), locks_before == 0 && objects_before == 0 ? S_OK : S_FALSE);

  ComPtr<IUnknown> p;
  EXPECT_EQ(mf->CreateInstance(sf.get(), IID_IUnknown, p.put_void()), CLASS_E_NOAGGREGATION);
  ComPtr<ITestModule> module;
  ASSERT_EQ(mf->CreateInstance(nullptr, iid_of<ITestModule>(), module.put_void()), S_OK);
  // The living pair holds a module lock through PairCount, whatever the baseline was.
  EXPECT_EQ(server.can_unload_now(), S_FALSE);
  EXPECT_EQ(TestService::live, 1);
  EXPECT_EQ(title_of(module), L"Listy płac");
  module.reset();
  EXPECT_EQ(server.can_unload_now(), locks_before == 0 && objects_before == 0 ? S_OK : S_FALSE);
}

}  // namespace
