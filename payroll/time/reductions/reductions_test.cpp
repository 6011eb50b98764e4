// Absence reductions of a corrected payout's component over the host's work
// calendar of 2025, the earlier corrections read from the stored tracking
// document, and the currency proportion.
#include <optional>

#include <gtest/gtest.h>

#include "payroll/time/daycalc_testing.h"
#include "varimo/recordset.h"

namespace paytime::testing {
namespace {

using payout::kCalcRegister;
using payout::kGenRegister;
using payout::SPD_INFO;


// Ids of the two components under test, the first added with cycle 0 and the second with cycle 1.
// AddComponent derives the absence row ids as id x 100 + type, giving 5100 to 5114 and 5200 to
// 5214, so the two sets do not collide.
constexpr LONG kMonthly = 51, kDaily = 52;

// Tests work in a fixed order: components and absences go into the database first, then Prepare
// opens the recordsets and fills the calendar, then a test may alter single calendar days, and
// Apply writes the records that Record reads back. Rows changed after Prepare need a reopened
// recordset.
class Reductions : public DayCalcTest {
 protected:
  void SetUp() override {
    DayCalcTest::SetUp();
    employee = Employee();
    contract = Contract(employee, make_day(2024, 1, 1));
  }
  // A component of the cycle; its absence rows reduce the value and every base.
  void AddComponent(LONG id, LONG cycle, const std::wstring& name, bool reduces = true) {
    // The four base flags are all 1, so ApplyAbsenceReductions writes every base group, and a zero
    // in a record means a zero share and not a skipped field.
    Exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Rodzaj, sp_PlatnyPrzez, sp_Cykl, sp_Zmiennosc, "
         L"sp_DoPodstEmRe, sp_DoPodstChWy, sp_DoKwotyChor, sp_DoPodstZdr) VALUES (?, ?, 0, 0, 0, ?, 0, 1, 1, 1, 1)",
         {com::Variant(int32_t{id}), com::Variant(name), com::Variant(int32_t{cycle})});
    // One row for each type from 0 to 14, because the search for a type without a row fails the
    // whole call. The reduces argument governs the value alone; the bases are always affected.
    for (LONG t = 0; t <= 14; ++t)
      Exec(L"INSERT INTO plb_SkladnikAbsencja (spa_Id, spa_IdSkladnika, spa_TypAbsencji, spa_Pomniejszaj, "
           L"spa_UwzglPodstEmRe, spa_UwzglPodstChWy, spa_UwzglKwotaChor, spa_UwzglPodstZdr) VALUES (?, ?, ?, ?, 1, 1, 1, 1)",
           {com::Variant(int32_t{id * 100 + t}), com::Variant(int32_t{id}), com::Variant(int32_t{t}),
            com::Variant(reduces)});
  }
  // The corrected payout of the month with its calendar; each listed
  // component worth the value on every day.
  void Prepare(DATE month, std::initializer_list<std::pair<LONG, double>> values, const std::wstring& sledz = L"") {
    // Two payouts are involved: the corrected one of the tested month, whose id leads to the
    // tracking document, and a June payout that is the one being calculated.
    corrected = AddPayout({contract, month});
    if (!sledz.empty())
      Exec(L"UPDATE plb_Wyplata SET wyp_Sledz = ? WHERE wyp_Id = ?", {com::Variant(sledz), com::Variant(int32_t{corrected})});
    const LONG own = AddPayout({contract, D(2025, 6, 1)});
    UsePayout(own, employee, contract, D(2024, 1, 1), D(2025, 6, 1), D(2025, 6, 1), D(2025, 6, 30));
    // Opened after the test has inserted its components and absence rows, so that they are
    // included.
    OpenRS(c.get(), payout.components.put(), L"SELECT * FROM plb_Skladnik", {});
    OpenRS(c.get(), payout.absences.put(), L"SELECT * FROM plb_SkladnikAbsencja", {});
    state.emplace(payout);
    first = month;
    last = GetDateOnly(GDO_MONTH_LAST, month);
    // A failed ASSERT in a helper leaves just the helper; the test itself would carry on with
    // unfilled days.
    ASSERT_EQ(state->FillCorrectionCalendar(first, last, first, last), S_OK);
    for (const auto& [id, value] : values) {
      payout.correctedDays.Append(id);
      // All 31 entries are filled even for February. A nonzero definitionId marks the day as
      // belonging to the component, and computed repeats the month's value on each day, as
      // ApplyAbsenceReductions expects.
      for (LONG d = 1; d <= 31; ++d) {
        SPD_INFO* e = payout.correctedDays.Entry(id, d);
        e->definitionId = 1;
        e->computed = Money(value);
      }
    }
  }
  // The first of the month serves as both the year date and the month date, and no month amount is
  // given, so cycle 0 takes its shares from the reduced value.
  HRESULT Apply(LONG id) {
    return state->ApplyAbsenceReductions(corrected, id, payout.components.get(), payout.absences.get(), first, last,
                                         first, first);
  }
  const SPD_INFO& Record(LONG id, LONG d) { return *payout.correctedDays.Entry(id, d); }
  MonthDay& CalendarDay(LONG d) { return payout.tables.calculationCalendar.Day(d); }
  // The sum is in CY units of a ten-thousandth and is compared with Z values. Days past the end of
  // a shorter month are added too, as Apply does not write them.
  int64_t SumDec(LONG id) {
    int64_t s = 0;
    for (LONG d = 1; d <= 31; ++d) s += Record(id, d).valueDec.int64;
    return s;
  }

