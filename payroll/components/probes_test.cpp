#include "payroll/components/probes.h"

#include <cstdlib>
#include <filesystem>

#include "payroll/components/components_testing.h"
#include "payroll/lists/faces.h"
#include "platform/settings/registry.h"

namespace payroll::components::testing {
namespace {

using Probes = ComponentFixture;

TEST_F(Probes, TheyAnswerFromASmallDatabaseAndReportWhatFails) {
  for (const wchar_t* sql : {
           L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_Zatwierdzona, lp_StatusKsiegowyLP, lp_StatusKsiegowySkladki, lp_StatusKsiegowyZaliczki) VALUES (1, '2024-02-01 00:00:00', 1, 3, 3, 3)",
           L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_Zatwierdzona, lp_StatusKsiegowyLP, lp_StatusKsiegowySkladki, lp_StatusKsiegowyZaliczki) VALUES (2, '2024-03-01 00:00:00', 0, 3, 2, 3)",
           L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_Zatwierdzona, lp_StatusKsiegowyLP, lp_StatusKsiegowySkladki, lp_StatusKsiegowyZaliczki) VALUES (3, '2024-03-01 00:00:00', NULL, 0, 0, 0)",
           L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu, wyp_Status, wyp_RozliczaECP) VALUES (10, 1, 100, 7, 0, 1)",
           L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu, wyp_Status, wyp_RozliczaECP) VALUES (11, 1, 101, 8, 1, 0)",
           L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu, wyp_Status, wyp_RozliczaECP) VALUES (12, 2, 100, 7, 0, 0)",
           L"INSERT INTO sl_PavAtrybutGodzinDni VALUES (5, N'Praca w niedzielę', 1.5)",
       })
    exec(sql);
  IUnknown* host = provider();
  db::Connection* c = connection.get();
  struct Flag {
    const char* what;
    std::function<HRESULT(bool*)> probe;
    bool want;
  };
  const Flag flags[] = {
      {"approved", [&](bool* f) { return IsPayrollListApproved(host, 1, f); }, true},
      {"not approved", [&](bool* f) { return IsPayrollListApproved(host, 3, f); }, false},
      {"booked", [&](bool* f) { return GetPayrollListAccountingStatuses(host, 1, f); }, true},
      {"not booked", [&](bool* f) { return GetPayrollListAccountingStatuses(host, 2, f); }, false},
      {"handed over", [&](bool* f) { return ReadPayrollListAccountingStatuses(host, 2, f); }, true},
      {"not handed over", [&](bool* f) { return ReadPayrollListAccountingStatuses(host, 1, f); }, false},
      {"payouts", [&](bool* f) { return AnyPayoutExists(c, f); }, true},
      {"payouts or bills", [&](bool* f) { return AnyPayoutOrBillExists(c, f); }, true},
      {"no scripts", [&](bool* f) { return AnyScriptDefinitionExists(c, f); }, false},
      {"a payout with a status", [&](bool* f) { return ListHasPayoutsWithStatus(c, 1, f); }, true},
      {"none with a status", [&](bool* f) { return ListHasPayoutsWithStatus(c, 2, f); }, false},
  };
  for (const Flag& f : flags) {
    bool v = !f.want;
    EXPECT_EQ(f.probe(&v), S_OK) << f.what;
    EXPECT_EQ(v, f.want) << f.what;
  }
  bool untouched = true;
  EXPECT_EQ(IsPayrollListApproved(host, 99, &untouched), db::ADO_E_BOFEOF);
  EXPECT_TRUE(untouched);

  EXPECT_EQ(FindPayoutOfSetInMonth(c, 2024, 2, 7), S_OK);
  EXPECT_EQ(FindPayoutOfSetInMonth(c, 2024, 3, 8), S_FALSE);
  LONG n = -1;
  EXPECT_EQ(CountPayoutsOfList(c, 1, &n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(GetListIdOfPayout(c, 12, &n), S_OK);
  EXPECT_EQ(n, 2);
  std::wstring name;
  EXPECT_EQ(FindPayComponentOfType(c, 26, &n, &name), S_OK);
  EXPECT_EQ(n, 50);
  EXPECT_EQ(name, L"Podwyższenie zasiłku macierzyńskiego");
  n = -1;
  EXPECT_TRUE(FAILED(FindPayComponentOfType(c, 7, &n)));  // no pension-scheme component
  EXPECT_EQ(n, -1);
  EXPECT_EQ(FindEcpPayoutOfContractInMonth(c, 100, day(2024, 2, 17)), PAY_E_ECPSETTLED);
  EXPECT_EQ(FindEcpPayoutOfContractInMonth(c, 100, day(2024, 3, 1)), S_OK);
  EXPECT_EQ(FindEcpPayoutOfContractInMonth(c, 101, day(2024, 2, 1)), S_OK);
  // Asked again after a change of either table it reads.
  const struct {
    const wchar_t* sql;
    HRESULT march;
  } changes[] = {{L"UPDATE plb_Wyplata SET wyp_RozliczaECP = 1 WHERE wyp_Id = 12", PAY_E_ECPSETTLED},
                 {L"UPDATE plb_ListaPlac SET lp_Miesiac = '2024-04-01 00:00:00' WHERE lp_Id = 2", S_OK},
                 {L"UPDATE plb_ListaPlac SET lp_Miesiac = '2024-03-01 00:00:00' WHERE lp_Id = 2", PAY_E_ECPSETTLED},
                 {L"DELETE FROM plb_Wyplata WHERE wyp_Id = 12", S_OK}};
  for (const auto& change : changes) {
    exec(change.sql);
    EXPECT_EQ(FindEcpPayoutOfContractInMonth(c, 100, day(2024, 3, 10)), change.march) << change.sql;
  }
  EXPECT_EQ(GetContributionTransferDay(c, &n), S_OK);
  EXPECT_EQ(n, 115);

  EXPECT_EQ(GetDayHourAttributeName(c, Variant(int32_t{5}), &name), S_OK);
  EXPECT_EQ(name, L"Praca w niedzielę");
  EXPECT_EQ(GetDayHourAttributeName(c, Variant::null(), &name), S_OK);
  EXPECT_EQ(name, L"");
  EXPECT_EQ(GetDayHourAttributeName(c, Variant(L"5"), &name), E_FAIL);
  CY factor{7};
  EXPECT_EQ(GetDayHourAttributeFactor(c, Variant::null(), &factor), S_OK);
  EXPECT_EQ(factor.int64, 7);
  EXPECT_EQ(GetDayHourAttributeFactor(c, Variant(int32_t{5}), &factor), S_OK);
  EXPECT_EQ(factor.int64, 15000);
  EXPECT_EQ(GetDayHourAttributeFactor(c, Variant(int32_t{6}), &factor), E_FAIL);

  // A failing query is reported, not answered with a default.
  exec(L"DROP TABLE plb_Wyplata");
  EXPECT_TRUE(FAILED(FindPayoutOfSetInMonth(c, 2024, 2, 7)));
  bool any = false;
  EXPECT_TRUE(FAILED(AnyPayoutExists(c, &any)));
  exec(L"DROP TABLE plb_Parametr");
  n = -1;
  EXPECT_TRUE(FAILED(GetContributionTransferDay(c, &n)));
  EXPECT_EQ(n, -1);
}

TEST(PayrollDates, ThePayDateWindowRunsFromTheFirstToTheTenthOfTheNextMonth) {
  struct Case {
    DATE pay;
    HRESULT want;
  };
  for (const Case& c : {Case{day(2024, 2, 1), S_OK}, Case{day(2024, 3, 10), S_OK}, Case{day(2024, 3, 11), PAY_E_PAYDATEWINDOW},
                        Case{day(2024, 1, 31), PAY_E_PAYDATEWINDOW}, Case{day(2024, 3, 10) + 0.5, PAY_E_PAYDATEWINDOW}})
    EXPECT_EQ(CheckPayDateInAllowedPeriod(day(2024, 2, 15), c.pay), c.want) << c.pay;
  DATE start = 0, end = 0;
  CheckPayDateInAllowedPeriod(day(2024, 12, 20), day(2024, 12, 20), &start, &end);
  EXPECT_EQ(start, day(2024, 12, 1));
  EXPECT_EQ(end, day(2025, 1, 10));
  EXPECT_EQ(CheckPayDateInAllowedPeriod(day(2024, 2, 1), std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
}

TEST(PayrollDates, DayCodesOfListTemplates) {
  struct Case {
    DATE month;
    LONG code;
    DATE want;
  };
  const DATE feb23 = day(2023, 2, 14), feb24 = day(2024, 2, 14);
  for (const Case& c : {Case{feb23, 31, day(2023, 3, 3)}, Case{feb24, 31, day(2024, 3, 2)}, Case{feb23, 1, day(2023, 2, 1)},
                        Case{feb23, 110, day(2023, 3, 10)}, Case{feb23, 0, day(2023, 2, 28)},
                        Case{feb24, 0, day(2024, 2, 29)}, Case{feb24, 32, day(2024, 2, 28)}, Case{feb24, 50, feb24}})
    EXPECT_EQ(DateFromDayCode(c.month, c.code), c.want) << c.code;
}

TEST(PayrollTexts, IdListsAndMinutes) {
  for (auto [in, out] : {std::pair{L"", L"(-98765)"}, std::pair{L"()", L"(-98765)"}, std::pair{L"(1)", L"(1)"}}) {
    std::wstring s = in;
    EnsureIdListNotEmpty(s);
    EXPECT_EQ(s, out);
  }
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"id", db::adInteger);
  rs->Fields()->Append(L"k", db::adInteger);
  rs->Open();
  std::wstring list;
  ASSERT_EQ(BuildIdListFromRecordset(rs.get(), &list, L"id"), S_OK);
  EXPECT_EQ(list, L"(-98765)");
  for (auto [i, k] : {std::pair{3, 1}, std::pair{5, 2}, std::pair{3, 1}, std::pair{8, 1}}) {
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(Variant(int32_t{i}));
    rs->Fields()->Item(L"k")->Value(Variant(int32_t{k}));
    rs->Update();
  }
  rs->MoveFirst();
  rs->MoveNext();
  ASSERT_EQ(BuildIdListFromRecordset(rs.get(), &list, L"id"), S_OK);
  EXPECT_EQ(list, L"(-98765,3,5,3,8)");
  EXPECT_EQ(rs->Fields()->Item(L"id")->Value().to_long(), 5);  // position kept
  const Variant one(int32_t{1}), nine(int32_t{9});
  std::vector<LONG> ids;
  ASSERT_EQ(CollectIdsFromRecordset(rs.get(), &list, &ids, L"id", L"k", &one), S_OK);
  EXPECT_EQ(list, L"(-98765,3,8)");
  EXPECT_EQ(ids, (std::vector<LONG>{3, 8}));
  ASSERT_EQ(BuildIdListFromRecordset(rs.get(), &list, L"id", L"k", &nine), S_OK);
  EXPECT_EQ(list, L"(-98765)");
  EXPECT_EQ(IndexOfInLongArray(ids, 8), 1);
  EXPECT_EQ(IndexOfInLongArray(ids, 5), -1);
  // On a deleted current row there is no position to keep: the walk ends past the last row.
  rs->MoveFirst();
  rs->MoveNext();
  rs->Delete();
  ASSERT_EQ(rs->Status(), db::adRecDeleted);
  ASSERT_EQ(BuildIdListFromRecordset(rs.get(), &list, L"id"), S_OK);
  EXPECT_EQ(list, L"(-98765,3,3,8)");
  EXPECT_TRUE(rs->EndOfFile());

  for (auto [m, t] : {std::pair{125, L"2:05"}, std::pair{59, L"0:59"}, std::pair{0, L"0:00"}, std::pair{-90, L"-1:30"}})
    EXPECT_EQ(FormatMinutesAsHours(m), t) << m;
}

TEST(PayrollOptions, TheRecalculationModeIsOneOrTwo) {
  const auto home = std::filesystem::temp_directory_path() / ("pavento_probes_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  ::setenv("PAVENTO_HOME", home.c_str(), 1);
  const wchar_t* path = L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv";
  const wchar_t* name = L"SposobPrzeliczaniaWyplat";
  auto stored = [&](DWORD* type) {
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value;
    RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
  };
  auto set = [&](DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  };
  DWORD type = 0;
  EXPECT_EQ(ReadPayoutRecalcModeOption(), 1);  // a new key
  EXPECT_EQ(stored(&type), 1u);
  EXPECT_EQ(type, REG_DWORD);
  const DWORD two = 2, three = 3;
  set(REG_DWORD, &two, sizeof two);
  EXPECT_EQ(ReadPayoutRecalcModeOption(), 2);
  EXPECT_EQ(stored(&type), 2u);
  set(REG_DWORD, &three, sizeof three);
  EXPECT_EQ(ReadPayoutRecalcModeOption(), 1);
  EXPECT_EQ(stored(&type), 1u);
  const wchar_t text[] = L"2";
  set(REG_SZ, text, sizeof text);
  EXPECT_EQ(ReadPayoutRecalcModeOption(), 1);
  EXPECT_EQ(stored(&type), 1u);
  EXPECT_EQ(type, REG_DWORD);
  ::unsetenv("PAVENTO_HOME");
  std::filesystem::remove_all(home);
}

// The payroll list: records Load, the payouts switch and Delete with their
// arguments; fails the step it is told to.
class FakeList final : public com::Object<IPtxItem, IListaPlacPQV> {
 public:
  static inline std::vector<std::wstring> calls;
  static inline std::wstring failing;
  static inline HRESULT failure = S_OK;
  HRESULT step(const std::wstring& name, IUnknown* provider, const VARIANT* id) {
    std::wstring c = name;
    if (provider) c += ComPtr<IUnknown>(provider).query<IPtxDataFactory>() ? L" factory" : L" no factory";
    if (id) c += L" " + (id->vt == VT_I4 ? std::to_wstring(id->lVal) : L"?");
    calls.push_back(c);
    return name == failing ? failure : S_OK;
  }
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown* p, VARIANT id) override { return step(L"Load", p, &id); }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return E_NOTIMPL; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown* p, VARIANT id) override { return step(L"Delete", p, &id); }
  HRESULT CanEdit() override { return S_OK; }
  HRESULT CanDelete() override { return S_OK; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetState(LONG*) override { return E_NOTIMPL; }
  HRESULT GetKeptText(BSTR*) override { return E_NOTIMPL; }
  HRESULT AnulujZatwierdzenie(IUnknown*, LONG) override { return E_NOTIMPL; }
  HRESULT Zatwierdz(IUnknown*, LONG) override { return E_NOTIMPL; }
  HRESULT put_UsuwajZWyplatami(VARIANT_BOOL v) override {
    return step(L"UsuwajZWyplatami " + std::to_wstring(v), nullptr, nullptr);
  }
  HRESULT CzyDataWyplatyWDozwolonymOkresie(DATE*, DATE*) override { return E_NOTIMPL; }
  HRESULT DrukujDoPliku(VARIANT, BSTR, ListaPlacWydrParams) override { return E_NOTIMPL; }
};

TEST_F(Probes, APayrollListIsDeletedThroughItsObjectAndTheFirstFailingStepAnswers) {
  EXPECT_EQ(DeletePayrollListById(provider(), 5, true), REGDB_E_CLASSNOTREG);  // no list class
  const DWORD cookie = com::register_class(payroll::lists::CLSID_CoListaPlacPQV, L"Pavento.ListaPlac.1",
                                           L"Pavento.ListaPlac", [](REFIID r, void** p) {
                                             return com::create_instance<FakeList>(nullptr, r, p);
                                           });
  const HRESULT refused = PAVENTO_HR(0x800412E5);
  struct Case {
    const char* what;
    bool withPayouts;
    const wchar_t* failing;
    HRESULT want;
    std::vector<std::wstring> calls;
  };
  const Case cases[] = {
      {"with payouts", true, L"", S_OK, {L"Load factory 5", L"UsuwajZWyplatami -1", L"Delete factory 5"}},
      {"without payouts", false, L"", S_OK, {L"Load factory 5", L"UsuwajZWyplatami 0", L"Delete factory 5"}},
      {"load fails", true, L"Load", E_FAIL, {L"Load factory 5"}},
      {"the switch fails", false, L"UsuwajZWyplatami 0", E_ACCESSDENIED, {L"Load factory 5", L"UsuwajZWyplatami 0"}},
      {"the delete is refused", true, L"Delete", refused,
       {L"Load factory 5", L"UsuwajZWyplatami -1", L"Delete factory 5"}},
  };
  for (const Case& c : cases) {
    FakeList::calls.clear();
    FakeList::failing = c.failing;
    FakeList::failure = c.want == S_OK ? E_UNEXPECTED : c.want;
    EXPECT_EQ(DeletePayrollListById(provider(), 5, c.withPayouts), c.want) << c.what;
    EXPECT_EQ(FakeList::calls, c.calls) << c.what;
  }
  FakeList::calls.clear();
  EXPECT_EQ(DeletePayrollListById(nullptr, 5, true), E_POINTER);
  EXPECT_TRUE(FakeList::calls.empty());
  com::revoke_class(cookie);
}

TEST(PayrollWindows, WithoutItsWindowThePayoutCommentStays) {
  std::wstring text = L"uwagi";
  EXPECT_EQ(EditPayoutDescription(nullptr, text), 0);
  SetPayoutDescriptionEditor([](IUnknown*, std::wstring& t) {
    t += L" nowe";
    return true;
  });
  EXPECT_EQ(EditPayoutDescription(nullptr, text), 1);
  EXPECT_EQ(text, L"uwagi nowe");
  SetPayoutDescriptionEditor(nullptr);
}

}  // namespace
}  // namespace payroll::components::testing
