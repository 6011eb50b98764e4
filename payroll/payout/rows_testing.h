// Test fixture of a payout's component rows and their evaluation: a company
// with employee 7 (contract 70 from 2020), the May 2024 list paid on the
// 31st, payout 10 on it in edit, and pay components of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "payroll/lists/register.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "varimo/recordset.h"

namespace payout::testing {

using com::ComPtr;
using com::Variant;

inline CY Zl(int64_t units, int64_t hundredths = 0) {
  return CY{units * 10000 + (units < 0 ? -hundredths : hundredths) * 100};
}
inline CY Cy4(int64_t tenThousandths) { return CY{tenThousandths}; }
inline DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

// A component's attributes; a row of plb_Skladnik.
struct Component {
  LONG id;
  std::wstring name;
  LONG typ = 0, rodzaj = 0, cykl = 0, zmiennosc = 0;
  bool taxable = true, emRe = true, chWy = true, zdr = true, chor = false, url = false, auto_ = false,
       ignoreDates = false, jub = false;
};

// A script runner of the tests: the key's callable gets the context.
class TestRunner final : public com::Object<IScriptManager_Run> {
 public:
  std::map<std::wstring, std::function<HRESULT(IScriptsCtx*, CY*)>> scripts;
  std::vector<std::wstring> ran;
  HRESULT get_ScriptsBinariesPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ScriptsBinariesPath(BSTR) override { return E_NOTIMPL; }
  HRESULT Run(IUnknown* context, BSTR key, CY* value) override {
    const std::wstring k(key, SysStringLen(key));
    ran.push_back(k);
    auto it = scripts.find(k);
    if (it == scripts.end()) return E_FAIL;
    ComPtr<IScriptsCtx> ctx;
    if (!context || FAILED(context->QueryInterface(iid_of<IScriptsCtx>(), ctx.put_void()))) return E_NOINTERFACE;
    return it->second(ctx.get(), value);
  }
  HRESULT Clean() override { return S_OK; }
};

class PayoutRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies = host::payroll::register_payroll_classes();
    for (DWORD c : ::payroll::lists::register_list_classes()) cookies.push_back(c);
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    host::set_data_provider_maker({});
  }

  void SetUp() override {
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
             L"(70, 7, 'U/70', '2020-01-01 00:00:00')",
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES "
             L"(1, '2024-05-01 00:00:00', '2024-05-31 00:00:00')",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (10, 1, 70)",
             L"DELETE FROM plb_Skladnik", L"DELETE FROM plb_SkladnikDefinicja", L"DELETE FROM plb_SkladnikDefinicjaKlocek",
             L"DELETE FROM plb_SkladnikAbsencja",
         })
      exec(sql);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    p.reset();
    instance.reset();
  }

  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  static const wchar_t* b(bool v) { return v ? L"1" : L"0"; }
  void add(const Component& c) {
    exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Rodzaj, sp_Cykl, sp_Zmiennosc, sp_Opodatkowany, "
         L"sp_DoPodstEmRe, sp_DoPodstChWy, sp_DoPodstZdr, sp_DoKwotyChor, sp_DoKwotyUrl, sp_AutoPotracenie, "
         L"sp_IgnorujDzienDatUmowy, sp_DoPodstJub, sp_ZwolnienieZPodatku, sp_NieOgrSklZdr) VALUES (" +
         std::to_wstring(c.id) + L", N'" + c.name + L"', " + std::to_wstring(c.typ) + L", " +
         std::to_wstring(c.rodzaj) + L", " + std::to_wstring(c.cykl) + L", " + std::to_wstring(c.zmiennosc) + L", " +
         b(c.taxable) + L", " + b(c.emRe) + L", " + b(c.chWy) + L", " + b(c.zdr) + L", " + b(c.chor) + L", " +
         b(c.url) + L", " + b(c.auto_) + L", " + b(c.ignoreDates) + L", " + b(c.jub) + L", 0, 0)");
  }
  // Payout 10 in edit.
  CCoWyplataPQV& payout() {
    if (!p) {
      p = ComPtr<CCoWyplataPQV>(new CPtxComObject<CCoWyplataPQV>());
      EXPECT_EQ(p->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{10})), S_OK);
      EXPECT_EQ(p->GetItem()->Edit(), S_OK);
    }
    return *p;
  }
  // A day of the table with its absence hours (minutes) and day type.
  static PayoutDay AbsenceDay(LONG minutes, LONG dayType) {
    PayoutDay d;
    d.hours = minutes;
    d.dayType = dayType;
    return d;
  }
  // Copies the rows of a query into one of the payout's caches.
  void fill(db::Recordset* cache, const std::wstring& sql) {
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    ASSERT_EQ(OpenRS(connection.get(), rs.get(), sql), S_OK);
    if (cache->State() == db::adStateClosed) {
      ASSERT_EQ(ExCopyRsStructure(rs.get(), cache), S_OK);
    }
    if (!rs->EndOfFile()) {
      ASSERT_EQ(ExCopyRsRecords(rs.get(), cache), S_OK);
    }
  }
  CY column(LONG set, LONG component, const wchar_t* name) {
    EXPECT_EQ(FindInRs(payout().GetRecordset(set).get(), L"wyps_IdSkladnika", Variant(int32_t{component})), S_OK);
    CY v{};
    EXPECT_EQ(payout().GetFieldCurrency(name, &v, set), S_OK);
    return v;
  }
  void setSlot(LONG slot, LONG value) { payout().SetRegisterLong(slot, value, kGenRegister); }

  static inline std::vector<DWORD> cookies;
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  ComPtr<CCoWyplataPQV> p;
};

}  // namespace payout::testing
