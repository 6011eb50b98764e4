#include <gtest/gtest.h>

#include "payroll/payout/definitions_testing.h"
#include "payroll/payout/passes.h"

namespace payout::testing {
namespace {

class Passes : public PayoutDefinitions {
 protected:
  // A component with a fixed amount over the whole month.
  void fixed(const Component& c, const wchar_t* amount) {
    add(c);
    define({c.id, c.id, 1, 0, L"NULL", L"NULL", amount});
  }
  // A new payout object over a database without the test's rows.
  void fresh() {
    p.reset();
    for (const wchar_t* table : {L"plb_Skladnik", L"plb_SkladnikDefinicja", L"plb_SkladnikDefinicjaKlocek",
                                 L"plb_SkladnikAbsencja", L"kp_NaliczeniePotracenie"})
      exec(std::wstring(L"DELETE FROM ") + table);
    block_id = 0;
  }
  void keepZero(LONG id) { exec(L"UPDATE plb_Skladnik SET sp_WartoscZero = 1 WHERE sp_Id = " + std::to_wstring(id)); }
  // The caches loaded, the day table built, 20 work days.
  void ready() {
    ASSERT_EQ(load(), S_OK);
    workDays(20);
  }
  HRESULT pass(LONG n, const CalcStages& s = {}) {
    payout().SetPass(n == kPassTaxable ? kPassMemberTaxable : kPassMemberAfterTax);
    return EvaluateComponents(payout(), s, n);
  }
  // The data set holding the component's row; 0 for none.
  LONG setOf(LONG id) {
    for (LONG set : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane, kSetSkladnikiTyp2}) {
      ComPtr<db::Recordset> rs;
      EXPECT_EQ(payout().TryGetRecordset(set, rs), S_OK);
      if (rs && FindInRs(rs.get(), L"wyps_IdSkladnika", Variant(int32_t{id})) == S_OK) return set;
    }
    return 0;
  }
  // The row's final value, or -1 zł when the component has no row.
  CY finalOf(LONG id) {
    const LONG set = setOf(id);
    return set ? column(set, id, L"wyps_WartoscFin") : Zl(-1);
  }
  LONG longColumn(const wchar_t* name) {
    LONG v = -99;
    EXPECT_EQ(payout().GetFieldLong(name, &v, kSetWyplata), S_OK) << name;
    return v;
  }
};

TEST_F(Passes, EachComponentIsEvaluatedInThePassOfItsTaxableFlagAndSkippedTypesNever) {
  struct Case {
    Component c;
    LONG afterTaxable, afterNonTaxable;  // the data set of its row after each pass
  };
  const Case cases[] = {
      {{901, L"Opodatkowany"}, kSetSkladnikiOpodatkowane, kSetSkladnikiOpodatkowane},
      {{902, L"Nieopodatkowany", 0, 0, 0, 0, false}, 0, kSetSkladnikiNieopodatkowane},
      {{903, L"Parametr opodatkowany", 0, 2}, kSetSkladnikiTyp2, kSetSkladnikiTyp2},
      {{904, L"Parametr nieopodatkowany", 0, 2, 0, 0, false}, 0, kSetSkladnikiTyp2},
      {{905, L"Nadgodziny z definicją", 17}, kSetSkladnikiOpodatkowane, kSetSkladnikiOpodatkowane},
      {{906, L"Akord", 20}, 0, 0},
      {{907, L"Uzupełnienie", 11}, 0, 0},
      {{908, L"Prowizja", 21}, 0, 0},
      {{909, L"Ewidencyjne", 22, 0, 0, 0, false}, 0, 0},
      {{910, L"Komornicze", 24, 1, 0, 0, false}, 0, 0},
      {{911, L"PPE", 7, 2, 0, 0, false}, 0, 0},
      {{912, L"Automatyczne", 6, 1, 0, 0, false}, 0, 0},
  };
  for (const Case& c : cases) fixed(c.c, L"100");
  ready();
  ASSERT_EQ(pass(kPassTaxable), S_OK);
  for (const Case& c : cases) EXPECT_EQ(setOf(c.c.id), c.afterTaxable) << c.c.id;
  ASSERT_EQ(pass(kPassNonTaxable), S_OK);
  for (const Case& c : cases) EXPECT_EQ(setOf(c.c.id), c.afterNonTaxable) << c.c.id;
  EXPECT_EQ(finalOf(902).int64, Zl(100).int64);
}

TEST_F(Passes, TheTypeTableNamesTheTwentySevenTypes) {
  EXPECT_STREQ(ComponentTypeName(0), L"zwykły");
  EXPECT_STREQ(ComponentTypeName(17), L"dodatek za godziny nadliczbowe");
  EXPECT_STREQ(ComponentTypeName(26), L"podwyższenie zasiłku macierzyńskiego");
  EXPECT_EQ(ComponentTypeName(-1), nullptr);
  EXPECT_EQ(ComponentTypeName(27), nullptr);
  std::vector<LONG> skipped;
  for (LONG t = 0; t < kComponentTypeCount; ++t)
    if (IsComponentTypeSkippedInPass(t)) skipped.push_back(t);
  EXPECT_EQ(skipped, (std::vector<LONG>{6, 7, 11, 20, 21, 22, 24}));
}

TEST_F(Passes, SpecialStepsRunAroundTheLoopInTheirOrderAndNotInTheCalculator) {
  struct Case {
    const char* what;
    LONG pass;
    bool calculator;
    std::string failing;  // the step that fails with E_UNEXPECTED
    std::string offStep;  // the step that answers S_FALSE
    HRESULT result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"taxable pass", kPassTaxable, false, "", "", S_OK,
       {"split", "settle", "sickbase-", "sickbase+", "overtime", "sickness", "topup"}},
      {"a step switched off goes on", kPassTaxable, false, "", "settle", S_OK,
       {"split", "settle", "sickbase-", "sickbase+", "overtime", "sickness", "topup"}},
      {"a failing step before the loop ends the pass", kPassTaxable, false, "split", "", E_UNEXPECTED, {"split"}},
      {"a failing step after the loop ends the pass", kPassTaxable, false, "overtime", "", E_UNEXPECTED,
       {"split", "settle", "sickbase-", "sickbase+", "overtime"}},
      {"non-taxable pass", kPassNonTaxable, false, "", "", S_OK, {"bailiff", "maternity"}},
      {"calculator, taxable", kPassTaxable, true, "", "", S_OK, {}},
      {"calculator, non-taxable", kPassNonTaxable, true, "", "", S_OK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    fixed({901, L"Zwykły"}, L"100");
    fixed({902, L"Zwykły nieopodatkowany", 0, 0, 0, 0, false}, L"100");
    ready();
    if (c.calculator) payout().put_EditMode(wemKalkulatorPlacowy);
    std::vector<std::string> calls;
    const auto step = [&](std::string name) {
      return [&, name]() -> HRESULT {
        std::string shown = name;
        if (name == "sickbase") shown += setOf(901) ? "+" : "-";
        calls.push_back(shown);
        if (name == c.failing) return E_UNEXPECTED;
        return name == c.offStep ? S_FALSE : S_OK;
      };
    };
    CalcStages s;
    s.SplitPensionSchemeContribution = step("split");
    s.SettleRecordedComponents = step("settle");
    s.CalcSickPayBaseAmount = step("sickbase");
    s.AddOvertimeSupplements = step("overtime");
    s.AddSicknessAndAbsencePay = step("sickness");
    s.TopUpToMinimumWage = step("topup");
    s.SettleBailiffDeductions = step("bailiff");
    s.IncreaseMaternityAllowance = step("maternity");
    EXPECT_EQ(pass(c.pass, s), c.result);
    EXPECT_EQ(calls, c.calls);
    // The day statistics close a taxable pass that ran its steps.
    const bool statistics = c.pass == kPassTaxable && !c.calculator && c.result == S_OK;
    EXPECT_EQ(longColumn(L"wyp_StatDniMiesiaca"), statistics ? 31 : 0);
    EXPECT_EQ(setOf(c.pass == kPassTaxable ? 901 : 902) != 0, c.failing != "split");
  }
}

TEST_F(Passes, FailingDefinitionsWarnAndAddAMessageLineEachWhileOtherFailuresEndThePass) {
  using Tok = std::tuple<LONG, std::wstring, LONG, std::wstring>;
  const std::vector<Tok> byZero = {{2, L"2", 0, L""}, {3, L"NULL", 3, L""}, {2, L"0", 0, L""}};
  add({921, L"Pierwszy zły"});
  define({1, 921, 1, 1, L"NULL", L"NULL"});
  blocks(1, byZero);
  fixed({922, L"Dobry"}, L"100");
  add({923, L"Drugi zły"});
  define({3, 923, 1, 1, L"NULL", L"NULL"});
  blocks(3, byZero);
  ready();
  EXPECT_EQ(pass(kPassTaxable), S_OK);
  EXPECT_TRUE(payout().CalcWarning());
  EXPECT_EQ(payout().m_strCalcMessages, L"Błąd wyliczania składnika Pierwszy zły\nBłąd wyliczania składnika Drugi zły");
  EXPECT_EQ(finalOf(922).int64, Zl(100).int64);

  // Two operands in a row are no definition error: the pass ends.
  fresh();
  add({924, L"Zepsuty"});
  define({4, 924, 1, 1, L"NULL", L"NULL"});
  blocks(4, {{2, L"2", 0, L""}, {2, L"3", 0, L""}});
  fixed({925, L"Po zepsutym"}, L"100");
  ready();
  EXPECT_EQ(pass(kPassTaxable), E_FAIL);
  EXPECT_FALSE(payout().CalcWarning());
  EXPECT_EQ(setOf(925), 0);
}

// The pension-scheme contribution (type 7) split at the limit of 17.5 % of
// the average basic pay (slot 15).
TEST_F(Passes, ThePensionSchemeContributionIsSplitAtTheLimit) {
  struct Case {
    const wchar_t* contribution;
    CY averagePay;
    CY taxed, exempt, deducted;  // types 9, 8, 10; -1 zł: no row
  };
  const Case cases[] = {
      {L"1400", Zl(8000), Zl(1400), Zl(-1), Zl(1400)},            // at the limit
      {L"1500", Zl(8000), Zl(1400), Zl(100), Zl(1500)},           // above it
      {L"1000", Zl(8000), Zl(1000), Zl(-1), Zl(1000)},            // below it
      {L"2000", Zl(8000, 33), Zl(1400, 6), Zl(599, 94), Zl(2000)},  // 1400.05775 rounds to 1400.06
      {L"0", Zl(8000), Zl(0), Zl(-1), Zl(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.contribution << " of " << c.averagePay.int64);
    fresh();
    fixed({930, L"Składka PPE", 7, 2, 0, 0, false}, c.contribution);
    add({931, L"PPE zwolniona", 8, 0, 0, 0, false});
    add({932, L"PPE opodatkowana", 9});
    add({933, L"PPE potrącenie", 10, 1, 0, 0, false});
    ready();
    payout().SetPass(kPassMemberTaxable);
    payout().SetRegister(slot::kAverageBasicPay, c.averagePay, kGenRegister);
    ASSERT_EQ(SplitPensionSchemeContribution(payout()), S_OK);
    EXPECT_EQ(setOf(930), kSetSkladnikiTyp2);
    EXPECT_EQ(finalOf(932).int64, c.taxed.int64);
    EXPECT_EQ(finalOf(931).int64, c.exempt.int64);
    EXPECT_EQ(finalOf(933).int64, c.deducted.int64);
    EXPECT_EQ(setOf(932), kSetSkladnikiOpodatkowane);
    EXPECT_EQ(setOf(933), kSetSkladnikiNieopodatkowane);
    // Every row carries the contribution's nominal value.
    const CY nominal = column(kSetSkladnikiTyp2, 930, L"wyps_WartoscNom");
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, 932, L"wyps_WartoscNom").int64, nominal.int64);
    EXPECT_EQ(column(kSetSkladnikiNieopodatkowane, 933, L"wyps_WartoscNom").int64, nominal.int64);
  }
}

