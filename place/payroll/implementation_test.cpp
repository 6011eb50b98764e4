// The implementation data and one employee's opening balances.
#include <gtest/gtest.h>

#include "base/object/lock.h"
#include "host/help_testing.h"
#include "place/payroll/balances.h"
#include "place/payroll/implementation.h"
#include "place/payroll/implementation_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;

// Starts each test with two employees whose opening-balance rows hold 7 in the group columns.
// nonzero_balances() therefore begins at 2 and reads 0 only once both rows are cleared completely,
// while the values 55 and 420 show whether a reset reached beyond the groups.
class ImplementationData : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    ASSERT_EQ(CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowe>(), data.put_void()), S_OK);
    employee(1, L"Nowak", L"Jan");
    employee(2, L"Lis", L"Anna");
    // Every balance column 7, and two extended-payroll columns that must stay.
    std::wstring set = L"UPDATE pr_BO SET pbo_ChorPodst1 = 55, pbo_UrlopDobowyWymiar = 420";
    // The statement already assigns two columns at this point, so each appended piece can begin
    // with a comma. It gets no WHERE clause and so fills the rows of both employees.
    for (const BalanceGroup& g : kBalanceGroups)
      for (const wchar_t* col : {g.w, g.r, g.total}) set += std::wstring(L", ") + col + L" = 7";
    exec(set);
  }
  // Reads the stored month afresh on each call, so a test can call it before and after a change.
  // It uses EXPECT because gtest's ASSERT macros need a function that returns void.
  com::Variant dpw() {
    com::Variant v;
    EXPECT_EQ(data->get_DPW(provider(), &v), S_OK);
    return v;
  }
  // Counts rows, not columns: a row counts once as soon as one of its group columns is not 0. A
  // result of 2 therefore does not prove that both rows are untouched, but 0 does prove that every
  // group column was zeroed.
  LONG nonzero_balances() {
    std::wstring where;
    for (const BalanceGroup& g : kBalanceGroups)
      for (const wchar_t* col : {g.w, g.r, g.total}) where += (where.empty() ? L"" : L" OR ") + std::wstring(col) + L"<>0";
    return count(L"SELECT COUNT(*) FROM pr_BO WHERE " + where);
  }
  // DATE is a double, so this passes the same day value as dpw() returns but under the type VT_R8,
  // the second type that put_DPW must take.
  static com::Variant r8(DATE d) {
    com::Variant v;
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
  }
  com::ComPtr<IDaneWdrozeniowe> data;
};

// Without a stored month both readers succeed and give VT_NULL instead of an error. Afterwards the
// month comes back as a date and the year as the integer 2023, although the month lies in 2024, so
// the year cannot have been derived from the month.
TEST_F(ImplementationData, MonthAndZulYearAreReadAsStored) {
  EXPECT_EQ(dpw().vt, VT_NULL);
  com::Variant zul;
  ASSERT_EQ(data->RokBoZulPav(provider(), &zul), S_OK);
  EXPECT_EQ(zul.vt, VT_NULL);
  first_payout_month(day(2024, 3, 1), 2023);
  EXPECT_EQ(dpw().vt, VT_DATE);
  // The temporary returned by dpw() lives until the end of the whole expression, so its date can
  // be read through the reference.
  EXPECT_EQ(static_cast<const VARIANT&>(dpw()).date, day(2024, 3, 1));
  ASSERT_EQ(data->RokBoZulPav(provider(), &zul), S_OK);
  ASSERT_EQ(zul.vt, VT_I4);
  EXPECT_EQ(zul.lVal, 2023);
  // Only the company's row is read and written.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pd__Podmiot WHERE pd_Typ = 0"), 1);
}

