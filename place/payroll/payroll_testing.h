// Fixtures of the basic payroll's tests: the Vedor fixture's company with
// employees, employment contracts, payroll lists, payouts and bills written
// row by row.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/object/answers.h"
#include "host/payroll/components.h"
#include "payroll/print/hostprint.h"
#include "platform/com/api.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "place/payroll/calculation.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/vedor_ids.h"
#include "place/vedor_testing.h"
#include "varimo/rtinstance.h"

namespace vedor::payroll::testing {

using vedor::testing::day;
using vedor::testing::zl;

// An empty stream in memory, as the windows' states are saved to.
inline com::ComPtr<IStream> MemoryStream() {
  com::ComPtr<IStream> s;
  com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, s.put()));
  return s;
}

// A currency in ten-thousandths from its text in złoty: "-64.72".
inline int64_t Zl(const char* text) {
  const std::string s(text);
  const bool negative = s[0] == '-';
  const std::string digits = negative ? s.substr(1) : s;
  const size_t dot = digits.find('.');
  int64_t v = std::stoll(digits.substr(0, dot)) * 10000;
  if (dot != std::string::npos) {
    std::string frac = digits.substr(dot + 1);
    frac.resize(4, '0');
    v += std::stoll(frac);
  }
  return negative ? -v : v;
}

inline constexpr PTX_TABLE_DESCRIPTOR kStoredContractSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Up", L"pl_UmowaOPrace", L"up_Id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"Skl", L"pl_UmowaOPraceSkladnik", L"ups_Id", L"ups_IdUmowy", L"*", nullptr}};

// The employment contract with its two data sets over its stored rows,
// until the contract class is served.
class StoredContract : public CComPtxObject {
 public:
  StoredContract() { SetTableDescriptors(kStoredContractSets, 2); }
  HRESULT GetClassId(CLSID* c) override { return pavento::class_id(c, CLSID_CoUmowaOPrace); }
};
inline DWORD register_stored_contract() {
  return com::register_class(CLSID_CoUmowaOPrace, {}, {}, [](REFIID riid, void** ppv) {
    return CPtxComObject<StoredContract>::CreateInstance(nullptr, riid, ppv);
  });
}

// A creation VARIANT holding the parameters object.
template <class Itf>
com::Variant creation_of(const com::ComPtr<Itf>& params) {
  com::Variant creation;
  creation.vt = VT_UNKNOWN;
  creation.punkVal = params.get();
  params->AddRef();
  return creation;
}

// The bytes of a file.
inline std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new list of the month with its number (null: none given), from a
// parameters object; *result gets New's answer.
inline com::ComPtr<IPtxItem> new_list(IUnknown* provider, DATE month, bool main, const wchar_t* number,
                                      HRESULT* result) {
  com::ComPtr<IListaPlacNowaParam> params;
  com::ComPtr<IPtxItem> item;
  *result = CreateListaPlacNowaParam(nullptr, iid_of<IListaPlacNowaParam>(), params.put_void());
  if (FAILED(*result)) return item;
  params->put_Miesiac(month);
  params->put_Glowna(main ? VARIANT_TRUE : 0);
  *result = CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
  if (FAILED(*result)) return item;
  *result = item->New(provider, creation_of(params));
  if (number && SUCCEEDED(*result))
    static_cast<CCoListaPlac*>(com::ComPtr<IListaPlac>(item.query<IListaPlac>()).get())->PutFieldString(L"lp_Numer",
                                                                                                        number);
  return item;
}

// A new payout of the contract on the list; *result gets New's answer.
inline com::ComPtr<IPtxItem> new_payout(IUnknown* provider, LONG listId, LONG contractId, HRESULT* result) {
  com::ComPtr<IWyplataNowaParam> params;
  com::ComPtr<IPtxItem> item;
  *result = CreateWyplataNowaParam(nullptr, iid_of<IWyplataNowaParam>(), params.put_void());
  if (FAILED(*result)) return item;
  params->put_IdLP(listId);
  params->put_IdUmowy(contractId);
  *result = CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
  if (FAILED(*result)) return item;
  *result = item->New(provider, creation_of(params));
  return item;
}

class PayrollFixture : public vedor::testing::VedorFixture {
 public:  // the table-driven tests' set-ups call them
  static com::Variant date_or_null(std::optional<DATE> d) { return d ? com::Variant::from_date(*d) : com::Variant::null(); }

