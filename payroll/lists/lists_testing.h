// Test fixtures of payroll lists and templates: a company database with a
// user, the host instance over it with its data provider, the numbering
// and accounting stand-ins, the list and template classes in the program's class table, and
// a payout-generation wizard (with the template choice) that records how it
// was started.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "host/accounting/accounting.h"
#include "host/company_testing.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/numbering/numbering.h"
#include "host/payroll/calls.h"
#include "payroll/lists/lista.h"
#include "payroll/lists/register.h"
#include "payroll/lists/szablon.h"
#include "payroll/payout/faces.h"
#include "payroll/print/listprint.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/object.h"
#include "platform/settings/registry.h"

namespace payroll::lists::testing {

using com::Bstr;
using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

inline DATE day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

// The wizard: records each mode it was started in.
class FakeWizard final : public com::Object<IWyplatyGenWizard> {
 public:
  static inline std::vector<LONG> modes;
  HRESULT Init(IUnknown*, LONG mode, VARIANT, VARIANT, LONG) override {
    modes.push_back(mode);
    return S_OK;
  }
  HRESULT Show(LONG* result) override {
    *result = 2;
    return S_OK;
  }
};

class FakeChoice final : public com::Object<IPayrollTemplateChoice> {
 public:
  HRESULT Choose(IUnknown*, VARIANT* templ, VARIANT* paySet) override {
    *templ = Variant(int32_t{1}).detach();
    if (paySet) *paySet = Variant(int32_t{1}).detach();
    return S_OK;
  }
};

constexpr LONG kFakePayoutLockType = 506;

// A payout standing in for the real one: its row of plb_Wyplata, its own
// edit lock, and the order in which payouts are deleted.
class FakePayout : public CComPtxObject {
 public:
  static inline std::vector<LONG> deleted;
  FakePayout() {
    static const PTX_TABLE_DESCRIPTOR sets[] = {
        {0, PTX_DATASET_MAIN, -1, L"WYP", L"plb_Wyplata", L"wyp_Id", nullptr, L"*", nullptr, 0, 0},
    };
    SetTableDescriptors(sets, 1);
    SetObjectType(kFakePayoutLockType);
  }
  HRESULT GetClassId(CLSID* clsid) override {
    *clsid = ::payout::CLSID_CoWyplataPQV;
    return S_OK;
  }
  HRESULT OnDataDeleted() override {
    deleted.push_back(GetObjectIdLong());
    return CComPtxObject::OnDataDeleted();
  }
};

inline DWORD register_fake_payout() {
  return com::register_class(::payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID r, void** p) {
    return CPtxComObject<FakePayout>::CreateInstance(nullptr, r, p);
  });
}

// The user's payout recalculation mode ("SposobPrzeliczaniaWyplat").
inline void SetRecalcMode(DWORD mode) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"SposobPrzeliczaniaWyplat", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                           sizeof mode),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

class ListFixture : public host::testing::CompanyTest {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies = register_list_classes();
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
    cookies.push_back(com::register_class(payroll::print::CLSID_WyplatyGenSheet, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<FakeWizard>(nullptr, r, p);
    }));
    for (const CLSID& choice : {payroll::print::CLSID_SzablonLpWybor, payroll::print::CLSID_SzablonLpZpWybor})
      cookies.push_back(com::register_class(choice, L"", L"", [](REFIID r, void** p) {
        return com::create_instance<FakeChoice>(nullptr, r, p);
      }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
  }
  static inline std::vector<DWORD> cookies;

  void SetUp() override {
    FakeWizard::modes.clear();
    hp::clear_calls();
    hp::clear_failures();
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    instance = host::HostInstance::Open(db.path(), 1);
  }

  ComPtr<CCoListaPlacPQV> list() { return ComPtr<CCoListaPlacPQV>(new CPtxComObject<CCoListaPlacPQV>()); }
  ComPtr<CCoSzablonLP> templ() { return ComPtr<CCoSzablonLP>(new CPtxComObject<CCoSzablonLP>()); }
  // A new list of the month (creation: the template id, or nothing).
  ComPtr<CCoListaPlacPQV> new_list(DATE month, const Variant& creation = Variant()) {
    auto l = list();
    EXPECT_EQ(l->GetItem()->New(provider(), creation), S_OK);
    l->put_Miesiac(month);
    l->put_DataWyplaty(month);
    return l;
  }
  // A stored template of the name, with its formats and text.
  LONG stored_template(const wchar_t* name, LONG nameFormat = 6, LONG numberFormat = 5, const wchar_t* tekst = nullptr) {
    auto t = templ();
    EXPECT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    t->put_Nazwa(Bstr(name).get());
    t->put_SzablonNazwyListyPlac(nameFormat);
    t->put_SzablonNumeruListyPlac(numberFormat);
    if (tekst) t->put_Tekst(Bstr(tekst).get());
    EXPECT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
    return t->GetObjectIdLong();
  }
  // A stored list of the month with the number given.
  LONG stored_list(const wchar_t* number, int month = 7) {
    auto l = new_list(day(2024, month, 1));
    l->put_Numer(Bstr(number).get());
    EXPECT_EQ(l->GetItem()->Save(), S_OK) << l->Errors().Text();
    return l->GetObjectIdLong();
  }
  // Edit locks held: rows of the lock file beside the company database.
  LONG lock_rows() {
    const std::filesystem::path file = std::filesystem::canonical(db.path()).wstring() + L".locks";
    if (!std::filesystem::exists(file)) return 0;
    auto c = db::Connection::Create();
    c->Open(file.wstring());
    return c->Execute(L"SELECT COUNT(*) FROM bro_blokada")->Fields()->Item(LONG{0})->Value().to_long();
  }
  std::wstring numbering_log() {
    std::wstring r;
    for (const hp::Call& call : hp::calls(CLSID_PtxNumbering))
      r += std::to_wstring(call.slot) + L"(" + call.arguments + L")\n";
    return r;
  }
};

}  // namespace payroll::lists::testing
