// Activation through the real path: the test module registers into a
// temporary settings folder, is found by ProgID and CLSID, loaded on first use,
// creates objects, and unregisters.
#include "platform/com/classtable.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/com/com.h"
#include "platform/com/testmodule/testmodule.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;
using com::ComPtr;
using settings::Root;
using namespace testmodule;

namespace {

// Runs class registration and activation end to end against a real shared module and a settings
// store kept in a temporary folder. The fixture gives each test its own folder and resets the
// store before and after, so registrations do not carry over. The tests register the module, look
// its classes up by name and CLSID, create objects, and probe with a no-load dlopen whether the
// module is still mapped. Order matters: interface pointers must be released before
// CoFreeUnusedLibraries can unload the module.
const char* module_file() { return PAVENTO_TESTMODULE; }

// Holds the temporary folder and the helpers that read HKEY_CLASSES_ROOT back. A test that calls
// reset_store itself makes the next access read the files in dir again.
class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X characters in place, so it needs a writable string, and dir
    // can be taken from it only afterwards.
    std::string templ = (fs::temp_directory_path() / "classtable-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    ::setenv("PAVENTO_HOME", dir.c_str(), 1);
    // The reset follows the change of PAVENTO_HOME, so the next access to the store opens the new
    // folder instead of keeping the old content.
    settings::reset_store();
  }
  void TearDown() override {
    // Unloads a module this test has left idle; otherwise loaded() could already be true when the
    // next test starts.
    CoFreeUnusedLibraries();
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    fs::remove_all(dir);
  }

  static bool loaded() {
    // RTLD_NOLOAD yields a handle only if the module is already mapped. A successful probe adds a
    // reference, and without the dlclose below the probe itself would keep the module loaded.
    void* h = dlopen(module_file(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }

  // HKCR as text, one line per key and value, for comparing whole trees.
  static std::wstring dump(const std::wstring& path = L"") {
    std::wstringstream out;
    // A std::function, because the lambda has to call itself by name. It writes the key, then its
    // values, then descends into the subkeys; sibling order is the store's own, so comparing dumps
    // relies on that order being stable.
    std::function<void(const std::wstring&)> walk = [&](const std::wstring& p) {
      out << L"[" << p << L"]\n";
      auto vals = settings::store().values(Root::ClassesRoot, p);
      auto subs = settings::store().subkeys(Root::ClassesRoot, p);
      // The type is written as a number beside the text, so a value that keeps its text but
      // changes its type still makes two dumps differ.
      for (const auto& [name, v] : *vals) out << L"  " << name << L"=" << int(v.type) << L":" << v.text << L"\n";
      for (const auto& sub : *subs)
        walk(p.empty() ? sub : p + L"\\" + sub);
    };
    walk(path);
    return out.str();
  }

  static std::wstring hkcr(const std::wstring& key, const std::wstring& name = L"") {
    // The marker keeps an absent value apart from one that is present without text.
    return settings::store().get_string(Root::ClassesRoot, key, name).value_or(L"<missing>");
  }

  fs::path dir;
};

TEST_F(Activation, RegisteredModuleIsFoundLoadedAndCreatesObjects) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  CoFreeUnusedLibraries();  // registration loaded it; nothing holds it
  EXPECT_FALSE(loaded());

  CLSID clsid{};
  // The versioned name, the version-independent name and a lower-case spelling must all give the
  // same CLSID, so the lookup ignores case.
  for (const wchar_t* progid : {L"Pavento.TestCalc.1", L"Pavento.TestCalc", L"pavento.testcalc"}) {
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << progid;
    EXPECT_EQ(clsid, CLSID_TestCalc) << progid;
  }
  // The counter's version-independent ProgID has no CLSID of its own: CurVer leads on.
  ASSERT_EQ(CLSIDFromProgID(L"Pavento.TestCounter", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestCounter);
  // ProgIDFromCLSID allocates the string and the caller frees it with CoTaskMemFree. The versioned
  // ProgID comes back, not the version-independent one.
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progid), S_OK);
  EXPECT_STREQ(progid, L"Pavento.TestCalc.1");
  CoTaskMemFree(progid);
  EXPECT_FALSE(loaded()) << "looking up names loads nothing";

