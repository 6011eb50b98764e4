/*
 * Checks the minimum wage top-up against a payout built on database rows, from the choice between
 * the two ways of measuring down to the written row, message, warning and comments. The fixture
 * keeps one ordinary month that needs no per-hour calculation; a test calls ready(), disturbs one
 * thing, pays components and runs the step. Tables of cases call reset() between rounds, which
 * drops the payout, so references obtained before it must not be used again. The month figures
 * come from the fixture's figures member and not from the database, which is why rows added for
 * other payouts change the choice of way but not the amounts.
 */
#include "payroll/payout/minwage.h"

#include <gtest/gtest.h>

#include "payroll/payout/passes.h"
#include "payroll/payout/rows_testing.h"
#include "payroll/payout/slots.h"

namespace payout::testing {
namespace {

// These are component ids, not types: the top-up component has id 10 and type 11.
constexpr LONG kBase = 1, kTopUp = 10, kHoliday = 3, kAbsence = 4, kBonus = 5, kPiecework = 6;
constexpr LONG kMonth = 168 * 60;  // May 2024: 21 working days of 8 hours

// Employee 7 on contract 70 for the whole of May 2024, full time, paid on
// payout 10 that settles the time records; the minimum wage 3,500.00.
class MinimumWage : public PayoutRows {
 protected:
  void SetUp() override {
    PayoutRows::SetUp();
    // Payout 10 settles the time records, so contract 70 does not count as an active contract
    // lacking such a payout.
    exec(L"UPDATE plb_Wyplata SET wyp_RozliczaECP = 1 WHERE wyp_Id = 10");
    add({kBase, L"Płaca zasadnicza"});
    add({kTopUp, L"Uzupełnienie", 11});
    add({kHoliday, L"Urlopowe", 16});
    add({kAbsence, L"Nieobecność płatna", 25});
    // After id and name come the type, the kind and the cycle; the nonzero cycle is what makes the
    // bonus a cyclic component.
    add({kBonus, L"Premia kwartalna", 0, 0, 3});
    add({kPiecework, L"Akord", 20});
  }
  // The payout with its components cached and its month set up.
  CCoWyplataPQV& ready(CY minimum = Zl(3500), LONG numerator = 1, LONG denominator = 1) {
    CCoWyplataPQV& w = payout();
    // An open cache is left as it is, so a test that changes plb_Skladnik after this must close
    // and refill it.
    if (w.ComponentCache()->State() == db::adStateClosed) fill(w.ComponentCache(), L"SELECT * FROM plb_Skladnik");
    w.SetRegister(slot::kMinimumWage, minimum, kGenRegister);
    setSlot(slot::kFractionNumerator, numerator);
    setSlot(slot::kFractionDenominator, denominator);
    w.SetRegisterBool(slot::kTopUpToMinimumWage, 1, kGenRegister);
    setSlot(slot::kMinutesToWork, kMonth);
    setSlot(slot::kMinutesWorked, kMonth);
    setSlot(slot::kCalendarDays, 31);
    w.Generation().contractIds = L"(70)";
    // Copies figures when the step asks for them, so a test may still change them after ready().
    w.Generation().minimumWageFigures = [this](MinimumWageFigures& f) {
      f = figures;
      return S_OK;
    };
    return w;
  }
  // The payout afresh, and the month as the fixture made it, for the next
  // case of a table.
  void reset() {
    p.reset();
    for (const wchar_t* sql : {L"DELETE FROM plb_UmowaKalendarz", L"DELETE FROM plb_WyplataSkladnik",
                               L"DELETE FROM plb_Wyplata WHERE wyp_Id <> 10", L"DELETE FROM plb_Umowa WHERE up_Id <> 70",
                               L"UPDATE plb_Umowa SET up_DataOd = '2020-01-01 00:00:00', up_DataRozwiazania = NULL"})
      exec(sql);
    figures = {};
  }
  void pay(LONG component, CY value) { ASSERT_EQ(payout().PutComponentValue(component, -1, value), S_OK); }
  // The top-up row's final value; 0 when there is none.
  CY topUp() {
    if (FindInRs(payout().GetRecordset(kSetSkladnikiOpodatkowane).get(), L"wyps_IdSkladnika",
                 Variant(int32_t{kTopUp})) != S_OK)
      return CY{0};
    return column(kSetSkladnikiOpodatkowane, kTopUp, L"wyps_WartoscFin");
  }
  // Prepares the arguments as TopUpToMinimumWage does, starting the benefit flag from the other
  // contracts, so the choice of way can be checked apart from the amounts.
  bool wholeMonth() {
    bool benefit = figures.otherContractsBenefitDay;
    LONG leave = 0;
    SumDayHours(payout(), &leave, &benefit);
    return IsWholeMonthUnchanged(payout(), figures, leave, benefit);
  }
  MinimumWageFigures figures;
};

TEST_F(MinimumWage, AWholeMonthIsToppedUpToTheScaledMinimumWithMessageAndComments) {
  {
    CCoWyplataPQV& w = ready();
    pay(kBase, Zl(3000));
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK);
    // The month is compared as a whole: 3,500.00 - 3,000.00.
    EXPECT_EQ(topUp().int64, Zl(500).int64);
    EXPECT_EQ(column(kSetSkladnikiOpodatkowane, kTopUp, L"wyps_WartoscNom").int64, Zl(500).int64);
    EXPECT_EQ(w.m_strCalcMessages, L"Uzupełniono do minimalnej.");
    EXPECT_TRUE(w.CalcWarning());
    ASSERT_EQ(w.ComponentComments().size(), 1u);
    const KOMENTARZ_SP& c = w.ComponentComments()[0];
    EXPECT_EQ(c.componentId, kTopUp);
    EXPECT_EQ(c.text, L"Brutto duże (bez uzupełnienia)");
    ASSERT_EQ(c.value.vt, VT_CY);
    // The comment reports the gross as it stood before the top-up row was written.
    EXPECT_EQ(c.value.cyVal.int64, Zl(3000).int64);
  }
  reset();
  {
    CCoWyplataPQV& w = ready(Zl(4000), 1, 2);
    w.SetRegisterBool(slot::kIndividualMinimumWage, 1, kGenRegister);
    pay(kBase, Zl(1500));
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK);
    // Half of 4,000.00 is 2,000.00, less the 1,500.00 paid.
    EXPECT_EQ(topUp().int64, Zl(500).int64);
    ASSERT_EQ(w.ComponentComments().size(), 2u);
    EXPECT_EQ(w.ComponentComments()[1].text, L"Indywidualna wartość dazirizedaror minimalnego");
    // The comment shows the register's amount before the working-time fraction is applied, hence
    // 4,000.00 and not 2,000.00.
    EXPECT_EQ(w.ComponentComments()[1].value.cyVal.int64, Zl(4000).int64);
  }
  reset();
  {
    struct Case {
      LONG numerator, denominator;
      CY pay, expected;
    } cases[] = {
        {1, 2, Zl(1500), Zl(250)},   // half time: 1,750.00
        {1, 2, Zl(1800), Zl(0)},     // above the halved minimum
        {3, 4, Zl(2000), Zl(625)},   // 2,625.00
        {1, 1, Zl(3500), Zl(0)},     // exactly the minimum
    };
    for (const Case& c : cases) {
      reset();
      CCoWyplataPQV& w = ready(Zl(3500), c.numerator, c.denominator);
      pay(kBase, c.pay);
      ASSERT_EQ(TopUpToMinimumWage(w), S_OK);
      EXPECT_EQ(topUp().int64, c.expected.int64) << c.numerator << "/" << c.denominator;
      // A zero result writes nothing, so the warning must stay off as well.
      EXPECT_EQ(w.CalcWarning(), c.expected.int64 != 0);
    }
  }
}

