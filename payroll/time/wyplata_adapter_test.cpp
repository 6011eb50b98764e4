// The day calculation inside a loaded extended payout: its own registers and
// payout row take the results.
#include "payroll/time/wyplata_adapter.h"

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "payroll/time/daycalc_testing.h"

namespace paytime::testing {
namespace {

using payout::CCoWyplataPQV;
using payout::kGenRegister;

// Runs each test on a payout loaded through a host instance, which is opened on the same database
// file the base fixture fills.
class InsidePayout : public DayCalcTest {
 public:
  static void SetUpTestSuite() {
    DayCalcTest::SetUpTestSuite();
    host::data::install();
  }
  static void TearDownTestSuite() { host::set_data_provider_maker({}); }
  void SetUp() override {
    DayCalcTest::SetUp();
    // The user row with id 1 has to be there before the instance is opened with that id.
    Exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override { instance.reset(); }

  // Loads the payout and puts it into edit mode, so the calculation can write to its rows.
  // Failures are only recorded here and the pointer is still returned. Views hold a plain
  // reference to the payout, so the caller must keep the pointer longer than they live.
  com::ComPtr<CCoWyplataPQV> Edit(LONG id) {
    com::ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
    EXPECT_EQ(p->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), com::Variant(int32_t{id})), S_OK);
    EXPECT_EQ(p->GetItem()->Edit(), S_OK);
    return p;
  }

  com::ComPtr<host::HostInstance> instance;
};

TEST_F(InsidePayout, ContractPeriodAndCorrectionsOfAPayoutFromTheMiddleOfTheMonth) {
  const LONG e = Employee();
  const LONG u = Contract(e, make_day(2025, 1, 1));
  const LONG jan = AddPayout({u, D(2025, 1, 1)});
  AddLock(e, jan, D(2025, 1, 1), D(2025, 1, 31));
  // The correction falls inside the locked January payout of the first contract. The payout under
  // test belongs to the employee's second contract, so the January one has to be found across
  // contracts.
  AddCorrection(e, D(2025, 1, 20), D(2025, 1, 20));
  const LONG u2 = Contract(e, make_day(2025, 5, 14));
  const LONG id = AddPayout({u2, D(2025, 5, 1)});

  auto p = Edit(id);
  WyplataTimePayout view(*p);
  EXPECT_EQ(view.Period().employeeId, e);
  // The contract start is later than 1 May and replaces it, while monthFirst keeps the full month.
  EXPECT_EQ(view.Period().periodFirst, D(2025, 5, 14));
  EXPECT_EQ(view.Period().periodLast, D(2025, 5, 31));
  EXPECT_EQ(view.Period().monthFirst, D(2025, 5, 1));

  // The state works through the view and the view through the payout, so they are declared in that
  // order and destroyed in reverse.
  DayCalcState state(view);
  ASSERT_EQ(state.CollectContractPeriods(), S_OK);
  // 14 to 31 May: 13 working days; 1 to 13 May: 7.
  EXPECT_EQ(p->RegisterLong(82, kGenRegister), 13 * 480);
  // The day count behind register 82: 13 days of 480 minutes make 6240 minutes.
  EXPECT_EQ(p->RegisterLong(83, kGenRegister), 13);
  // The 7 days before the contract and the 13 within it add up to the 20 working days the overtime
  // test below expects of May.
  EXPECT_EQ(p->RegisterLong(86, kGenRegister), 7 * 480);
  // The 13th is a working day before the contract: the month stays out of
  // the sickness base.
  bool enters = true;
  // The flag starts as true, so only a value read from the payout row can turn it false.
  ASSERT_EQ(p->GetFieldBool(L"wyp_CzyWchodziDoWyznaczaniaChor", &enters, payout::kSetWyplata), S_OK);
  EXPECT_FALSE(enters);

  ASSERT_EQ(state.CollectTimeRecordCorrections(), S_OK);
  ASSERT_EQ(view.Tables().corrected.size(), 1u);
  EXPECT_EQ(view.Tables().corrected[0].payoutId, jan);
  EXPECT_EQ(p->RegisterLong(199, kGenRegister), 1);
}

// An hourly-paid employee (30 zł an hour) with 10 overtime hours in May 2025:
// 8 on working days and 2 on a Sunday. The Labour Code gives 50 % of the
// hour's pay for the first and 100 % for the Sunday ones, besides the pay
// of the hours itself.
TEST_F(InsidePayout, LabourCodeSupplementsOfTenOvertimeHours) {
  const LONG e = Employee();
  const LONG u = Contract(e, make_day(2025, 1, 1));
  // Four working days of 600 minutes, each 120 over the 480-minute norm, give the 8 hours.
  for (int day : {6, 7, 8, 9}) {
    Work w;
    w.minutes = 600;
    w.paid = 120;
    AddWork(e, D(2025, 5, day), w);
  }
  Work sunday;
  // A Sunday has no norm to fill, so all 120 minutes are overtime.
  sunday.minutes = 120;
  sunday.paid = 120;
  AddWork(e, D(2025, 5, 11), sunday);
  constexpr LONG kHourly = 61;
  Exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Rodzaj, sp_PlatnyPrzez, sp_Cykl, sp_Opodatkowany, "
       L"sp_UwzglNadgodziny, sp_DoPodstEmRe, sp_DoPodstChWy, sp_DoKwotyChor, sp_DoPodstZdr) "
       L"VALUES (?, N'Stawka godzinowa', 0, 0, 0, 2, 1, 1, 1, 1, 1, 1)",
       {com::Variant(int32_t{kHourly})});
  const LONG id = AddPayout({u, D(2025, 5, 1)});

