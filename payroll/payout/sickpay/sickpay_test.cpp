// The sick-pay base amount of payout 10 and its absence pay turned into
// component rows, with a driver of the test's own for the amounts.
#include "payroll/payout/sickpay.h"

#include <gtest/gtest.h>

#include "payroll/payout/rows_testing.h"
#include "platform/com/error.h"

namespace payout::testing {
namespace {

// Tests how CalcSickPayBaseAmount, AddSicknessAndAbsencePay, IncreaseMaternityAllowance and
// ChildcareLeaveBase turn register slots and absence amounts into payout columns, component rows
// and comments. The fixture adds the pay components and installs a driver that hands back whatever
// a test put into amounts, so no time records are needed for absence pay. Tests with a table of
// cases take a payout from Fresh for each case, set the inputs, run one step and read the results
// back from the register or the record sets. Inputs must be set after Fresh and before the step.
class SickPay : public PayoutRows {
 protected:
  void SetUp() override {
    PayoutRows::SetUp();
    // The fifth flag sets components 1 and 2 apart: it is true here and false for the bonus, which
    // is why only the basic pay enters the sick-pay base. The third value is the component type by
    // which absence amounts find their row. No component of type 15 is added, and
    // RefusalsAndFailures relies on that.
    add({1, L"Wynagrodzenie zasadnicze", 0, 0, 0, 0, true, true, true, true, true, true});
    add({2, L"Premia bez chorobowego", 0, 0, 0, 1, true, true, true, true, false, true});
    add({6, L"Wynagrodzenie chorobowe", 12, 0, 0, 1, true, false, false, true});
    add({7, L"Zasiłek chorobowy", 13, 0, 0, 1, true, false, false, false});
    add({8, L"Wynagrodzenie urlopowe", 16, 0, 0, 1, true, true, true, true, true});
    add({50, L"Podwyższenie zasiłku macierzyńskiego", 26, 0, 0, 1, true, false, false, false});
    // The driver reads the fixture's members at call time, so a test can change amounts or
    // driverResult between two calls without installing it again. The mode is recorded before the
    // failure check, so a failing call still shows in modes.
    SetAbsencePayDriver([this](CCoWyplataPQV&, LONG mode, AbsencePay& r) {
      modes.push_back(mode);
      if (FAILED(driverResult)) return driverResult;
      r = amounts;
      return S_OK;
    });
  }
  // Payout 10 loaded anew, with the rates and switches of May 2024.
  CCoWyplataPQV& Fresh() {
    // Dropping the held payout makes the next payout() build another one. Without this, a later
    // case in a loop would start with the rows, day counts and register values of the case before
    // it.
    p.reset();
    modes.clear();
    CCoWyplataPQV& w = payout();
    // Rates are percentages with four decimals, so 195200 is 19.52 %. The employee's contribution
    // is half of it: 9.76 % of 5000.00 is 488.00. The disability and sickness rates are charged as
    // they stand, 1.5 % and 2.45 %, giving 75.00 and 122.50.
    w.SetRegister(slot::kPensionRate, Cy4(195200), kGenRegister);
    w.SetRegister(slot::kDisabilityRateEmployee, Cy4(15000), kGenRegister);
    w.SetRegister(slot::kSicknessRate, Cy4(24500), kGenRegister);
    for (LONG s : {slot::kSwitchPension, slot::kSwitchDisability, slot::kSwitchSickness})
      w.SetRegisterBool(s, 1, kGenRegister);
    w.SetRegister(slot::kAnnualBaseLimit, Zl(234720), kGenRegister);
    w.SetRegisterBool(slot::kSettleTimeRecords, 1, kGenRegister);
    w.PayoutKeys().paymentDate = Day(2024, 5, 31);
    w.PayoutKeys().paymentDateValid = true;
    return w;
  }
  // The installed driver captures this fixture, so it has to be removed before the fixture is
  // destroyed; otherwise a later call would reach a dead object.
  void TearDown() override {
    SetAbsencePayDriver({});
    PayoutRows::TearDown();
  }
  // Reads a column of the payout's own row. A failed read is reported by EXPECT and yields 0, as
  // ASSERT cannot be used in a function that returns a value.
  LONG Long(const wchar_t* column) {
    LONG v = 0;
    EXPECT_EQ(payout().GetFieldLong(column, &v, kSetWyplata), S_OK);
    return v;
  }
  CY Amount(const wchar_t* column) {
    CY v{};
    EXPECT_EQ(payout().GetFieldCurrency(column, &v, kSetWyplata), S_OK);
    return v;
  }
  // The search fails when no taxable row has the component, so its success alone tells whether the
  // row exists; the row's amount is not looked at.
  bool HasRow(LONG component) {
    return SUCCEEDED(FindInRs(payout().GetRecordset(kSetSkladnikiOpodatkowane).get(), L"wyps_IdSkladnika",
                              Variant(int32_t{component})));
  }

