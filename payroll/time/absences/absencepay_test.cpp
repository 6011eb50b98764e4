// The sick-pay base, the holiday-pay base and the absence pay of March 2025
// (21 working days of 480 minutes) for an employee whose contract began on
// 1 January 2023, over earlier payouts written to the database.
#include <functional>

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/rates_service.h"
#include "platform/com/classtable.h"
#include "payroll/time/daycalc_testing.h"

namespace paytime::testing {
namespace {

using payout::kGenRegister;

// The fixture keeps its inputs in two places: earlier payouts, absences and employment rows go
// into the database, while limits, rates and amounts of the month go into the registers of the
// in-memory payout. A DayCalcState built over that payout reads both, so a test first writes its
// rows and registers and then builds the state.
class AbsencePayTest : public DayCalcTest {
 public:
  // This static function hides the one of DayCalcTest, so it has to call it explicitly before it
  // installs the data host and registers the rates service on top.
  static void SetUpTestSuite() {
    DayCalcTest::SetUpTestSuite();
    host::data::install();
    rates = host::register_rates_service();
  }
  static void TearDownTestSuite() { com::revoke_class(rates); }
  // The token that registering the rates service returned. The teardown of the suite hands it back
  // to revoke the class, and since that function is static, the token is static too.
  static inline DWORD rates = 0;

  // Runs before each test and again from Fresh, so it creates a new employee, contract and payout
  // each time and fills the registers from scratch. Register 188 holds the 33 days of sick pay a
  // year that the day-by-day cases count against.
  void SetUp() override {
    DayCalcTest::SetUp();
    employee = Employee();
    contract = Contract(employee, make_day(2023, 1, 1));
    payoutId = AddPayout({contract, D(2025, 3, 1)});
    UsePayout(payoutId, employee, contract, D(2023, 1, 1), D(2025, 3, 1), D(2025, 3, 1), D(2025, 3, 31));
    auto& r = payout.registers;
    r.SetLong(188, 33, kGenRegister);
    r.SetLong(179, 2, kGenRegister);
    r.SetLong(180, 2, kGenRegister);
    r.SetLong(10, 1, kGenRegister);
    r.SetLong(11, 1, kGenRegister);
    r.SetLong(190, 31, kGenRegister);
  }
  // An earlier payout of the month with its sick-pay base amount.
  LONG Earlier(int y, int m, double sickAmount, bool counts = true, LONG sickDays = 0) {
    const LONG id = AddPayout({contract, D(y, m, 1)});
    // Z gives an amount in ten-thousandths, the unit a currency variant carries, so 3000.00 is
    // passed as 30000000.
    Exec(L"UPDATE plb_Wyplata SET wyp_KwotaChorobowego = ?, wyp_CzyWchodziDoWyznaczaniaChor = ?, "
         L"wyp_LiczbaDniWynChorobowego = ? WHERE wyp_Id = ?",
         {com::Variant::currency(Z(sickAmount)), com::Variant(counts), com::Variant(int32_t{sickDays}),
          com::Variant(int32_t{id})});
    return id;
  }
  // Twelve months of the same amount before March 2025.
  void Year(double amount) {
    // k counts back from February 2025: 0 and 1 give February and January 2025, 2 gives month 14 -
    // 2, December 2024, and 11 gives March 2024. The rows therefore fill exactly the twelve months
    // before the payout.
    for (int k = 0; k < 12; ++k) Earlier(k < 2 ? 2025 : 2024, k < 2 ? 2 - k : 14 - k, amount);
  }
  // An earlier payout with the holiday-base amounts and minutes it recorded.
  void HolidayMonth(int y, int m, double fixed, double variable, LONG minutes) {
    const LONG id = AddPayout({contract, D(y, m, 1)});
    // The minutes are the divisor of the hourly holiday base. The cases pass 9600, which is 160
    // hours and matches the 20 days of 480 minutes written here.
    Exec(L"UPDATE plb_Wyplata SET wyp_KwotaUrlopowegoStale = ?, wyp_KwotaUrlopowegoZmienne = ?, "
         L"wyp_LiczbaGodzinUrlopowego = ?, wyp_LiczbaDniUrlopowego = 20, wyp_StatDniDoPrzepr = 20 WHERE wyp_Id = ?",
         {com::Variant::currency(Z(fixed)), com::Variant::currency(Z(variable)), com::Variant(int32_t{minutes}),
          com::Variant(int32_t{id})});
  }
  // Adds a sickness, absence type 0, at 80 percent for days of March 2025. The occupational mark
  // is set by an update over all rows of type 0, so it has to come after the absence is inserted.
  void Sick(int from, int to, const wchar_t* code = L"3xx", bool occupational = false) {
    AddAbsence(employee, D(2025, 3, from), D(2025, 3, to), 0, code, 0, 3, 80);
    if (occupational) Exec(L"UPDATE ecp_Absencja SET ecpa_Zawodowa = 1 WHERE ecpa_Rodzaj = 0");
  }
  CY Slot(LONG slot) { return payout.registers.Currency(slot, kGenRegister); }
  // A new employee, contract and payout on the same database.
  void Fresh() {
    // Replacing the payout drops the registers, tables and generation data of the case before. The
    // database rows stay, and the new employee and contract ids keep them apart from those of the
    // next case.
    payout = FakePayout{};
    SetUp();
  }