  auto p = Edit(id);
  LONG row = 0;
  ASSERT_EQ(p->LoadComponentById(kHourly, &row), S_OK);
  const std::pair<LONG, LONG> parameters[] = {{170, 50}, {202, 50}, {201, 0},   {171, 100},
                                              {172, 100}, {173, 1}, {174, 100}, {175, 1}, {177, 1}};
  // The registers are filled by hand before any calculation reads them.
  for (const auto& [slot, value] : parameters) p->SetRegisterLong(slot, value, kGenRegister);

  DayCalcTimeEvaluation& evaluation = AttachDayCalculation(*p);
  ASSERT_EQ(evaluation.State().CollectContractPeriods(), S_OK);
  // This is the set the view returns from ComponentDays(true), so the calculation works on the
  // entries filled here.
  payout::DefinitionSet& days = p->GenerationSet();
  days.Append(kHourly);
  for (LONG d = 1; d <= 31; ++d) {
    payout::SPD_INFO* entry = days.Entry(kHourly, d);
    entry->definitionId = 1;
    // CY counts ten-thousandths, so this is 30 zł. Every day gets the rate, including Sunday the
    // 11th, which needs one for its overtime.
    entry->computed = CY{30 * 10000};
  }
  // Called through the payout to show that the attached evaluation is the one in use. It shares
  // its state with the direct call below, and passing the same payout satisfies the identity
  // check.
  ASSERT_EQ(p->Time().EvaluateTimeComponent(*p, kHourly), S_OK);
  CY overtime{}, night{};
  ASSERT_EQ(evaluation.State().CalcOvertimeSupplements(&overtime, &night), S_OK);
  // 8 h x 30 x 50 % + 2 h x 30 x 100 %
  EXPECT_EQ(overtime.int64, 180 * 10000);
  EXPECT_EQ(night.int64, 0);
  // the pay of the 10 hours themselves goes into the component's value
  int64_t increase = 0, nominal = 0;
  for (LONG d = 1; d <= 31; ++d) {
    // Summed over the whole month, so an amount booked on a wrong day without overtime would also
    // show up in the total.
    increase += days.Entry(kHourly, d)->valueInc.int64;
    nominal += days.Entry(kHourly, d)->nominal.int64;
  }
  EXPECT_EQ(increase, 300 * 10000);
  EXPECT_EQ(nominal, 20 * 8 * 30 * 10000) << "the norm of May's 20 working days";
  // 2 h x 30 x 50 % on one working day; four such days and the Sunday's 60 make the 180 above.
  EXPECT_EQ(days.Entry(kHourly, 6)->overtime.int64, 30 * 10000);
  EXPECT_EQ(days.Entry(kHourly, 11)->overtime.int64, 60 * 10000);
}

