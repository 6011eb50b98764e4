/*
 * Tests the settlement of corrected payouts on a small database with one earlier payout, using a
 * scripted CorrectionTime in place of the time-based evaluation. The fixture seeds the rows, and
 * ready() builds the corrected record and opens the recordsets that correct() passes to
 * CorrectComponent. Most tests call the single steps directly and set currentCorrected themselves,
 * as PrepareComponentPass would. They check the amounts, when a row is written, the comments, the
 * day counts and work time, the benefit groups by year, and the refusal without a CorrectionTime.
 */
#include "payroll/payout/corrections.h"

#include <gtest/gtest.h>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/rows_testing.h"
#include "payroll/payout/slots.h"

namespace payout::testing {
namespace {

// These are sp_Id values. SetUp gives the component kParameter kind 2, which exempts it from the
// empty check.
constexpr LONG kSalary = 1, kParameter = 2, kOther = 3;

// Reductions of a recomputation as the time-based evaluation leaves them:
// every day with a definition has its final value, and the absence days
// their changes.
class ScriptedTime final : public CorrectionTime {
 public:
  // Changes to one day's entry in set A. The fields not listed here keep what the entry already
  // holds.
  struct Change {
    LONG day;
    CY valueInc, valueDec, emReDec, chWyDec;
  };
  CCoWyplataPQV* w = nullptr;
  // Nominal value given to each day with a definition; it determines the average that limits
  // reductions.
  CY dayValue{};
  std::vector<Change> changes;
  std::vector<std::wstring> calls;
  // Indexed by the mode of CountPeriodWorkTime, 1 recomputed and 2 as paid; element 0 only fills
  // the gap.
  LONG days[3] = {}, minutes[3] = {};

