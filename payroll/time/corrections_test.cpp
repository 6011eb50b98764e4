// Earlier payouts reopened by time-record corrections, through the locks the
// payouts hold on their periods; the correction pass over a corrected
// payout's period.
#include <gtest/gtest.h>

#include "payroll/time/daycalc_testing.h"

namespace paytime::testing {
namespace {

using payout::kCalcRegister;
using payout::kGenRegister;

// Gives the tests one employee with a contract from December 2024, four earlier payouts with locks
// on their periods and a May payout over which the state runs. A test adds corrections, collects
// them, then compares the reopened payouts and register 199 with what the locks imply.
class Corrections : public DayCalcTest {
 protected:
  void SetUp() override {
    DayCalcTest::SetUp();
    employee = Employee();
    contract = Contract(employee, make_day(2024, 12, 1));
    // Payouts of January, February, 1 to 20 March and April, with their locks.
    PayoutData jan{contract, D(2025, 1, 1)};
    jan.paySet = 7;
    // Currency counts ten-thousandths, so this is 123.45. Like pay set 7, it is set for January
    // alone, which lets a test tell copied values from defaults.
    jan.holidayBase0 = CY{1234500};
    jan_ = AddPayout(jan);
    feb_ = AddPayout({contract, D(2025, 2, 1)});
    mar_ = AddPayout({contract, D(2025, 3, 1)});
    apr_ = AddPayout({contract, D(2025, 4, 1)});
    AddLock(employee, jan_, D(2025, 1, 1), D(2025, 1, 31));
    AddLock(employee, feb_, D(2025, 2, 1), D(2025, 2, 28));
    // This lock stops on the 20th, so 21 to 31 March lie under no lock; the case of 24 to 26 March
    // depends on that gap.
    AddLock(employee, mar_, D(2025, 3, 1), D(2025, 3, 20));
    AddLock(employee, apr_, D(2025, 4, 1), D(2025, 4, 30));
    // May gets no lock: it is the payout being calculated, not one that a correction could reopen.
    current_ = AddPayout({contract, D(2025, 5, 1)});
    UsePayout(current_, employee, contract, D(2024, 12, 1), D(2025, 5, 1), D(2025, 5, 1), D(2025, 5, 31));
  }
  // Keeps the order of the table, so a comparison with the result checks the order of the records
  // as well as their ids.
  std::vector<LONG> Corrected() {
    std::vector<LONG> ids;
    for (const CorrectedPayout& r : payout.tables.corrected) ids.push_back(r.payoutId);
    return ids;
  }

