// libvedor.so as the host uses it: registered from its file, its classes
// found by ProgID and asked for their factories through the class table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <sstream>

#include "place/classes.h"
#include "place/payroll/implementation.h"
#include "place/payroll/list.h"
#include "place/payroll/list_lookup.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/vedor_ids.h"
#include "platform/com/classtable.h"
#include "platform/com/com.h"
#include "platform/settings/settings_testing.h"

namespace fs = std::filesystem;
using settings::Root;

namespace {

fs::path module_file() { return VEDOR_MODULE_FILE; }

class VedorModule : public ::testing::Test {
 protected:
  void SetUp() override {
    home.emplace("vedor-module");
    ASSERT_TRUE(home->made());
    ASSERT_TRUE(fs::exists(module_file())) << module_file();
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    home.reset();
  }

  static std::wstring hkcr(const std::wstring& key, const std::wstring& name = L"") {
    return settings::store().get_string(Root::ClassesRoot, key, name).value_or(L"<missing>");
  }
  static bool exists(const std::wstring& key) { return settings::store().key_exists(Root::ClassesRoot, key); }
  static std::wstring dump() {
    std::wstringstream out;
    std::function<void(const std::wstring&)> walk = [&](const std::wstring& p) {
      out << L"[" << p << L"]\n";
      const auto values = settings::store().values(Root::ClassesRoot, p);
      const auto subkeys = settings::store().subkeys(Root::ClassesRoot, p);
      for (const auto& [name, v] : *values) out << L"  " << name << L"=" << v.text << L"\n";
      for (const auto& sub : *subkeys) walk(p.empty() ? sub : p + L"\\" + sub);
    };
    walk(L"");
    return out.str();
  }

  std::optional<settings::testing::TempHome> home;
};

TEST_F(VedorModule, RegistersItsTwentyFiveClassesAppIdAndTypeLibrary) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  const std::wstring path = fs::canonical(module_file()).wstring();
  ASSERT_EQ(vedor::classes().size(), 25u);
  for (const com::ClassEntry& e : vedor::classes()) {
    const std::wstring clsid = com::to_wstring(e.clsid);
    const std::wstring key = L"CLSID\\" + clsid;
    const std::wstring desc = e.description;
    SCOPED_TRACE(com::to_utf8(e.progid));
    EXPECT_EQ(hkcr(e.progid), desc);
    EXPECT_EQ(hkcr(std::wstring(e.progid) + L"\\CLSID"), clsid);
    EXPECT_EQ(hkcr(e.vi_progid), desc);
    EXPECT_EQ(hkcr(std::wstring(e.vi_progid) + L"\\CLSID"), clsid);
    EXPECT_EQ(hkcr(std::wstring(e.vi_progid) + L"\\CurVer"), e.progid);
    EXPECT_EQ(hkcr(key), desc);
    EXPECT_EQ(hkcr(key, L"AppID"), L"");
    EXPECT_EQ(hkcr(key + L"\\ProgID"), e.progid);
    EXPECT_EQ(hkcr(key + L"\\VersionIndependentProgID"), e.vi_progid);
    EXPECT_EQ(hkcr(key + L"\\InprocServer32"), path);
    EXPECT_EQ(hkcr(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(hkcr(key + L"\\TypeLib"), L"{C7AA07E4-8E28-40EC-AACC-DAC0CEB5E601}");
    const bool face = std::wstring_view(e.progid).starts_with(L"Vedor.QVA");
    EXPECT_EQ(exists(key + L"\\Programmable"), face);
  }
  EXPECT_EQ(hkcr(L"CoParametryPPK Class"), L"<missing>");
  EXPECT_EQ(hkcr(L"Vedor.ParametryPPK.1"), L"CoParametryPPK Class");
  EXPECT_EQ(hkcr(L"Lomeo.Wyplaty\\CurVer"), L"Lomeo.Wyplaty.1");
  EXPECT_EQ(hkcr(L"AppID\\{B9AB2344-A3E5-44A6-B455-715D771CC642}"), L"Vedor");
  EXPECT_EQ(hkcr(L"AppID\\Vedor.DLL", L"AppID"), L"{B9AB2344-A3E5-44A6-B455-715D771CC642}");
  EXPECT_EQ(hkcr(L"TypeLib\\{C7AA07E4-8E28-40EC-AACC-DAC0CEB5E601}\\1.0"), L"DurarOvo");
  EXPECT_EQ(hkcr(L"TypeLib\\{C7AA07E4-8E28-40EC-AACC-DAC0CEB5E601}\\1.0\\HELPDIR"),
            fs::path(path).parent_path().wstring());

  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Vedor.ParametryPPK", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoParametryPPK);
}

TEST_F(VedorModule, RegisteringTwiceChangesNothingAndUnregisteringKeepsTheParents) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  const std::wstring once = dump();
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  EXPECT_EQ(dump(), once);

  ASSERT_EQ(com::register_server(module_file(), true), S_OK);
  for (const com::ClassEntry& e : vedor::classes()) {
    EXPECT_FALSE(exists(L"CLSID\\" + com::to_wstring(e.clsid))) << com::to_utf8(e.progid);
    EXPECT_FALSE(exists(e.progid));
    EXPECT_FALSE(exists(e.vi_progid));
  }
  EXPECT_FALSE(exists(L"AppID\\{B9AB2344-A3E5-44A6-B455-715D771CC642}"));
  EXPECT_FALSE(exists(L"AppID\\Vedor.DLL"));
  EXPECT_TRUE(exists(L"CLSID"));
  EXPECT_TRUE(exists(L"AppID"));
}

TEST_F(VedorModule, AnUnknownClassIsNotAvailable) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  void* h = dlopen(module_file().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  auto get = reinterpret_cast<PFN_DllGetClassObject>(dlsym(h, "DllGetClassObject"));
  ASSERT_NE(get, nullptr);
  com::ComPtr<IClassFactory> f;
  EXPECT_EQ(get(make_guid("{00000000-1111-2222-3333-444444444444}"), IID_IClassFactory, f.put_void()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(get(CLSID_CoParametryPPK, IID_IClassFactory, nullptr), E_POINTER);
  dlclose(h);
}

TEST_F(VedorModule, ImplementationDataClassesAreCreatedByProgId) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Vedor.DaneWdrozeniowe", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoDaneWdrozeniowe);
  com::ComPtr<IDaneWdrozeniowe> data;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IDaneWdrozeniowe>(), data.put_void()), S_OK);
  com::Variant month;
  EXPECT_EQ(data->get_DPW(nullptr, &month), E_POINTER);