  HRESULT SetCorrectionMode(bool on, db::Recordset*, db::Recordset*) override {
    calls.push_back(on ? L"on" : L"off");
    return S_OK;
  }
  HRESULT PrepareCorrectionPeriod(DATE, DATE, DATE, DATE) override { return S_OK; }
  // Runs after CorrectComponent has marked the period's days, so days 1 to 30 get the nominal
  // value and day 31, with id 0, does not. That gives 3,000.00 over 30 days, an average of 100.00.
  HRESULT ApplyAbsenceReductions(LONG id, db::Recordset*, db::Recordset*, DATE, DATE, DATE, DATE) override {
    for (LONG d = 1; d <= kDaysInTable; ++d) {
      SPD_INFO* e = w->DefinitionSetA().Entry(id, d);
      if (e && e->definitionId != 0) e->nominal = dayValue;
    }
    for (const Change& c : changes) {
      SPD_INFO* e = w->DefinitionSetA().Entry(id, c.day);
      // A scripted day without an entry fails the call, so a wrongly set up case shows up instead
      // of passing unchanged.
      if (!e) return E_FAIL;
      e->valueInc = c.valueInc, e->valueDec = c.valueDec, e->emReDec = c.emReDec, e->chWyDec = c.chWyDec;
    }
    return S_OK;
  }
  HRESULT CountPeriodWorkTime(LONG mode, LONG* d, LONG* m) override {
    *d = days[mode], *m = minutes[mode];
    return S_OK;
  }
  HRESULT CalcSickPayBaseAmount(LONG) override { return S_OK; }
  HRESULT AddSicknessAndAbsencePay(LONG) override { return S_OK; }
  void SetNegation(bool) override {}
};

// Payout 10 settles payout 11 of April 2024 on list "L/4", which paid
// 3,100.00 of salary (a day's value 100.00).
class Corrections : public PayoutRows {
 protected:
  void SetUp() override {
    PayoutRows::SetUp();
    add({kSalary, L"Pensja"});
    add({kParameter, L"Parametr", 0, 2});
    add({kOther, L"Dodatek"});
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty, lp_Numer) VALUES "
         L"(2, '2024-04-01', '2024-04-30', N'L/4')");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (11, 2, 70)");
    // The third component was paid zero, and the second is of type 2, so one payout covers the
    // ordinary, parameter and zero cases.
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Opodatkowany, "
         L"wyps_WartoscNom, wyps_WartoscFin) VALUES (600, 11, 1, 0, 1, 3100, 3100), (601, 11, 2, 2, 1, 7, 7), "
         L"(602, 11, 3, 0, 1, 0, 0)");
  }
  // The record of payout 11 over April 1-30, the earlier payout's sets.
  CCoWyplataPQV& ready() {
    // May be called again within a test: it replaces the list of corrected records and reopens the
    // recordsets, but does not clear set A.
    CCoWyplataPQV& w = payout();
    fill(w.ComponentCache(), L"SELECT * FROM plb_Skladnik");
    w.SetRegisterBool(slot::kCorrectsEarlierPayouts, 1, kGenRegister);
    WYPL_KORYGOWANE_INFO k;
    k.payoutId = 11;
    k.contractId = 70;
    k.periodStart = Day(2024, 4, 1);
    k.periodEnd = Day(2024, 4, 30);
    k.periodStartValid = k.periodEndValid = true;
    k.name = L"L/4";
    w.Generation().corrected = {k};
    // correct() bypasses PrepareComponentPass, so the index Current relies on has to be set here.
    w.Generation().currentCorrected = 0;
    // The join puts the wyps_ and sp_ fields in one record, as the settlement reads both sp_Id and
    // wyps_WartoscFin from its rows.
    rows = open(L"SELECT * FROM plb_WyplataSkladnik INNER JOIN plb_Skladnik ON wyps_IdSkladnika=sp_Id WHERE "
                L"wyps_IdWyplaty=11 ORDER BY wyps_Id");
    components = open(L"SELECT * FROM plb_Skladnik ORDER BY sp_Id");
    definitions = open(L"SELECT * FROM plb_SkladnikDefinicja");
    absences = open(L"SELECT * FROM plb_SkladnikAbsencja");
    time.w = &w;
    time.dayValue = Zl(100);
    return w;
  }
  // Returns a copy of the query result, so later SQL changes are not seen until the test opens the
  // recordset again. Records are copied only when there are some.
  ComPtr<db::Recordset> open(const std::wstring& sql) {
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    EXPECT_EQ(OpenRS(connection.get(), rs.get(), sql), S_OK);
    ComPtr<db::Recordset> copy = db::Recordset::Create();
    EXPECT_EQ(ExCopyRsStructure(rs.get(), copy.get()), S_OK);
    if (!rs->EndOfFile()) EXPECT_EQ(ExCopyRsRecords(rs.get(), copy.get()), S_OK);
    return copy;
  }
  // Places rows on the component first, because CorrectComponent takes the amount paid from the
  // current record.
  HRESULT correct(LONG component) {
    EXPECT_EQ(FindInRs(rows.get(), L"wyps_IdSkladnika", Variant(int32_t{component})), S_OK);
    return CorrectComponent(payout(), time, component, rows.get(), components.get(), definitions.get(),
                            absences.get());
  }
  // On a match the recordset is left on the row found, which lets a test delete it right
  // afterwards.
  bool hasRow(LONG set, LONG component) {
    return FindInRs(payout().GetRecordset(set).get(), L"wyps_IdSkladnika", Variant(int32_t{component})) == S_OK;
  }
  std::vector<std::wstring> commentTexts() {
    std::vector<std::wstring> out;
    for (const KOMENTARZ_SP& c : payout().ComponentComments()) out.push_back(c.text);
    return out;
  }

  ComPtr<db::Recordset> rows, components, definitions, absences;
  ScriptedTime time;
};

// The average day is 100.00 in each case. The second case nets the value to 40 - 90 = -50 and
// leaves C at 0, as no Ch-Wy change is scripted. The third sums to -300 and is held at -100.
TEST_F(Corrections, ACorrectionRowHoldsTheRecomputedLessThePaid) {
  struct Case {
    const char* what;
    std::vector<ScriptedTime::Change> changes;
    CY V, E, C;
  } cases[] = {
      // a sickness day entered late: the day's value and bases are taken off
      {"one day less", {{10, Zl(0), Zl(100), Zl(100), Zl(100)}}, Zl(-100), Zl(-100), Zl(-100)},
      {"one less, part of one more", {{3, Zl(40), Zl(0), Zl(0), Zl(0)}, {10, Zl(0), Zl(90), Zl(90), Zl(0)}},
       Zl(-50), Zl(-90), Zl(0)},
      // more than a day's value is never taken back
      {"three days less", {{10, Zl(0), Zl(100), Zl(100), Zl(100)}, {11, Zl(0), Zl(100), Zl(100), Zl(100)},
       {12, Zl(0), Zl(100), Zl(100), Zl(100)}}, Zl(-100), Zl(-100), Zl(-100)},
  };
  for (const Case& c : cases) {
    payout().GetRecordset(kSetSkladnikiOpodatkowane);
    CCoWyplataPQV& w = ready();
    // Set A still holds the changes of the previous case, and the script only overwrites the days
    // it names, so the set has to be emptied.
    w.DefinitionSetA().Clear();
    time.changes = c.changes;
    ASSERT_EQ(correct(kSalary), S_OK) << c.what;
    // Every day of the corrected period took the value paid.
    EXPECT_EQ(w.DefinitionSetA().Entry(kSalary, 30)->computed.int64, Zl(3100).int64) << c.what;
    EXPECT_EQ(w.DefinitionSetA().Entry(kSalary, 30)->definitionId, -1) << c.what;
    // Day 31 has an entry but lies outside the period. Its id stays 0, which keeps it out of the
    // average.
    EXPECT_EQ(w.DefinitionSetA().Entry(kSalary, 31)->definitionId, 0) << c.what;
    // The correction goes into the final value only; the nominal value stays zero.
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, kSalary, L"wyps_WartoscNom").int64, 0) << c.what;
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, kSalary, L"wyps_WartoscFin").int64, c.V.int64) << c.what;
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, kSalary, L"wyps_KwotaEmRe").int64, c.E.int64) << c.what;
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, kSalary, L"wyps_KwotaChWy").int64, c.C.int64) << c.what;
    EXPECT_EQ(w.EvaluationState(L"Pensja"), kEvalNone) << c.what;
    // undo the row for the next case
    ASSERT_EQ(w.PutComponentAmounts(kSalary, kSetSkladnikiOpodatkowane, CY{0}, CY{-c.V.int64}, CY{0},
                                    CY{-c.E.int64}, CY{-c.C.int64}, CY{0},
                                    CY{-column(kSetSkladnikiOpodatkowane, kSalary, L"wyps_KwotaFEP").int64}),
              S_OK);
  }
}