// Text and an integer are refused even though both could be converted to a date, and the refused
// calls leave the month null. The accepted calls pass VARIANT_FALSE, which stores the month and
// leaves the balances as they are.
TEST_F(ImplementationData, PutTakesADateOrADoubleOnly) {
  EXPECT_EQ(data->put_DPW(provider(), com::Variant(L"2024-03-01"), VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(data->put_DPW(provider(), com::Variant(int32_t{45000}), VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(dpw().vt, VT_NULL);
  EXPECT_EQ(nonzero_balances(), 2);
  ASSERT_EQ(data->put_DPW(provider(), r8(day(2024, 5, 1)), VARIANT_FALSE), S_OK);
  EXPECT_EQ(static_cast<const VARIANT&>(dpw()).date, day(2024, 5, 1));
  ASSERT_EQ(data->put_DPW(provider(), com::Variant::from_date(day(2024, 6, 1)), VARIANT_FALSE), S_OK);
  EXPECT_EQ(static_cast<const VARIANT&>(dpw()).date, day(2024, 6, 1));
  EXPECT_EQ(nonzero_balances(), 2);
  // The implementation data's lock is given back.
  CObjectLock after;
  EXPECT_EQ(after.Lock(connection.get(), kImplementationDataLockType, 1), S_OK);
}

// VARIANT_TRUE asks for the reset along with the new month. Both rows must lose their group values
// and keep 55, 420 and their ids.
TEST_F(ImplementationData, ResetZeroesTheTwentyFourColumnsOfEveryRowOnly) {
  ASSERT_EQ(data->put_DPW(provider(), r8(day(2024, 5, 1)), VARIANT_TRUE), S_OK);
  EXPECT_EQ(nonzero_balances(), 0);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pr_BO WHERE pbo_ChorPodst1 = 55 AND pbo_UrlopDobowyWymiar = 420"), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pr_BO WHERE pbo_Id = pbo_IdPracownika"), 2);
}

// A reset needs the lock of the implementation data and those of the employees. Holding just one
// of them elsewhere must refuse the whole call, with neither the month nor a balance changed.
// Employee 2 is the one held, so a lock already taken for employee 1 would have to be given back
// as well.
TEST_F(ImplementationData, ALockHeldElsewhereChangesNothing) {
  first_payout_month(day(2024, 1, 1));
  for (const auto& [type, id] : {std::pair{kEmployeeLockType, LONG{2}}, std::pair{kImplementationDataLockType, LONG{1}}}) {
    SCOPED_TRACE(type);
    // Declared inside the loop so that its lock ends with the pass; otherwise the first case would
    // still block the second one.
    CObjectLock elsewhere;
    ASSERT_EQ(elsewhere.Lock(connection.get(), type, id), S_OK);
    EXPECT_EQ(data->put_DPW(provider(), r8(day(2025, 2, 1)), VARIANT_TRUE), static_cast<HRESULT>(0x80040F19));
    EXPECT_EQ(static_cast<const VARIANT&>(dpw()).date, day(2024, 1, 1));
    EXPECT_EQ(nonzero_balances(), 2);
  }
  // The locks the failed calls took are all given back.
  CObjectLock month, first, second;
  EXPECT_EQ(month.Lock(connection.get(), kImplementationDataLockType, 1), S_OK);
  EXPECT_EQ(first.Lock(connection.get(), kEmployeeLockType, 1), S_OK);
  EXPECT_EQ(second.Lock(connection.get(), kEmployeeLockType, 2), S_OK);
}

// Here the lock comes from a real edit of employee 1's balances and not from a bare CObjectLock.
// The same call is made twice, refused during the edit and accepted after CancelEdit, so the open
// edit is the one thing that can have caused the refusal.
TEST_F(ImplementationData, AnEmployeeWindowInEditBlocksTheReset) {
  first_payout_month(day(2024, 1, 1));
  com::ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoDaneWdrozeniowePracownika, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()),
            S_OK);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{1})), S_OK);
  ASSERT_EQ(item->Edit(), S_OK);
  EXPECT_EQ(data->put_DPW(provider(), r8(day(2025, 2, 1)), VARIANT_TRUE), static_cast<HRESULT>(0x80040F19));
  EXPECT_EQ(static_cast<const VARIANT&>(dpw()).date, day(2024, 1, 1));
  ASSERT_EQ(item->CancelEdit(), S_OK);
  EXPECT_EQ(data->put_DPW(provider(), r8(day(2025, 2, 1)), VARIANT_TRUE), S_OK);
  EXPECT_EQ(nonzero_balances(), 0);
}
// The implementation-data windows as the object opens them (its Show and
// UstawDPW, the employee's from the window's "Popraw") ask the help for
// their topics.
TEST_F(ImplementationData, EachWindowAsksHelpForItsTopic) {
  first_payout_month(day(2024, 1, 1));
  host::testing::ScratchHelp help;
  auto show = [this] { data->Show(provider()); };
  const host::testing::HelpCase cases[] = {
      {"implementation data", show, L"Dane_wdrozeniowe"},
      {"first payout month", [this] { data->UstawDPW(provider()); }, L"Miesiac_pierwszej_wyplaty"},
      {"first payout month from the window", show, L"Miesiac_pierwszej_wyplaty",
       [](ui::ScriptDriver& u) { u.Press(IDC_DW_CHANGE); }, [](ui::ScriptDriver& u) { u.Cancel().Cancel(); }},
      {"employee's opening balances", show, L"Dane_wdrozeniowe_pracownika",
       [](ui::ScriptDriver& u) { u.PickRow(IDC_DW_GRID, 0).Press(IDC_DW_EDIT); },
       [](ui::ScriptDriver& u) { u.Cancel().Cancel(); }},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

// Adds nothing to the fixture; it gives the tests of one employee's balances their own suite name,
// without the month and the filled rows of the class above.
class OpeningBalanceObject : public PayrollFixture {};

// The row's id, 40, differs from the employee's id, 5, so the test can tell which of them the lock
// uses. During the edit a lock on 5 is refused while one on 40 is still free.
TEST_F(OpeningBalanceObject, IsLockedUnderTheEmployeesId) {
  // The last argument false leaves the employee without a balance row, so the row inserted next is
  // the only one.
  employee(5, L"Nowak", L"Jan", false);
  exec(L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika) VALUES (40, 5)");
  com::ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoDaneWdrozeniowePracownika, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()),
            S_OK);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{40})), S_OK);
  ASSERT_EQ(item->Edit(), S_OK);
  CObjectLock other;
  EXPECT_EQ(other.Lock(connection.get(), kEmployeeLockType, 5), static_cast<HRESULT>(0x80040F19));
  EXPECT_EQ(other.Lock(connection.get(), kEmployeeLockType, 40), S_OK);
  ASSERT_EQ(item->CancelEdit(), S_OK);
  com::ComPtr<IDaneWdrozeniowePracownika> own;
  EXPECT_EQ(item->QueryInterface(iid_of<IDaneWdrozeniowePracownika>(), own.put_void()), S_OK);
  CLSID clsid{};
  com::ComPtr<IPersist> persist = item.query<IPersist>();
  ASSERT_TRUE(persist);
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoDaneWdrozeniowePracownika);
}