 public:
  // Public because the case table forms pointers such as &Corrections::jan_, and a derived test
  // class may not form those from protected members of its base.
  LONG employee = 0, contract = 0, jan_ = 0, feb_ = 0, mar_ = 0, apr_ = 0, current_ = 0;
};

// Both end days of a lock count as inside it, and a payout hit by two corrections is listed once.
// A correction of 18 March to 2 April meets the locks ending 20 March and starting 1 April, so it
// reopens both payouts.
TEST_F(Corrections, EachCorrectionReopensEveryPayoutWhosePeriodItOverlaps) {
  struct Case {
    const char* what;
    std::vector<std::pair<DATE, DATE>> corrections;
    std::vector<LONG Corrections::*> expected;
  };
  const Case cases[] = {
      {"on a lock's last day", {{D(2025, 1, 31), D(2025, 1, 31)}}, {&Corrections::jan_}},
      {"on a lock's first day", {{D(2025, 2, 1), D(2025, 2, 1)}}, {&Corrections::feb_}},
      {"two in one lock", {{D(2025, 2, 3), D(2025, 2, 3)}, {D(2025, 2, 10), D(2025, 2, 11)}}, {&Corrections::feb_}},
      {"between two locks", {{D(2025, 3, 24), D(2025, 3, 26)}}, {}},
      {"across two locks", {{D(2025, 3, 18), D(2025, 4, 2)}}, {&Corrections::mar_, &Corrections::apr_}},
      {"in the first and the last lock",
       {{D(2025, 1, 5), D(2025, 1, 5)}, {D(2025, 4, 7), D(2025, 4, 7)}},
       {&Corrections::jan_, &Corrections::apr_}},
  };
  for (const Case& k : cases) {
    // Removes the previous case's corrections. The payout and its tables live on through the loop,
    // so the case that expects nothing also proves that collecting clears the earlier result.
    Exec(L"DELETE FROM ecp__Zapis");
    for (const auto& [from, to] : k.corrections) AddCorrection(employee, from, to);
    std::vector<LONG> expected;
    for (auto m : k.expected) expected.push_back(this->*m);
    DayCalcState state(payout);
    ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK) << k.what;
    EXPECT_EQ(Corrected(), expected) << k.what;
    // Register 199 is the mark that something was reopened: 1 for one payout or several, 0 for
    // none.
    EXPECT_EQ(Reg(199), expected.empty() ? 0 : 1) << k.what;
  }
}

// A correction reaching into a month whose payout was generated with it
// among the time records was paid there: only the months before reopen.
TEST_F(Corrections, APayoutThatPaidACorrectionsDaysIsNotReopenedByIt) {
  AddCorrection(employee, D(2025, 3, 18), D(2025, 4, 2), false, apr_);
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  EXPECT_EQ(Corrected(), std::vector<LONG>{mar_});
  Exec(L"DELETE FROM ecp__Zapis");
  // Now the correction lies wholly within the April payout that already included it, so no payout
  // is left to reopen.
  AddCorrection(employee, D(2025, 4, 10), D(2025, 4, 11), false, apr_);
  // Runs on the same state as before, so the March record of the first collection has to be gone.
  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  EXPECT_TRUE(Corrected().empty());
  EXPECT_EQ(Reg(199), 0);
}

TEST_F(Corrections, RecordsCarryTheLockedPayoutsData) {
  AddCorrection(employee, D(2025, 1, 10), D(2025, 1, 10));
  AddCorrection(employee, D(2025, 4, 10), D(2025, 4, 10));
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  ASSERT_EQ(payout.tables.corrected.size(), 2u);
  const CorrectedPayout& jan = payout.tables.corrected[0];
  EXPECT_EQ(jan.payoutId, jan_);
  EXPECT_EQ(jan.contractId, contract);
  EXPECT_EQ(jan.paySetId, 7);
  EXPECT_EQ(jan.periodFirst.date, D(2025, 1, 1));
  EXPECT_EQ(jan.periodLast.date, D(2025, 1, 31));
  EXPECT_EQ(jan.payrollMonth.date, D(2025, 1, 1));
  EXPECT_EQ(jan.payDate.date, D(2025, 1, 10));
  EXPECT_EQ(jan.monthFirst.date, D(2025, 1, 1));
  EXPECT_EQ(jan.monthLast.date, D(2025, 1, 31));
  EXPECT_EQ(jan.holidayBases[0].int64, 1234500);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(jan.listNumber.rfind(L"LP/", 0), 0u);
  EXPECT_EQ(payout.tables.corrected[1].paySetId, 0);  // no pay set
}

TEST_F(Corrections, NothingWhenThePayoutSettlesNoTimeRecordsOrCorrectionsAreSettled) {
  // The last argument marks the correction as settled; its day lies in February's lock, so without
  // the mark it would reopen that payout.
  AddCorrection(employee, D(2025, 2, 5), D(2025, 2, 5), true);
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  EXPECT_TRUE(payout.tables.corrected.empty());

  AddCorrection(employee, D(2025, 2, 6), D(2025, 2, 6));
  // The new correction is open and would reopen February, but the payout's row now says that it
  // settles no time records.
  payout.row->Fields()->Item(L"wyp_RozliczaECP")->Value(com::Variant(false));
  // Set to 1 beforehand, so that the 0 expected below shows the register was written and not
  // merely left alone.
  payout.registers.SetBool(199, 1, kGenRegister);
  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  EXPECT_TRUE(payout.tables.corrected.empty());
  EXPECT_EQ(Reg(199), 0);

  // A failure to read the payout's row must come back unchanged as the result, not turn into an
  // empty list.
  payout.rowResult = E_OUTOFMEMORY;
  EXPECT_EQ(state.CollectTimeRecordCorrections(), E_OUTOFMEMORY);
}

// Walks the whole pass in the order it needs: collect, choose the current record, switch, fill the
// calendar, count, switch back.
TEST_F(Corrections, CorrectionPassSwitchesToTheCorrectedPayoutAndBack) {
  AddCorrection(employee, D(2025, 2, 12), D(2025, 2, 12));
  AddAbsence(employee, D(2025, 2, 10), D(2025, 2, 12), 0, L"331", 0, 3, 80);
  // holiday leave entered late over the paid leave of the 17th, and sickness over the 20th
  AddAbsence(employee, D(2025, 2, 17), D(2025, 2, 17), 5);
  AddAbsence(employee, D(2025, 2, 17), D(2025, 2, 17), 1, L"", 12, 12, 100, true);
  AddAbsence(employee, D(2025, 2, 20), D(2025, 2, 20), 0, L"331", 0, 3, 80, true);
  DayCalcState state(payout);
  EXPECT_EQ(state.modeFlag, kOwnMonthMode);
  EXPECT_EQ(state.runOnce, 1);
  EXPECT_NE(state.WorkCalendar(), nullptr);
  EXPECT_NE(state.RecordsetA(), nullptr);
  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  ASSERT_EQ(Corrected(), std::vector<LONG>{feb_});

  // No current record yet: refused.
  EXPECT_EQ(state.PrepareCorrectionPass(1, nullptr, nullptr), E_INVALIDARG);
  // The index starts at -1, which the call above refused; 0 picks the February record just
  // collected.
  payout.tables.currentCorrected = 0;
  auto a = db::Recordset::Create(), b = db::Recordset::Create();
  // Flag 1 enters the correction pass, yet the mode value it sets, kCorrectionMode, is 0; the two
  // numbers run opposite ways.
  ASSERT_EQ(state.PrepareCorrectionPass(1, a.get(), b.get()), S_OK);
  EXPECT_EQ(state.modeFlag, kCorrectionMode);
  EXPECT_EQ(state.RecordsetA(), a.get());
  EXPECT_EQ(state.RecordsetB(), b.get());
  EXPECT_EQ(state.correctionBaseChain.ids, std::to_wstring(contract));
  EXPECT_EQ(state.correctionBaseChain.from.date, D(2024, 12, 1));

  payout.tables.calculationCalendar.Reset();
  // The period starts on the 10th, so the month splits in two: 5 days of 480 minutes before it,
  // 2400 in all, and 15 days within it, 7200.
  ASSERT_EQ(state.FillCorrectionCalendar(D(2025, 2, 10), D(2025, 2, 28), D(2025, 2, 1), D(2025, 2, 28)), S_OK);
  // 3 to 7 February before the period; 15 working days in it.
  EXPECT_EQ(Reg(86, kCalcRegister), 5 * 480);
  EXPECT_EQ(Reg(87, kCalcRegister), 5);
  EXPECT_EQ(Reg(211, kCalcRegister), 0);
  EXPECT_EQ(Reg(82, kCalcRegister), 15 * 480);
  EXPECT_EQ(Reg(83, kCalcRegister), 15);
  EXPECT_EQ(Reg(82), 0);  // the generation register is left alone

  const MonthCalendar& cal = payout.tables.calculationCalendar;
  EXPECT_EQ(cal.Day(10).absenceType, 0);
  EXPECT_EQ(cal.Day(10).absenceCode, L"331");
  EXPECT_EQ(cal.Day(10).sicknessPercent, 80);
  EXPECT_EQ(cal.Day(10).secondAbsenceType, 0);  // as paid
  EXPECT_EQ(cal.Day(20).absenceType, 0);
  EXPECT_EQ(cal.Day(20).secondAbsenceType, -1);  // nothing paid that day
  // The late leave takes the first absence of the day, and the type 5 that was paid moves to the
  // second, so the day holds both the corrected and the paid state.
  EXPECT_EQ(cal.Day(17).absenceType, 1);
  EXPECT_EQ(cal.Day(17).holidayFixed, 12);
  EXPECT_EQ(cal.Day(17).holidayVariable, 12);
  EXPECT_EQ(cal.Day(17).secondAbsenceType, 5);
  EXPECT_EQ(cal.Day(18).absenceType, -1);
  EXPECT_EQ(cal.Day(18).worked, 480);
  EXPECT_EQ(cal.Day(18).rangesB.size(), 1u);
  EXPECT_EQ(cal.Day(15).dayType, 1);
  EXPECT_EQ(cal.Day(9).dayType, -1);  // before the period: untouched

  // Type 0 falls on the 10th, 11th, 12th and 20th, type 1 on the 17th alone; second absences are
  // not counted.
  LONG n = 0;
  EXPECT_EQ(state.CountAbsenceDays(0, &n), S_OK);  // the calculation calendar
  EXPECT_EQ(n, 4);
  EXPECT_EQ(state.CountAbsenceDays(1, &n), S_OK);
  EXPECT_EQ(n, 1);

  ASSERT_EQ(state.PrepareCorrectionPass(0, nullptr, nullptr), S_OK);
  EXPECT_EQ(state.modeFlag, kOwnMonthMode);
  EXPECT_EQ(state.RecordsetA(), nullptr);
  EXPECT_EQ(state.RecordsetB(), nullptr);
  // The same call now reads the other calendar, which this test never filled, so the 4 days found
  // above become 0.
  EXPECT_EQ(state.CountAbsenceDays(0, &n), S_OK);  // the generation calendar
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace paytime::testing
