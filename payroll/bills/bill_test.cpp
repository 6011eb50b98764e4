// The bill's record: a new bill from its contract, its dates, numbering and
// validation.
#include "base/object/sqlhelpers.h"
#include "payroll/bills/bills_testing.h"

namespace payroll::bills::testing {
namespace {

// Drives one bill object through New, Edit, Validate and Save and compares its fields, error
// entries and stored rows with what the contract should produce. Cases that need another contract
// or parameter value update its row by SQL before the bill is made, because creation reads those
// settings. The numbering counter of definition 10 is the shared witness: a preview, a refused
// save or a rolled-back save leaves it alone, and a completed automatic save moves it by one. The
// later suites build on this path, covering numbering, validation and then the readers and amounts
// of the record.
class BillNew : public BillFixture {};

// The contract is id 3 and its employee is 7; both reach the bill through the contract object. The
// number shows how the bill date feeds the format: 12 February 2024 gives 02/2024, and a counter
// at 0 proposes 1.
TEST_F(BillNew, FillsANewBillFromItsContractAndProposesANumberWithoutTakingIt) {
  auto b = new_bill(day(2024, 2, 12));
  EXPECT_EQ(b->GetState(), PTX_STATE_NEW);
  LONG id = 0;
  EXPECT_EQ(b->get_IdUmowy(&id), S_OK);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(b->EmployeeId(), 7);
  struct Expect {
    const wchar_t* column;
    std::wstring value;
  };
  // Turns a column of whatever type into text so that one table can hold all expectations. Null
  // and empty become "(null)", which no expected value equals, so a column left unset fails the
  // comparison.
  auto field = [&](const wchar_t* column) {
    Variant v;
    EXPECT_EQ(b->GetFieldVariant(column, &v), S_OK) << column;
    return v.is_empty_or_null() ? std::wstring(L"(null)") : v.to_wstring();
  };
  // gp_KosztyIPodOdZasRachunki is 0 in a new company: no tax on benefits.
  const Expect expected[] = {
      {L"ru_IdTresciRachunku", L"1"}, {L"ru_RodzajPrzychodu", L"8"}, {L"ru_IdKategorii", L"4"},
      {L"ru_UnikaniePodwojnegoOpodatkowania", L"1"}, {L"ru_Status", L"0"}, {L"ru_StatusImportuRachunku", L"0"},
      {L"ru_StatusImportuSkladek", L"0"}, {L"ru_StatusImportuZaliczek", L"0"}, {L"ru_RokPrzychodu", L"2024"},
      {L"ru_IdOsobyWyst", L"1"}, {L"ru_KwotaRachunku", L"0"}, {L"ru_Ryczalt", L"0"}, {L"ru_PIT8C", L"-1"},
      {L"ru_KosztUzyskProcent", L"20"}, {L"ru_PodatekProcent", L"12"}, {L"ru_Numer", L"RACH/1/02/2024"}};
  for (const Expect& e : expected) EXPECT_EQ(field(e.column), e.value) << e.column;
  EXPECT_EQ(b->NumberingMode(), 1);
  // The contract's costs are a percentage here (20), so stage 4 derives the amount; a contract
  // with fixed costs would leave this switch off.
  EXPECT_TRUE(b->CostsFromPercent());
  // Only a preview was asked: the counter has not moved.
  EXPECT_EQ(numbering_log(), L"4(10)\n");
  EXPECT_EQ(counter(10), 0);
}

// Empty, 0 and the text "3" all miss the condition "a VT_I4 above 0", so each leads to the dialog;
// the text is not converted to contract 3.
TEST_F(BillNew, ACreationValueThatIsNoContractAsksForOne) {
  // The creation dialog opens; its cancel makes no bill.
  for (const Variant& v : {Variant(), Variant(int32_t{0}), Variant(L"3")}) {
    auto b = bill();
    ui::testing::ScriptedUser user;
    user.Cancel();
    EXPECT_EQ(b->GetItem()->New(provider(), v), RU_E_CREATIONCANCELLED);
    // A cancelled creation leaves the object in the state before New, not as a half-filled new
    // bill.
    EXPECT_EQ(b->GetState(), PTX_STATE_NONE);
  }
  auto b = bill();
  // 99 is a valid creation value, so no dialog and no scripted user are involved. Loading that
  // contract fails instead, and the test fixes just the failure, not its code.
  EXPECT_TRUE(FAILED(b->GetItem()->New(provider(), Variant(int32_t{99}))));
}

// The contributions day splits into months and day: 115 is one month and day 15, so 12 March gives
// 15 April, while 15 is zero months and stays in March. The tax advance ignores this parameter and
// can cross the year, as 5 December 2024 to 20 January 2025 shows.
TEST_F(BillNew, DatesFollowTheBillDateAndTheContributionsDay) {
  struct Case {
    int contributionsDay;
    DATE billDate;
    DATE contributions, advance;
  };
  const Case cases[] = {
      {115, day(2024, 3, 12), day(2024, 4, 15), day(2024, 4, 20)},
      {15, day(2024, 3, 12), day(2024, 3, 15), day(2024, 4, 20)},
      {10, day(2024, 12, 5), day(2024, 12, 10), day(2025, 1, 20)},
      // The 20th of the next month from the month's last day.
      {115, day(2024, 1, 31), day(2024, 2, 15), day(2024, 2, 20)},
      // A day the month lacks gives its last day.
      {131, day(2024, 1, 31), day(2024, 2, 29), day(2024, 2, 20)},
      {130, day(2023, 1, 10), day(2023, 2, 28), day(2023, 2, 20)},
  };
  for (const Case& c : cases) {
    // The parameter is changed before the bill is made, since the dates are set during New.
    exec(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = " + std::to_wstring(c.contributionsDay));
    auto b = new_bill(c.billDate);
    Variant s, a;
    ASSERT_EQ(b->GetFieldVariant(L"ru_DataSkladek", &s), S_OK);
    ASSERT_EQ(b->GetFieldVariant(L"ru_DataZaliczek", &a), S_OK);
    EXPECT_EQ(s.to_date(), c.contributions) << c.contributionsDay;
    EXPECT_EQ(a.to_date(), c.advance) << c.contributionsDay;
  }
  // Without a contributions day no date can be derived, so New refuses with E_INVALIDARG instead
  // of leaving the column empty. The bill is created by hand here because the failing result is
  // what is checked.
  exec(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = NULL");
  auto b = bill();
  b->SetBillDate(day(2024, 3, 1));
  EXPECT_EQ(b->GetItem()->New(provider(), Variant(int32_t{3})), E_INVALIDARG);
}

// A percent on the contract wins; a null one falls back to the statutory rate on the bill date, so
// one day moves it from 17 (30 June 2022) to 12 (1 July 2022).
TEST_F(BillNew, TaxAndCostsComeFromTheContractAtTheBillsDate) {
  struct Case {
    const wchar_t* contract;  // columns set on the contract
    DATE billDate;
    // -1 is not a rate: it marks a case in which New itself must fail.
    int64_t tax;              // percent
    bool authorCosts;
    bool costsFromPercent;
  };
  const Case cases[] = {
      // The statutory rate in force on the bill's date.
      {L"ucp_PodatekProcent = NULL", day(2022, 6, 30), 17, false, true},
      {L"ucp_PodatekProcent = NULL", day(2022, 7, 1), 12, false, true},
      {L"ucp_PodatekProcent = 10", day(2024, 5, 1), 10, false, true},
      // Author-rights costs from 2013 on only.
      {L"ucp_KosztyAutorskie = 1, ucp_KosztyProcent = 50, ucp_PodatekProcent = 18", day(2012, 12, 31), 18, false, true},
      {L"ucp_KosztyAutorskie = 1, ucp_KosztyProcent = 50, ucp_PodatekProcent = 18", day(2013, 1, 1), 18, true, true},
      // The law gives no rate before 2019 here: such a bill is not made.
      {L"ucp_PodatekProcent = NULL", day(2018, 12, 31), -1, false, true},
      {L"ucp_RodzajKosztow = 2, ucp_KosztyKwota = 35", day(2024, 5, 1), 12, false, false},
  };
  // Starts the contract before the earliest bill date of the table, 31 December 2012.
  exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = '20100101'");
  // The calculation's rates of 2019 also for the bills of 2012 and 2013;
  // the law's tax rate keeps its first day.
  exec(L"INSERT INTO host_Stawka SELECT hs_Nazwa, '20120101', hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, "
       L"hs_Tekst, hs_Uwagi FROM host_Stawka WHERE hs_DataOd = '20190101' AND "
       L"hs_Nazwa <> N'Stopa podatku dochodowego - 1'");
  for (const Case& c : cases) {
    // The cases share one contract row, so it is put back to percentage costs without author
    // rights first; otherwise the author-rights setting of one case would carry into the next.
    exec(L"UPDATE plb_UmowaCP SET ucp_PodatekProcent = NULL, ucp_KosztyAutorskie = 0, ucp_RodzajKosztow = 1, "
         L"ucp_KosztyKwota = 0, ucp_KosztyProcent = 20");
    exec(std::wstring(L"UPDATE plb_UmowaCP SET ") + c.contract);
    if (c.tax < 0) {
      auto b = bill();
      b->SetBillDate(c.billDate);
      EXPECT_EQ(b->GetItem()->New(provider(), Variant(int32_t{3})), E_FAIL);
      continue;
    }
    auto b = new_bill(c.billDate);
    CY tax{0}, costs{0};
    // Starts as true so that the cases expecting false prove that the column was read.
    bool author = true;
    ASSERT_EQ(b->GetFieldCurrency(L"ru_PodatekProcent", &tax), S_OK);
    ASSERT_EQ(b->GetFieldBool(L"ru_KosztyAutorskie", &author), S_OK);
    ASSERT_EQ(b->GetFieldCurrency(L"ru_KosztUzysk", &costs), S_OK);
    // zl takes hundredths, so 12 percent is compared as 1200, that is 12.00.
    EXPECT_EQ(tax, zl(c.tax * 100)) << c.contract;
    EXPECT_EQ(author, c.authorCosts) << c.contract;
    EXPECT_EQ(b->CostsFromPercent(), c.costsFromPercent) << c.contract;
    // Percentage costs of a bill with a zero amount are 0, whereas a fixed amount of 35 stands as
    // 35.00 whatever the gross.
    EXPECT_EQ(costs, c.costsFromPercent ? CY{0} : zl(3500)) << c.contract;
  }
}

// Works on a stored bill loaded into a new object, so switching the flat rate off has to take the
// earlier settings from the contract and cannot rely on values remembered from creation.
TEST_F(BillNew, TheFlatRateSwitchTakesItsRateAndYearFromTheIssueDate) {
  exec(L"UPDATE plb_UmowaCP SET ucp_KosztyAutorskie = 1, ucp_KosztyProcent = 50, ucp_DataOd = '20220101'");
  const LONG id = stored_bill(day(2022, 3, 1));
  auto b = loaded(id);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  ASSERT_EQ(b->SetFlatRate(VARIANT_TRUE), S_OK);
  // Percent starts at 1 because the expected result is 0; an unread value would otherwise pass.
  CY tax{0}, percent{1};
  bool author = true;
  Variant kind;
  ASSERT_EQ(b->GetFieldCurrency(L"ru_PodatekProcent", &tax), S_OK);
  ASSERT_EQ(b->GetFieldCurrency(L"ru_KosztUzyskProcent", &percent), S_OK);
  ASSERT_EQ(b->GetFieldBool(L"ru_KosztyAutorskie", &author), S_OK);
  ASSERT_EQ(b->GetFieldVariant(L"ru_RodzajPrzychodu", &kind), S_OK);
  EXPECT_EQ(tax, zl(1700));  // the flat rate of March 2022
  EXPECT_EQ(percent, CY{0});
  EXPECT_FALSE(author);
  EXPECT_TRUE(kind.is_null());
  // Stage 0 is the start of the calculation: the switch affects the tax and the costs, so the
  // amounts are derived anew from the beginning.
  EXPECT_EQ(b->PendingStage(), 0);

  // Switched off on a loaded bill: the contract's author-rights costs of a
  // 2022 bill come back, and its tax at the bill's date.
  ASSERT_EQ(b->SetFlatRate(VARIANT_FALSE), S_OK);
  ASSERT_EQ(b->GetFieldCurrency(L"ru_PodatekProcent", &tax), S_OK);
  ASSERT_EQ(b->GetFieldBool(L"ru_KosztyAutorskie", &author), S_OK);
  ASSERT_EQ(b->GetFieldVariant(L"ru_RodzajPrzychodu", &kind), S_OK);
  // The ordinary rate in March 2022 is 17 percent as well, so the tax is the same before and
  // after; the author-rights switch and the income kind are what show the change back.
  EXPECT_EQ(tax, zl(1700));
  EXPECT_TRUE(author);
  EXPECT_EQ(kind.to_long(), 8);
}

TEST_F(BillNew, TheFlatRateSwitchChangesNothingWhenAlreadySo) {
  auto b = new_bill(day(2024, 5, 1));
  // 9.99 is no rate from the law or the contract. If SetFlatRate did its work again although the
  // bill is already off, it would replace this value.
  ASSERT_EQ(b->PutFieldCurrency(L"ru_PodatekProcent", zl(999)), S_OK);
  const LONG before = b->PendingStage();
  ASSERT_EQ(b->SetFlatRate(VARIANT_FALSE), S_OK);
  ASSERT_EQ(b->SetFlatRate(123), S_OK);  // any other value is "off"
  CY tax{0};
  ASSERT_EQ(b->GetFieldCurrency(L"ru_PodatekProcent", &tax), S_OK);
  EXPECT_EQ(tax, zl(999));
  EXPECT_EQ(b->PendingStage(), before);
}

class BillNumbering : public BillFixture {};

// The log is cleared after creation, so it holds the calls of the save and not the earlier
// preview.
TEST_F(BillNumbering, TheFinalNumberIsDrawnAtTheSave) {
  auto b = new_bill(day(2024, 2, 12));
  hp::clear_calls();
  ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  EXPECT_EQ(numbering_log(), L"6(-1)\n5(\"ru_Numer\", 10, 30, 0)\n");
  EXPECT_EQ(counter(10), 1);
  EXPECT_EQ(text(L"SELECT ru_Numer FROM plb_RachunekDoUmowyCP"), L"RACH/1/02/2024");
  // The next bill of the month is the second.
  const LONG second = stored_bill(day(2024, 2, 20));
  EXPECT_EQ(text(L"SELECT ru_Numer FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(second)),
            L"RACH/2/02/2024");
}

// Definition 11 uses the contract's own text, the value the bill supplies for kind 5, so the
// number starts with UZ1 instead of the month and year.
TEST_F(BillNumbering, TheContractsTextNumbersItsBills) {
  exec(L"UPDATE plb_UmowaCP SET ucp_IdNumeracji = 11");
  const LONG id = stored_bill(day(2024, 2, 12));
  EXPECT_EQ(text(L"SELECT ru_Numer FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id)), L"UZ1/1");
}

// Covers both sides of the draw. A validation refusal happens before the counter is touched; a
// failure after the row is written relies on the counter being moved in the same transaction as
// the row.
TEST_F(BillNumbering, ARefusedOrFailedSaveTakesNoNumber) {
  // Refused by validation: the bill is dated before its contract.
  auto b = new_bill(day(2024, 1, 5));
  // 5 January lies before the contract's date of 10 January.
  EXPECT_EQ(b->GetItem()->Save(), E_FAIL);
  EXPECT_EQ(counter(10), 0);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP").to_long(), 0);

  // Failing after the draw: the rollback gives the number back.
  class Refuser final : public com::Object<IStateChangeObserver> {
   public:
    HRESULT OnBeforeSave(IUnknown*) override { return S_OK; }
    // The one method that fails: it runs once the number is drawn and the row written, but before
    // the transaction ends.
    HRESULT OnAfterWrite(IUnknown*) override { return E_ABORT; }
    HRESULT OnAfterSave(IUnknown*) override { return S_OK; }
    HRESULT OnSaveFailed(IUnknown*, HRESULT) override { return S_OK; }
    HRESULT OnAfterDelete(IUnknown*) override { return S_OK; }
  };
  auto c = new_bill(day(2024, 2, 12));
  ComPtr<IStateChangeObserver> refuser(new Refuser());
  ASSERT_EQ(c->AddObserver(refuser.get()), S_OK);
  // The observer's own code comes back from Save unchanged.
  EXPECT_EQ(c->GetItem()->Save(), E_ABORT);
  EXPECT_EQ(counter(10), 0);
  std::wstring number;
  ASSERT_EQ(c->GetNumber(&number), S_OK);
  EXPECT_EQ(number, L"RACH/1/02/2024");
  // With the observer gone the same object can be saved again, and it draws 1 once more because
  // the rollback returned it.
  ASSERT_EQ(c->RemoveObserver(refuser.get()), S_OK);
  ASSERT_EQ(c->GetItem()->Save(), S_OK) << c->Errors().Text();
  EXPECT_EQ(counter(10), 1);
  EXPECT_EQ(text(L"SELECT ru_Numer FROM plb_RachunekDoUmowyCP"), L"RACH/1/02/2024");
}

// A code from the numbering service becomes a result and a message. "Not unique" is translated to
// the bill's own code, "too long" and "no value" pass through, and another failure such as
// E_OUTOFMEMORY becomes E_FAIL.
TEST_F(BillNumbering, NumberingFailuresBecomeEntriesOnTheNumber) {
  struct Case {
    HRESULT numbering;
    HRESULT result;
    const wchar_t* message;
  };
  const Case cases[] = {
      {RU_E_NUMBERINGUNIQUE, RU_E_NUMBERNOTUNIQUE, L"Nie udało się nadać automatycznie unikalnego numeru rachunku"},
      {NUM_E_TOOLONG, NUM_E_TOOLONG,
       L"Nie udało się nadać automatycznie numeru rachunku, ponieważ wygenerowany numer jest za długi"},
      {NUM_E_NOVALUE, NUM_E_NOVALUE,
       L"Wystąpił problem podczas automatycznego nadawawania numeru. Prawdopodobnie wybrany format numeru "
       L"przeznaczony jest do numerowania innych dokumentów."},
      {E_OUTOFMEMORY, E_FAIL,
       L"Wystąpił problem podczas automatycznego nadawawania numeru. Prawdopodobnie wybrany format numeru "
       L"przeznaczony jest do numerowania innych dokumentów lub został nieprawidłowo zdefiniowany. "},
  };
  for (const Case& c : cases) {
    auto b = new_bill(day(2024, 2, 12));
    // Makes method 5 fail, the call that draws the final number; the preview uses method 4.
    hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5, c.numbering);
    EXPECT_EQ(b->GetItem()->Save(), c.result);
    ASSERT_EQ(b->GetErrorCount(), 1u);
    EXPECT_EQ(b->GetErrorText(0), c.message);
    // The entry names the number control, so the window can show the message at that field.
    EXPECT_EQ(b->Errors()[0].nCtrlId, kCtlNumber);
    EXPECT_EQ(counter(10), 0);
    // The bill stays new after the failure, so the user can correct the format and save again.
    EXPECT_EQ(b->GetState(), PTX_STATE_NEW);
  }
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP").to_long(), 0);
}

// The order of the cases matters: the second collides with the bill stored above, and the fourth
// with the number the third has just saved.
TEST_F(BillNumbering, TypedNumbersMustBeGivenAndUnique) {
  const LONG first = stored_bill(day(2024, 2, 12));
  struct Case {
    const wchar_t* number;
    HRESULT result;
  };
  const Case cases[] = {
      {L"", RU_E_NONUMBER},
      {L"RACH/1/02/2024", RU_E_NUMBERNOTUNIQUE},
      // A quote is part of the number, not of the query.
      {L"R'1' OR '1'='1", S_OK},
      {L"R'1' OR '1'='1", RU_E_NUMBERNOTUNIQUE},
  };
  for (const Case& c : cases) {
    auto b = new_bill(day(2024, 2, 13));
    // A new bill of this contract starts in mode 1. The switch to mode 0 writes a preview into the
    // number, so the typed value has to be put in afterwards.
    ASSERT_EQ(b->ProposeNumber(0), S_OK);
    ASSERT_EQ(b->PutFieldString(L"ru_Numer", c.number), S_OK);
    EXPECT_EQ(b->GetItem()->Save(), c.result) << c.number;
  }
  // The 1 comes from the first stored bill; typed numbers do not move the counter.
  EXPECT_EQ(counter(10), 1);
  // A stored bill's unchanged number is its own.
  auto b = loaded(first);
  // A loaded bill is in mode 0, so its number is checked for uniqueness. The check has to leave
  // out the bill's own row, or no stored bill could be validated.
  EXPECT_EQ(b->NumberingMode(), 0);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  EXPECT_EQ(b->GetItem()->Validate(), S_OK) << b->Errors().Text();
  // Modes other than 0 and 1 are refused.
  EXPECT_EQ(b->ProposeNumber(2), E_FAIL);
}

// With no definition to ask, the bill starts in mode 0 and the empty log shows that not even a
// preview was requested. The refused save keeps the bill usable for a typed number.
TEST_F(BillNumbering, AContractWithoutAFormatLeavesTheNumberToBeTyped) {
  exec(L"UPDATE plb_UmowaCP SET ucp_IdNumeracji = NULL");
  auto b = new_bill(day(2024, 2, 12));
  EXPECT_EQ(b->NumberingMode(), 0);
  EXPECT_EQ(numbering_log(), L"");
  EXPECT_EQ(b->GetItem()->Save(), RU_E_NONUMBER);
  ASSERT_EQ(b->PutFieldString(L"ru_Numer", L"R/1"), S_OK);
  EXPECT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  EXPECT_EQ(text(L"SELECT ru_Numer FROM plb_RachunekDoUmowyCP"), L"R/1");
}

TEST_F(BillNumbering, TheNumberingValuesOfABill) {
  auto b = new_bill(day(2024, 2, 12));
  IDaneNumeracjiPQV* data = b.get();
  Variant v;
  for (LONG kind : {2L, 3L}) {
    v.clear();
    ASSERT_EQ(data->GetNumberingValue(kind, &v), S_OK);
    EXPECT_EQ(v.to_date(), day(2024, 2, 12));
  }
  v.clear();
  ASSERT_EQ(data->GetNumberingValue(5, &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"UZ1");
  // Kinds the bill has no value for answer NUM_E_NOVALUE, the code that a format meant for other
  // documents leads to.
  for (LONG kind : {1L, 4L, 7L}) EXPECT_EQ(data->GetNumberingValue(kind, &v), NUM_E_NOVALUE);
  EXPECT_EQ(data->GetNumberingValue(2, nullptr), E_INVALIDARG);
}

class BillValidation : public BillFixture {};

// The limit is inclusive: 200.00 passes without a question, 200.01 asks. No refuses the save and
// Yes lets it through.
TEST_F(BillValidation, TheFlatRateLimitAsksAboveItOnly) {
  struct Case {
    int64_t grosze;
    int answer;  // 0: no question
    HRESULT result;
  };
  const Case cases[] = {
      {20000, 0, S_OK}, {20001, IDNO, RU_E_FLATRATELIMIT}, {20001, IDYES, S_OK}};
  for (const Case& c : cases) {
    ui::testing::ScriptedUser user;
    if (c.answer) user.Answer(c.answer, L"limit rachunków ryczałtowych");
    // The counter runs on from case to case, so the growth is checked, not the value: 0 to 1,
    // still 1 after the refusal, then 2.
    const LONG before = counter(10);
    auto b = new_bill(day(2024, 2, 12));
    ASSERT_EQ(b->SetFlatRate(VARIANT_TRUE), S_OK);
    ASSERT_EQ(b->PutFieldCurrency(L"ru_BruttoDuze", zl(c.grosze)), S_OK);
    EXPECT_EQ(b->GetItem()->Save(), c.result) << c.grosze;
    EXPECT_EQ(counter(10), before + (c.result == S_OK ? 1 : 0)) << c.grosze;
  }
}

// The bill is 250.00, above the limit, and was accepted once. Setting a marker or approving it
// changes neither the gross nor the flat-rate switch, so the question must not return.
TEST_F(BillValidation, MarkersAndApprovalSaveWithoutTheLimitQuestion) {
  LONG id = 0;
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES);
    auto b = new_bill(day(2024, 2, 12));
    ASSERT_EQ(b->SetFlatRate(VARIANT_TRUE), S_OK);
    ASSERT_EQ(b->PutFieldCurrency(L"ru_BruttoDuze", zl(25000)), S_OK);
    ASSERT_EQ(b->GetItem()->Save(), S_OK);
    // The id outlives the block, while the scripted user with its one answer ends there, before
    // the next user is set up.
    id = b->GetObjectIdLong();
  }
  // No box is expected now: one would fail the scripted user.
  ui::testing::ScriptedUser user;
  auto b = loaded(id);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  ASSERT_EQ(b->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(kMarkBankOperation), S_OK);
  EXPECT_EQ(b->GetItem()->Validate(), S_OK);
  ASSERT_EQ(b->GetItem()->Save(), S_OK);
  // Ends this object's edit before the approval, which is addressed by provider and bill id.
  ASSERT_EQ(b->GetItem()->CancelEdit(), S_OK);
  EXPECT_EQ(b->Zatwierdz(provider(), id), S_OK);
  EXPECT_TRUE(scalar(L"SELECT ru_Zatwierdzony FROM plb_RachunekDoUmowyCP").to_bool());
  EXPECT_TRUE(user.Check());
}

// Validation collects its entries instead of stopping at the first one: the early date gives one,
// and 60.00 + 30.00 against 100.00 received gives two, with the same text on the transfer and the
// cash field.
TEST_F(BillValidation, DatesAndThePaymentSplit) {
  auto b = new_bill(day(2024, 1, 9));  // the day before the contract
  ASSERT_EQ(b->PutFieldCurrency(L"ru_PracownikOtrzymuje", zl(10000)), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_Przelew", zl(6000)), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_DoReki", zl(3000)), S_OK);
  EXPECT_EQ(b->GetItem()->Validate(), E_FAIL);
  ASSERT_EQ(b->GetErrorCount(), 3u);
  EXPECT_EQ(b->Errors()[0].nCtrlId, kCtlIssueDate);
  EXPECT_EQ(b->Errors()[1].nCtrlId, kCtlTransfer);
  EXPECT_EQ(b->Errors()[2].nCtrlId, kCtlCash);
  EXPECT_EQ(b->GetErrorText(1), b->GetErrorText(2));

  // The contract's own day, with the time of day ignored, passes.
  ASSERT_EQ(b->PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(day(2024, 1, 10) + 0.75)), S_OK);
  // 60.00 + 40.00 now equals the 100.00 received, which clears both amount entries.
  ASSERT_EQ(b->PutFieldCurrency(L"ru_DoReki", zl(4000)), S_OK);
  EXPECT_EQ(b->GetItem()->Validate(), S_OK) << b->Errors().Text();
  ASSERT_EQ(b->PutFieldVariant(L"ru_DataWystawienia", Variant::null()), S_OK);
  // A missing issue date fails too; it is not treated as a date that passes the comparison.
  EXPECT_EQ(b->GetItem()->Validate(), E_FAIL);
}

class BillFields : public BillFixture {};

// Null columns read as false and as empty text; the variables start at the opposite values so that
// this shows.
TEST_F(BillFields, ReadersOfTheRecord) {
  auto b = new_bill(day(2024, 2, 12));
  ASSERT_EQ(b->PutFieldVariant(L"ru_RozliczaECP", Variant::null()), S_OK);
  ASSERT_EQ(b->PutFieldVariant(L"ru_Numer", Variant::null()), S_OK);
  bool on = true;
  std::wstring number = L"x";
  EXPECT_EQ(b->GetDataSetFieldBool(L"ru_RozliczaECP", &on), S_OK);
  EXPECT_FALSE(on);
  EXPECT_EQ(b->GetDataSetFieldText(L"ru_Numer", &number), S_OK);
  EXPECT_EQ(number, L"");
  EXPECT_EQ(b->GetDataSetFieldValue(L"ru_Numer", nullptr), E_INVALIDARG);
  Variant v;
  EXPECT_TRUE(FAILED(b->GetDataSetFieldValue(L"ru_NoSuchColumn", &v)));
  EXPECT_TRUE(FAILED(b->GetDataSetFieldText(L"ru_NoSuchColumn", &number)));
  EXPECT_EQ(number, L"");
  com::ComPtr<db::Recordset> rs;
  ASSERT_EQ(b->GetMainRecordset(rs), S_OK);
  EXPECT_EQ(ReadRecordsetLong(rs.get(), L"ru_IdUmowy"), 3);
  // The Fields collections: the main data set's, and the custom fields' set.
  com::ComPtr<db::Fields> fields;
  ASSERT_EQ(b->GetMainFields(fields), S_OK);
  ASSERT_TRUE(fields);
  EXPECT_EQ(Variant(fields->Item(L"ru_IdUmowy")->Value()).to_long(), 3);
  EXPECT_EQ(fields->Count(), rs->Fields()->Count());
  com::ComPtr<db::Fields> custom;
  ASSERT_EQ(b->GetDataSetFields(1, custom), S_OK);
  EXPECT_NE(custom.get(), fields.get());
  // Starts out holding the main collection, so that a failed call for a data set that does not
  // exist can be seen to leave the caller's pointer alone.
  com::ComPtr<db::Fields> none = fields;
  EXPECT_TRUE(FAILED(b->GetDataSetFields(7, none)));
  EXPECT_EQ(none.get(), fields.get()) << "left as it was";
}

// The contract gross adds piece-work and commission to the bill amount: 1000.00 + 25.50 + 0.01 =
// 1025.51. The benefits are summed apart from it: 3.00 + 0.20 = 3.20.
TEST_F(BillFields, AmountsOfTheBill) {
  auto b = new_bill(day(2024, 2, 12));
  ASSERT_EQ(b->put_KwotaRachunku(zl(100000)), S_OK);
  EXPECT_EQ(b->PendingStage(), 0);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_Akord", zl(2550)), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_Prowizja", zl(1)), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_ZasilekChorobowy", zl(300)), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_SwiadczenieRehab", zl(20)), S_OK);
  CY v{0};
  EXPECT_EQ(b->get_BruttoUmowa(&v), S_OK);
  EXPECT_EQ(v, zl(102551));
  EXPECT_EQ(b->get_BruttoZUS(&v), S_OK);
  EXPECT_EQ(v, zl(320));
  EXPECT_EQ(b->get_KwotaRachunku(&v), S_OK);
  EXPECT_EQ(v, zl(100000));
  EXPECT_EQ(b->get_BruttoUmowa(nullptr), E_INVALIDARG);
  LONG text = -5;
  EXPECT_EQ(b->get_TrescRachunku(&text), S_OK);
  EXPECT_EQ(text, 1);
  ASSERT_EQ(b->PutFieldVariant(L"ru_IdTresciRachunku", Variant::null()), S_OK);
  text = -5;
  // A null text id answers S_FALSE and leaves the output untouched, so callers must test for S_OK
  // before using it.
  EXPECT_EQ(b->get_TrescRachunku(&text), S_FALSE);
  EXPECT_EQ(text, -5);
  ASSERT_EQ(b->DopiszKomentarz(Bstr(L"korekta").get()), S_OK);
  // The text is added after a line break, even when the comment was empty before.
  EXPECT_EQ(b->m_strComment, L"\r\nkorekta");
  EXPECT_EQ(b->m_nCommentKind, 2);
  std::wstring s;
  EXPECT_EQ(b->GetEmploymentSummary(&s), S_OK);
  EXPECT_EQ(s, L"umowa zlecenia UZ/1/2024");
  EXPECT_EQ(b->GetTextTemplate(1, &s), S_OK);
  EXPECT_NE(s.find(L"{NUMER}"), std::wstring::npos);
  EXPECT_EQ(b->GetTextTemplate(42, &s), E_FAIL);
  LONG splits = -1;
  exec(L"INSERT INTO plb_UmowaCPPrzelewy (ucpp_Id, ucpp_IdUmowy, ucpp_Procent, ucpp_Priorytet) VALUES (1, 3, 60, 1), "
       L"(2, 3, 40, 2), (3, 4, 100, 1)");
  EXPECT_EQ(b->CountContractTransferSplits(&splits), S_OK);
  // Two of the three rows belong to contract 3; the one of contract 4 is not counted.
  EXPECT_EQ(splits, 2);
}

}  // namespace
}  // namespace payroll::bills::testing