  LONG employee = 0, contract = 0, payoutId = 0;
};

// The raw ten-thousandths are compared as integers, so an amount that is off by the smallest
// currency step fails and no floating-point tolerance is involved.
int64_t Cy(const CY& v) { return v.int64; }

// ---- the net sick-pay base ----

struct BaseCase {
  const char* what;
  // Runs after Fresh and before the state is built, so it may change registers, generation data
  // and database rows alike.
  std::function<void(AbsencePayTest&)> setUp;
  double base;
  // First and last month the base was taken from, as the calculation writes them to the payout
  // row. They tell cases apart where different months would give the same amount.
  DATE windowFrom, windowTo;
};

// The base is checked as the returned amount and as the value left in register 75, and the months
// it came from are read back from the payout row.
TEST_F(AbsencePayTest, NetSickBase) {
  const BaseCase cases[] = {
      {"no earlier payout: the month's own amount", [](AbsencePayTest& t) {
         // Register 75 is input as well as result: with no earlier payout the month's own 2500.00
         // stays the base, and the window is March itself.
         t.payout.registers.Set(75, Money(2500), kGenRegister);
       }, 2500, D(2025, 3, 1), D(2025, 3, 1)},
      {"a rise in the year: the average of twelve months", [](AbsencePayTest& t) {
         // k below 6 covers September 2024 to February 2025, the later half: (6 x 3600 + 6 x 3000)
         // / 12 = 3300.00.
         for (int k = 0; k < 12; ++k) t.Earlier(k < 2 ? 2025 : 2024, k < 2 ? 2 - k : 14 - k, k < 6 ? 3600 : 3000);
       }, 3300, D(2024, 3, 1), D(2025, 2, 1)},
      {"thirteen months: only the newest twelve rows, a month that does not count uses one", [](AbsencePayTest& t) {
         t.Year(3000);
         // June 2024 is left out of the average but still takes up one of the twelve places. If it
         // freed its place, the 99000.00 of February 2024 would come in and give (11 x 3000 +
         // 99000) / 12 = 11000.00.
         t.Exec(L"UPDATE plb_Wyplata SET wyp_CzyWchodziDoWyznaczaniaChor = 0 WHERE wyp_IdListyPlac IN "
                L"(SELECT lp_Id FROM plb_ListaPlac WHERE lp_Miesiac = '20240601')");
         t.Earlier(2024, 2, 99000);
       }, 3000, D(2024, 3, 1), D(2025, 2, 1)},
      {"an incapacity of January continues: the months before January", [](AbsencePayTest& t) {
         t.Year(3000);
         // The 6000.00 of January shows whether the window was moved back: the twelve months up to
         // February 2025 would average (11 x 3000 + 6000) / 12 = 3250.00. The months before
         // January give 3000.00, and February 2024 is the oldest of them on record.
         t.Exec(L"UPDATE plb_Wyplata SET wyp_KwotaChorobowego = 6000 WHERE wyp_IdListyPlac IN "
                L"(SELECT lp_Id FROM plb_ListaPlac WHERE lp_Miesiac = '20250101')");
         t.AddAbsence(t.employee, D(2025, 1, 10), D(2025, 1, 20), 0, L"3xx");
         t.Earlier(2024, 2, 3000);
       }, 3000, D(2024, 2, 1), D(2024, 12, 1)},
      {"a sickness ended three months and more before: the base is not carried", [](AbsencePayTest& t) {
         t.Year(3000);
         // All months hold 3000.00, so the amount alone proves nothing here. A base carried over
         // from November would end its window before that month; the expected window runs on to
         // February 2025.
         t.AddAbsence(t.employee, D(2024, 11, 4), D(2024, 11, 8), 0, L"3xx");
       }, 3000, D(2024, 3, 1), D(2025, 2, 1)},
      {"opening balance of two months back within three months", [](AbsencePayTest& t) {
         t.payout.generation.firstPayoutMonth = D(2025, 2, 1);
         t.payout.generation.firstPayoutMonthValid = true;
         t.payout.registers.SetBool(93, 1, kGenRegister);
         // The -2 counts from the first payout month, February 2025, and so names December 2024.
         // The 2800.00 of register 95 is then the base, the 3100.00 paid in February is not used,
         // and both ends of the window are December.
         t.payout.registers.SetLong(94, -2, kGenRegister);
         t.payout.registers.Set(95, Money(2800), kGenRegister);
         t.Earlier(2025, 2, 3100);
       }, 2800, D(2024, 12, 1), D(2024, 12, 1)},
      {"opening-balance months after the payouts", [](AbsencePayTest& t) {
         t.payout.generation.firstPayoutMonth = D(2025, 2, 1);
         t.payout.generation.firstPayoutMonthValid = true;
         // Two opening months of 2900.00 join the 3200.00 of February: 9000 / 3 = 3000.00. The
         // divisor is the three amounts found, although the window spans twelve months.
         for (int n : {12, 11}) t.payout.generation.openingMonths[static_cast<size_t>(n - 1)] = {Money(2900), true};
         t.Earlier(2025, 2, 3200);
       }, 3000, D(2024, 3, 1), D(2025, 2, 1)},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh has to come before the case's own set-up, because it replaces the payout and with it
    // all registers the set-up writes.
    Fresh();
    c.setUp(*this);
    DayCalcState state(payout);
    ASSERT_EQ(state.CollectContractPeriods(), S_OK);
    CY base{};
    ASSERT_EQ(state.CalcSickBaseFromPayouts(&base), S_OK);
    EXPECT_EQ(Cy(base), Z(c.base));
    EXPECT_EQ(Cy(Slot(75)), Z(c.base));
    EXPECT_EQ(RowValue(L"wyp_McPodstChorOd").to_date(), c.windowFrom);
    EXPECT_EQ(RowValue(L"wyp_McPodstChorDo").to_date(), c.windowTo);
  }
}

// The three contributions are rounded one by one before they are taken off. For half time that
// makes 319.86 and a base of 2013.14; 13.71 % of 2333.00 in one step would be 319.85 and leave
// 2013.15.
TEST_F(AbsencePayTest, MinimumBase) {
  struct Case {
    const char* what;
    // The base drops to zero when an apprentice, value 2, meets a set noTopUp. The same apprentice
    // without that flag gets the full-time minimum.
    LONG numerator, denominator, apprentice, noTopUp;
    double expected;
  } cases[] = {
      // 4666.00: 455.40 + 69.99 + 114.32 of contributions
      {"full time", 1, 1, 0, 0, 4026.29},
      // 2333.00: 227.70 + 35.00 + 57.16
      {"half time: half the minimum wage less contributions", 1, 2, 0, 0, 2013.14},
      {"an apprentice not raised to the minimum", 1, 1, 2, 1, 0},
      {"an apprentice raised to the minimum", 1, 1, 2, 0, 4026.29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one payout without Fresh, so each of them writes all five registers and
    // nothing is left over from the one before.
    auto& r = payout.registers;
    r.Set(14, Money(4666), kGenRegister);
    r.SetLong(10, c.numerator, kGenRegister);
    r.SetLong(11, c.denominator, kGenRegister);
    r.SetLong(231, c.apprentice, kGenRegister);
    r.SetBool(233, c.noTopUp, kGenRegister);
    DayCalcState state(payout);
    EXPECT_EQ(Cy(state.MinimumSickBase()), Z(c.expected));
  }
}

TEST_F(AbsencePayTest, GrossBaseGrossesUpByTheRatesOfThePayDate) {
  // 2588.70 less 13.71 % of contributions is 3000.00 gross; a row whose
  // component takes no sick base adds nothing.
  const LONG id = AddPayout({contract, D(2025, 2, 1)});
  // The row comes straight from AddPayout and not from Earlier, so the flag that lets the month
  // count is set here.
  Exec(L"UPDATE plb_Wyplata SET wyp_CzyWchodziDoWyznaczaniaChor = 1 WHERE wyp_Id = ?", {com::Variant(int32_t{id})});
  // 2588.70 / (1 - 0.1371) = 3000.00. Had the 500.00 of the second row been included, the gross
  // base would come out near 3579.
  Exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_KwotaDoChor) VALUES "
       L"(9001, ?, 1, 2588.70), (9002, ?, 6, 500)",
       {com::Variant(int32_t{id}), com::Variant(int32_t{id})});
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectContractPeriods(), S_OK);
  CY gross{};
  ASSERT_EQ(state.CalcSickBase12Months(&gross), S_OK);
  EXPECT_EQ(Cy(gross), Z(3000));
  EXPECT_EQ(Cy(Slot(219)), Z(3000));
}