// Each of these leaves the whole-month way for the per-hour one.
TEST_F(MinimumWage, EachChangeInTheMonthForcesThePerHourWay) {
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"nothing changes", [] {}},
      {"a sickness day", [this] { payout().GenerationDays()[14].dayType = kDaySickness; }},
      {"a maternity day", [this] { payout().GenerationDays()[3].dayType = 2; }},
      {"a sickness day on another contract", [this] { figures.otherContractsBenefitDay = true; }},
      {"the fraction changes",
       [this] {
         // Both entries overlap May, and 1/1 against 1/2 differs on cross-multiplying. The
         // fraction slots stay at 1/1, so the minimum itself is not halved.
         exec(L"INSERT INTO plb_UmowaKalendarz (uk_Id, uk_IdUmowy, uk_DataOd, uk_DataDo, uk_WymiarLicznik, "
                L"uk_WymiarMianownik) VALUES (1, 70, '2020-01-01', '2024-05-15', 1, 1), "
                L"(2, 70, '2024-05-16', NULL, 1, 2)");
       }},
      {"the contract starts on the 2nd",
       [this] { exec(L"UPDATE plb_Umowa SET up_DataOd = '2024-05-02 00:00:00' WHERE up_Id = 70"); }},
      {"the contract is terminated on the 30th",
       [this] {
         exec(L"UPDATE plb_Umowa SET up_DataRozwiazania = '2024-05-30 00:00:00' WHERE up_Id = 70");
       }},
      {"a quarterly bonus on the payout", [this] { pay(kBonus, Zl(900)); }},
      {"a quarterly bonus on another payout of the month",
       [this] {
         // This bonus exists solely as a stored row of payout 11, so the database query has to
         // find it; the rows of the payout under test do not contain it.
         exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (11, 1, 70)");
         exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, "
                L"wyps_Opodatkowany, wyps_WartoscNom, wyps_WartoscFin) VALUES (501, 11, 5, 0, 1, 900, 900)");
       }},
      {"hours not worked and not on leave", [this] { setSlot(slot::kMinutesWorked, kMonth - 480); }},
      {"hours on another contract not worked", [this] { figures.othersMinutesToWork = 480; }},
      {"another active contract without a time-records payout",
       [this] {
         // The contract list still reads "(70)", so contract 71 is noticed by the query over the
         // employee's contracts and by no other condition.
         exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
                L"(71, 7, 'U/71', '2024-03-01 00:00:00')");
       }},
  };
  for (const Case& c : cases) {
    reset();
    CCoWyplataPQV& w = ready();
    // The change must follow ready(), which would overwrite the slots.
    c.change();
    pay(kBase, Zl(3000));
    const bool whole = std::string(c.what) == "nothing changes";
    EXPECT_EQ(wholeMonth(), whole) << c.what;
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK) << c.what;
    // Per hour 17.86 against 20.83 for 168 hours; with 8 hours to work on
    // another contract 17.05; 160 hours worked are paid 475.20; the bonus lifts the pay above the minimum.
    const std::string what = c.what;
    // Other work of 8 hours lowers the rate to 3,000 * 60 / 10,560 = 17.05, so 3.78 * 168 =
    // 635.04. The bonus on the payout gives 3,900 * 60 / 10,080 = 23.21, above 20.83. Elsewhere
    // 2.97 is paid for 168 or 160 hours.
    const CY expected = whole                                                   ? Zl(500)
                        : what == "a quarterly bonus on the payout"             ? Zl(0)
                        : what == "hours on another contract not worked"        ? Zl(635, 4)
                        : what == "hours not worked and not on leave"           ? Zl(475, 20)
                                                                                : Zl(498, 96);
    EXPECT_EQ(topUp().int64, expected.int64) << c.what;
  }
}

