// The shared start-up: the application object in the process, and a module
// built on it through registration and the class table.
#include "base/service/svcapp.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/service/testmodule/svctestmodule.h"
#include "platform/com/classtable.h"
#include "platform/com/com.h"
#include "platform/settings/settings.h"

namespace {

using settings::Root;

// A settings folder of the test's own.
class Home : public ::testing::Test {
 protected:
  // Gives each test a new folder. mkdtemp replaces the X characters in place, so t holds the real
  // name only after the call.
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "pavento_svc_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(t.data()));
    dir_ = t;
    ::setenv("PAVENTO_HOME", dir_.c_str(), 1);
    // The reset follows the change of PAVENTO_HOME, so a store opened from here on can see the new
    // folder.
    settings::reset_store();
  }
  void TearDown() override {
    // The store is let go before its folder is removed.
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    // The error_code overload keeps a failed clean-up from throwing out of the fixture.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

// An application that runs inside the test process. It replaces the tracing path with one the test
// picks, and records the mode passed to InitGridLibrary. With the default empty path, InitInstance
// skips the tracing library.
class App final : public CPtxSvcApp {
 public:
  explicit App(std::filesystem::path hook = {}) : CPtxSvcApp(L"Dazirizedaror"), hook_(std::move(hook)) {}
  int grid_mode = 0;

 protected:
  std::filesystem::path TracingLibraryPath() const override { return hook_; }
  void InitGridLibrary(int mode) override { grid_mode = mode; }

 private:
  std::filesystem::path hook_;
};

TEST_F(Home, ProfileIsTheApplicationNameAndVersionUnderThePerUserKey) {
  App app(dir_ / "libombrel.so");  // not there: the start-up goes on
  // The name is composed in InitInstance, so before it only the application name is known.
  EXPECT_EQ(app.GetProfileName(), L"");
  ASSERT_TRUE(app.InitInstance());
  // The path isn't empty but names no regular file, so dlopen is not reached.
  EXPECT_FALSE(app.TracingHookLoaded());
  EXPECT_EQ(app.grid_mode, 2);
  EXPECT_EQ(app.GetProfileName(), L"Dazirizedaror\\1.0");
  EXPECT_EQ(app.GetProfileKey(), L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv\\Dazirizedaror\\1.0");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "user.settings")) << "the start-up writes nothing";

  // Nothing is stored yet, so the default 640 comes back; after 800 is written, the same default
  // is ignored.
  EXPECT_EQ(app.GetProfileInt(L"Okna", L"Szerokosc", 640), 640u);
  ASSERT_TRUE(app.WriteProfileInt(L"Okna", L"Szerokosc", 800));
  ASSERT_TRUE(app.WriteProfileString(L"Okna", L"Układ", L"siatka"));
  EXPECT_EQ(app.GetProfileInt(L"Okna", L"Szerokosc", 640), 800u);
  EXPECT_EQ(app.GetProfileString(L"Okna", L"Układ"), L"siatka");
  // Reading the store directly, with the key written out, shows that the section becomes the last
  // part of the key.
  EXPECT_EQ(settings::store().get_dword(
                Root::CurrentUser, L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv\\Dazirizedaror\\1.0\\Okna", L"Szerokosc"),
            800u);
  EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(ModuleState, GuardsNestAndRestore) {
  // Only the names are set; the application pointers stay null, since the test compares just the
  // addresses of the states.
  CPtxModuleState a{L"A"}, b{L"B"};
  EXPECT_EQ(PtxCurrentModuleState(), nullptr);
  {
    CPtxModuleStateGuard ga(a);
    EXPECT_EQ(PtxCurrentModuleState(), &a);
    {
      CPtxModuleStateGuard gb(b);
      EXPECT_EQ(PtxCurrentModuleState(), &b);
    }
    EXPECT_EQ(PtxCurrentModuleState(), &a);
  }
  EXPECT_EQ(PtxCurrentModuleState(), nullptr);
  // With no current state, Current() returns null instead of following the pointer.
  EXPECT_EQ(CPtxSvcApp::Current(), nullptr);
}

// Calls either string getter through a member pointer. Any result but S_OK becomes "(failed)",
// which equals none of the expected texts, so a failing call shows up as a plain mismatch.
std::wstring text(HRESULT (ISvcProbe::*get)(BSTR*), ISvcProbe* p) {
  com::Bstr b;
  if ((p->*get)(b.put()) != S_OK) return L"(failed)";
  return b.str();
}

// Follows a real module through its whole cycle: registration writes the keys, classes are created
// by ProgID and questioned, aggregation is tried, and unregistering removes the module's keys. The
// steps depend on each other, so the ones that later steps need use ASSERT.
TEST_F(Home, AModuleOnTheSharedStartUpRegistersAndServesItsClasses) {
  const std::filesystem::path module = PAVENTO_SVCTESTMODULE;
  ASSERT_EQ(com::register_server(module), S_OK);
  auto& s = settings::store();
  const std::wstring key = L"CLSID\\" + com::to_wstring(svctest::CLSID_SvcProbe);
  EXPECT_EQ(s.get_string(Root::ClassesRoot, key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(s.get_string(Root::ClassesRoot, key + L"\\ProgID", L""), L"Pavento.SvcProbe.1");
  EXPECT_EQ(s.get_string(Root::ClassesRoot, key + L"\\VersionIndependentProgID", L""), L"Pavento.SvcProbe");
  EXPECT_EQ(s.get_string(Root::ClassesRoot, key + L"\\TypeLib", L""), com::to_wstring(svctest::LIBID_SvcTest));
  EXPECT_TRUE(s.key_exists(Root::ClassesRoot, L"TypeLib\\" + com::to_wstring(svctest::LIBID_SvcTest)));
  EXPECT_EQ(s.get_string(Root::ClassesRoot, L"AppID\\PaventoSvcTestModule.DLL", L"AppID"),
            com::to_wstring(svctest::APPID_SvcTest));
  // The application's object factory is registered with the map's classes.
  EXPECT_TRUE(s.key_exists(Root::ClassesRoot, L"Pavento.SvcFactoryProbe\\CurVer"));

  // The first two names lead to the same class of the object map, with and without its version.
  // The third belongs to the class that only the application's factory list serves, so it goes
  // through GetFactoryClassObject.
  for (const wchar_t* progid : {L"Pavento.SvcProbe.1", L"Pavento.SvcProbe", L"Pavento.SvcFactoryProbe"}) {
    SCOPED_TRACE(com::to_utf8(progid));
    CLSID clsid{};
    // The ProgID lookup relies on the registration made above in this test's own store.
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    com::ComPtr<ISvcProbe> probe;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<ISvcProbe>(), probe.put_void()), S_OK);
    // The module's methods run under its own state and application.
    EXPECT_EQ(text(&ISvcProbe::GetModuleName, probe.get()), L"PaventoSvcTestModule");
    EXPECT_EQ(text(&ISvcProbe::GetProfileKey, probe.get()),
              L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv\\PaventoSvcTest\\1.0");
    // Starting at -1 makes an output that was left unwritten differ from both valid answers, 0 and
    // 1.
    LONG tracing = -1;
    EXPECT_EQ(probe->GetTracingLoaded(&tracing), S_OK);
    EXPECT_EQ(tracing, 1) << "the stand-in tracing library beside the module";
  }
  // Outside the module's methods no module state is current here.
  EXPECT_EQ(PtxCurrentModuleState(), nullptr);

  // Aggregation is refused.
  com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(svctest::CLSID_SvcProbe, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.put_void()),
            S_OK);
  com::ComPtr<IUnknown> agg;
  // The factory pointer serves just as an outer object that isn't null, which is what asks for
  // aggregation.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.get()), IID_IUnknown, agg.put_void()),
            CLASS_E_NOAGGREGATION);

  // The second argument turns the call into unregistering.
  ASSERT_EQ(com::register_server(module, true), S_OK);
  EXPECT_FALSE(s.key_exists(Root::ClassesRoot, key));
  EXPECT_FALSE(s.key_exists(Root::ClassesRoot, L"Pavento.SvcProbe"));
  EXPECT_FALSE(s.key_exists(Root::ClassesRoot, L"Pavento.SvcFactoryProbe"));
  // The parent keys stay, because classes of other modules are registered under them too.
  EXPECT_TRUE(s.key_exists(Root::ClassesRoot, L"CLSID"));
  EXPECT_TRUE(s.key_exists(Root::ClassesRoot, L"AppID"));
}

}  // namespace