  AbsencePay amounts;
  HRESULT driverResult = S_OK;
  // The modes the driver was called with, in call order; Fresh empties it.
  std::vector<LONG> modes;
};

TEST_F(SickPay, TheBaseAmountIsTheSickRelevantPayLessContributions) {
  struct Case {
    const char* what;
    CY yearSoFar;
    CY expected, gross;
  } cases[] = {
      // 5000.00 less 488.00 + 75.00 + 122.50; the bonus takes no sick base
      {"below the annual limit", Zl(0), Zl(4314, 50), Zl(5000)},
      // 1000.00 of room: 97.60 + 15.00 on it, 122.50 on the whole
      {"the annual limit met in the month", Zl(233720), Zl(4764, 90), Zl(5000)},
      {"the annual limit passed before", Zl(240000), Zl(4877, 50), Zl(5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCoWyplataPQV& w = Fresh();
    // Pension and disability contributions stop at the annual limit, while sickness is charged on
    // the whole pay. With 233720.00 already used of 234720.00, 1000.00 is left: 5000.00 − 97.60 −
    // 15.00 − 122.50 = 4764.90.
    w.SetRegister(slot::kPensionBaseOfYear, c.yearSoFar, kGenRegister);
    ASSERT_EQ(w.PutComponentValue(1, -1, Zl(5000)), S_OK);
    ASSERT_EQ(w.PutComponentValue(2, -1, Zl(700)), S_OK);
    ASSERT_EQ(CalcSickPayBaseAmount(w, kGenRegister), S_OK);
    EXPECT_EQ(Amount(L"wyp_KwotaChorobowego").int64, c.expected.int64);
    EXPECT_EQ(w.RegisterCurrency(slot::kSickBase, kGenRegister).int64, c.expected.int64);
    EXPECT_EQ(w.RegisterCurrency(slot::kSickBaseValue, kGenRegister).int64, c.gross.int64);
  }
}

// The base amount of a corrected payout from its own rows and components,
// into the calculation register only; its non-taxable rows do not count.
TEST_F(SickPay, TheBaseAmountOfACorrectedPayoutTakesItsTaxableRows) {
  CCoWyplataPQV& w = Fresh();
  // Selector 0 reads its rates, switches and limit from the calculation register, so the values
  // Fresh put into the generation register have to be repeated here.
  w.SetRegister(slot::kPensionRate, Cy4(195200), kCalcRegister);
  w.SetRegister(slot::kDisabilityRateEmployee, Cy4(15000), kCalcRegister);
  w.SetRegister(slot::kSicknessRate, Cy4(24500), kCalcRegister);
  for (LONG s : {slot::kSwitchPension, slot::kSwitchDisability, slot::kSwitchSickness})
    w.SetRegisterBool(s, 1, kCalcRegister);
  w.SetRegister(slot::kAnnualBaseLimit, Zl(234720), kCalcRegister);
  w.SetCorrectionReferenceDate(Day(2024, 4, 30), true);
  // Only row 700 may count: 701 belongs to the component without a sick base, and 702 has the
  // right component but is not taxable. Counting either would lift the gross above 5000.00.
  exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Opodatkowany, "
       L"wyps_WartoscNom, wyps_WartoscFin) VALUES (700, 11, 1, 0, 1, 5000, 5000), (701, 11, 2, 0, 1, 700, 700), "
       L"(702, 11, 1, 0, 0, 900, 900)");
  const auto open = [&](const wchar_t* sql) {
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    EXPECT_EQ(OpenRS(connection.get(), rs.get(), sql), S_OK);
    return rs;
  };
  ComPtr<db::Recordset> rows = open(L"SELECT * FROM plb_WyplataSkladnik WHERE wyps_IdWyplaty = 11 ORDER BY wyps_Id");
  ComPtr<db::Recordset> components = open(L"SELECT * FROM plb_Skladnik ORDER BY sp_Id");
  // Both record sets are required for a corrected payout, and the refusal comes as an error code.
  EXPECT_EQ(CalcSickPayBaseAmount(w, kCalcRegister), E_POINTER);
  ASSERT_EQ(CalcSickPayBaseAmount(w, kCalcRegister, rows.get(), components.get()), S_OK);
  // 5000.00 less 488.00 + 75.00 + 122.50, as for the payout's own rows
  EXPECT_EQ(w.RegisterCurrency(slot::kSickBase, kCalcRegister).int64, Zl(4314, 50).int64);
  // The generation register and the payout's column must stay at 0, since a corrected payout's
  // base must not overwrite that of the payout being generated.
  EXPECT_EQ(w.RegisterCurrency(slot::kSickBaseValue, kCalcRegister).int64, Zl(5000).int64);
  EXPECT_EQ(w.RegisterCurrency(slot::kSickBase, kGenRegister).int64, 0);
  EXPECT_EQ(Amount(L"wyp_KwotaChorobowego").int64, 0);
  // the rows keep their filter
  EXPECT_EQ(rows->RecordCount(), 3);
}

TEST_F(SickPay, AmountsBecomeRowsAndBenefitsPaidByTheInstitutionOnlyColumns) {
  struct Case {
    const char* what;
    LONG whoPays;
    bool benefitRow;
    CY benefitColumn;
  } cases[] = {
      {"the employer pays the benefit", 0, true, Zl(0)},
      {"the social insurer pays the benefit (slot 181 = 1)", 1, false, Zl(160)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCoWyplataPQV& w = Fresh();
    // A stored count of 2 shows that days are added and not replaced: with the driver's 3 the
    // column ends at 5.
    ASSERT_EQ(w.PutFieldLong(L"wyp_LiczbaDniWynChorobowego", 2, kSetWyplata), S_OK);
    w.SetRegisterLong(slot::kWhoPaysBenefits, c.whoPays, kGenRegister);
    w.SetRegister(slot::kSickBase, Zl(3000), kGenRegister);
    amounts.sickPay = Zl(240);
    amounts.sicknessBenefit = Zl(160);
    amounts.leavePay = Zl(300);
    amounts.sickPayDays = 3;
    amounts.benefitDays = 2;
    ASSERT_EQ(AddSicknessAndAbsencePay(w, 0), S_OK);
    EXPECT_EQ(modes, std::vector<LONG>{0});
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 6, L"wyps_WartoscFin").int64, Zl(240).int64);
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 8, L"wyps_WartoscFin").int64, Zl(300).int64);
    EXPECT_EQ(HasRow(7), c.benefitRow);
    if (c.benefitRow) EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 7, L"wyps_WartoscFin").int64, Zl(160).int64);
    EXPECT_EQ(Amount(L"wyp_ZusZasChor").int64, c.benefitColumn.int64);
    EXPECT_EQ(Long(L"wyp_LiczbaDniWynChorobowego"), 5);
    EXPECT_EQ(Long(L"wyp_LiczbaDniZasChorobowego"), 2);
    // the sick-pay row's comments: the base, the daily rate, the days
    std::vector<std::wstring> texts;
    std::vector<Variant> values;
    for (const KOMENTARZ_SP& k : w.ComponentComments())
      if (k.componentId == 6) texts.push_back(k.text), values.push_back(k.value);
    // ASSERT stops the test when a comment is missing, which keeps the indexing of values below
    // within range.
    ASSERT_EQ(texts, (std::vector<std::wstring>{L"Podstawa do chorobowego", L"Stawka dzienna", L"Liczba dni"}));
    EXPECT_EQ(values[0].to_cy().int64, Zl(3000).int64);
    // The daily rate is a thirtieth of the base, 3000.00 / 30 = 100.00, and not the pay per day,
    // which would be 240.00 / 3 = 80.00.
    EXPECT_EQ(values[1].to_cy().int64, Zl(100).int64);
    EXPECT_EQ(values[2].to_long(), 3);
  }
}