// The component tables are kept between payouts while unchanged: a change
// through either connection is seen by the next payout, and each payout
// walks rows of its own that it cannot change.
TEST_F(InsidePayout, TheComponentTablesOfANewPayoutShowEveryChange) {
  const LONG e = Employee();
  const LONG u = Contract(e, make_day(2025, 1, 1));
  const LONG id = AddPayout({u, D(2025, 5, 1)});
  auto p = Edit(id);
  // Turns each row into one string, so that whole tables compare with ==. Nulls are written out as
  // NULL to keep them apart from empty strings.
  const auto rows = [](db::Recordset* rs) {
    std::vector<std::wstring> out;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      std::wstring row;
      for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
        const com::Variant v = rs->Fields()->Item(i)->Value();
        row += (v.is_empty_or_null() ? std::wstring(L"NULL") : v.to_wstring()) + L"|";
      }
      out.push_back(row);
    }
    return out;
  };
  // Builds a new view for every read, because an existing one would go on showing its first clone.
  const auto read = [&] {
    WyplataTimePayout view(*p);
    com::ComPtr<db::Recordset> components, absences;
    EXPECT_EQ(view.Components(components), S_OK);
    EXPECT_EQ(view.AbsenceAttributes(absences), S_OK);
    return std::pair{rows(components.get()), rows(absences.get())};
  };
  const auto start = read();
  ASSERT_EQ(read(), start);

  Exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Rodzaj, sp_PlatnyPrzez, sp_Cykl, sp_Opodatkowany) "
       L"VALUES (9001, N'Dodatek', 0, 0, 0, 0, 1)");
  const auto added = read();
  EXPECT_EQ(added.first.size(), start.first.size() + 1);
  EXPECT_EQ(added.second, start.second);

  // The views read through this connection, while Exec stands for a change made from outside.
  db::Connection* own = p->GetDataConnection().get();
  own->Execute(L"INSERT INTO plb_SkladnikAbsencja (spa_Id, spa_IdSkladnika, spa_TypAbsencji, spa_Pomniejszaj) "
               L"VALUES (9001, 9001, 0, 1)",
               nullptr, db::adExecuteNoRecords);
  const auto attributes = read();
  // Each table has its own cache, so a new attribute row must leave the component rows as they
  // were.
  EXPECT_EQ(attributes.first, added.first);
  ASSERT_EQ(attributes.second.size(), start.second.size() + 1);

  // The connections are now swapped: each table is updated through the one that did not insert its
  // row, so both tables have seen changes from both sides.
  own->Execute(L"UPDATE plb_Skladnik SET sp_Nazwa = N'Dodatek stały' WHERE sp_Id = 9001", nullptr, db::adExecuteNoRecords);
  Exec(L"UPDATE plb_SkladnikAbsencja SET spa_Pomniejszaj = 0 WHERE spa_Id = 9001");
  const auto renamed = read();
  EXPECT_NE(renamed.first, attributes.first);
  EXPECT_NE(renamed.second, attributes.second);
  Exec(L"DELETE FROM plb_SkladnikAbsencja WHERE spa_Id = 9001");
  // Comparing the full text shows that the deleted row is gone and the others are untouched.
  EXPECT_EQ(read().second, start.second);

  WyplataTimePayout one(*p), two(*p);
  com::ComPtr<db::Recordset> a, b;
  ASSERT_EQ(one.Components(a), S_OK);
  ASSERT_EQ(two.Components(b), S_OK);
  const LONG all = a->RecordCount();
  // With row 9001 alone, the filter would change neither the count nor the first row, and the
  // checks below would prove nothing.
  ASSERT_GE(all, 2);
  b->Filter(com::Variant(L"sp_Id = 9001"));
  EXPECT_EQ(b->RecordCount(), 1);
  EXPECT_EQ(a->RecordCount(), all);
  ASSERT_FALSE(a->EndOfFile());
  EXPECT_NE(a->Fields()->Item(L"sp_Id")->Value().to_long(), 9001);
  // The clones are opened read-only, so a write throws instead of reaching the rows shared with
  // other payouts.
  EXPECT_THROW(a->Fields()->Item(L"sp_Nazwa")->Value(com::Variant(L"x")), com::com_error);
  com::ComPtr<db::Recordset> again;
  // A third view still gets the full, unchanged table, so neither the filter nor the refused write
  // touched the kept rows. The recordset holds its own reference and outlives the temporary view.
  ASSERT_EQ(WyplataTimePayout(*p).Components(again), S_OK);
  EXPECT_EQ(rows(again.get()), renamed.first);
}

TEST_F(InsidePayout, AContractOutsideThePayoutMonthIsRefused) {
  const LONG e = Employee();
  const LONG u = Contract(e, make_day(2025, 6, 2));
  const LONG id = AddPayout({u, D(2025, 5, 1)});
  auto p = Edit(id);
  // The period would run from 2 June to 31 May, so the constructor throws before a view exists.
  EXPECT_THROW(WyplataTimePayout view(*p), com::com_error);
}

}  // namespace
}  // namespace paytime::testing