TEST_F(Corrections, WhatIsWrittenForNoChangeOrNoMatchingDefinition) {
  ready();
  // A definition of the component whose id no day entry holds: nothing.
  exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ) VALUES (77, 3, 1, 0)");
  // The recordset is a copy made before the insert, so it must be opened again to contain
  // definition 77.
  definitions = open(L"SELECT * FROM plb_SkladnikDefinicja");
  // A definition exists, so the period is not filled with the paid amount, and no entry carries id
  // 77. Nothing takes the value and no row is written.
  EXPECT_EQ(correct(kOther), S_FALSE);
  EXPECT_FALSE(hasRow(kSetSkladnikiOpodatkowane, kOther));

  struct Case {
    LONG component;
    bool keepZero;
    HRESULT expected;
    LONG set;
  } cases[] = {
      {kSalary, false, S_OK, kSetSkladnikiOpodatkowane},  // a row of zeros
      {kSalary, true, S_FALSE, kSetSkladnikiOpodatkowane},
      {kParameter, true, S_OK, kSetSkladnikiTyp2},  // a parameter always
  };
  for (const Case& c : cases) {
    // Switches the flag for all components; the reopened copy below is what the settlement reads.
    exec(std::wstring(L"UPDATE plb_Skladnik SET sp_WartoscZero = ") + (c.keepZero ? L"1" : L"0"));
    components = open(L"SELECT * FROM plb_Skladnik ORDER BY sp_Id");
    payout().GetRecordset(c.set);
    // hasRow has just placed the recordset on the row, so Delete removes that one. Without this a
    // row left by an earlier case would hide an S_FALSE result.
    if (hasRow(c.set, c.component)) payout().GetRecordset(c.set)->Delete();
    // Without changes every difference is zero, so the outcome depends only on the flag and the
    // kind of component.
    time.changes.clear();
    EXPECT_EQ(correct(c.component), c.expected) << c.component << c.keepZero;
    EXPECT_EQ(hasRow(c.set, c.component), c.expected == S_OK) << c.component << c.keepZero;
  }
}