// A payout that corrects an earlier one adds its recomputed amounts (mode
// 1), takes back those paid (mode 2, negated) and adds its own (mode 0);
// the days count only for a corrected payout of the payout's year.
TEST_F(SickPay, ACorrectingPayoutAddsTheRecomputedLessThePaid) {
  struct Case {
    const char* what;
    DATE correctedMonth;
    LONG sickPayDays;  // after the three modes, from the stored 0
  } cases[] = {
      {"same year", Day(2024, 4, 1), 3 - 1 + 1},
      {"the year before", Day(2023, 12, 1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCoWyplataPQV& w = Fresh();
    w.PayoutKeys().payoutMonth = Day(2024, 5, 1);
    w.SetRegisterLong(slot::kWhoPaysBenefits, 1, kGenRegister);
    w.SetRegisterBool(slot::kCorrectsEarlierPayouts, 1, kGenRegister);
    WYPL_KORYGOWANE_INFO k;
    k.payoutMonth = c.correctedMonth;
    k.payoutMonthValid = true;
    k.name = L"L/4";
    // currentCorrected is the index of the entry being corrected. Its month decides whether days
    // count, its name goes into the comment headings, and modes 1 and 2 leave their day counts in
    // it.
    w.Generation().corrected = {k};
    w.Generation().currentCorrected = 0;
    struct Step {
      LONG mode;
      CY sickPay, benefit;
      LONG sickDays, benefitDays;
    } steps[] = {{1, Zl(240), Zl(160), 3, 2}, {2, Zl(-100), Zl(-60), 1, 1}, {0, Zl(50), Zl(40), 1, 1}};
    for (const Step& s : steps) {
      amounts = AbsencePay{};
      amounts.sickPay = s.sickPay, amounts.sicknessBenefit = s.benefit;
      amounts.sickPayDays = s.sickDays, amounts.benefitDays = s.benefitDays;
      ASSERT_EQ(AddSicknessAndAbsencePay(w, s.mode), S_OK) << s.mode;
    }
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 6, L"wyps_WartoscFin").int64, Zl(190).int64);
    // the benefit the institution pays: no amount replaces another
    EXPECT_EQ(Amount(L"wyp_ZusZasChor").int64, Zl(140).int64);
    // For a payout corrected from the year before, the days of modes 1 and 2 are left out and only
    // the 1 day of mode 0 remains. The amounts are added in both cases, and the entry keeps its
    // day counts either way.
    EXPECT_EQ(Long(L"wyp_LiczbaDniWynChorobowego"), c.sickPayDays);
    const WYPL_KORYGOWANE_INFO& r = w.Generation().corrected[0];
    EXPECT_EQ(r.sickPayDays, 3);
    EXPECT_EQ(r.sickPayDaysAsPaid, 1);
    EXPECT_EQ(r.benefitDays, 2);
    EXPECT_EQ(r.benefitDaysAsPaid, 1);
    std::vector<std::wstring> headings;
    for (const KOMENTARZ_SP& x : w.ComponentComments())
      if (x.componentId == 6 && x.text.rfind(L"WYPŁATA", 0) == 0) headings.push_back(x.text);
    EXPECT_EQ(headings, (std::vector<std::wstring>{L"WYPŁATA KORYGOWANA L/4:", L"WYPŁATA KORYGOWANA L/4:",
                                                    L"WYPŁATA KORYGUJĄCA:"}));
  }
}