  ASSERT_EQ(CLSIDFromProgID(L"Vedor.DaneWdrozeniowePracownika.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoDaneWdrozeniowePracownika);
  com::ComPtr<IDaneWdrozeniowePracownika> balances;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IDaneWdrozeniowePracownika>(), balances.put_void()),
            S_OK);
  com::ComPtr<IPtxItem> item = balances.query<IPtxItem>();
  EXPECT_TRUE(item);

  com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_CoDaneWdrozeniowe, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.put_void()), S_OK);
  com::ComPtr<IUnknown> inner;
  EXPECT_EQ(factory->CreateInstance(balances.get(), IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
  data.reset();
  balances.reset();
  item.reset();
  factory.reset();
}

TEST_F(VedorModule, ListsAndCreationParametersAreCreatedByProgId) {
  ASSERT_EQ(com::register_server(module_file()), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Vedor.ListaPlacNowaParametry", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoListaPlacNowaParam);
  com::ComPtr<IListaPlacNowaParam> params;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IListaPlacNowaParam>(), params.put_void()), S_OK);
  VARIANT_BOOL main = 0;
  EXPECT_EQ(params->get_Glowna(&main), S_OK);
  EXPECT_EQ(main, 1);
  params.reset();

  ASSERT_EQ(CLSIDFromProgID(L"Vedor.WyplataNowaParam.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoWyplataNowaParam);
  com::ComPtr<IWyplataNowaParam> payout;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IWyplataNowaParam>(), payout.put_void()), S_OK);
  LONG id = -1;
  EXPECT_EQ(payout->get_IdLP(&id), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(payout->put_IdUmowy(12), S_OK);
  EXPECT_EQ(payout->put_IdLP(3), S_OK);
  EXPECT_EQ(payout->get_IdUmowy(&id), S_OK);
  EXPECT_EQ(id, 12);
  EXPECT_EQ(payout->get_IdLP(&id), S_OK);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(payout->get_IdLP(nullptr), E_POINTER);
  payout.reset();

  ASSERT_EQ(CLSIDFromProgID(L"Vedor.ListaPlac", &clsid), S_OK);
  com::ComPtr<IListaPlac> list;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IListaPlac>(), list.put_void()), S_OK);
  com::ComPtr<IPersist> persist = list.query<IPersist>();
  ASSERT_TRUE(persist);
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoListaPlac);
  persist.reset();
  list.reset();

  ASSERT_EQ(CLSIDFromProgID(L"Vedor.Wyplata", &clsid), S_OK);
  com::ComPtr<IWyplata> wyplata;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IWyplata>(), wyplata.put_void()), S_OK);
  EXPECT_EQ(wyplata.query<IPersist>()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoWyplata);
  wyplata.reset();

  ASSERT_EQ(CLSIDFromProgID(L"Vedor.ListaPlacLookup", &clsid), S_OK);
  com::ComPtr<IListaPlacLookup> lookup;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IListaPlacLookup>(), lookup.put_void()), S_OK);
  EXPECT_TRUE(lookup.query<IPtxLookup>());
  lookup.reset();
}

}  // namespace