TEST_F(Corrections, TheCommentPairMarksTheCorrectedAndTheCorrectingRows) {
  CCoWyplataPQV& w = ready();
  time.changes = {{10, Zl(0), Zl(100), Zl(100), Zl(100)}};
  ASSERT_EQ(correct(kSalary), S_OK);
  const std::vector<std::wstring> described = {
      L"WYPŁATA KORYGOWANA L/4:",        L"- Wartość:",               L"- Podstawa ubezpieczenia Em-Re:",
      L"- Podstawa ubezpieczenia Ch-Wy:", L"- Kwota do chorobowego:", L"- Kwota do urlopowego:"};
  EXPECT_EQ(commentTexts(), described);
  // The heading carries an empty text as its value, while the five lines after it carry currency
  // amounts.
  EXPECT_EQ(w.ComponentComments()[0].value.vt, VT_BSTR);
  EXPECT_EQ(w.ComponentComments()[1].value.cyVal.int64, Zl(-100).int64);
  // The holiday pay line repeats the value of the correction, hence the same -100.00 as in the
  // second comment.
  EXPECT_EQ(w.ComponentComments()[5].value.cyVal.int64, Zl(-100).int64);

  // The evaluation of the new payout marks only a component corrected here.
  DescribeComponentCorrection(w, kOther, 1, Zl(5), Zl(0), Zl(0), Zl(0));
  // kOther has no comment from a correction, so mode 1 adds nothing and the count stays at six.
  EXPECT_EQ(w.ComponentComments().size(), 6u);
  DescribeComponentCorrection(w, kSalary, 1, Zl(3000), Zl(0), Zl(3000), Zl(3000));
  // Mode 1 adds its own heading and five amounts to the six comments already there.
  ASSERT_EQ(w.ComponentComments().size(), 12u);
  EXPECT_EQ(w.ComponentComments()[6].text, L"WYPŁATA KORYGUJĄCA:");
  EXPECT_EQ(w.ComponentComments()[7].value.cyVal.int64, Zl(3000).int64);
  // Without corrections nothing is described.
  w.SetRegisterBool(slot::kCorrectsEarlierPayouts, 0, kGenRegister);
  DescribeComponentCorrection(w, kSalary, 1, Zl(1), Zl(0), Zl(0), Zl(0));
  EXPECT_EQ(w.ComponentComments().size(), 12u);
}

TEST_F(Corrections, EachCorrectedPayoutKeepsItsOwnDayCounts) {
  CCoWyplataPQV& w = ready();
  // A copy, not a reference, since push_back may move the vector's elements.
  WYPL_KORYGOWANE_INFO second = w.Generation().corrected[0];
  second.payoutId = 12;
  w.Generation().corrected.push_back(second);
  // Limits counting to table indexes 0 to 29. The sickness entry at index 30 of the second record
  // therefore does not count, and its expected sickness is 1.
  w.SetRegisterLong(slot::kCalendarDays, 30, kCalcRegister);
  struct Record {
    std::vector<std::pair<LONG, PayoutDay>> days;
    LONG sickness, holiday;
  } records[] = {
      {{{4, AbsenceDay(480, kDaySickness)}, {5, AbsenceDay(480, kDaySickness)}, {8, AbsenceDay(480, kDayHolidayLeave)}},
       2, 1},
      // leave without hours is no leave day; past the month's days nothing counts
      {{{1, AbsenceDay(480, kDaySickness)}, {2, AbsenceDay(0, kDayHolidayLeave)}, {30, AbsenceDay(480, kDaySickness)}},
       1, 0},
  };
  for (LONG i = 0; i < 2; ++i) {
    w.Generation().currentCorrected = i;
    // The table is shared by the records, so the first record's days must be cleared before the
    // second is set up.
    w.CalculationDays().fill(PayoutDay{});
    for (const auto& [day, d] : records[i].days) w.CalculationDays()[static_cast<size_t>(day)] = d;
    // The first record has 20 days against 21 paid, a change of -1 day and -480 minutes. The
    // second has 19 against 21, giving -2 days and -960 minutes.
    time.days[1] = 20 - i, time.minutes[1] = 9600 - 480 * i;
    time.days[2] = 21, time.minutes[2] = 10080;
    StoreCorrectedDayCounts(w);
    ASSERT_EQ(AddCorrectedWorkTime(w, time), S_OK);
  }
  // Checked after both records are stored, so a result written to the wrong record would show.
  for (LONG i = 0; i < 2; ++i) {
    const WYPL_KORYGOWANE_INFO& k = w.Generation().corrected[static_cast<size_t>(i)];
    EXPECT_EQ(k.dayCounts[kDaySickness], records[i].sickness) << i;
    EXPECT_EQ(k.dayCounts[kDayHolidayLeave], records[i].holiday) << i;
    EXPECT_EQ(k.workDayChange, -1 - i) << i;
    EXPECT_EQ(k.workTimeChange, -480 - 480 * i) << i;
  }
  // The total over both records: 2 sickness days and 1.
  EXPECT_EQ(CountDaysOfKind(w, kDaySickness, true, false), 3);
  EXPECT_EQ(CountDaysOfKind(w, kDayHolidayLeave, true, false), 1);
  // Type 15 is one past the last stored count and gives 0 instead of reading outside the array.
  EXPECT_EQ(CountDaysOfKind(w, 15, true, false), 0);
}