TEST_F(SickPay, RefusalsAndFailures) {
  CCoWyplataPQV& w = Fresh();
  w.SetRegisterBool(slot::kSettleTimeRecords, 0, kGenRegister);
  EXPECT_EQ(AddSicknessAndAbsencePay(w, 0), S_FALSE);
  // The step returns before asking the driver when time records are not settled.
  EXPECT_TRUE(modes.empty());

  w.SetRegisterBool(slot::kSettleTimeRecords, 1, kGenRegister);
  driverResult = E_FAIL;
  EXPECT_EQ(AddSicknessAndAbsencePay(w, 0), E_FAIL);

  // a maternity benefit the employer pays needs a component of type 15
  driverResult = S_OK;
  // The register keeps the employer as payer, so the benefit needs a row and cannot go to a column
  // alone.
  amounts.maternityBenefit = Zl(1000);
  EXPECT_TRUE(FAILED(AddSicknessAndAbsencePay(w, 0)));

  SetAbsencePayDriver({});
  EXPECT_EQ(AddSicknessAndAbsencePay(w, 0), E_NOTIMPL);
}

TEST_F(SickPay, MaternityIncreaseToTheParentalBenefit) {
  struct Case {
    const char* what;
    int maternityDays;
    CY parental;
    LONG whoPays;
    CY increase, budgetPension, budgetDisability;
  } cases[] = {
      // 31 × 20.00 = 620.00; the payout's stored tax advance is 0: 1000.00 − 620.00
      {"a whole month", 31, Zl(1000), 0, Zl(380), Zl(74, 18), Zl(5, 70)},
      // 300.00 less 12 % is 264.00, 545.60 a month; (1000.00 − 545.60) × 15 / 31
      {"half a month", 15, Zl(1000), 0, Zl(219, 87), Zl(42, 92), Zl(3, 30)},
      {"a benefit above the parental benefit", 31, Zl(500), 0, Zl(0), Zl(0), Zl(0)},
      {"paid by the social insurer: the budget base only", 31, Zl(1000), 1, Zl(0), Zl(74, 18), Zl(5, 70)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCoWyplataPQV& w = Fresh();
    w.SetRegister(slot::kParentalBenefit, c.parental, kGenRegister);
    w.SetRegister(slot::kTaxRate1, Zl(12), kGenRegister);
    w.SetRegisterLong(slot::kWhoPaysBenefits, c.whoPays, kGenRegister);
    for (int d = 0; d < 31; ++d) {
      PayoutDay& day = w.GenerationDays()[static_cast<size_t>(d)];
      // Each day of the month is cleared first, so that only the first maternityDays days carry a
      // benefit.
      day = PayoutDay{};
      if (d < c.maternityDays) {
        day.dayType = 2;
        day.benefitMarker = 1;
        day.benefitAmount = Zl(20);
      }
    }
    ASSERT_EQ(IncreaseMaternityAllowance(w), S_OK);
    EXPECT_EQ(HasRow(50), c.whoPays == 0 && c.increase.int64 > 0);
    if (HasRow(50)) EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 50, L"wyps_WartoscFin").int64, c.increase.int64);
    EXPECT_EQ(Amount(L"wyp_BudzetMacEmer").int64, c.budgetPension.int64);
    EXPECT_EQ(Amount(L"wyp_BudzetMacRent").int64, c.budgetDisability.int64);
  }
}