TEST_F(MinimumWage, LeaveForTheHoursNotWorkedKeepsTheWholeMonth) {
  ready();
  // One leave day of 480 minutes matches the 480 minutes missing from the hours worked below.
  payout().GenerationDays()[6] = AbsenceDay(480, kDayHolidayLeave);
  setSlot(slot::kMinutesWorked, kMonth - 480);
  EXPECT_TRUE(wholeMonth());
  // The other contracts are tested by the same rule on their own: 960 - 480 leaves 480, covered by
  // their paid leave.
  figures.othersMinutesToWork = 960;
  figures.othersMinutesWorked = 480;
  figures.otherContractsPaidLeave = 480;
  EXPECT_TRUE(wholeMonth());
  // For 1/2 and 2/4 both products are 4, so the fraction counts as unchanged.
  exec(L"INSERT INTO plb_UmowaKalendarz (uk_Id, uk_IdUmowy, uk_DataOd, uk_DataDo, uk_WymiarLicznik, "
       L"uk_WymiarMianownik) VALUES (1, 70, '2020-01-01', '2024-05-15', 1, 2), (2, 70, '2024-05-16', NULL, 2, 4)");
  EXPECT_TRUE(wholeMonth()) << "the same fraction written another way";
}

TEST_F(MinimumWage, TheWholeMonthIsThatOfEveryContractOfTheList) {
  // Contract 70 ends on 15 May, 71 goes on from the 16th with a payout of
  // its own that settles the time records.
  const auto twoContracts = [this] {
    exec(L"UPDATE plb_Umowa SET up_DataRozwiazania = '2024-05-15 00:00:00' WHERE up_Id = 70");
    // Payout 11 settles the time of contract 71; without it the month would fail on that contract
    // before the list mattered.
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
         L"(71, 7, 'U/71', '2024-05-16 00:00:00')");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_RozliczaECP) VALUES (11, 1, 71, 1)");
  };
  struct Case {
    const char* what;
    const wchar_t* list;
    std::function<void()> change;
    bool whole;
  } cases[] = {
      {"one after the other", L"(70,71)", [] {}, true},
      {"written with spaces", L"( 70, 71 )", [] {}, true},
      {"the later one first", L"(71,70)", [] {}, true},
      {"the later one ends on the 30th", L"(70,71)",
       [this] { exec(L"UPDATE plb_Umowa SET up_DataDo = '2024-05-30 00:00:00' WHERE up_Id = 71"); }, false},
      {"the earlier one left out", L"(71)", [] {}, false},
      {"their fractions differ", L"(70,71)",
       [this] {
         // These entries belong to different contracts, yet they are compared with each other
         // because the query takes the calendars of the whole list together.
         exec(L"INSERT INTO plb_UmowaKalendarz (uk_Id, uk_IdUmowy, uk_DataOd, uk_DataDo, uk_WymiarLicznik, "
              L"uk_WymiarMianownik) VALUES (1, 70, '2020-01-01', NULL, 1, 1), (2, 71, '2024-05-16', NULL, 1, 2)");
       },
       false},
      {"the same fraction written another way", L"(70,71)",
       [this] {
         exec(L"INSERT INTO plb_UmowaKalendarz (uk_Id, uk_IdUmowy, uk_DataOd, uk_DataDo, uk_WymiarLicznik, "
              L"uk_WymiarMianownik) VALUES (1, 70, '2020-01-01', NULL, 1, 2), (2, 71, '2024-05-16', NULL, 2, 4)");
       },
       true},
      {"a quarterly bonus paid on the later one", L"(70,71)",
       [this] {
         // The row hangs on payout 11 of contract 71, so it shows that the search for cyclic
         // components covers each contract of the list.
         exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, "
              L"wyps_Opodatkowany, wyps_WartoscNom, wyps_WartoscFin) VALUES (501, 11, 5, 0, 1, 900, 900)");
       },
       false},
      {"a list that is not of numbers", L"(70;71)", [] {}, false},
      {"an empty place in the list", L"(70,,71)", [] {}, false},
      {"no contract", L"()", [] {}, false},
  };
  for (const Case& c : cases) {
    reset();
    ready();
    twoContracts();
    c.change();
    // Set after ready(), which puts "(70)" back. With "(71)" alone the earliest start is 16 May,
    // too late for the month; "(70,,71)" passes the character check and then fails as SQL, which
    // counts as not whole.
    payout().Generation().contractIds = c.list;
    EXPECT_EQ(wholeMonth(), c.whole) << c.what;
  }
}