// ---- the absence pay of the month ----

struct DriverCase {
  const char* what;
  std::function<void(AbsencePayTest&)> setUp;
  double sickPay, benefit, leavePay;
  // The first benefit day is a day of the month and marks the change from sick pay to benefit. It
  // is 0 when no benefit is paid, and also when the benefit begins without sick pay before it.
  LONG sickDays, benefitDays, firstBenefitDay;
};

TEST_F(AbsencePayTest, DayByDay) {
  const DriverCase cases[] = {
      // base 3000.00 at 80 %: 80.00 a day
      {"30 of 33 days used: three days of sick pay, then benefit", [](AbsencePayTest& t) {
         t.Year(3000);
         // With 30 days recorded in February, 3 of the 33 remain: 10 to 12 March are sick pay, 3 x
         // 80.00, and 13 and 14 March are benefit, 2 x 80.00.
         t.Exec(L"UPDATE plb_Wyplata SET wyp_LiczbaDniWynChorobowego = 30 WHERE wyp_IdListyPlac IN "
                L"(SELECT lp_Id FROM plb_ListaPlac WHERE lp_Miesiac = '20250201')");
         t.Sick(10, 14);
       }, 240, 160, 0, 3, 2, 13},
      {"an occupational sickness is benefit from its first day", [](AbsencePayTest& t) {
         t.Year(3000);
         t.Exec(L"UPDATE plb_Wyplata SET wyp_LiczbaDniWynChorobowego = 30 WHERE wyp_IdListyPlac IN "
                L"(SELECT lp_Id FROM plb_ListaPlac WHERE lp_Miesiac = '20250201')");
         t.Sick(10, 14, L"3xx", true);
       }, 0, 400, 0, 0, 5, 0},
      {"code 151 is benefit within the limit", [](AbsencePayTest& t) {
         t.Year(3000);
         // No sick days are recorded earlier, so the limit is untouched and the code alone turns
         // all five days into benefit.
         t.Sick(10, 14, L"151");
       }, 0, 400, 0, 0, 5, 0},
      {"sick days at earlier employers of the year count", [](AbsencePayTest& t) {
         t.Year(3000);
         // 32 days at the earlier employer leave one of the 33, so 10 March is sick pay and the
         // benefit begins on 11 March.
         t.Exec(L"INSERT INTO pr_Zatrudnienie (pza_Id, pza_IdPracownika, pza_DataOd, pza_DataDo, pza_DniChoroby) "
                L"VALUES (7001, ?, '20250101', '20250110', 32)",
                {com::Variant(int32_t{t.employee})});
         t.Sick(10, 14);
       }, 80, 320, 0, 1, 4, 11},
      {"the base raised to the minimum", [](AbsencePayTest& t) {
         // 1500.00 would pay 1500 / 30 x 80 % = 40.00. The minimum base of 4026.29 replaces it:
         // 4026.29 / 30 x 80 % = 107.37.
         t.Year(1500);
         t.payout.registers.Set(14, Money(4666), kGenRegister);
         t.Sick(3, 3);
       }, 107.37, 0, 0, 1, 0, 0},
      // three months of 1200.00 variable pay over 160 hours: 7.50 an hour
      {"a week of holiday at the variable base of three months", [](AbsencePayTest& t) {
         for (int m : {2, 1}) t.HolidayMonth(2025, m, 0, 1200, 9600);
         t.HolidayMonth(2024, 12, 0, 1200, 9600);
         // November is the fourth month back and has to stay out. With it the rate would be
         // 9600.00 over 640 hours, 15.00 instead of 7.50, and the week of 40 hours would pay
         // 600.00 instead of 300.00.
         t.HolidayMonth(2024, 11, 0, 6000, 9600);
         t.AddAbsence(t.employee, D(2025, 3, 10), D(2025, 3, 14), 1, L"", 0, 3);
       }, 0, 0, 300, 0, 0, 0},
      // Jan 2025, Jan 2024, Dec 2023: (1200 + 1200 + 2400) / 480 h = 10.00
      {"a January a year before is a month of its own", [](AbsencePayTest& t) {
         t.HolidayMonth(2025, 1, 0, 1200, 9600);
         t.HolidayMonth(2024, 1, 0, 1200, 9600);
         t.HolidayMonth(2023, 12, 0, 2400, 9600);
         // The base takes the newest three months on record, however far apart. If the two
         // Januaries were merged into one, November 2023 with its 9999.00 would become the third
         // month.
         t.HolidayMonth(2023, 11, 0, 9999, 9600);
         t.AddAbsence(t.employee, D(2025, 3, 10), D(2025, 3, 14), 1, L"", 0, 3);
       }, 0, 0, 400, 0, 0, 0},
      {"leave under leave method 1 is not paid here", [](AbsencePayTest& t) {
         t.HolidayMonth(2025, 2, 0, 1200, 9600);
         t.payout.registers.SetLong(85, 1, kGenRegister);
         t.AddAbsence(t.employee, D(2025, 3, 10), D(2025, 3, 14), 1, L"", 0, 3);
       }, 0, 0, 0, 0, 0, 0},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.setUp(*this);
    DayCalcState state(payout);
    ASSERT_EQ(state.CollectContractPeriods(), S_OK);
    AbsencePayResults r;
    ASSERT_EQ(state.CalcSickBaseDriver(r), S_OK);
    EXPECT_EQ(Cy(r.sickPay), Z(c.sickPay));
    EXPECT_EQ(Cy(r.sicknessBenefit), Z(c.benefit));
    EXPECT_EQ(Cy(r.leavePay), Z(c.leavePay));
    EXPECT_EQ(r.sickPayDays, c.sickDays);
    EXPECT_EQ(r.benefitDays, c.benefitDays);
    EXPECT_EQ(RowValue(L"wyp_PierwDzienZasChor").to_long(), c.firstBenefitDay);
    // 10 March is the first day of the holiday in the leave cases; paid leave has to leave
    // component type 16 on that day of the calendar.
    const MonthDay& marked = payout.tables.generationCalendar.Day(10);
    if (c.leavePay > 0) EXPECT_EQ(marked.absenceComponentType, 16);
    if (c.sickDays > 0 && c.firstBenefitDay == 0 && c.benefit == 0) EXPECT_EQ(marked.absenceComponentType, 0);
  }
}