TEST_F(SickPay, ChildcareLeaveBaseByThePaymentDate) {
  // The leave record covers 1 to 10 May, matching the 10 days passed to ChildcareLeaveBase.
  exec(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu) VALUES "
       L"(501, 7, '2024-05-01 00:00:00', '2024-05-10 00:00:00', 1)");
  exec(L"INSERT INTO ecp_Absencja (ecpa_Id, ecpa_IdZapis, ecpa_Rodzaj) VALUES (601, 501, 3)");
  struct Case {
    const char* what;
    DATE paid;
    const wchar_t* storedBase;
    CY gross;
    CY expected;
  } cases[] = {
      // each a share of 10 days in 31
      {"the base of the leave's record", Day(2024, 5, 31), L"3100", Zl(0), Zl(1000)},
      {"the gross sick base raised to the minimum wage", Day(2024, 5, 31), L"NULL", Zl(2000), Zl(1368, 39)},
      {"the gross sick base capped at 60 % of the average wage", Day(2024, 5, 31), L"NULL", Zl(5000), Zl(1354, 84)},
      {"the minimum wage from 2009 to 2011", Day(2010, 5, 31), L"NULL", Zl(0), Zl(424, 84)},
      {"the nursing benefit before 2009", Day(2008, 5, 31), L"NULL", Zl(0), Zl(135, 48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(std::wstring(L"UPDATE ecp_Absencja SET ecpa_PodstawaUrlWych = ") + c.storedBase + L" WHERE ecpa_Id = 601");
    CCoWyplataPQV& w = Fresh();
    // Only the payment date moves between cases; the leave record stays in May 2024, so the date
    // alone selects the rule.
    w.PayoutKeys().paymentDate = c.paid;
    w.SetRegister(slot::kSickBaseValue, c.gross, kGenRegister);
    w.SetRegister(slot::kAverageWageAtPayment, Zl(7000), kGenRegister);
    w.SetRegister(slot::kMinimumWage, c.paid < Day(2012, 1, 1) ? Zl(1317) : Zl(4242), kGenRegister);
    w.SetRegister(slot::kNursingBenefit, Zl(420), kGenRegister);
    w.SetRegisterLong(slot::kFractionNumerator, 1, kGenRegister);
    w.SetRegisterLong(slot::kFractionDenominator, 1, kGenRegister);
    w.SetRegisterLong(slot::kCalendarDays, 31, kGenRegister);
    CY base{};
    ASSERT_EQ(ChildcareLeaveBase(w, 0, 10, &base), S_OK);
    EXPECT_EQ(base.int64, c.expected.int64);
  }
}

}  // namespace
}  // namespace payout::testing