TEST_F(Passes, ASplitWithoutTheTypesToWriteFails) {
  fixed({930, L"Składka PPE", 7, 2, 0, 0, false}, L"100");
  ready();
  payout().SetPass(kPassMemberTaxable);
  EXPECT_TRUE(FAILED(SplitPensionSchemeContribution(payout())));
}

TEST_F(Passes, TheCleanUpRemovesAllZeroRowsOnlyOfComponentsMarkedSo) {
  fixed({930, L"Składka PPE", 7, 2, 0, 0, false}, L"0");
  add({932, L"PPE opodatkowana", 9});
  add({933, L"PPE potrącenie", 10, 1, 0, 0, false});
  fixed({934, L"Zero bez znacznika"}, L"0");
  fixed({935, L"Niezerowy ze znacznikiem"}, L"10");
  for (LONG id : {930, 932, 935}) keepZero(id);
  ready();
  payout().SetPass(kPassMemberTaxable);
  ASSERT_EQ(SplitPensionSchemeContribution(payout()), S_OK);
  ASSERT_EQ(pass(kPassTaxable), S_OK);
  ASSERT_EQ(pass(kPassNonTaxable), S_OK);
  EXPECT_EQ(setOf(932), 0);                             // zero, marked: removed
  EXPECT_EQ(setOf(933), kSetSkladnikiNieopodatkowane);  // zero, not marked
  EXPECT_EQ(setOf(934), kSetSkladnikiOpodatkowane);     // zero, not marked
  EXPECT_EQ(setOf(935), kSetSkladnikiOpodatkowane);     // marked, not zero
  EXPECT_EQ(setOf(930), kSetSkladnikiTyp2);             // parameters stay
}