// The month stays whole, so the raw result is 3,500.00 less this pay and the other payouts' final
// pay. With 3,000.00 and 700.00 it is -200.00; with 3,000.00 and 1,000.00 it is -500.00, dropped
// without earlier top-ups and cut to -300.00 with them.
TEST_F(MinimumWage, WithTheSwitchOffOnlyAnExcessIsTakenBack) {
  struct Case {
    const char* what;
    CY pay, othersFinal, earlierTopUps, expected;
  } cases[] = {
      {"a shortfall is not paid", Zl(3000), Zl(0), Zl(0), Zl(0)},
      {"no earlier top-up, nothing to take back", Zl(3000), Zl(1000), Zl(0), Zl(0)},
      {"the excess is taken back", Zl(3000), Zl(700), Zl(200), Zl(-200)},
      {"never more than the earlier top-ups", Zl(3000), Zl(1000), Zl(300), Zl(-300)},
      {"never more than this payout's gross", Zl(100), Zl(4000), Zl(300), Zl(-100)},
  };
  for (const Case& c : cases) {
    reset();
    // Must come after reset(), which clears the figures.
    figures.othersFinal = c.othersFinal;
    figures.othersTopUps = c.earlierTopUps;
    CCoWyplataPQV& w = ready();
    // Turns off what ready() has just turned on.
    w.SetRegisterBool(slot::kTopUpToMinimumWage, 0, kGenRegister);
    pay(kBase, c.pay);
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK) << c.what;
    EXPECT_EQ(topUp().int64, c.expected.int64) << c.what;
    // The message goes with the row: a take-back reports it too, and nothing written means no
    // message.
    EXPECT_EQ(w.m_strCalcMessages.empty(), c.expected.int64 == 0) << c.what;
  }
}

