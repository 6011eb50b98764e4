/*
 * Exercises the payout's guards and data callbacks on rows in a database. The fixture seeds one
 * employee's payouts in a closed and an open month, sets list states through SQL and loads payout
 * objects by id. Table-driven tests pair a payout and a list state with the expected code; the
 * others check field values, SQL text or the calls recorded by the host components.
 */
#include <gtest/gtest.h>

#include "host/payroll/calls.h"
#include "host/itf/payroll.h"
#include "payroll/payout/rows_testing.h"

namespace payout::testing {
namespace {

// Repeated here because the originals sit in an unnamed namespace in guards.cpp; both sets must
// stay equal.
constexpr HRESULT kClosedMonthEdit = PAVENTO_HR(0x80040FDB);
constexpr HRESULT kNotLastEdit = PAVENTO_HR(0x80041557);
constexpr HRESULT kLastCorrection = PAVENTO_HR(0x80041306);
constexpr HRESULT kApprovedDelete = PAVENTO_HR(0x80040FDC);
constexpr HRESULT kBookedDelete = PAVENTO_HR(0x80040FDD);
constexpr HRESULT kClosedDelete = PAVENTO_HR(0x80040FDE);
constexpr HRESULT kNotLatestDelete = PAVENTO_HR(0x80041556);

// Employee 7 with April closed (the first open month is May 2024): payout
// 12 on the April list 3; payouts 10 and 11 on the May lists 1 and 2, 11
// the employee's last of the month.
class Guards : public PayoutRows {
 protected:
  void SetUp() override {
    // Must come first: payout 10, list 1 and contract 70 are used by these tests but not inserted
    // below.
    PayoutRows::SetUp();
    for (const wchar_t* sql : {
             L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
             L"VALUES (1, 2024, 5, 0, 0)",
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty, lp_Numer, lp_Tytul) VALUES "
             L"(2, '2024-05-01 00:00:00', '2024-05-31 00:00:00', 'LP/2', 'Premie'), "
             L"(3, '2024-04-01 00:00:00', '2024-04-30 00:00:00', 'LP/3', 'Kwiecień')",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (11, 2, 70), (12, 3, 70)",
             L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Anna', N'Nowak')",
         })
      exec(sql);
  }
  // Gives a new object on each call, so notices and errors do not pass from one case to the next.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  ComPtr<CCoWyplataPQV> Load(LONG id) {
    ComPtr<CCoWyplataPQV> w(new CPtxComObject<CCoWyplataPQV>());
    EXPECT_EQ(w->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{id})), S_OK);
    return w;
  }
  // "approved", "booked", "handed" or "" for list n.
  void ListState(LONG list, const std::wstring& state) {
    // All four columns are written, so a call replaces the state left by an earlier case. Booked
    // puts 3 and handed puts 1 in each status column.
    const std::wstring approved = state == L"approved" ? L"1" : L"0";
    const std::wstring status = state == L"booked" ? L"3" : state == L"handed" ? L"1" : L"0";
    exec(L"UPDATE plb_ListaPlac SET lp_Zatwierdzona = " + approved + L", lp_StatusKsiegowyLP = " + status +
         L", lp_StatusKsiegowySkladki = " + status + L", lp_StatusKsiegowyZaliczki = " + status +
         L" WHERE lp_Id = " + std::to_wstring(list));
  }
  LONG Scalar(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  }
};

// Payout 12 lies in the closed month, 10 is not the last of the open one and 11 is, so mode and
// payout together pick the branch of CanEdit.
TEST_F(Guards, TheEditGuardOverModeMonthLastPayoutAndListState) {
  struct Case {
    WyplataEditMode mode;
    LONG payout;
    const wchar_t* listState;
    HRESULT result;
    const wchar_t* notice;
  };
  const Case cases[] = {
      {wemNormalnie, 12, L"", kClosedMonthEdit, L""},
      {wemNormalnie, 10, L"", kNotLastEdit, L""},
      {wemNormalnie, 11, L"", S_OK, L""},
      {wemNormalnie, 11, L"approved", S_FALSE, L"Lista płac została zatwierdzona."},
      {wemNormalnie, 11, L"booked", S_FALSE, L"Lista płac została zaksięgowana."},
      {wemNormalnie, 11, L"handed", S_OK, L"Lista płac została przekazana do księgowości."},
      {wemKorektaStarej, 11, L"", kLastCorrection, L""},
      {wemKorektaStarej, 10, L"", kNotLastEdit, L""},
      {wemKorektaStarej, 12, L"", S_OK, L""},  // a closed month skips the last-payout test
      {wemKorektaStarej, 12, L"approved", S_FALSE, L"Lista płac została zatwierdzona."},
      {wemEdycjaKwotDoChorUrl, 12, L"approved", S_OK, L""},
      {wemEdycjaKwotDoChorUrl, 10, L"booked", S_OK, L""},
      {wemKalkulatorPlacowy, 12, L"approved", S_OK, L""},
  };
  for (const Case& c : cases) {
    // All three lists get the state, so a case need not say which list its payout is on.
    for (LONG list : {1, 2, 3}) ListState(list, c.listState);
    auto w = Load(c.payout);
    w->put_EditMode(c.mode);
    EXPECT_EQ(w->CanEdit(), c.result) << c.mode << " " << c.payout << " " << c.listState;
    // Cases without a notice are compared too, so a refusal that left a text behind would fail.
    EXPECT_EQ(w->m_strNoticeText, c.notice) << c.mode << " " << c.payout << " " << c.listState;
    if (*c.notice) {
      EXPECT_EQ(w->m_strNoticeCaption, L"Ostrzeżenie");
      EXPECT_EQ(w->m_nNoticeStyle, 0x30);
    }
  }
}