TEST_F(OpeningBalanceObject, SaveSettlesEveryGroupsTotalByNameWhateverTheColumnOrder) {
  // pr_BO keeps its columns in another order than W, R, total group by
  // group (the exemption's parts come last); the totals still follow W + R.
  employee(1, L"Nowak", L"Jan");
  // Each group gets its own numbers, so a mixed-up column shows in the result. Group 3 is stored
  // with W 300, R 3 and a wrong total of 1, and must come back with the total 303.
  std::wstring set = L"UPDATE pr_BO SET pbo_UrlopDobowyWymiar = 420, pbo_PodstFEP = 3";
  LONG n = 1;
  for (const BalanceGroup& g : kBalanceGroups) {
    set += std::wstring(L", ") + g.w + L" = " + std::to_wstring(n * 100) + L", " + g.r + L" = " + std::to_wstring(n) +
           L", " + g.total + L" = 1";
    ++n;
  }
  exec(set);
  com::ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoDaneWdrozeniowePracownika, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()),
            S_OK);
  ASSERT_EQ(item->Load(provider(), com::Variant(int32_t{1})), S_OK);
  // No field is changed between Edit and Save, so the corrected totals come from the save itself.
  ASSERT_EQ(item->Edit(), S_OK);
  ASSERT_EQ(item->Save(), S_OK);
  OpeningBalances b;
  ASSERT_EQ(ReadOpeningBalances(connection.get(), 1, &b), S_OK);
  ASSERT_TRUE(b.stored);
  for (size_t g = 0; g < kBalanceGroupCount; ++g) {
    SCOPED_TRACE(com::to_utf8(kBalanceGroups[g].total));
    const int64_t i = static_cast<int64_t>(g) + 1;
    // CY counts in ten-thousandths, hence the scale factor. For the second group, i is 2 and the
    // expected amounts are 200, 2 and 202.
    EXPECT_EQ(b.groups[g].w.int64, i * 100 * CY_SCALE);
    EXPECT_EQ(b.groups[g].r.int64, i * CY_SCALE);
    EXPECT_EQ(b.groups[g].total.int64, i * 101 * CY_SCALE);
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pr_BO WHERE pbo_UrlopDobowyWymiar = 420 AND pbo_PodstFEP = 3"), 1);
}

// The structure is filled with stale values first, so the zeros must have been written by the
// reader. A missing row is a success with stored set to false; a failed query is an error that
// leaves stored alone.
TEST_F(OpeningBalanceObject, ReaderGivesZerosWithoutARowAndFailsOnAFailedQuery) {
  employee(1, L"Nowak", L"Jan", false);
  OpeningBalances b;
  b.stored = true;
  b.groups[kPodstEmRe].total = vedor::testing::zl(9);
  ASSERT_EQ(ReadOpeningBalances(connection.get(), 1, &b), S_OK);
  EXPECT_FALSE(b.stored);
  for (const OpeningBalance& g : b.groups) EXPECT_EQ(g.total.int64, 0);

  // The row's id is 3 and the employee's is 1, so the reader finds it only by the employee column.
  // Columns not named in the insert are left to the table.
  exec(L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika, pbo_PodstEmRe, pbo_ZwolZPITW) VALUES (3, 1, 1200, 50)");
  ASSERT_EQ(ReadOpeningBalances(connection.get(), 1, &b), S_OK);
  EXPECT_TRUE(b.stored);
  EXPECT_EQ(b[kPodstEmRe].total.int64, 1200 * CY_SCALE);
  EXPECT_EQ(b[kZwolZPIT].w.int64, 50 * CY_SCALE);

  exec(L"DROP TABLE pr_BO");
  b.stored = true;
  EXPECT_TRUE(FAILED(ReadOpeningBalances(connection.get(), 1, &b)));
  EXPECT_TRUE(b.stored);  // left as it was
}

}  // namespace