  LONG employee = 0, contract = 0, corrected = 0;
  DATE first = 0, last = 0;
  // Optional so that a test running several cases can drop the state and build another one in
  // Prepare.
  std::optional<DayCalcState> state;
};

TEST_F(Reductions, SicknessOnAFreeDayReducesAMonthAmountButNotAWorkingDayAmount) {
  AddComponent(kMonthly, 0, L"Pensja");
  AddComponent(kDaily, 1, L"Dniówka");
  AddAbsence(employee, D(2025, 5, 9), D(2025, 5, 11), 0, L"331");  // Friday to Sunday
  Prepare(D(2025, 5, 1), {{kMonthly, 3100}, {kDaily, 200}});
  // Checks the premise first: the Saturday must carry the sickness and be a free day, or the zeros
  // expected further down would prove nothing.
  ASSERT_EQ(CalendarDay(10).absenceType, 0);
  ASSERT_EQ(CalendarDay(10).dayType, 1);
  ASSERT_EQ(Apply(kMonthly), S_OK);
  ASSERT_EQ(Apply(kDaily), S_OK);
  // a month amount: 3100 / 31 on each of the three days
  for (LONG d : {9, 10, 11}) {
    // The weekend days lose as much as the Friday, because share2 of a cycle 0 component depends
    // on the days of the month and not on the day's norm.
    EXPECT_EQ(Record(kMonthly, d).valueDec.int64, Z(100)) << d;
    EXPECT_EQ(Record(kMonthly, d).sickDec.int64, Z(100)) << d;
  }
  // a working-day amount: the Friday only (200 / 20 working days)
  EXPECT_EQ(Record(kDaily, 9).valueDec.int64, Z(10));
  // In cycle 1 a type 0 absence reduces the value on days of dayType 0 only, and on a day without
  // norm share2 is zero as well.
  EXPECT_EQ(Record(kDaily, 10).valueDec.int64, 0);
  EXPECT_EQ(Record(kDaily, 11).valueDec.int64, 0);
  // the other bases follow the absence's attributes on every day
  EXPECT_EQ(Record(kDaily, 10).emReDec.int64, 0) << "no sickness share on a day without norm";
  // a day without absence: shares written, nothing reduced
  EXPECT_EQ(Record(kMonthly, 6).valueDec.int64, 0);
  // The shares are stored even on a day without absence, so they can be checked apart from any
  // decrease.
  EXPECT_EQ(Record(kMonthly, 6).sickReduction.int64, Z(100));
  EXPECT_EQ(Record(kMonthly, 6).leaveReduction.int64, Z(155));  // 3100 x 8 h / 160 h
}

// Covers the early return in AccumulateAbsenceDay. Leave is entered for one 8-hour day, worth 3100
// x 8 / 160 = 155 when it reduces.
TEST_F(Reductions, HolidayLeaveByTheSettlementMethodOfSlot85) {
  struct Case {
    LONG method;
    double decrease;  // of the leave day
  };
  // 0 reduces; 1 never; 2 only variable components, and this pass counts
  // every component as fixed
  const Case cases[] = {{0, 155}, {1, 0}, {2, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method);
    // Each case starts from a new employee and contract; the component rows are deleted at the end
    // of the round because the next one inserts the same ids again.
    SetUp();
    AddComponent(kMonthly, 0, L"Pensja" + std::to_wstring(k.method));
    AddAbsence(employee, D(2025, 5, 6), D(2025, 5, 6), 1);
    Prepare(D(2025, 5, 1), {{kMonthly, 3100}});
    // Both registers need the setting: the day decreases read slot 85 from kGenRegister, the month
    // value and the increases from kCalcRegister.
    payout.registers.SetLong(85, k.method, kGenRegister);
    payout.registers.SetLong(85, k.method, kCalcRegister);
    ASSERT_EQ(Apply(kMonthly), S_OK);
    EXPECT_EQ(Record(kMonthly, 6).valueDec.int64, Z(k.decrease));
    // The running total sits outside the daily accumulators, so it still holds the one leave day
    // after the loop has gone through the rest of the month.
    EXPECT_EQ(state->runningHolidayLeave.int64, Z(k.decrease));
    Exec(L"DELETE FROM plb_SkladnikAbsencja");
    Exec(L"DELETE FROM plb_Skladnik");
    // The fresh payout clears registers and day records of the finished case, but it also loses
    // the connection, which is therefore set again.
    payout = FakePayout();
    payout.connection = c;
    state.reset();
  }
}

// With the slot on, 3000 / 30 = 100 in February and March alike. With it off the real length
// counts: 3000 / 28 = 107.14 and 3000 / 31 = 96.77.
TEST_F(Reductions, Slot178DividesCalendarDaysByThirtyInEveryMonth) {
  struct Case {
    DATE month;
    bool thirty;
    double share;
  };
  const Case cases[] = {{D(2025, 2, 1), true, 100},
                        {D(2025, 3, 1), true, 100},
                        {D(2025, 2, 1), false, 107.14},
                        {D(2025, 3, 1), false, 96.77}};
  for (const Case& k : cases) {
    SetUp();
    AddComponent(kMonthly, 0, L"Pensja");
    Prepare(k.month, {{kMonthly, 3000}});
    payout.registers.SetBool(178, k.thirty ? 1 : 0, kGenRegister);
    ASSERT_EQ(Apply(kMonthly), S_OK);
    // The 5th has no absence in either month; the share is written all the same, so no absence has
    // to be set up.
    EXPECT_EQ(Record(kMonthly, 5).sickReduction.int64, Z(k.share)) << host::payroll::day_of(k.month) << k.thirty;
    Exec(L"DELETE FROM plb_SkladnikAbsencja");
    Exec(L"DELETE FROM plb_Skladnik");
    payout = FakePayout();
    payout.connection = c;
    state.reset();
  }
}

TEST_F(Reductions, ReducedMonthValueOfPartAndOfAllTheNorm) {
  AddComponent(kDaily, 1, L"Dniówka");
  AddComponent(kMonthly, 0, L"Pensja");
  Prepare(D(2025, 5, 1), {{kDaily, 4000}, {kMonthly, 0}});
  payout.components->MoveFirst();
  // ReducedMonthValue reads the cycle from the current component row, so the test must position
  // it, which ApplyAbsenceReductions otherwise does.
  ASSERT_EQ(FindInRs(payout.components.get(), L"sp_Id", com::Variant(int32_t{kDaily})), S_OK);
  // five working days of unpaid leave out of 20: value x (1 - 5 / 20)
  for (LONG d = 5; d <= 9; ++d) CalendarDay(d).fallbackAbsenceType = 4;
  CY reduced{};
  ASSERT_EQ(state->ReducedMonthValue(kDaily, Money(4000), payout.components.get(), payout.absences.get(), &reduced,
                                     first, last),
            S_OK);
  EXPECT_EQ(reduced.int64, Z(3000));
  // unpaid leave over every working day: D = 0 leaves the value as it is
  // (the day decreases carry the absent days)
  for (LONG d = 1; d <= 31; ++d) CalendarDay(d).fallbackAbsenceType = 4;
  ASSERT_EQ(state->ReducedMonthValue(kDaily, Money(4000), payout.components.get(), payout.absences.get(), &reduced,
                                     first, last),
            S_OK);
  EXPECT_EQ(reduced.int64, Z(4000));
  // a zero value stays zero without a look at the days
  payout.absences->Filter(com::Variant(L"spa_TypAbsencji = 99"));
  ASSERT_EQ(state->ReducedMonthValue(kDaily, CY{0}, payout.components.get(), payout.absences.get(), &reduced, first,
                                     last),
            S_OK);
  EXPECT_EQ(reduced.int64, 0);
}

// A month paid 2325.00 of a 3100.00 salary after 40 of its 160 hours of
// holiday leave, its sickness of the 6th entered late: the sick day's share
// is 1/31 of the month's 3100.00, not of the paid value reduced once more,
// and the leave, unchanged, takes as much as it gives back.
TEST_F(Reductions, TheSharesOfAMonthAmountAreOfTheMonthBeforeItsPaidAbsences) {
  AddComponent(kMonthly, 0, L"Pensja");
  struct Case {
    const char* what;
    bool monthAmount;
    int64_t sickDay;
  } cases[] = {
      {"the month's amount", true, Z(100)},
      // 2325.00 x (1 - 40 / 160) / 31
      {"the paid value", false, Z(56.25)},
  };
  for (const Case& c : cases) {
    // The component stays for both cases, while Prepare adds payouts and day records anew, so the
    // ones from the previous case are removed first.
    Exec(L"DELETE FROM plb_Wyplata");
    Exec(L"DELETE FROM plb_ListaPlac");
    state.reset();
    payout.correctedDays.Clear();
    Prepare(D(2025, 5, 1), {{kMonthly, 2325}});
    // Both types are set on purpose: the first produces the decrease, the second produces the
    // increase and also lowers the month value by 40 of 160 hours.
    for (LONG d = 12; d <= 16; ++d) CalendarDay(d).absenceType = CalendarDay(d).secondAbsenceType = 1;
    // Only the first type is set, so the sickness gives a day decrease without entering the month
    // value's proportion.
    CalendarDay(6).absenceType = 0;
    const CY month = Money(3100);
    ASSERT_EQ(state->ApplyAbsenceReductions(corrected, kMonthly, payout.components.get(), payout.absences.get(), first,
                                            last, first, first, c.monthAmount ? &month : nullptr),
              S_OK)
        << c.what;
    // Without the month amount the base is 2325 x 3720 / 4960 = 1743.75, and a 31st of it is
    // 56.25.
    EXPECT_EQ(Record(kMonthly, 6).valueDec.int64, c.sickDay) << c.what;
    for (LONG d = 12; d <= 16; ++d)
      EXPECT_EQ(Record(kMonthly, d).valueInc.int64, Record(kMonthly, d).valueDec.int64) << c.what << " " << d;
  }
}

TEST_F(Reductions, UnpaidLeaveOfTheWholeMonthTakesTheWholeValueOffThroughTheDays) {
  AddComponent(kMonthly, 0, L"Pensja");
  AddAbsence(employee, D(2025, 5, 1), D(2025, 5, 31), 4);
  Prepare(D(2025, 5, 1), {{kMonthly, 4000}});
  ASSERT_EQ(Apply(kMonthly), S_OK);
  // The nominal has to stay whole. If it were reduced to zero for the absent month, the day shares
  // would be zero too and nothing would be taken off.
  EXPECT_EQ(Record(kMonthly, 6).nominal.int64, Z(4000));
  // Free days have no norm, so their share4 is zero and the 20 working days of 200 make up the
  // full 4000.
  EXPECT_EQ(SumDec(kMonthly), Z(4000)) << "20 working days of 8 h at 25";
}

TEST_F(Reductions, AMissingAbsenceRowOrComponentIsAnErrorResult) {
  AddComponent(kMonthly, 0, L"Pensja");
  AddAbsence(employee, D(2025, 5, 6), D(2025, 5, 6), 4);
  Prepare(D(2025, 5, 1), {{kMonthly, 3100}});
  // Component 99 has no block in the day table and is refused before any recordset is searched.
  EXPECT_EQ(Apply(99), E_FAIL);
  Exec(L"DELETE FROM plb_SkladnikAbsencja WHERE spa_TypAbsencji = 4");
  // The recordset opened in Prepare dates from before the deletion, so it is opened again to lose
  // the row.
  OpenRS(c.get(), payout.absences.put(), L"SELECT * FROM plb_SkladnikAbsencja", {});
  EXPECT_TRUE(FAILED(Apply(kMonthly)));
  // The 5th comes before the leave of the 6th, where the row search fails; its share was already
  // stored by then.
  EXPECT_EQ(Record(kMonthly, 5).leaveReduction.int64, Z(155)) << "days before the failure keep their fields";
  // a period across two months is refused, not read past the table
  EXPECT_EQ(state->ApplyAbsenceReductions(corrected, kMonthly, payout.components.get(), payout.absences.get(),
                                          D(2025, 5, 20), D(2025, 6, 3), first, first),
            E_INVALIDARG);
}

// Builds the path the XPath query expects. The second component always holds a marked 999, which
// would show up in a sum if the search by name let it in. Attribute order counts: title first,
// amount second. The name goes in unescaped, so it must not contain a double quote, an ampersand
// or a less-than sign.
std::wstring Sledz(const std::wstring& name, const std::wstring& comments) {
  return L"<Sledz><SkladnikiWWyplacie><SkladnikWWyplacie Nazwa=\"" + name + L"\"><KomentarzeSW>" + comments +
         L"</KomentarzeSW></SkladnikWWyplacie><SkladnikWWyplacie Nazwa=\"Inny\"><KomentarzeSW>"
         L"<K Tytul=\"WYPŁATA KORYGOWANA LP/7\"/><K Tytul=\"x\" Kwota=\"999\"/></KomentarzeSW>"
         L"</SkladnikWWyplacie></SkladnikiWWyplacie></Sledz>";
}

TEST_F(Reductions, EarlierCorrectionsFromTheStoredTrackingDocument) {
  const std::wstring marked = L"<K Tytul=\"WYPŁATA KORYGOWANA LP/3\"/>";
  const std::wstring apostrophe = L"Dodatek 'nocny'";
  struct Case {
    const wchar_t* name;
    std::wstring xml;
    HRESULT result;
    double sum;
    std::wstring component = L"Premia";
  };
  // Each amount needs its own marker directly before it: 120.5 - 20.25 = 100.25 in the first case.
  // An amount standing before a marker, as in the third, is not picked up.
  const Case cases[] = {
      {L"two marked amounts", Sledz(L"Premia", marked + L"<K Tytul=\"a\" Kwota=\"120.5\"/>" + marked +
                                                   L"<K Tytul=\"b\" Kwota=\"-20.25\"/>"),
       S_OK, 100.25},
      {L"an unmarked comment is not an amount", Sledz(L"Premia", L"<K Tytul=\"uwaga\" Kwota=\"50\"/>"), S_OK, 0},
      {L"the marker as the last child adds nothing", Sledz(L"Premia", L"<K Tytul=\"a\" Kwota=\"5\"/>" + marked), S_OK, 0},
      {L"a name with an apostrophe", Sledz(apostrophe, marked + L"<K Tytul=\"a\" Kwota=\"7.0001\"/>"), S_OK, 7.0001,
       apostrophe},
      {L"no node of the component", Sledz(L"Inna", marked + L"<K Tytul=\"a\" Kwota=\"5\"/>"), S_OK, 0},
      {L"an empty amount", Sledz(L"Premia", marked + L"<K Tytul=\"a\" Kwota=\"\"/>"), S_OK, 0},
      {L"an amount in the Polish form is not the stored form", Sledz(L"Premia", marked + L"<K Tytul=\"a\" Kwota=\"1 234,56\"/>"),
       DISP_E_TYPEMISMATCH, 0},
      {L"a document that does not parse", L"<Sledz><SkladnikiWWyplacie>", E_FAIL, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name, k.name + wcslen(k.name)));
    // A new payout per case keeps the documents apart.
    const LONG id = AddPayout({contract, D(2025, 5, 1)});
    Exec(L"UPDATE plb_Wyplata SET wyp_Sledz = ? WHERE wyp_Id = ?", {com::Variant(k.xml), com::Variant(int32_t{id})});
    DayCalcState s(payout);
    CY sum{};
    const HRESULT hr = s.SumCorrectionCommentAmounts(id, k.component, &sum);
    if (k.result == S_OK) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(sum.int64, Z(k.sum));
    } else {
      EXPECT_TRUE(FAILED(hr));
      // For the document that does not parse, any failure is accepted, since the parser may return
      // a code of its own; the malformed amount must report exactly the type mismatch.
      if (k.result != E_FAIL) {
        EXPECT_EQ(hr, k.result);
      }
    }
  }
  // a payout without a document has nothing recorded
  DayCalcState s(payout);
  // Starts from a nonzero amount, because a starting zero could not tell "left alone" from "set to
  // zero".
  CY sum{Money(1)};
  ASSERT_EQ(s.SumCorrectionCommentAmounts(AddPayout({contract, D(2025, 5, 1)}), L"Premia", &sum), S_OK);
  EXPECT_EQ(sum.int64, Z(1)) << "untouched when there is no document";
}