TEST_F(Guards, TheDeleteGuard) {
  struct Case {
    LONG payout;
    const wchar_t* listState;
    HRESULT result;
  };
  const Case cases[] = {
      {11, L"approved", kApprovedDelete}, {11, L"booked", kBookedDelete}, {12, L"", kClosedDelete},
      {10, L"", kNotLatestDelete},        {11, L"", S_OK},               {11, L"handed", S_OK},
  };
  for (const Case& c : cases) {
    for (LONG list : {1, 2, 3}) ListState(list, c.listState);
    // Both modes expect the same code because CanDelete does not look at the edit mode.
    for (WyplataEditMode mode : {wemNormalnie, wemEdycjaKwotDoChorUrl}) {
      auto w = Load(c.payout);
      w->put_EditMode(mode);
      EXPECT_EQ(w->CanDelete(), c.result) << c.payout << " " << c.listState << " " << mode;
    }
  }
  // The employee's only payout of the latest month may go.
  exec(L"DELETE FROM plb_Wyplata WHERE wyp_Id = 11");
  // With 11 gone, 10 is the highest id in May. Payout 12 has a higher id but belongs to April, so
  // it does not block.
  EXPECT_EQ(Load(10)->CanDelete(), S_OK);
}

// Takes one payout through three validations: a negative amount on a stored payout, the same
// amount on a new one, and a correction without a contract. Errors are cleared in between so that
// each check covers one run.
TEST_F(Guards, ValidationBeforeAWrite) {
  auto w = Load(11);
  ASSERT_EQ(w->GetItem()->Edit(), S_OK);
  ASSERT_EQ(w->PutFieldCurrency(L"wyp_BruttoMale", Zl(-1), kSetWyplata), S_OK);
  EXPECT_EQ(w->GetItem()->Save(), E_FAIL);
  ASSERT_EQ(w->GetErrorCount(), 1u);
  EXPECT_EQ(w->GetErrorText(0), L"Nie można zapisać ujemnej wypłaty.");
  EXPECT_EQ(w->Errors()[0].nTemplateId, 16643);
  EXPECT_EQ(w->Errors()[0].nCtrlId, 2235);

  // A new payout is not checked for negative amounts.
  w->SetState(PTX_STATE_NEW);
  w->Errors().Clear();
  EXPECT_EQ(w->Validate(), S_OK);
  w->SetState(PTX_STATE_EDIT);

  // A correction is stamped with the user and the time; the contract is required.
  ASSERT_EQ(w->PutFieldCurrency(L"wyp_BruttoMale", Zl(0), kSetWyplata), S_OK);
  ASSERT_EQ(w->PutFieldVariant(L"wyp_IdUmowy", Variant::null(), kSetWyplata), S_OK);
  w->put_EditMode(wemKorektaStarej);
  w->Errors().Clear();
  // Validation fails, yet the stamps read below are present because they are put before the
  // contract is checked.
  EXPECT_EQ(w->Validate(), E_FAIL);
  ASSERT_EQ(w->GetErrorCount(), 1u);
  EXPECT_EQ(w->GetErrorText(0), L"Brak danych o umowie.");
  bool corrected = false;
  LONG who = 0;
  Variant when;
  ASSERT_EQ(w->GetFieldBool(L"wyp_CzyKorygowana", &corrected, kSetWyplata), S_OK);
  ASSERT_EQ(w->GetFieldLong(L"wyp_KorektaKto", &who, kSetWyplata), S_OK);
  ASSERT_EQ(w->GetFieldVariant(L"wyp_KorektaKiedy", &when, kSetWyplata), S_OK);
  EXPECT_TRUE(corrected);
  EXPECT_EQ(who, 1);
  // Dates count in days, so 1.0 / 24 allows one hour between the stamp and this check.
  EXPECT_NEAR(when.to_date(), com::local_now(), 1.0 / 24);
}