// A corrected payout of March 2025 calculated again: the first pass from the
// day records as they are now, the reversal pass from them as they were
// paid, negated.
TEST_F(AbsencePayTest, CorrectionPassesAndTheReversal) {
  Year(3000);
  for (int m : {2, 1}) HolidayMonth(2025, m, 0, 1200, 9600);
  HolidayMonth(2024, 12, 0, 1200, 9600);
  AddAbsence(employee, D(2025, 3, 3), D(2025, 3, 7), 0, L"3xx", 0, 3, 100);
  AddAbsence(employee, D(2025, 3, 10), D(2025, 3, 14), 1, L"", 0, 3);
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectContractPeriods(), S_OK);
  // The record is built by hand, where the program fills it from the time-record locks in
  // CollectTimeRecordCorrections.
  CorrectedPayout k;
  k.payoutId = payoutId;
  k.contractId = contract;
  k.payrollMonth = {D(2025, 3, 1), true};
  k.periodFirst = {D(2025, 3, 1), true};
  k.periodLast = {D(2025, 3, 31), true};
  payout.tables.corrected = {k};
  payout.tables.currentCorrected = 0;
  // These three assignments stand in for PrepareCorrectionPass, which sets the same mode and loads
  // both chains as of the corrected period's last day.
  state.correctionBaseChain = state.baseChain;
  state.correctionGrossBaseChain = state.grossBaseChain;
  state.modeFlag = kCorrectionMode;
  // SetUp filled the limit in the generation registers; a correction works with the calculation
  // registers, so the 33 days are entered there as well.
  payout.registers.SetLong(188, 33, payout::kCalcRegister);
  MonthCalendar& month = payout.tables.calculationCalendar;
  month = payout.tables.generationCalendar;
  for (int d = 1; d <= 31; ++d) {
    MonthDay& day = month.Day(d);
    // Each day gets the same data in its second fields as in its first. The two passes then find
    // equal absences, and their amounts may differ in sign alone.
    day.secondAbsenceType = day.absenceType;
    day.secondAbsenceCode = day.absenceCode;
    day.secondAbsencePercent = day.sicknessPercent;
    day.secondHolidayFixed = day.holidayFixed;
    day.secondHolidayVariable = day.holidayVariable;
  }
  // five days at 100 % of 3000.00 / 30; five leave days of 8 hours at 7.50
  for (LONG reversal : {0, 1}) {
    SCOPED_TRACE(reversal ? "reversal pass" : "first pass");
    state.reversalPass = reversal;
    AbsencePayResults r;
    // A leftover amount is put in beforehand to show that the driver resets this field, which must
    // read 0 afterwards in both passes.
    r.leaveEquivalent = Money(55);
    ASSERT_EQ(state.CalcSickBaseDriver(r), S_OK);
    const int64_t sign = reversal ? -1 : 1;
    EXPECT_EQ(Cy(r.sickPay), sign * Z(500));
    EXPECT_EQ(Cy(r.leavePay), sign * Z(300));
    EXPECT_EQ(Cy(r.leaveEquivalent), 0);
    // The number of days keeps its sign in the reversal pass; the amounts are what is negated.
    EXPECT_EQ(r.sickPayDays, 5);
    // The driver clears the reversal flag itself, which is why the loop sets it again before each
    // pass.
    EXPECT_EQ(state.reversalPass, 0);
    // the first pass keeps the month's holiday bases with the corrected payout
    EXPECT_EQ(Cy(payout.tables.corrected[0].holidayBases[3]), Z(7.5));
  }
}