TEST_F(Reductions, CorrectionsComeOffEveryDayAndAnUnreadableDocumentFails) {
  AddComponent(kMonthly, 0, L"Dodatek 'stały'");
  const std::wstring marked = L"<K Tytul=\"WYPŁATA KORYGOWANA LP/3\"/><K Tytul=\"a\" Kwota=\"100\"/>";
  Prepare(D(2025, 5, 1), {{kMonthly, 3100}}, Sledz(L"Dodatek 'stały'", marked));
  ASSERT_EQ(Apply(kMonthly), S_OK);
  // The 100 comes off every day's value, and the calendar share follows from the result: 3000 / 31
  // = 96.77.
  EXPECT_EQ(Record(kMonthly, 6).nominal.int64, Z(3000));
  EXPECT_EQ(Record(kMonthly, 6).sickReduction.int64, Z(96.77));
  // An unclosed root does not parse, so Apply fails while reading the corrections, before it
  // touches a day.
  Exec(L"UPDATE plb_Wyplata SET wyp_Sledz = N'<Sledz>' WHERE wyp_Id = ?", {com::Variant(int32_t{corrected})});
  EXPECT_TRUE(FAILED(Apply(kMonthly)));
}

// Results are compared in CY units, so 1.23456 has already become 1.2346 when it goes in. Equal
// numerator and denominator return it with all four decimals although two were asked for; 10 x 2 /
// 3 to no decimals gives 7.
TEST(MulDivRoundCurrency, IdentitiesAndRounding) {
  struct Case {
    double value, num, den;
    LONG decimals;
    double result;
  };
  const Case cases[] = {
      {1.23456, 7, 7, 2, 1.2346},     // num = den: the value, not rounded
      {1.23456, -7, 7, 2, -1.2346},   // num = -den: its negation
      {333.33, 150, 100, 2, 500.00},  // 499.995 half away from zero
      {-333.33, 150, 100, 2, -500.00},
      {100, 1, 3, 4, 33.3333},
      {10, 2, 3, 0, 7},
  };
  for (const Case& k : cases) {
    CY out{};
    ASSERT_EQ(MulDivRoundCurrency(&out, Money(k.value), Money(k.num), Money(k.den), k.decimals), S_OK);
    EXPECT_EQ(out.int64, Z(k.result)) << k.value << " x " << k.num << " / " << k.den;
  }
  // Preset to 5 to show that a zero divisor reports an error and leaves the output as it was.
  CY out{Money(5)};
  EXPECT_EQ(MulDivRoundCurrency(&out, Money(1), Money(1), CY{0}, 2), DISP_E_DIVBYZERO);
  EXPECT_EQ(out.int64, Z(5));
}

TEST(AbsenceTypes, PaidOtherThanHolidayLeave) {
  // Runs past 14, the highest paid type, to show that larger numbers are not taken as paid. Type 1
  // is excluded as well, which is why the reductions test for it separately.
  for (uint32_t t = 0; t <= 16; ++t)
    EXPECT_EQ(IsPaidAbsenceType(t), t == 5 || t == 6 || t == 7 || t == 10 || t == 11 || t == 14) << t;
}

TEST(SpanToWholeDays, HalfASecondTowardTheFarSide) {
  // In days, 1e-6 is about 0.09 seconds and is absorbed, giving 1; 1e-4 is about 8.6 seconds and
  // leaves the day incomplete, giving 0. Negative spans mirror this, and 3.5 is cut to 3.
  const std::pair<double, LONG> cases[] = {{0, 0}, {1.0 - 1e-6, 1}, {1.0 - 1e-4, 0}, {-2.0 + 1e-6, -2}, {3.5, 3}};
  for (const auto& [span, days] : cases) EXPECT_EQ(SpanToWholeDays(span), days) << span;
}

}  // namespace
}  // namespace paytime::testing