  ComPtr<IClassFactory> f1, f2;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f1.put_void()), S_OK);
  EXPECT_TRUE(loaded());
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_ALL, nullptr, IID_IClassFactory, f2.put_void()), S_OK);
  EXPECT_EQ(f1.get(), f2.get()) << "the module keeps one factory per class";

  // Each of these context masks must lead to the in-process module; CLSCTX_LOCAL_SERVER alone is
  // refused further down.
  for (DWORD ctx : {DWORD(0x17), CLSCTX_ALL, CLSCTX_INPROC_SERVER, CLSCTX_SERVER}) {
    ComPtr<ITestCalc> calc;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, ctx, iid_of<ITestCalc>(), calc.put_void()), S_OK) << ctx;
    LONG sum = 0;
    EXPECT_EQ(calc->Add(2, 40, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(OleRun(calc), S_OK);
    EXPECT_EQ(CoDisconnectObject(calc, 0), S_OK);
  }

  ComPtr<ITestCalc> calc;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, iid_of<ITestCalc>(), calc.put_void()), S_OK);
  ComPtr<ISupportErrorInfo> sei = calc.query<ISupportErrorInfo>();
  ASSERT_TRUE(sei);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(iid_of<ITestCalc>()), S_OK);
  EXPECT_TRUE(com::same_object(calc, sei));
  // The error of a method reaches the caller through GetErrorInfo.
  SetErrorInfo(0, nullptr);
  // The error slot was cleared just before, so the information read next must come from this call
  // and not from an earlier failure.
  ASSERT_EQ(calc->Fail(), E_TESTFAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  ASSERT_TRUE(info);
  com::Bstr text, source;
  GUID guid{};
  ASSERT_EQ(info->GetDescription(text.put()), S_OK);
  EXPECT_EQ(text.str(), kFailText);
  ASSERT_EQ(info->GetSource(source.put()), S_OK);
  EXPECT_EQ(source.str(), L"Pavento.TestCalc");
  ASSERT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, iid_of<ITestCalc>());
  info = nullptr;
  EXPECT_EQ(GetErrorInfo(0, info.put()), S_FALSE) << "taken once";
  ComPtr<ITestCounter> wrong;
  // Starts from a non-null junk pointer, so the null check below shows that a failed
  // QueryInterface writes its out parameter.
  void* raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(calc->QueryInterface(iid_of<ITestCounter>(), &raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(calc->QueryInterface(IID_IDispatch, &raw), E_NOINTERFACE);

  ComPtr<ITestCounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, iid_of<ITestCounter>(), counter.put_void()), S_OK);
  LONG n = 0;
  counter->Next(&n);
  counter->Next(&n);
  // Two calls on one object give 2, so the count is kept in the object between calls.
  EXPECT_EQ(n, 2);

  // Aggregation is refused; an outer unknown with another interface than
  // IUnknown is refused before the factory is asked.
  ComPtr<IUnknown> inner;
  // calc merely serves as some non-null outer object; its own class plays no part in the refusal.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, calc, CLSCTX_ALL, IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, calc, CLSCTX_ALL, iid_of<ITestCalc>(), inner.put_void()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(inner);
  // No out-of-process servers here.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, inner.put_void()),
            REGDB_E_CLASSNOTREG);

  // Live objects and factory locks keep the module loaded.
  f1 = nullptr;
  f2 = nullptr;
  // Both factories are released by now, but calc, sei and counter still live in the module, so
  // this call must not unload it.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(loaded());
  // calc and sei are two references to one object, so both have to go before that object is
  // destroyed.
  calc = nullptr;
  sei = nullptr;
  counter = nullptr;
  ComPtr<IClassFactory> f3;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_ALL, nullptr, IID_IClassFactory, f3.put_void()), S_OK);
  // The lock outlives the factory pointer: after f3 is released no interface is held, and the lock
  // count alone keeps the module mapped.
  f3->LockServer(TRUE);
  f3 = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_TRUE(loaded());
  // The lock belongs to the module and not to one pointer, so it can be undone through a factory
  // fetched anew.
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_ALL, nullptr, IID_IClassFactory, f3.put_void()), S_OK);
  f3->LockServer(FALSE);
  f3 = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_FALSE(loaded());

  // Unregistration removes the classes but not the CLSID and AppID keys.
  ASSERT_EQ(com::register_server(module_file(), true), S_OK);
  // A name that is gone and a CLSID that is gone fail with different codes: CO_E_CLASSSTRING here,
  // REGDB_E_CLASSNOTREG in the two checks below.
  EXPECT_EQ(CLSIDFromProgID(L"Pavento.TestCalc", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_IUnknown, inner.put_void()), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progid), REGDB_E_CLASSNOTREG);
  // Comparing the whole tree also catches leftover keys that single lookups would miss. The root
  // has an empty path and therefore prints as "[]".
  EXPECT_EQ(dump(), L"[]\n[AppID]\n[CLSID]\n[TypeLib]\n");
}