TEST_F(AbsencePayTest, DaysToWorkOfTheMonthTheContractBegan) {
  // a contract from Monday 16 December 2024: 16-20, 23, 24, 27, 30 and 31
  // December are working days, 25 and 26 holidays
  const LONG late = Contract(employee, make_day(2024, 12, 16));
  const LONG december = AddPayout({late, D(2024, 12, 1)});
  const LONG january = AddPayout({late, D(2025, 1, 1)});
  // No month has 99 working days, so the result shows whether the count was made again or taken
  // from the row.
  Exec(L"UPDATE plb_Wyplata SET wyp_StatDniDoPrzepr = 99 WHERE wyp_Id IN (?, ?)",
       {com::Variant(int32_t{december}), com::Variant(int32_t{january})});
  payout.period.contractStart = D(2024, 12, 16);
  DayCalcState state(payout);
  struct Case {
    const char* what;
    LONG payout;
    LONG days;
  } cases[] = {
      {"the month the contract began: counted again", december, 10},
      {"a later month: as stored", january, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    com::ComPtr<db::Recordset> rs;
    ASSERT_EQ(OpenRS(payout.connection.get(), rs.put(),
                     L"SELECT wyp_StatDniDoPrzepr, lp_Miesiac AS Miesiac FROM plb_Wyplata INNER JOIN plb_ListaPlac ON "
                     L"lp_Id = wyp_IdListyPlac WHERE wyp_Id = ?",
                     {com::Variant(int32_t{c.payout})}),
              S_OK);
    EXPECT_EQ(state.CountDaysToWork(rs.get()), c.days);
  }
}

TEST_F(AbsencePayTest, LeaveEquivalentOfTheMonth) {
  struct Case {
    const char* what;
    LONG fixed, variable, minutes, dimension;
    double coefficient, expected;
  } cases[] = {
      // (20.50 + 4.50) x 960 / 60 = 400.00 for a day of 480 minutes
      {"3-month fixed and 12-month variable bases", 3, 12, 960, 480, 20.92, 400},
      {"a dimension of 240 minutes doubles it", 3, 12, 960, 240, 20.92, 800},
      {"a pair without bases adds nothing", 5, 12, 960, 480, 20.92, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Exec(L"INSERT INTO ecp_Ekwiwalent (ekw_Id, ekw_IdPrac, ekw_Godziny, ekw_SkladnStale, ekw_SkladnZmienne, ekw_Wymiar, "
         L"ekw_MiesRozl) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {com::Variant(int32_t{NextId()}), com::Variant(int32_t{employee}), com::Variant(int32_t{c.minutes}),
          com::Variant::currency(c.fixed * 10000LL), com::Variant::currency(c.variable * 10000LL),
          com::Variant(int32_t{c.dimension}), com::Variant::from_date(D(2025, 3, 15))});
    // The coefficient has to be present but does not enter the expected amounts, which follow from
    // the bases, the minutes and the dimension: 25.00 x 16 hours = 400.00, times 480 / 240 for the
    // second case.
    payout.registers.Set(58, Money(c.coefficient), kGenRegister);
    payout.registers.Set(67, Money(20.5), kGenRegister);
    payout.registers.Set(70, Money(4.5), kGenRegister);
    DayCalcState state(payout);
    EXPECT_TRUE(state.HasUnsettledLeaveEquivalents());
    CY amount{};
    ASSERT_EQ(state.CalcLeaveEquivalent(&amount), S_OK);
    EXPECT_EQ(Cy(amount), Z(c.expected));
    // An entry is recorded when it is worth something; the pair without bases succeeds with 0 and
    // leaves the list empty.
    EXPECT_EQ(payout.generation.leaveEquivalents.size(), c.expected > 0 ? 1u : 0u);
  }
  // without the coefficient no equivalent can be priced
  payout.registers.Set(58, CY{0}, kGenRegister);
  DayCalcState state(payout);
  CY amount{};
  // The entry of the last case is still unsettled and was priced at 0 a moment ago, so it is the
  // missing coefficient that turns success into a failure.
  EXPECT_EQ(state.CalcLeaveEquivalent(&amount), E_FAIL);
}

TEST_F(AbsencePayTest, FullMonthLeaveBalancing) {
  struct Case {
    const char* what;
    // The amounts go in and come back through the same pointers. A difference of up to 1.50 in
    // these cases is evened out to 7200.00, while 3.01 is beyond the limit and stays.
    double leave, other, release;
    double wantLeave, wantOther;
  } cases[] = {
      {"1.50 short of the month's pay", 7198.50, 0, 0, 7200, 0},
      {"1.00 over it", 7201, 0, 0, 7200, 0},
      {"more than 3.00 over it: left", 7203.01, 0, 0, 7203.01, 0},
      {"the difference goes to the largest amount", 100, 7099, 0, 100, 7100},
  };
  // The loop variable is k because c is the fixture's database connection, used below.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    payout.registers.SetLong(190, 31, kGenRegister);
    payout.registers.SetLong(82, 21 * 480, kGenRegister);
    MonthCalendar& month = payout.tables.generationCalendar;
    month.Reset();
    for (int d = 1; d <= 31; ++d) {
      const DATE day = D(2025, 3, d);
      // Day 0 of a DATE, 30 December 1899, was a Saturday, so the remainder by 7 gives the
      // weekday: 3 March 2025 is 45719 and leaves 2, a Monday.
      const int weekday = static_cast<int>(day) % 7;  // 0 Saturday, 1 Sunday
      if (weekday < 2) continue;
      month.Day(d).norm = 480;
      month.Day(d).absenceType = 1;
      month.Day(d).holidayVariable = 3;
    }
    com::ComPtr<db::Recordset> rows;
    ASSERT_EQ(OpenRS(c.get(), rows.put(),
                     L"SELECT CAST(7200 AS money) AS wyps_WartoscNom, CAST(0 AS money) AS wyps_WartoscFin", {}),
              S_OK);
    payout.componentRows = rows;
    DayCalcState state(payout);
    CY leave = Money(k.leave), other = Money(k.other), release = Money(k.release);
    ASSERT_EQ(state.BalanceFullMonthLeave(&leave, &other, &release), S_OK);
    EXPECT_EQ(Cy(leave), Z(k.wantLeave));
    EXPECT_EQ(Cy(other), Z(k.wantOther));
  }
}