class SettlementRecords : public Passes {
 protected:
  void record(LONG id, LONG employee, LONG kind, const wchar_t* date, const wchar_t* amount, LONG component = 0) {
    exec(L"INSERT INTO kp_NaliczeniePotracenie (nalp_Id, nalp_IdPracownika, nalp_IdSkladnika, nalp_Rodzaj, nalp_Data, "
         L"nalp_Kwota) VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(employee) + L", " +
         (component ? std::to_wstring(component) : L"NULL") + L", " + std::to_wstring(kind) + L", '" + date + L"', " +
         amount + L")");
  }
};

TEST_F(SettlementRecords, RecordsOfTheSwitchedKindsBecomeRowsOfTheirComponents) {
  struct Case {
    const char* what;
    bool piecework, commissions, charges;
    HRESULT result;
    CY piece, commission, charge, raise;  // -1 zł: no row
    std::vector<int64_t> maternity;
  };
  const Case cases[] = {
      {"all", true, true, true, S_OK, Zl(400), Zl(80), Zl(120), Zl(300), {Zl(300).int64}},
      {"none", false, false, false, S_FALSE, Zl(-1), Zl(-1), Zl(-1), Zl(-1), {}},
      {"piecework", true, false, false, S_OK, Zl(400), Zl(-1), Zl(-1), Zl(-1), {}},
      {"commissions and charges", false, true, true, S_OK, Zl(-1), Zl(80), Zl(120), Zl(300), {Zl(300).int64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    add({940, L"Akord", 20});
    add({941, L"Prowizja", 21});
    add({942, L"Naliczenie ewidencyjne", 22, 0, 0, 0, false});
    add({50, L"Podwyższenie zasiłku macierzyńskiego", 26});
    record(1, 7, 1, L"2024-05-10", L"250");
    record(2, 7, 1, L"2024-04-28", L"150");
    record(3, 7, 2, L"2024-05-12", L"80");
    record(4, 7, 0, L"2024-05-15", L"120", 942);
    record(5, 7, 0, L"2024-05-20", L"300", 50);
    record(6, 7, 1, L"2024-06-05", L"999");  // after the period
    record(7, 8, 1, L"2024-05-05", L"777");  // another employee's
    ready();
    payout().SetRegisterBool(slot::kSettlePiecework, c.piecework, kGenRegister);
    payout().SetRegisterBool(slot::kSettleCommissions, c.commissions, kGenRegister);
    payout().SetRegisterBool(slot::kSettleChargesDeductions, c.charges, kGenRegister);
    std::vector<int64_t> maternity;
    EXPECT_EQ(SettleRecordedComponents(payout(), [&](CY a) { return maternity.push_back(a.int64), S_OK; }), c.result);
    EXPECT_EQ(finalOf(940).int64, c.piece.int64);
    EXPECT_EQ(finalOf(941).int64, c.commission.int64);
    EXPECT_EQ(finalOf(942).int64, c.charge.int64);
    EXPECT_EQ(finalOf(50).int64, c.raise.int64);
    EXPECT_EQ(maternity, c.maternity);
    if (c.charges) EXPECT_EQ(setOf(942), kSetSkladnikiNieopodatkowane);
  }
  // A charge of component 50 with nothing to take its maternity base fails.
  fresh();
  add({50, L"Podwyższenie zasiłku macierzyńskiego", 26});
  record(1, 7, 0, L"2024-05-20", L"300", 50);
  ready();
  payout().SetRegisterBool(slot::kSettleChargesDeductions, 1, kGenRegister);
  EXPECT_EQ(SettleRecordedComponents(payout(), {}), E_NOTIMPL);
}

// The supplements a time evaluation of the test gives.
class FixedSupplements final : public TimeEvaluation {
 public:
  FixedSupplements(CY o, CY m, HRESULT hr) : o_(o), m_(m), hr_(hr) {}
  HRESULT CalcOvertimeSupplements(CCoWyplataPQV&, CY* o, CY* m) override {
    *o = o_;
    *m = m_;
    return hr_;
  }

 private:
  CY o_, m_;
  HRESULT hr_;
};

TEST_F(Passes, OvertimeAndNightSupplementsGoToTheirComponentsWithTheWorkingTimeComment) {
  struct Case {
    const char* what;
    CY overtime, night, unscaled;
    HRESULT calc, result;
    CY type17, type18;  // -1 zł: no row
    bool comment;
  };
  const Case cases[] = {
      {"overtime only", Zl(123, 45), Zl(0), Zl(0), S_OK, S_OK, Zl(123, 45), Zl(-1), false},
      {"night, scaled", Zl(0), Zl(50), Zl(100), S_OK, S_OK, Zl(-1), Zl(50), true},
      {"night, not scaled", Zl(10), Zl(50), Zl(0), S_OK, S_OK, Zl(10), Zl(50), false},
      {"none", Zl(0), Zl(0), Zl(100), S_OK, S_OK, Zl(-1), Zl(-1), false},
      {"a failing evaluation", Zl(10), Zl(50), Zl(0), E_UNEXPECTED, E_UNEXPECTED, Zl(-1), Zl(-1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    add({950, L"Nadgodziny", 17});
    add({951, L"Nocne", 18});
    ready();
    payout().SetTimeEvaluation(std::make_unique<FixedSupplements>(c.overtime, c.night, c.calc));
    payout().SetRegister(slot::kNightSupplementUnscaled, c.unscaled, kGenRegister);
    EXPECT_EQ(AddOvertimeSupplements(payout()), c.result);
    EXPECT_EQ(finalOf(950).int64, c.type17.int64);
    EXPECT_EQ(finalOf(951).int64, c.type18.int64);
    const auto& comments = payout().ComponentComments();
    ASSERT_EQ(comments.size(), c.comment ? 1u : 0u);
    if (!c.comment) continue;
    EXPECT_EQ(comments[0].componentId, 951);
    EXPECT_EQ(comments[0].text, L"Wartość dodatku została wyliczona z uwzględnieniem wymiaru zatrudnienia. Wartość bez "
                                L"uwzględnienia wymiaru:");
    EXPECT_TRUE(comments[0].title.empty());
    ASSERT_EQ(comments[0].value.vt, VT_CY);
    EXPECT_EQ(comments[0].value.cyVal.int64, c.unscaled.int64);
  }
  // Without a time evaluation of its own the payout has no supplements.
  fresh();
  ready();
  EXPECT_EQ(AddOvertimeSupplements(payout()), S_OK);
  // A supplement with no component of its type fails.
  payout().SetTimeEvaluation(std::make_unique<FixedSupplements>(Zl(1), Zl(0), S_OK));
  EXPECT_TRUE(FAILED(AddOvertimeSupplements(payout())));
}

TEST_F(Passes, DayStatisticsCountTheDayTypesAndCopyTheTimeSlots) {
  ready();
  DayTable& days = payout().GenerationDays();
  days[0] = AbsenceDay(480, 0);
  days[1] = AbsenceDay(480, 0);
  days[2] = AbsenceDay(480, 1);
  days[3] = AbsenceDay(0, 1);  // a leave day without hours does not count
  days[4] = AbsenceDay(0, 4);  // an unpaid day counts without hours
  days[5] = AbsenceDay(240, 11);
  days[6] = AbsenceDay(480, 9);
  days[30] = AbsenceDay(480, 13);  // beyond the valid records
  setSlot(slot::kCalendarDays, 30);
  const std::pair<LONG, LONG> slots[] = {{83, 20}, {194, 18}, {82, 9600}, {195, 8640}, {183, 600}, {203, 120},
                                         {204, 480}, {240, 60}, {241, 30}, {184, 90}, {185, 60}, {186, 45},
                                         {187, 180}, {182, 300}};
  for (auto [s, v] : slots) setSlot(s, v);
  ASSERT_EQ(payout().PutFieldLong(L"wyp_StatDniDoPodstChorWyplKoryg", 7, kSetWyplata), S_OK);
  ASSERT_EQ(CalcDayStatistics(payout()), S_OK);
  const std::pair<const wchar_t*, LONG> expected[] = {
      {L"wyp_StatDniChoroby", 2}, {L"wyp_StatDniUrlWyp", 1}, {L"wyp_StatDniUrlBezpl", 1},
      {L"wyp_StatDniNieobUspPl", 1}, {L"wyp_StatDniNieobNieusp", 1}, {L"wyp_StatDniSluzby", 0},
      {L"wyp_StatDniUrlMac", 0}, {L"wyp_StatDniMiesiaca", 31}, {L"wyp_StatDniDoPrzepr", 20},
      {L"wyp_StatDniPrzepr", 18}, {L"wyp_StatGodzDoPrzepr", 9600}, {L"wyp_StatGodzPrzepr", 8640},
      {L"wyp_StatGodzNadlDoWypl", 600}, {L"wyp_StatGodzNadlDoWyplPierwsze", 120},
      {L"wyp_StatGodzNadlDoWyplKolejne", 480}, {L"wyp_StatGodzNadlDniWolne", 60},
      {L"wyp_StatGodzNadlDniSwiateczne", 30}, {L"wyp_StatGodzNadlNoc", 90}, {L"wyp_StatGodzNadlDoRozl", 60},
      {L"wyp_StatGodzAbsDoPotr", 45}, {L"wyp_StatGodzAbsDoRozl", 180}, {L"wyp_StatGodzNoc", 300},
      // more absence than overtime to settle: a negative balance
      {L"wyp_StatGodzBilansDoRozl", -120},
      // no corrected payouts: the stored value stays
      {L"wyp_StatDniDoPodstChorWyplKoryg", 7},
  };
  for (auto [name, value] : expected) EXPECT_EQ(longColumn(name), value) << name;

  // A payout that corrects earlier ones: their sickness, maternity and care
  // days, summed over the corrected payouts; their other days do not count.
  payout().SetRegisterBool(slot::kCorrectsEarlierPayouts, 1, kGenRegister);
  WYPL_KORYGOWANE_INFO a, b;
  a.dayCounts[kDaySickness] = 5, a.dayCounts[kDayHolidayLeave] = 3, a.dayCounts[kDayCare] = 2;
  b.dayCounts[kDaySickness] = 4, b.dayCounts[kDayMaternity] = 1, b.dayCounts[9] = 6;
  payout().Generation().corrected = {a, b};
  ASSERT_EQ(CalcDayStatistics(payout()), S_OK);
  EXPECT_EQ(longColumn(L"wyp_StatDniDoPodstChorWyplKoryg"), 12);
}

TEST_F(Passes, DayCountersOverTheValidRecords) {
  ready();
  DayTable& days = payout().GenerationDays();
  days = DayTable{};
  days[0] = AbsenceDay(480, 1);
  days[0].leaveSubKind = 3;
  days[1] = AbsenceDay(240, 5);
  days[2] = AbsenceDay(480, 0);
  days[2].otherHours = 60;
  days[3].otherHours = 30;  // no absence
  days[4] = AbsenceDay(480, 9);
  days[4].otherHours = 15;
  days[5] = AbsenceDay(120, 1);
  days[9] = AbsenceDay(480, 2);  // beyond the valid records
  setSlot(slot::kCalendarDays, 9);

  LONG hours = -1;
  bool benefit = false;
  SumDayHours(payout(), &hours, &benefit);
  EXPECT_EQ(hours, 480 + 240 + 120);
  EXPECT_TRUE(benefit);

  LONG leave = 100, other = 10, otherDays = 1;
  bool onDemand = false, otherLeave = false;
  SumLeaveAndOtherHours(payout(), &leave, &other, &onDemand, &otherLeave, &otherDays);
  EXPECT_EQ(leave, 100 + 840);
  EXPECT_EQ(other, 10 + 60 + 30 + 15);
  EXPECT_EQ(otherDays, 1 + 2);
  EXPECT_TRUE(onDemand);
  EXPECT_TRUE(otherLeave);

  // The flag counters walk all 31 records of the block asked.
  days[0].dayFlag = 1;
  days[3].dayFlag = 1;  // no hours
  days[30].dayFlag = 1;
  days[30].hours = 480;
  EXPECT_EQ(payout().CountDaysWithFlag(true, 0), 3);
  EXPECT_EQ(payout().CountDaysWithFlag(true, 1), 2);
  EXPECT_EQ(payout().CountDaysWithFlag(true, 2), 0);
  EXPECT_EQ(payout().CountDaysWithFlag(false, 0), 0);
}

TEST_F(Passes, AWholeMonthPeriodRunsFromTheFirstToTheLengthOfTheStartsMonth) {
  struct Case {
    DATE start, end;
    bool startValid, endValid, whole;
  };
  const Case cases[] = {
      {Day(2024, 5, 1), Day(2024, 5, 31), true, true, true},
      {Day(2024, 5, 2), Day(2024, 5, 31), true, true, false},
      {Day(2024, 5, 1), Day(2024, 5, 30), true, true, false},
      {Day(2024, 2, 1), Day(2024, 2, 29), true, true, true},
      {Day(2024, 2, 1), Day(2024, 3, 29), true, true, true},  // the end's month is not compared
      {Day(2024, 5, 1), Day(2024, 5, 31), false, true, false},
      {Day(2024, 5, 1), Day(2024, 5, 31), true, false, false},
  };
  for (const Case& c : cases) {
    auto& k = payout().PayoutKeys();
    k.periodStart = c.start;
    k.periodEnd = c.end;
    k.periodStartValid = c.startValid;
    k.periodEndValid = c.endValid;
    EXPECT_EQ(IsWholeMonthPeriod(payout()), c.whole) << c.start << " " << c.end;
  }
}

}  // namespace
}  // namespace payout::testing