// The three statuses are read as the digits of one number, starting at 103. The keep flag gives
// S_OK and leaves 103. Follow-up updates off gives S_FALSE even with the keep flag still set. With
// both lifted, the 1 becomes 2 while 0 and 3 stay, giving 203.
TEST_F(Guards, TheListAccountingStatusMovesFromOneToTwoOnly) {
  exec(L"UPDATE plb_ListaPlac SET lp_StatusKsiegowyLP = 1, lp_StatusKsiegowySkladki = 0, "
       L"lp_StatusKsiegowyZaliczki = 3 WHERE lp_Id = 2");
  const std::wstring read = L"SELECT lp_StatusKsiegowyLP * 100 + lp_StatusKsiegowySkladki * 10 + "
                            L"lp_StatusKsiegowyZaliczki FROM plb_ListaPlac WHERE lp_Id = 2";
  auto w = Load(11);
  ASSERT_EQ(w->put_NieZmieniajStatusuKsiegowego(VARIANT_TRUE), S_OK);
  EXPECT_EQ(w->UpdateListAccountingStatus(), S_OK);
  EXPECT_EQ(Scalar(read), 103);
  ASSERT_EQ(w->GetItem()->SetFollowUpUpdates(0), S_OK);
  EXPECT_EQ(w->UpdateListAccountingStatus(), S_FALSE);
  ASSERT_EQ(w->GetItem()->SetFollowUpUpdates(1), S_OK);
  ASSERT_EQ(w->put_NieZmieniajStatusuKsiegowego(VARIANT_FALSE), S_OK);
  EXPECT_EQ(w->UpdateListAccountingStatus(), S_OK);
  EXPECT_EQ(Scalar(read), 203);
}

TEST_F(Guards, CustomFieldsGetTheContractOfThePayout) {
  for (LONG contract : {70, 0}) {
    exec(L"UPDATE plb_Wyplata SET wyp_IdUmowy = " + std::to_wstring(contract) + L" WHERE wyp_Id = 11");
    auto w = Load(11);
    ComPtr<db::Command> command = db::Command::Create();
    std::wstring prefix = L"SELECT 1;";
    ASSERT_EQ(w->GetSqlCalcPrefix(prefix, command.get()), S_OK);
    EXPECT_NE(prefix.find(L"DECLARE @UmowaId INT; SET @UmowaId = ?; SELECT 1;"), std::wstring::npos) << prefix;
    const LONG n = command->Parameters()->Count();
    ASSERT_GT(n, 0);
    // The contract parameter is last because it is appended after the base call has added its own,
    // if any.
    const Variant last = command->Parameters()->Item(n - 1)->Value();
    if (contract) {
      EXPECT_EQ(last.to_long(), contract);
    } else {
      EXPECT_EQ(last.vt, VT_EMPTY);
    }
  }
}

// Calls OnDataDeleted directly without deleting, so the row stays in the table and the next case
// can load it again.
TEST_F(Guards, ADeletedPayoutGivesBackWhatItSettled) {
  struct Case {
    bool ecp, piece, charges;
    size_t unsettled, reopened;
  };
  const Case cases[] = {{true, false, false, 1, 0}, {false, true, false, 0, 1}, {false, false, true, 0, 1},
                        {false, false, false, 0, 0}};
  for (const Case& c : cases) {
    exec(L"UPDATE plb_Wyplata SET wyp_RozliczaECP = " + std::wstring(b(c.ecp)) + L", wyp_RozliczaAkordy = " +
         b(c.piece) + L", wyp_RozliczaNalPotr = " + b(c.charges) + L" WHERE wyp_Id = 11");
    auto w = Load(11);
    // Cleared after loading, so the counts cover the calls made by OnDataDeleted.
    host::payroll::clear_calls();
    ASSERT_EQ(w->OnDataDeleted(), S_OK) << com::take_error_description();
    const auto unsettle = host::payroll::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 6);
    const auto reopen = host::payroll::calls(CLSID_HostSettlementRecords, IID_ISettlementRecords, 7);
    EXPECT_EQ(unsettle.size(), c.unsettled);
    EXPECT_EQ(reopen.size(), c.reopened);
    if (!unsettle.empty()) {
      EXPECT_EQ(unsettle[0].arguments, L"0, 11");
    }
    if (!reopen.empty()) {
      // These are the 1 and the payout id given to AfterDelete; the provider does not appear in
      // the recorded text.
      EXPECT_EQ(reopen[0].arguments, L"1, 11");
    }
  }
}

}  // namespace
}  // namespace payout::testing