TEST_F(MinimumWage, PerHourTheMinimumOfTheHoursIsPaid) {
  {
    // A sickness day: per hour. Earlier top-ups of 100.00 lower this one.
    figures.othersTopUps = Zl(100);
    // The other payouts' nominal pay consists entirely of the earlier top-up, so subtracting it
    // leaves this payout's 3,000.00 as the pay to compare.
    figures.othersNominal = Zl(100);
    CCoWyplataPQV& w = ready();
    w.GenerationDays()[2].dayType = kDaySickness;
    pay(kBase, Zl(3000));
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK);
    // Y = 3000 + 100 - 100 = 3000: 498.96, less the 100.00 paid.
    EXPECT_EQ(topUp().int64, Zl(398, 96).int64);
  
    // Piecework of 1,000.00 for half the hours counts as 2,000.00.
    reset();
    CCoWyplataPQV& v = ready();
    // Half the hours without leave fail the whole-month check, and 1,000.00 * 10,080 / 5,040
    // extrapolates the piecework to 2,000.00.
    setSlot(slot::kMinutesWorked, kMonth / 2);
    pay(kBase, Zl(1000));
    pay(kPiecework, Zl(1000));
    ASSERT_EQ(TopUpToMinimumWage(v), S_OK);
    // Y = 1000 + 1000 + 2000 - 1000 = 3000; 2.97 for the 84 hours worked.
    EXPECT_EQ(topUp().int64, Zl(249, 48).int64);
  }
  reset();
  {
    // 176 of May's 184 hours to work (one day before the start); the nominal
    // 4,000.00 is the whole month's: 21.74 an hour against 26.12, 4.38 x 176.
    exec(L"UPDATE plb_Umowa SET up_DataOd = '2024-05-02 00:00:00' WHERE up_Id = 70");
    CCoWyplataPQV& w = ready(Zl(4806));
    setSlot(slot::kMinutesToWork, 176 * 60);
    setSlot(slot::kMinutesWorked, 176 * 60);
    // The 480 minutes before the start enlarge the divisor of both rates to 11,040, but they are
    // not among the 176 hours paid.
    setSlot(slot::kMinutesToWorkOutside, 480);
    pay(kBase, Zl(4000));
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK);
    EXPECT_EQ(topUp().int64, Zl(770, 88).int64);
  }
  reset();
  {
    // Sick the whole month: nothing to pay per hour.
    CCoWyplataPQV& w = ready();
    // No piecework or commission means the zero hours are not used as a divisor. The full minimum
    // rate is then multiplied by zero hours, so nothing is written.
    setSlot(slot::kMinutesWorked, 0);
    for (LONG d = 0; d < 31; ++d) w.GenerationDays()[d].dayType = kDaySickness;
    ASSERT_EQ(TopUpToMinimumWage(w), S_OK);
    EXPECT_EQ(topUp().int64, 0);
    EXPECT_FALSE(w.CalcWarning());
  }
}

