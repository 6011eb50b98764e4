// Holiday-pay amounts of the payout's components and the holiday base time
// of March 2025 (21 working days of 480 minutes, no holidays).
#include <functional>

#include <gtest/gtest.h>

#include "payroll/time/daycalc_testing.h"
#include "varimo/messages.h"

namespace paytime::testing {
namespace {

using payout::kCalcRegister;
using payout::kGenRegister;

constexpr LONG kMarch = 21 * 480;

class HolidayTime : public DayCalcTest {
 public:
  void SetUp() override {
    DayCalcTest::SetUp();
    employee = Employee();
    contract = Contract(employee, make_day(2025, 1, 1));
    const LONG id = AddPayout({contract, D(2025, 3, 1)});
    UsePayout(id, employee, contract, D(2025, 1, 1), D(2025, 3, 1), D(2025, 3, 1), D(2025, 3, 31));
  }
  LONG employee = 0, contract = 0;
};

struct TimeCase {
  const char* what;
  LONG mode;
  std::function<void(HolidayTime&)> setUp;
  LONG days, minutes;
};

TEST_F(HolidayTime, CountsByMode) {
  auto work = [](DATE day, LONG paid, LONG deduct) {
    return [=](HolidayTime& t) {
      Work w;
      w.minutes = 480;
      w.paid = paid;
      w.toDeduct = deduct;
      t.AddWork(t.employee, day, w);
    };
  };
  auto absence = [](LONG kind) { return [=](HolidayTime& t) { t.AddAbsence(t.employee, D(2025, 3, 12), D(2025, 3, 12), kind); }; };
  // entered after the month was paid: the day's absence now, not as paid
  auto correction = [](LONG kind) {
    return [=](HolidayTime& t) { t.AddAbsence(t.employee, D(2025, 3, 12), D(2025, 3, 12), kind, L"", 0, 3, 100, true); };
  };
  auto reg = [](LONG slot, LONG value, LONG selector = kGenRegister) {
    return [=](HolidayTime& t) { t.payout.registers.SetLong(slot, value, selector); };
  };
  auto both = [](std::function<void(HolidayTime&)> a, std::function<void(HolidayTime&)> b) {
    return [=](HolidayTime& t) {
      a(t);
      b(t);
    };
  };
  auto locked = [](HolidayTime& t) { t.AddLock(t.employee, 1, D(2025, 3, 1), D(2025, 3, 31)); };
  auto settlesOvertime = [](HolidayTime& t) {
    t.payout.row->Fields()->Item(L"wyp_RozliczaNadgodziny")->Value(com::Variant(true));
    t.payout.registers.SetLong(88, 90, kGenRegister);
  };
  const TimeCase cases[] = {
      {"the month's norm", 0, [](HolidayTime&) {}, 21, kMarch},
      {"holiday leave, leave paid by the combined rate", 0, absence(1), 20, kMarch - 480},
      {"holiday leave with slot 85 set keeps the day", 0, both(absence(1), reg(85, 1)), 21, kMarch - 480},
      {"paid occasional leave", 0, absence(5), 20, kMarch - 480},
      {"sickness, whatever slot 85", 0, both(absence(0), reg(85, 1)), 20, kMarch - 480},
      {"unpaid leave", 0, absence(4), 20, kMarch - 480},
      {"release from the duty to work", 0, absence(14), 21, kMarch},
      {"overtime on a working day", 0, work(D(2025, 3, 12), 60, 0), 21, kMarch + 60},
      {"absence to deduct on a working day", 0, work(D(2025, 3, 12), 0, 30), 21, kMarch - 30},
      {"overtime on a free day without slot 176", 0, work(D(2025, 3, 15), 120, 0), 21, kMarch},
      {"overtime on a free day with slot 176", 0, both(work(D(2025, 3, 15), 120, 0), reg(176, 1)), 22, kMarch + 120},
      {"settled overtime balance with slot 84 at 1", 0, both(settlesOvertime, reg(84, 1)), 21, kMarch + 90},
      {"settled overtime balance with slot 84 at 0", 0, settlesOvertime, 21, kMarch},
      {"correction run: sickness in a settled period", 1, both(locked, absence(0)), -1, -480},
      {"correction run: holiday leave, calculation slot 85 set", 1,
       both(both(locked, absence(1)), reg(85, 1, kCalcRegister)), 0, -480},
      {"reversal run: a second absence of holiday leave", 2,
       both(both(locked, correction(0)), absence(1)), -1, -480},
      {"reversal run: no second absence", 2, both(locked, correction(0)), 0, 0},
      // as paid the day had the sickness
      {"reversal run: the paid sickness", 2, both(locked, absence(0)), -1, -480},
  };
  for (const TimeCase& k : cases) {
    Exec(L"DELETE FROM ecp__Zapis");
    Exec(L"DELETE FROM ecp_Absencja");
    Exec(L"DELETE FROM ecp_Blokada");
    payout.registers.Clear(kGenRegister);
    payout.registers.Clear(kCalcRegister);
    payout.row->Fields()->Item(L"wyp_RozliczaNadgodziny")->Value(com::Variant(false));
    k.setUp(*this);
    DayCalcState state(payout);
    ASSERT_EQ(state.CollectContractPeriods(), S_OK) << k.what;  // opens the calendar
    LONG minutes = -999, days = -999;
    ASSERT_EQ(state.CountHolidayBaseTime(D(2025, 3, 1), D(2025, 3, 31), k.mode, &minutes, &days), S_OK) << k.what;
    EXPECT_EQ(days, k.days) << k.what;
    EXPECT_EQ(minutes, k.minutes) << k.what;
  }
}

TEST_F(HolidayTime, PayoutCountAddsTheCorrectedPayoutsWhenThereAreAny) {
  DayCalcState state(payout);
  ASSERT_EQ(state.CollectContractPeriods(), S_OK);
  CorrectedPayout r;
  r.workedDays = 2;
  r.workedMinutes = 600;
  r.periodFirst = {D(2025, 2, 1), true};
  r.periodLast = {D(2025, 2, 28), true};
  payout.tables.corrected = {r, r};
  LONG minutes = 0, days = 0;
  ASSERT_EQ(state.CountHolidayBaseTimeOfPayout(&minutes, &days), S_OK);
  EXPECT_EQ(days, 21);  // slot 199 not set
  EXPECT_EQ(minutes, kMarch);
  payout.registers.SetBool(199, 1, kGenRegister);
  ASSERT_EQ(state.CountHolidayBaseTimeOfPayout(&minutes, &days), S_OK);
  EXPECT_EQ(days, 21 + 4);
  EXPECT_EQ(minutes, kMarch + 1200);

  // The corrected payout's period in the correction runs: February has no
  // absence here, so nothing changes.
  EXPECT_EQ(state.CountHolidayBaseTimeOfCorrection(&minutes, &days, 1), E_INVALIDARG);
  payout.tables.currentCorrected = 1;
  ASSERT_EQ(state.CountHolidayBaseTimeOfCorrection(&minutes, &days, 1), S_OK);
  EXPECT_EQ(days, 0);
  EXPECT_EQ(minutes, 0);

  payout.rowResult = E_OUTOFMEMORY;
  EXPECT_EQ(state.CountHolidayBaseTimeOfPayout(&minutes, &days), E_OUTOFMEMORY);
}

TEST_F(HolidayTime, AbsenceDaysCountAllThirtyOneRecords) {
  DayCalcState state(payout);
  MonthCalendar& cal = payout.tables.generationCalendar;
  cal.Day(3).absenceType = 2;
  cal.Day(31).absenceType = 2;
  cal.Day(4).absenceType = 3;
  LONG n = -1;
  EXPECT_EQ(state.CountAbsenceDays(2, &n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(state.CountAbsenceDays(3, &n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(state.CountAbsenceDays(-1, &n), S_OK);
  EXPECT_EQ(n, 28);
}

// Component rows and their plb_Skladnik rows, in memory.
com::ComPtr<db::Recordset> Rows(const std::vector<std::pair<LONG, LONG>>& rows) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"wyps_IdSkladnika", db::adInteger);
  rs->Fields()->Append(L"wyps_WartoscFin", db::adCurrency);
  rs->Open();
  for (const auto& [id, zl] : rows) {
    rs->AddNew();
    rs->Fields()->Item(L"wyps_IdSkladnika")->Value(com::Variant(int32_t{id}));
    rs->Fields()->Item(L"wyps_WartoscFin")->Value(com::Variant::currency(zl * 10000LL));
    rs->Update();
  }
  return rs;
}

struct ComponentRow {
  LONG id;
  bool holiday;
  LONG variability, kind;
};

com::ComPtr<db::Recordset> Components(const std::vector<ComponentRow>& rows) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"sp_Id", db::adInteger);
  rs->Fields()->Append(L"sp_DoKwotyUrl", db::adBoolean);
  rs->Fields()->Append(L"sp_Zmiennosc", db::adInteger);
  rs->Fields()->Append(L"sp_Rodzaj", db::adInteger);
  rs->Open();
  for (const ComponentRow& r : rows) {
    rs->AddNew();
    rs->Fields()->Item(L"sp_Id")->Value(com::Variant(int32_t{r.id}));
    rs->Fields()->Item(L"sp_DoKwotyUrl")->Value(com::Variant(r.holiday));
    rs->Fields()->Item(L"sp_Zmiennosc")->Value(com::Variant(int32_t{r.variability}));
    rs->Fields()->Item(L"sp_Rodzaj")->Value(com::Variant(int32_t{r.kind}));
    rs->Update();
  }
  return rs;
}

TEST_F(HolidayTime, HolidayRelevantComponentsSplitIntoFixedAndVariable) {
  payout.components = Components({{1, true, 0, 0}, {2, true, 1, 0}, {3, true, 0, 1}, {4, false, 0, 0}, {5, true, 2, 1}});
  payout.componentRows = Rows({{1, 1000}, {2, 500}, {3, 100}, {4, 300}, {5, 40}, {1, 7}});
  payout.componentRows->MoveFirst();
  payout.componentRows->MoveNext();
  DayCalcState state(payout);
  CY fixed{}, variable{};
  ASSERT_EQ(state.SumHolidayRelevantComponents(&fixed, &variable), S_OK);
  EXPECT_EQ(fixed.int64, (1000 - 100 + 7) * 10000LL);
  EXPECT_EQ(variable.int64, (500 - 40) * 10000LL);
  // The rows' position is kept.
  EXPECT_EQ(payout.componentRows->Fields()->Item(L"wyps_IdSkladnika")->Value().to_long(), 2);

  payout.componentRows = Rows({});
  ASSERT_EQ(state.SumHolidayRelevantComponents(&fixed, &variable), S_OK);
  EXPECT_EQ(fixed.int64, 0);
  EXPECT_EQ(variable.int64, 0);

  payout.componentRows = Rows({{1, 1000}, {9, 5}});
  EXPECT_EQ(state.SumHolidayRelevantComponents(&fixed, &variable), varimo::BRO_E_DB_NORECORD);
}

}  // namespace
}  // namespace paytime::testing
