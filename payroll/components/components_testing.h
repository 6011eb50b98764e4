// Test fixtures of pay components: a company database with a user, the host
// instance over it with the data provider, the tables of the payroll's other
// parts that the components ask about, and stand-ins for the host print
// component and the script settings registered by their class ids.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "payroll/components/skladnik.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/db/ado.h"

namespace payroll::components::testing {

using com::ComPtr;
using com::Variant;

// The host print component: answers the usage check from a set of ids and
// records the print calls with the recordsets handed to it.
class FakePrint final : public com::Object<IHostPrintComponent> {
 public:
  static inline std::set<LONG> used;
  static inline HRESULT usage_failure = S_OK;
  static inline std::vector<std::wstring> calls;
  static inline std::vector<ComPtr<db::Recordset>> sources;
  HRESULT SelectDefinition(LONG d) override {
    calls.push_back(L"definition " + std::to_wstring(d));
    return S_OK;
  }
  HRESULT AddDataSource(IUnknown* rs, BSTR name, BSTR sub) override {
    calls.push_back(std::wstring(L"source ") + name + L"/" + sub);
    sources.push_back(ComPtr<IUnknown>(rs).query<db::Recordset>());
    return S_OK;
  }
  HRESULT SetDataFactory(IUnknown* f) override {
    calls.push_back(f ? L"factory" : L"no factory");
    return S_OK;
  }
  HRESULT Run() override {
    calls.push_back(L"run");
    return S_OK;
  }
  HRESULT IsPayComponentUsed(LONG id, VARIANT_BOOL* out) override {
    if (FAILED(usage_failure)) return usage_failure;
    *out = used.count(id) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

// The script settings: counts the compilations, fails with a set code.
class FakeScripts final : public com::Object<IParametrySkrypty> {
 public:
  static inline int compiled = 0;
  static inline HRESULT failure = S_OK;
  HRESULT WriteBinariesToField(BSTR) override { return E_NOTIMPL; }
  HRESULT KompilujSkrypty(IUnknown* factory) override {
    if (!factory) return E_POINTER;
    ++compiled;
    return failure;
  }
};

class ComponentFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies.push_back(com::register_class(CLSID_HostPrint, L"Host.Print.1", L"Host.Print", [](REFIID r, void** p) {
      return com::create_instance<FakePrint>(nullptr, r, p);
    }));
    cookies.push_back(com::register_class(CLSID_CoParametrySkrypty, L"Pavento.SkryptyParametry.1",
                                          L"Pavento.SkryptyParametry", [](REFIID r, void** p) {
                                            return com::create_instance<FakeScripts>(nullptr, r, p);
                                          }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
    host::set_data_provider_maker({});
  }
  static inline std::vector<DWORD> cookies;

  void SetUp() override {
    FakePrint::used.clear();
    FakePrint::usage_failure = S_OK;
    FakePrint::calls.clear();
    FakePrint::sources.clear();
    FakeScripts::compiled = 0;
    FakeScripts::failure = S_OK;
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    FakePrint::sources.clear();
    instance.reset();
  }

  void exec(const std::wstring& sql, const std::vector<Variant>& params = {}) {
    if (params.empty()) connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    else connection->Execute(sql, params);
  }
  LONG scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    return v.is_empty_or_null() ? 0 : v.to_long();
  }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  ComPtr<CCoSkladnikPlacowyPQV> make() {
    return ComPtr<CCoSkladnikPlacowyPQV>(new CPtxComObject<CCoSkladnikPlacowyPQV>());
  }
  // A new component, named unless the name is empty.
  ComPtr<CCoSkladnikPlacowyPQV> fresh(const wchar_t* name = L"Dodatek") {
    auto o = make();
    EXPECT_EQ(o->GetItem()->New(provider(), Variant()), S_OK);
    if (*name) {
      com::Bstr n(name);
      o->put_Nazwa(n.get());
      o->put_NazwaNaWydruku(n.get());
    }
    return o;
  }
  ComPtr<CCoSkladnikPlacowyPQV> load(LONG id) {
    auto o = make();
    EXPECT_EQ(o->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    return o;
  }
  // A stored component of a type (saved through the object).
  LONG stored(const wchar_t* name, LONG type = 0) {
    auto o = fresh(name);
    EXPECT_EQ(o->put_Typ(type), S_OK);
    EXPECT_EQ(o->GetItem()->Save(), S_OK) << o->Errors().Text();
    return o->GetObjectIdLong();
  }
  // A payout of a payroll list of the month holding the component.
  void pay(LONG component, const wchar_t* month) {
    static LONG next = 1;
    const LONG n = next++;
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac) VALUES (" + std::to_wstring(n) + L", '" + month + L" 00:00:00')");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (" + std::to_wstring(n) + L", " +
         std::to_wstring(n) + L", 0)");
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika) VALUES (" + std::to_wstring(n) +
         L", " + std::to_wstring(n) + L", " + std::to_wstring(component) + L")");
  }

  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

inline CY zl(int64_t units, int64_t hundredths = 0) { return CY{units * 10000 + hundredths * 100}; }

}  // namespace payroll::components::testing

namespace payroll::components::testing {

inline DATE day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}
// A date VARIANT, or NULL for 0.
inline Variant when(int y, int m = 1, int d = 1) { return y ? Variant::from_date(day(y, m, d)) : Variant::null(); }

}  // namespace payroll::components::testing