TEST_F(MinimumWage, TheSumsOfTheRowsCountWhatTheWayOfMeasuringSays) {
  {
    CCoWyplataPQV& w = ready();
    exec(L"UPDATE plb_Skladnik SET sp_NieUwzglDoMinimalnej = 1 WHERE sp_Id = 4");
    // ready() has already filled the cache, so it is closed and filled again to pick up the new
    // mark.
    w.ComponentCache()->Close();
    fill(w.ComponentCache(), L"SELECT * FROM plb_Skladnik");
    pay(kBase, Zl(2000));
    pay(kHoliday, Zl(1000));
    pay(kAbsence, Zl(500));
    struct Case {
      bool leaveRule;
      CY holidayOffset, absenceOffset, expected;
    } cases[] = {
        {false, Zl(400), Zl(100), Zl(3500)},  // whole month: paid absence in full although marked
        {true, Zl(400), Zl(100), Zl(2600)},   // per hour: holiday pay above its offset, marked absence out
        {true, Zl(1200), Zl(0), Zl(2000)},    // an offset above the pay counts nothing
    };
    // The whole-month sum is 2,000 + 1,000 + 500 = 3,500.00. Per hour the marked absence drops out
    // and holiday pay counts as 600.00, or as nothing once the offset is 1,200.00.
    for (const Case& c : cases) {
      CY sum{};
      ASSERT_EQ(SumMinimumWageComponents(w, &sum, true, false, c.leaveRule, L"wyps_WartoscFin", c.holidayOffset,
                                         c.absenceOffset),
                S_OK);
      EXPECT_EQ(sum.int64, c.expected.int64) << c.leaveRule << " " << c.holidayOffset.int64;
    }
  }
  reset();
  {
    CCoWyplataPQV& w = ready();
    // The fourth value, kind 1, makes component 7 a deduction, so its 50.00 lowers the sums.
    add({7, L"Potrącenie", 0, 1});
    w.ComponentCache()->Close();
    fill(w.ComponentCache(), L"SELECT * FROM plb_Skladnik");
    pay(kBase, Zl(3000));
    pay(kBonus, Zl(400));
    pay(7, Zl(50));
    // The exemption is written to the current row, so the recordset must first stand on the bonus.
    ASSERT_EQ(FindInRs(w.GetRecordset(kSetSkladnikiOpodatkowane).get(), L"wyps_IdSkladnika", Variant(int32_t{kBonus})),
              S_OK);
    ASSERT_EQ(w.PutFieldBool(L"wyps_ZwolnienieZPodatku", true, kSetSkladnikiOpodatkowane), S_OK);
    struct Case {
      bool includeExempt, checkExempt;
      LONG type;
      CY expected;
    } cases[] = {
        {false, true, -1, Zl(2950)},  // not exempt; the deduction subtracted
        {true, true, -1, Zl(3350)},   // every row
        {true, false, -1, Zl(400)},   // only the exempt rows
        {false, false, -1, Zl(0)},
        {true, true, 0, Zl(3350)},
        {true, true, 11, Zl(0)},
    };
    // The rows that are not exempt give 3,000 - 50 = 2,950.00, and the exempt bonus adds 400.00.
    // Base, bonus and deduction share type 0, so filtering by it changes nothing, while type 11
    // matches no row.
    for (const Case& c : cases) {
      CY sum{};
      ASSERT_EQ(SumComponentColumn(w, &sum, true, false, L"wyps_WartoscFin", c.type, c.includeExempt, c.checkExempt),
                S_OK);
      EXPECT_EQ(sum.int64, c.expected.int64) << c.includeExempt << c.checkExempt << c.type;
    }
  }
}

TEST_F(MinimumWage, FailuresEndTheStep) {
  // No component of type 11: the write fails and nothing is reported done.
  CCoWyplataPQV& w = ready();
  exec(L"DELETE FROM plb_Skladnik WHERE sp_Id = 10");
  pay(kBase, Zl(3000));
  // The shortfall of 500.00 is due, but the component lookup fails before any message is added.
  EXPECT_TRUE(FAILED(TopUpToMinimumWage(w)));
  EXPECT_TRUE(w.m_strCalcMessages.empty());

  // Piecework with no hours worked cannot be extrapolated.
  reset();
  CCoWyplataPQV& v = ready();
  // Component 10 is still missing after reset(), but the division fails earlier: with hours to
  // work, none worked and no leave, the step goes per hour and divides the piecework by zero
  // minutes.
  setSlot(slot::kMinutesWorked, 0);
  pay(kPiecework, Zl(1000));
  EXPECT_EQ(TopUpToMinimumWage(v), DISP_E_DIVBYZERO);

  // A figure source that fails.
  reset();
  CCoWyplataPQV& u = ready();
  // The figures are fetched first, so the step ends before any calculation and returns the
  // source's own code.
  u.Generation().minimumWageFigures = [](MinimumWageFigures&) { return E_ACCESSDENIED; };
  EXPECT_EQ(TopUpToMinimumWage(u), E_ACCESSDENIED);
}

}  // namespace
}  // namespace payout::testing