  // An employee with an opening-balance row (pbo_Id = id).
  void employee(LONG id, const wchar_t* surname, const wchar_t* name, bool balances = true) {
    connection->Execute(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(name), com::Variant(surname)});
    if (balances)
      connection->Execute(L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika) VALUES (?, ?)",
                          {com::Variant(int32_t{id}), com::Variant(int32_t{id})});
  }
  void contract(LONG id, LONG employeeId, DATE from, std::optional<DATE> to = {}, std::optional<DATE> ended = {}) {
    connection->Execute(L"INSERT INTO pl_UmowaOPrace (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo, "
                        L"up_DataRozwiazania) VALUES (?, ?, ?, ?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(int32_t{employeeId}),
                         com::Variant(L"UP/" + std::to_wstring(id)), com::Variant::from_date(from), date_or_null(to),
                         date_or_null(ended)});
  }
  void list(LONG id, DATE month, bool main = true, bool approved = true, std::optional<DATE> paid = {}) {
    connection->Execute(L"INSERT INTO pl_ListaPlac (lp_Id, lp_Numer, lp_Data, lp_Glowna, lp_Zatwierdzona, "
                        L"lp_DataWyplaty) VALUES (?, ?, ?, ?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(L"LP/" + std::to_wstring(id)),
                         com::Variant::from_date(month), com::Variant(int32_t{main ? 1 : 0}),
                         com::Variant(int32_t{approved ? 1 : 0}), com::Variant::from_date(paid ? *paid : month)});
  }
  void payout(LONG id, LONG listId, LONG contractId) {
    connection->Execute(L"INSERT INTO pl_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (?, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(int32_t{listId}), com::Variant(int32_t{contractId})});
  }
  void bill(LONG id, DATE issued) {
    connection->Execute(L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia) "
                        L"VALUES (?, 1, ?, ?)",
                        {com::Variant(int32_t{id}), com::Variant(L"R/" + std::to_wstring(id)),
                         com::Variant::from_date(issued)});
  }
  void first_payout_month(std::optional<DATE> month, std::optional<LONG> zulYear = {}) {
    connection->Execute(L"UPDATE pd__Podmiot SET pd_MiesiacPierwszejWyplaty = ?, pd_RokBoZulPav = ? WHERE pd_Typ = 0",
                        {date_or_null(month), zulYear ? com::Variant(int32_t{*zulYear}) : com::Variant::null()});
  }
  // The list's two hand-over states.
  void list_states(LONG id, LONG wages, LONG contributions) {
    connection->Execute(L"UPDATE pl_ListaPlac SET lp_StatusImportu=?, lp_StatusImportuSkladek=? WHERE lp_Id=?",
                        {com::Variant(int32_t{wages}), com::Variant(int32_t{contributions}), com::Variant(int32_t{id})});
  }
  // The host allows or refuses right 1027 (lists handed over to accounting).
  void hand_over_right(bool allowed) {
    exec(L"DELETE FROM host_Uprawnienie");
    if (!allowed)
      exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (0, 1027, 0, "
           L"N'Brak prawa.')");
  }
  // A print whose file cannot be written is told and adds no "printed"
  // audit entry of the object type.
  void expect_failed_print(IPtxItemView* view, LONG objectType) {
    const std::wstring audited = L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_Operacja = 4 AND bsz_TypObiektu = " +
                                 std::to_wstring(objectType);
    const LONG before = count(audited);
    const DWORD cookie = ::payroll::print::InstallHostPrintTo("/proc/no-such-folder/wydruk.html", nullptr);
    com::take_error_description();
    EXPECT_EQ(view->Print(nullptr, provider()), S_FALSE);
    EXPECT_FALSE(com::take_error_description().empty());
    EXPECT_EQ(count(audited), before);
    com::revoke_class(cookie);
  }
  com::Variant scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs && !rs->EndOfFile() ? rs->Fields()->Item(LONG{0})->Value() : com::Variant();
  }
  LONG count(const std::wstring& sql) {
    com::Variant v = scalar(sql), l;
    VariantChangeType(&l, &v, 0, VT_I4);
    return l.to_long();
  }
};

// Payouts calculated for real: the host's employee and template objects,
// the stored contracts, the host instance as the read instance and the basic
// calculation.
class CalculatedPayrollFixture : public PayrollFixture {
 public:
  static void SetUpTestSuite() {
    PayrollFixture::SetUpTestSuite();
    calculated_cookies = host::payroll::register_payroll_classes();
    calculated_cookies.push_back(register_stored_contract());
  }
  static void TearDownTestSuite() {
    for (DWORD c : calculated_cookies) com::revoke_class(c);
    calculated_cookies.clear();
    PayrollFixture::TearDownTestSuite();
  }
  static inline std::vector<DWORD> calculated_cookies;

 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
    SetPayoutCalculation(&BasicCalculation());
  }
  void TearDown() override {
    CRtInstance::SetInstance(nullptr);
    PayrollFixture::TearDown();
  }
};

}  // namespace vedor::payroll::testing