// The sickness-benefit continuity handed to the time records when the
// payout is written: a row per run of corrected payouts ending in one year.
TEST_F(Corrections, BenefitContinuityGroupsTheCorrectedPayoutsByYear) {
  CCoWyplataPQV& w = ready();
  // Sets the payout's own year to 2026; the expected benefit days depend on which corrected
  // periods end in that year.
  w.PayoutKeys().periodEnd = Day(2026, 2, 28);
  w.PayoutKeys().periodEndValid = true;
  // benefit is the recomputed count and asPaid the count before. firstDay is a day of the month,
  // with 0 for none: 20 in a November 2025 period stands for 20 November 2025.
  const auto record = [](DATE from, DATE to, LONG benefit, LONG asPaid, LONG firstDay) {
    WYPL_KORYGOWANE_INFO k;
    k.periodStart = from, k.periodEnd = to;
    k.periodStartValid = k.periodEndValid = true;
    k.benefitDays = benefit, k.benefitDaysAsPaid = asPaid, k.firstBenefitDay = firstDay;
    return k;
  };
  struct Row {
    DATE from, to, firstBenefitDay;
    LONG days;
  };
  struct Case {
    const char* what;
    std::vector<WYPL_KORYGOWANE_INFO> corrected;
    std::vector<Row> rows;
    LONG benefitDays;  // of the payout's own 10
  } cases[] = {
      // none: no row, nothing read past the end
      {"none", {}, {}, 10},
      {"two years",
       {record(Day(2025, 11, 1), Day(2025, 11, 30), 4, 1, 20), record(Day(2025, 12, 1), Day(2025, 12, 31), 3, 3, 0),
        record(Day(2026, 1, 1), Day(2026, 1, 31), 2, 0, 5)},
       {{Day(2025, 11, 1), Day(2025, 12, 31), Day(2025, 11, 20), 7}, {Day(2026, 1, 1), Day(2026, 1, 31), Day(2026, 1, 5), 2}},
       // only the payout's own year gives back what the corrections added
       8},
      // the first record of a run with a first benefit day names it
      {"first day of the second",
       {record(Day(2026, 1, 1), Day(2026, 1, 31), 0, 0, 0), record(Day(2026, 2, 1), Day(2026, 2, 10), 6, 2, 3)},
       {{Day(2026, 1, 1), Day(2026, 2, 10), Day(2026, 2, 3), 6}},
       6},
  };
  for (const Case& c : cases) {
    w.Generation().corrected = c.corrected;
    ComPtr<db::Recordset> rows = db::Recordset::Create();
    ComPtr<db::Fields> f = rows->Fields();
    // The fields have to be appended before the recordset is opened, because it has no query to
    // take them from.
    for (const wchar_t* date : {L"DataOd", L"DataDo", L"PierDzienZas"}) f->Append(date, db::adDate, 8, db::adFldMayBeNull);
    for (const wchar_t* count : {L"LiczbaDniZas", L"LiczbaDniZasCiagloscPoprzRok"})
      f->Append(count, db::adInteger, 4, db::adFldMayBeNull);
    rows->Open();
    // Starts at the payout's own 10 days for every case; the call reduces it in place.
    LONG benefitDays = 10;
    w.AppendCorrectedBenefitGroups(rows.get(), &benefitDays);
    EXPECT_EQ(benefitDays, c.benefitDays) << c.what;
    ASSERT_EQ(rows->RecordCount(), static_cast<LONG>(c.rows.size())) << c.what;
    // With no rows expected there is no first record to move to.
    if (c.rows.empty()) continue;
    rows->MoveFirst();
    for (const Row& r : c.rows) {
      EXPECT_EQ(ReadRecordsetVariant(rows.get(), L"DataOd").to_date(), r.from) << c.what;
      EXPECT_EQ(ReadRecordsetVariant(rows.get(), L"DataDo").to_date(), r.to) << c.what;
      EXPECT_EQ(ReadRecordsetVariant(rows.get(), L"PierDzienZas").to_date(), r.firstBenefitDay) << c.what;
      EXPECT_EQ(ReadRecordsetLong(rows.get(), L"LiczbaDniZas"), r.days) << c.what;
      rows->MoveNext();
    }
  }
}

TEST_F(Corrections, APayoutWithCorrectionsIsNeverPaidWithoutThem) {
  // ready() does not hand the scripted time to the generation state, so the payout has no
  // CorrectionTime here.
  CCoWyplataPQV& w = ready();
  w.SetRegisterBool(slot::kCorrectsEarlierPayouts, 0, kGenRegister);
  // With the flag clear the call returns before it looks for a CorrectionTime, so its absence does
  // not matter.
  EXPECT_EQ(PrepareComponentPass(w), S_OK);
  w.SetRegisterBool(slot::kCorrectsEarlierPayouts, 1, kGenRegister);
  EXPECT_EQ(PrepareComponentPass(w), E_POINTER);
}

}  // namespace
}  // namespace payout::testing