// Reads the registered keys back one by one, then uses whole-tree dumps to show that repeated
// registration changes nothing and that unregistration removes just the module's own classes.
TEST_F(Activation, RegistrationWritesTheClassKeysOnceHowOftenItRuns) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  const std::wstring calc = L"CLSID\\" + com::to_wstring(CLSID_TestCalc);
  const std::wstring counter = L"CLSID\\" + com::to_wstring(CLSID_TestCounter);
  EXPECT_EQ(hkcr(calc), L"TestCalc Class");
  // The module registers its resolved path, so the expected path is resolved too; a symbolic link
  // in the build folder would otherwise make them differ.
  EXPECT_EQ(hkcr(calc + L"\\InprocServer32"), fs::canonical(module_file()).wstring());
  EXPECT_EQ(hkcr(calc + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(hkcr(calc, L"AppID"), L"");
  EXPECT_EQ(hkcr(calc + L"\\ProgID"), L"Pavento.TestCalc.1");
  EXPECT_EQ(hkcr(calc + L"\\VersionIndependentProgID"), L"Pavento.TestCalc");
  EXPECT_EQ(hkcr(calc + L"\\TypeLib"), com::to_wstring(LIBID_TestModule));
  EXPECT_TRUE(settings::store().key_exists(Root::ClassesRoot, calc + L"\\Programmable"));
  EXPECT_EQ(hkcr(L"Pavento.TestCalc.1"), L"TestCalc Class");
  EXPECT_EQ(hkcr(L"Pavento.TestCalc.1\\CLSID"), com::to_wstring(CLSID_TestCalc));
  EXPECT_EQ(hkcr(L"Pavento.TestCalc\\CLSID"), com::to_wstring(CLSID_TestCalc));
  EXPECT_EQ(hkcr(L"Pavento.TestCalc\\CurVer"), L"Pavento.TestCalc.1");
  EXPECT_EQ(hkcr(counter + L"\\InprocServer32", L"ThreadingModel"), L"Both");
  EXPECT_FALSE(settings::store().key_exists(Root::ClassesRoot, counter + L"\\Programmable"));
  // The counter's version-independent name has CurVer but no CLSID key, which is the case the
  // first test resolves through the versioned name.
  EXPECT_FALSE(settings::store().key_exists(Root::ClassesRoot, L"Pavento.TestCounter\\CLSID"));
  EXPECT_EQ(hkcr(L"Pavento.TestCounter\\CurVer"), L"Pavento.TestCounter.1");
  const std::wstring appid = com::to_wstring(APPID_TestModule);
  EXPECT_EQ(hkcr(L"AppID\\" + appid), L"PaventoTestModule");
  EXPECT_EQ(hkcr(L"AppID\\PaventoTestModule.DLL", L"AppID"), appid);
  EXPECT_EQ(hkcr(L"TypeLib\\" + com::to_wstring(LIBID_TestModule) + L"\\1.0"), L"PaventoTestModuleLib");

  // Registering again gives the same content; a stale subkey of the class
  // key goes.
  const std::wstring first = dump();
  settings::store().create_key(Root::ClassesRoot, calc + L"\\Stale");
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  // Matches the dump taken before Stale was added, so registration clears the class key first
  // instead of writing over it.
  EXPECT_EQ(dump(), first);
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  EXPECT_EQ(dump(), first);

  // What other modules registered is left alone by unregistration.
  settings::store().set_string(Root::ClassesRoot, L"CLSID\\{00000000-0000-0000-0000-000000000001}", L"", L"other");
  ASSERT_EQ(com::register_server(module_file(), true), S_OK);
  EXPECT_EQ(hkcr(L"CLSID\\{00000000-0000-0000-0000-000000000001}"), L"other");
  EXPECT_FALSE(settings::store().key_exists(Root::ClassesRoot, calc));
}

TEST_F(Activation, FailuresGiveTheirCodesNotACrash) {
  const CLSID kGone = make_guid("{5B51277E-DB7C-4921-8C72-B85DC4C8E2DF}");
  // Writes the module file of kGone, replacing the previous one, so a single CLSID can be led
  // through one failure after another.
  auto point_to = [&](const std::wstring& file) {
    settings::store().set_string(Root::ClassesRoot, L"CLSID\\" + com::to_wstring(kGone) + L"\\InprocServer32", L"",
                                 file);
  };
  ComPtr<IUnknown> obj;
  auto create = [&] { return CoCreateInstance(kGone, nullptr, CLSCTX_ALL, IID_IUnknown, obj.put_void()); };

  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
  settings::store().create_key(Root::ClassesRoot, L"CLSID\\" + com::to_wstring(kGone) + L"\\InprocServer32");
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG) << "no module named";

  point_to((dir / "gone.so").wstring());
  EXPECT_EQ(create(), CO_E_DLLNOTFOUND);
  // The description is taken right after the failing call, before another call can replace it.
  EXPECT_NE(com::take_error_description().find(L"gone.so"), std::wstring::npos);
  point_to(L"");
  EXPECT_EQ(create(), CO_E_DLLNOTFOUND);

  { std::ofstream(dir / "text.so") << "not a library\n"; }
  // The file exists but is no library, which gives CO_E_ERRORINDLL, unlike the absent file above.
  point_to((dir / "text.so").wstring());
  EXPECT_EQ(create(), CO_E_ERRORINDLL);

  // A real library without the export.
  Dl_info info{};
  // dladdr finds the library that contains a known function, which gives a loadable file that is
  // sure to exist. It returns 0 on failure, hence the comparison.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&settings::default_folder), &info), 0);
  point_to(fs::canonical(info.dli_fname).wstring());
  EXPECT_EQ(create(), CO_E_ERRORINDLL);
  EXPECT_EQ(com::register_server(info.dli_fname), CO_E_ERRORINDLL);
  EXPECT_EQ(com::register_server(dir / "gone.so"), CO_E_DLLNOTFOUND);
  // Covers all the failed creations above: none of them may have stored a pointer.
  EXPECT_FALSE(obj);

  // Starts from a valid CLSID, so the loop shows that a failed lookup overwrites it with
  // CLSID_NULL.
  CLSID clsid = CLSID_TestCalc;
  // "CLSID" is a key that exists by now, since point_to created it. A key of that name is not
  // enough to make a ProgID.
  for (const wchar_t* bad : {L"No.Such.Class", L"", L"CLSID\\{X}", L"CLSID"}) {
    EXPECT_EQ(CLSIDFromProgID(bad, &clsid), CO_E_CLASSSTRING) << bad;
    EXPECT_EQ(clsid, CLSID_NULL);
  }
  // A ProgID whose CLSID text is not a GUID.
  settings::store().set_string(Root::ClassesRoot, L"Bad.Progid\\CLSID", L"", L"{not-a-guid}");
  EXPECT_EQ(CLSIDFromProgID(L"Bad.Progid", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  // kGone would fail with CO_E_ERRORINDLL at this point, so E_POINTER shows that the null out
  // pointer is checked first.
  EXPECT_EQ(CoCreateInstance(kGone, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);

  // A damaged settings file is an error of the registration database.
  settings::reset_store();
  { std::ofstream(dir / "machine.settings") << "damaged\n"; }
  // The store was reset before the file was damaged, so this call is the first to read it.
  EXPECT_EQ(create(), REGDB_E_READREGDB);
  EXPECT_NE(com::take_error_description().find(L"machine.settings"), std::wstring::npos);
  EXPECT_EQ(CLSIDFromProgID(L"Pavento.TestCalc", &clsid), REGDB_E_READREGDB);
  // Registration reports the damaged store as a self-registration failure, while the lookups above
  // report REGDB_E_READREGDB.
  EXPECT_EQ(com::register_server(module_file()), SELFREG_E_CLASS);
  std::ifstream in(dir / "machine.settings");
  std::string line;
  std::getline(in, line);
  // The failed registration must leave the damaged file as it was and not replace it with a fresh
  // store.
  EXPECT_EQ(line, "damaged");
}

// Calls the module's exports through dlsym, without the class table, to check the rules that the
// table's loading and unloading build on.
TEST_F(Activation, ModuleExportsDirectly) {
  void* h = dlopen(module_file(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  auto get = reinterpret_cast<PFN_DllGetClassObject>(dlsym(h, "DllGetClassObject"));
  auto can_unload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(h, "DllCanUnloadNow"));
  ASSERT_TRUE(get && can_unload);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(get(CLSID_NULL, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(get(CLSID_TestCalc, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(get(CLSID_TestCalc, IID_IDispatch, &p), E_NOINTERFACE);
  ComPtr<IClassFactory> f;
  ASSERT_EQ(get(CLSID_TestCalc, IID_IClassFactory, f.put_void()), S_OK);
  // Holding a factory does not count as use of the module: f is alive here and the module still
  // agrees to unload. An object does count, as the check after CreateInstance shows.
  EXPECT_EQ(can_unload(), S_OK);
  ComPtr<ITestCalc> calc;
  ASSERT_EQ(f->CreateInstance(nullptr, iid_of<ITestCalc>(), calc.put_void()), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  EXPECT_EQ(f->CreateInstance(calc, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
  calc = nullptr;
  EXPECT_EQ(can_unload(), S_OK);
  // The factory's code lives in the module, so f must be released before dlclose; left to the end
  // of the scope, its release would call into unmapped code.
  f = nullptr;
  dlclose(h);
}

TEST_F(Activation, ClassesOfTheProgramItself) {
  const CLSID kHostThing = make_guid("{CA57EB7D-23D3-4319-8D86-7CB97608D1EA}");
  int made = 0;
  // The creator captures made by reference, so the registration has to be revoked before this test
  // returns. It passes the request on to the module's class, and creation works only after
  // register_server below.
  DWORD cookie = com::register_class(kHostThing, L"Host.Thing.1", L"Host.Thing", [&](REFIID riid, void** ppv) {
    ++made;
    return CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, riid, ppv);
  });
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"host.thing", &clsid), S_OK);
  EXPECT_EQ(clsid, kHostThing);
  ASSERT_EQ(CLSIDFromProgID(L"Host.Thing.1", &clsid), S_OK);
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kHostThing, &progid), S_OK);
  EXPECT_STREQ(progid, L"Host.Thing.1");
  CoTaskMemFree(progid);

  ComPtr<ITestCalc> calc;
  ASSERT_EQ(CoCreateInstance(kHostThing, nullptr, CLSCTX_INPROC_SERVER, iid_of<ITestCalc>(), calc.put_void()), S_OK);
  EXPECT_EQ(made, 1);
  ComPtr<IUnknown> agg;
  EXPECT_EQ(CoCreateInstance(kHostThing, calc, CLSCTX_ALL, IID_IUnknown, agg.put_void()), CLASS_E_NOAGGREGATION);
  // The count is unchanged, so the factory refused aggregation without calling the creator.
  EXPECT_EQ(made, 1);
  calc = nullptr;

  EXPECT_TRUE(com::revoke_class(cookie));
  // A cookie is good for one revocation; the second call finds nothing and says so.
  EXPECT_FALSE(com::revoke_class(cookie));
  EXPECT_EQ(CLSIDFromProgID(L"Host.Thing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(kHostThing, nullptr, CLSCTX_ALL, IID_IUnknown, agg.put_void()), REGDB_E_CLASSNOTREG);
}

}  // namespace