TEST_F(AbsencePayTest, MissingRateFailsTheGrossBaseAndTheDriver) {
  Year(3000);
  const LONG id = AddPayout({contract, D(2025, 2, 1)});
  // Moves the pay date to 1 January 1899, for which no contribution rates are found, so the
  // component row of 1000.00 cannot be grossed up.
  Exec(L"UPDATE plb_ListaPlac SET lp_DataWyplaty = '18990101' WHERE lp_Id = (SELECT wyp_IdListyPlac FROM plb_Wyplata "
       L"WHERE wyp_Id = ?)",
       {com::Variant(int32_t{id})});
  Exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_KwotaDoChor) VALUES "
       L"(9101, ?, 1, 1000)",
       {com::Variant(int32_t{id})});
  Sick(10, 11);
  payout.registers.Set(219, Money(1234), kGenRegister);
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectContractPeriods(), S_OK);
  CY gross{};
  EXPECT_EQ(state.CalcSickBase12Months(&gross), E_FAIL);
  // Register 219 is written on success alone; after the failure it still holds the value put in
  // above.
  EXPECT_EQ(Cy(Slot(219)), Z(1234));
  AbsencePayResults r;
  // The driver passes the failure on and does not pay the two sick days with an incomplete base.
  EXPECT_EQ(state.CalcSickBaseDriver(r), E_FAIL);
}

}  // namespace
}  // namespace paytime::testing
