/*
 * Drives the payout editor's windows with a scripted user and compares what the controls show with
 * what the payout's data sets hold. The fixtures build on one another: the first installs payout
 * hooks whose calculation stages do almost nothing, the next adds gross components, and the ones
 * derived from it replace single stages so that a run records where it began. A script is filled
 * before the dialog opens and played while it is open, so the expectations in its steps see live
 * windows. Database rows, rights and hooks have to be in place before the window that reads them
 * is made.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "host/help_testing.h"
#include "payroll/components/probes.h"
#include "payroll/editor/dialogs.h"
#include "payroll/editor/support.h"
#include "payroll/editor/texts.h"
#include "payroll/editor/window.h"
#include "varimo/rs_sql.h"
#include "payroll/payout/rows_testing.h"
#include "payroll/payout/slots.h"
#include "payroll/stages/stages.h"
#include "payroll/ui/lookup.h"
#include "platform/com/classtable.h"
#include "platform/ui/controls.h"
#include "platform/ui/flex_testing.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_cfg.h"
#include "varimo/dlg_tips.h"

namespace payroll::editor {
namespace {

using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;
using payout::testing::Zl;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// Splits at line feeds and keeps an empty line in the middle as an empty string, which the
// description tests rely on for the blank line before the closing note. std::getline gives no
// further entry after a final line feed, so text with or without one at its end splits into the
// same list.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wstringstream in(text);
  for (std::wstring line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(CurrencyTextTest, DecimalCommaTwoDecimalsNoGroupingNoSymbol) {
  // The integers are CY units of 1/10000, so 12345000 is 1234,50. The cases at half a grosz fix
  // the rounding: 1666650 is 166,665 and becomes 166,67, -50 is -0,005 and becomes -0,01, away
  // from zero on both sides, while 49 is 0,0049 and falls to 0,00 without a minus sign or further
  // digits.
  const std::pair<int64_t, const wchar_t*> cases[] = {
      {0, L"0,00"},           {12345000, L"1234,50"}, {-50, L"-0,01"},
      {49, L"0,00"},          {10000000000, L"1000000,00"}, {1666650, L"166,67"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(CurrencyText(CY{value}), text) << value;
}

// A payout of the fixture company with its window's pieces: employee 7 Anna
// Nowak, contract 70, list 1 "1/2024" of May 2024 paid on 31 May. The stages
// stand in for the calculation: the gross sum of data set 1 into
// wyp_BruttoDuze, each run counted.
class Editor : public payout::testing::PayoutRows {
 protected:
  // The base fixture goes first because the SQL and the payout need what it sets up. The
  // calculation stages are put into the hooks before they are handed to SetPayoutHooks, and the
  // derived fixtures later take the current hooks, replace the stages alone and set them again, so
  // the entries made here survive. The lookup is registered under its class id because the pages'
  // add command opens a component list through it.
  void SetUp() override {
    PayoutRows::SetUp();
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Anna', N'Nowak')");
    exec(L"UPDATE plb_ListaPlac SET lp_Numer = N'1/2024' WHERE lp_Id = 1");
    payout::PayoutHooks h;
    h.stages = [this](CCoWyplataPQV& w) { return Stages(w); };
    Install(h);
    payout::SetPayoutHooks(h);
    lookup_ = com::register_class(payroll::ui::CLSID_CoSkladnikLookup, {}, {}, [](REFIID riid, void** ppv) {
      return payroll::ui::CreateSkladnikLookup(nullptr, riid, ppv);
    });
  }
  // Undoes SetUp in reverse. The stages lambda holds a pointer to this fixture, so the hooks are
  // emptied before the object goes away; left installed, the next payout calculated in the process
  // would call into a destroyed test.
  void TearDown() override {
    com::revoke_class(lookup_);
    payout::SetPayoutHooks({});
    PayoutRows::TearDown();
  }

  // Builds a set of stages in which everything but the gross sum succeeds without touching the
  // payout. A test can therefore put amounts into the payout's columns and find them unchanged
  // after a recalculation, apart from wyp_BruttoDuze. Derived fixtures call this first and then
  // overwrite the stages they want to watch.
  payout::CalcStages Stages(CCoWyplataPQV& w) {
    payout::CalcStages s;
    auto ok = [] { return S_OK; };
    s.PrepareComponentPass = s.CalcContributions = s.CalcPPK = s.CalcZusTotals = s.CalcTaxDeductibleCosts =
        s.ResetTax = s.CalcTaxRelief = s.CalcDeductibleHealth = s.CalcHealthAndTax = s.CalcTaxAdvance =
            s.CalcNetPay = s.CalcTransferPart = s.CalcCashPart = s.CalcTotals = s.CalcEmployerCost =
                s.CalcSickPayAmount = s.CalcHolidayPayAmounts = ok;
    s.SplitPensionSchemeContribution = s.SettleRecordedComponents = s.AddOvertimeSupplements =
        s.CalcSickPayBaseAmount = s.AddSicknessAndAbsencePay = s.IncreaseMaternityAllowance = s.TopUpToMinimumWage =
            s.SettleBailiffDeductions = ok;
    // This stage takes an argument, so it needs its own lambda and cannot share the parameterless
    // one above.
    s.EvaluateComponents = [](LONG) { return S_OK; };
    // Counts the run and adds up wyps_WartoscFin over the taxable rows, in CY units, so no
    // rounding enters the sum: 1000,00 and 333,33 give 13333300. The payout is captured by
    // reference and must outlive the stages. The walk leaves the data set behind its last row, so
    // code that wants a certain row afterwards has to find it again. With no rows the walk is
    // skipped and 0 is stored.
    s.CalcGross = [this, &w] {
      ++runs;
      ComPtr<db::Recordset> rs = w.GetRecordset(payout::kSetSkladnikiOpodatkowane);
      CY sum{0};
      if (rs->RecordCount() > 0)
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
          sum.int64 += rs->Fields()->Item(L"wyps_WartoscFin")->Value().cyVal.int64;
      return w.PutFieldCurrency(L"wyp_BruttoDuze", sum, payout::kSetWyplata);
    };
    return s;
  }

  // An active pay component.
  void Define(const payout::testing::Component& c) {
    // The component is first inserted by the base fixture and then switched to active by its id,
    // so the order of the two statements cannot be swapped: an update before the insert would
    // match no row.
    add(c);
    exec(L"UPDATE plb_Skladnik SET sp_Aktywny = 1 WHERE sp_Id = " + std::to_wstring(c.id));
  }
  // A gross component row of the payout with its value; its wyps_Id.
  LONG Row(const payout::testing::Component& c, CY value, bool exempt = false) {
    // Loads the component into the payout, then finds its row, because PutFieldCurrency writes to
    // the data set's current row and would otherwise change another component. The nominal and the
    // final value are set alike, so the row starts without a manual correction. The exemption is
    // written twice, to the component's definition before loading and to the loaded row itself.
    // The result is the row's wyps_Id, which differs in meaning from the component id passed in.
    Define(c);
    if (exempt) exec(L"UPDATE plb_Skladnik SET sp_ZwolnienieZPodatku = 1 WHERE sp_Id = " + std::to_wstring(c.id));
    LONG row = 0;
    EXPECT_EQ(payout().LoadComponentById(c.id, &row), S_OK);
    ComPtr<db::Recordset> rs = payout().GetRecordset(payout::kSetSkladnikiOpodatkowane);
    EXPECT_EQ(FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{row})), S_OK);
    payout().PutFieldCurrency(L"wyps_WartoscFin", value, payout::kSetSkladnikiOpodatkowane);
    payout().PutFieldCurrency(L"wyps_WartoscNom", value, payout::kSetSkladnikiOpodatkowane);
    if (exempt) {
      Variant yes(true);
      rs->Fields()->Item(L"wyps_ZwolnienieZPodatku")->Value(yes);
    }
    return row;
  }
  // ASSERT_EQ returns from this helper and not from the calling test. A column that cannot be
  // written is reported as a failure, but the test goes on with its next step.
  void Put(const wchar_t* column, CY value) {
    ASSERT_EQ(payout().PutFieldCurrency(column, value, payout::kSetWyplata), S_OK);
  }
  // Makes the row current and then reads its final value, so the call has a side effect: data set
  // 1 stays positioned on that row. The literal 1 is the set of taxable components. If the row is
  // gone, the expectation fails and the value read afterwards means nothing.
  CY Value(LONG row) {
    EXPECT_EQ(FindInRs(payout().GetRecordset(1).get(), L"wyps_Id", Variant(int32_t{row})), S_OK);
    CY v{};
    payout().GetFieldCurrency(L"wyps_WartoscFin", &v, 1);
    return v;
  }
  // Tax scale of the generation register: 12 % up to 120 000,00, 32 % above.
  void TaxScale() {
    // The thresholds and rates exist in two groups of register slots, with and without the 2017
    // suffix, and both get the same values, so the tests do not depend on which group is read for
    // the payout's month. Rates are stored as whole percentages: 12 % is Zl(12), not 0,12.
    for (LONG s : {payout::slot::kTaxThreshold1, payout::slot::kTaxThreshold1_2017})
      payout().SetRegister(s, Zl(120000), payout::kGenRegister);
    for (LONG s : {payout::slot::kTaxRate1, payout::slot::kTaxRate1_2017})
      payout().SetRegister(s, Zl(12), payout::kGenRegister);
    // The second threshold is set far above the amounts used in these tests, so the 32 % step has
    // no upper end that could be reached by accident.
    for (LONG s : {payout::slot::kTaxRate2, payout::slot::kTaxRate2_2017, payout::slot::kTaxThreshold2})
      payout().SetRegister(s, s == payout::slot::kTaxThreshold2 ? Zl(999999) : Zl(32), payout::kGenRegister);
  }
  // Returns a copy of the messages collected so far, so a result taken before a later step does
  // not grow with it. Call it again after the dialog has closed to see the messages of that
  // dialog.
  std::vector<host::HostMessage> Messages() { return instance->sink().messages(); }

  // Full runs of the gross stage. A recalculation that starts from a later stage does not pass the
  // gross stage and leaves this count alone, which is why the pages with hand amounts record their
  // starting stage separately.
  int runs = 0;
  DWORD lookup_ = 0;
};

// The column holds minutes and the dialog two plain numbers, joined by minutes = hours × 60 +
// minutes. A recordset made in memory takes the place of the payout, so the two functions are
// checked without any window of the editor.
TEST_F(Editor, HoursAndMinutesConvertBothWays) {
  ::ui::DialogTemplate t = ::ui::testing::OkCancelTemplate(L"Czas", {{::ui::Kind::Edit, 1}, {::ui::Kind::Edit, 2}});
  CDialog dlg(t);
  dlg.Create();
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->Fields()->Append(L"m", db::adInteger);
  rs->Open();
  rs->AddNew();
  // 605 splits into 10 × 60 + 5. 59 and 0 show a 0 for the hours and not an empty edit, and 1440
  // gives 24 hours, so the hours are not cut at a day.
  const std::pair<LONG, std::pair<const wchar_t*, const wchar_t*>> loads[] = {
      {605, {L"10", L"5"}}, {59, {L"0", L"59"}}, {0, {L"0", L"0"}}, {1440, {L"24", L"0"}}};
  for (auto [minutes, shown] : loads) {
    rs->Fields()->Item(L"m")->Value(Variant(int32_t{minutes}));
    // The second argument is the direction: false loads the column into the edits, true saves the
    // edits into the column. A new exchange is made for each pass, since one object serves one
    // direction.
    CPtxDataExchange dx(&dlg, false);
    LoadHoursMinutes(dx, 1, 2, rs.get(), L"m");
    EXPECT_EQ(dlg.GetDlgItemText(1), shown.first) << minutes;
    EXPECT_EQ(dlg.GetDlgItemText(2), shown.second) << minutes;
  }
  dlg.GetDlgItem(1)->SetWindowText(L"7");
  dlg.GetDlgItem(2)->SetWindowText(L"30");
  {
    CPtxDataExchange dx(&dlg, true);
    // The edits hold 7 and 30, so the column becomes 7 × 60 + 30 = 450. The next pass starts from
    // this value and has to leave it.
    SaveHoursMinutes(dx, 1, 2, rs.get(), L"m");
  }
  EXPECT_EQ(rs->Fields()->Item(L"m")->Value().to_long(), 450);
  // Text that is no number leaves the column as it was.
  dlg.GetDlgItem(2)->SetWindowText(L"pół");
  {
    CPtxDataExchange dx(&dlg, true);
    SaveHoursMinutes(dx, 1, 2, rs.get(), L"m");
  }
  EXPECT_EQ(rs->Fields()->Item(L"m")->Value().to_long(), 450);
  // A missing column leaves the edits.
  CPtxDataExchange dx(&dlg, false);
  LoadHoursMinutes(dx, 1, 2, rs.get(), L"brak");
  EXPECT_EQ(dlg.GetDlgItemText(1), L"7");
}

TEST_F(Editor, DescriptionOfAPayoutWithoutCapitalPlan) {
  TaxScale();
  payout().SetRegister(38, Zl(0), payout::kGenRegister);
  payout().SetRegister(39, Zl(9), payout::kGenRegister);
  // 4242,00 of the minimum wage 2024 with a sickness benefit of 100,00 and a
  // deduction of 50,00 paid by the employer.
  const std::pair<const wchar_t*, CY> row[] = {
      {L"wyp_BruttoDuze", Zl(4242)},          {L"wyp_BruttoDuzeOdl", Zl(0)},
      {L"wyp_ZUSPrac", Zl(581, 58)},          {L"wyp_ZUSPracOdl", Zl(581, 58)},
      {L"wyp_UbezpZdrowotne", Zl(0)},         {L"wyp_UbezpZdrowotne2", Zl(329, 44)},
      {L"wyp_KosztUzysk", Zl(250)},           {L"wyp_Podatek", Zl(409, 20)},
      {L"wyp_Odliczenia", Zl(300)},           {L"wyp_ZaliczkaNaPodatek", Zl(109)},
      {L"wyp_ZUSZasilkiNe", Zl(100)},         {L"wyp_NeFirma", Zl(-50)},
  };
  for (auto [c, v] : row) Put(c, v);
  const std::vector<std::wstring> want = {
      L"  1. Składniki opodatkowane - 4242,00",
      L"  2. Składniki zwolnione z podatku - 0,00",
      L"  3. Podstawa składek na ubezpieczenie społeczne - (1+2) 4242,00",
      L"  4. Składki na ubezpieczenie społeczne - (3 * %składek) 581,58",
      L"  5. Składki na ubezpieczenie społeczne odliczane od dochodu - (1 * %składek) 581,58",
      L"  6. Podstawa wymiaru składki na ubezpieczenie zdrowotne - (3-4) 3660,42",
      L"  7. Składka zdrowotna do pobrania - (6 * 9,00%) 329,44",
      L"  8. Podstawa wymiaru składki na ubezpieczenie zdrowotne odliczane od podatku - (1-5) 3660,42",
      L"  9. Składka zdrowotna odliczana od podatku - (8 * 0,00%) 0,00",
      L"10. Koszty uzyskania przychodu - 250,00",
      L"11. Podstawa opodatkowania (zaokrąglona do pełnych złotych) - (1-5-10+PPK pracodawcy) 3410,00",
      L"12. Podatek naliczony - (11 * 12,00%) 409,20",
      L"13. Ulga podatkowa - 300,00",
      L"14. Zaliczka na podatek do pobrania (zaokrąglona do pełnych złotych) - (12-13-9) 109,00",
      L"15. Składka zdrowotna nieodliczana od podatku - (7-9) 329,44",
      L"16. Składniki nieopodatkowane - -50,00",
      L"17. Pracownik otrzymuje - (1+2-4-9-14-15-16-PPK pracownika) 3271,98",
      L"",
      L"Ewentualne rozbieżnosci w schemacie obliczeń mogą wynikać z występowania innych wypłat w bieżącym "
      L"miesiącu.",
  };
  EXPECT_EQ(Lines(CalculationDescription(payout())), want);

  // Deductible contributions and costs above the taxable components give a
  // tax base of 0, never a negative one.
  Put(L"wyp_BruttoDuze", Zl(200));
  Put(L"wyp_ZUSPracOdl", Zl(27, 42));
  // Index 10 is the eleventh line, as the list counts from 0. The base would be 200,00 - 27,42 -
  // 250,00 = -77,42. The costs of 250,00 are still those put at the start of the test.
  EXPECT_EQ(Lines(CalculationDescription(payout()))[10],
            L"11. Podstawa opodatkowania (zaokrąglona do pełnych złotych) - (1-5-10+PPK pracodawcy) 0,00");
}

// January to June 2022 the description names the middle-class relief taken
// from the income (PIT act art. 32 sec. 2b) and the rule that gave the
// advance (the Minister of Finance's regulations of 7 and 19 January 2022):
// 10000,00 of February 2022 as the stages calculate it.
TEST_F(Editor, DescriptionNamesTheRulesOfTheFirstHalfOf2022) {
  TaxScale();
  const std::pair<const wchar_t*, CY> row[] = {
      {L"wyp_BruttoDuze", Zl(10000)},   {L"wyp_ZUSPrac", Zl(1371)},          {L"wyp_ZUSPracOdl", Zl(1371)},
      {L"wyp_KosztUzysk", Zl(250)},     {L"wyp_PodstawaOpodatkowania", Zl(7884)}, {L"wyp_Podatek", Zl(1340, 28)},
      {L"wyp_Odliczenia", Zl(425)},     {L"wyp_ZaliczkaNaPodatek", Zl(712)}, {L"wyp_UbezpZdrowotne2", Zl(776, 61)},
  };
  for (auto [c, v] : row) Put(c, v);
  // The state is held by reference, so what is set here is seen by the description of the same
  // payout. The relief is kept as a bare integer of CY units, hence the .int64, and the rule is
  // printed word for word.
  stages::StageState& law = stages::State(payout());
  law.middleClassRelief = Zl(494, 59).int64;
  law.advanceRule = L"Zaliczka według zasad z 2021 r. (niższa niż według przepisów z 2022 r.)";
  const auto lines = Lines(CalculationDescription(payout()));
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[10], L"11. Podstawa opodatkowania (zaokrąglona do pełnych złotych) - "
                       L"(1-5-10+PPK pracodawcy-ulga dla klasy średniej) 7884,00");
  EXPECT_TRUE(lines[13].ends_with(L" 712,00")) << com::to_utf8(lines[13]);
  EXPECT_EQ(lines[17], L"Ulga dla klasy średniej (odliczona od dochodu) - 494,59");
  EXPECT_EQ(lines[18], law.advanceRule);
}

// Checks that the formulas named in the text lead to the stored results. The base is 5000,00 -
// 685,50 - 250,00 + 75,00 = 4139,50, which rounds up to 4140,00. The employee receives 5000,00 -
// 685,50 - 197,00 - 388,31 - 100,00 = 3629,19; the employer's 75,00 raises the tax base but is not
// part of the pay.
TEST_F(Editor, DescriptionAgreesWithAStoredCapitalPlanPayout) {
  TaxScale();
  // 5000,00 with the employer's 1,5 % and the employee's 2 % of the capital
  // plan, as the calculation stored it (the stages' hand-checked case).
  const std::pair<const wchar_t*, CY> row[] = {
      {L"wyp_BruttoDuze", Zl(5000)},           {L"wyp_ZUSPrac", Zl(685, 50)},
      {L"wyp_ZUSPracOdl", Zl(685, 50)},        {L"wyp_KosztUzysk", Zl(250)},
      {L"wyp_WplataPodstPracodawcyPPK", Zl(75)}, {L"wyp_WplataPodstPracownikaPPK", Zl(100)},
      {L"wyp_PodstawaOpodatkowania", Zl(4140)}, {L"wyp_Podatek", Zl(496, 80)},
      {L"wyp_Odliczenia", Zl(300)},            {L"wyp_ZaliczkaNaPodatek", Zl(197)},
      {L"wyp_UbezpZdrowotne2", Zl(388, 31)},   {L"wyp_PracownikOtrzymuje", Zl(3629, 19)},
  };
  for (auto [c, v] : row) Put(c, v);
  const auto lines = Lines(CalculationDescription(payout()));
  // Nineteen lines show that neither the relief nor the rule of 2022 is added for an ordinary
  // month.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_TRUE(lines[10].ends_with(L" 4140,00")) << com::to_utf8(lines[10]);
  EXPECT_TRUE(lines[16].ends_with(L" 3629,19")) << com::to_utf8(lines[16]);
}

// The rate depends on the tax bases of the contract's other payouts in the same year. Payout 11
// belongs to a list of March 2024 and counts, payout 12 to one of December 2023 and does not.
TEST_F(Editor, TaxRateOfTheYearsOtherPayouts) {
  TaxScale();
  payout();
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES (2, '2024-03-01 00:00:00', "
       L"'2024-03-29 00:00:00'), (3, '2023-12-01 00:00:00', '2023-12-29 00:00:00')");
  // Another year's payout and the payout itself do not count.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstawaOpodatkowania) VALUES "
       L"(11, 2, 70, 119999.99), (12, 3, 70, 50000)");
  // The payout under test gets a large base of its own on purpose. If it or the payout of 2023
  // were added, the sum would be 119999,99 + 50000,00, far above the threshold, and the rate below
  // would be 32 % instead of 12 %.
  exec(L"UPDATE plb_Wyplata SET wyp_PodstawaOpodatkowania = 50000 WHERE wyp_Id = 10");
  CY rate{};
  ASSERT_EQ(payout().GetApplicableTaxRate(&rate), S_OK);
  EXPECT_EQ(rate.int64, Zl(12).int64);  // 119 999,99 + 0,01 is still the first step
  // One grosz more is enough: 120000,00 + 0,01 is above the threshold, so the next grosz earned
  // falls into the second step. Together with the case before it this fixes the border to the
  // grosz.
  exec(L"UPDATE plb_Wyplata SET wyp_PodstawaOpodatkowania = 120000 WHERE wyp_Id = 11");
  ASSERT_EQ(payout().GetApplicableTaxRate(&rate), S_OK);
  EXPECT_EQ(rate.int64, Zl(32).int64);
  EXPECT_EQ(payout().GetApplicableTaxRate(nullptr), E_POINTER);
}

// The header and the summary column, as a window over payout 10 shows them.
TEST_F(Editor, HeaderAndSummaryColumn) {
  // Each case changes the stored payout and opens a new window over it. The label is printed with
  // a failure, since the same expectations run for all three.
  struct Case {
    const char* label;
    bool main;
    LONG list;
    const wchar_t *number, *date, *month;
  };
  // The main payout is marked in the month's text, while the other one ends in a plain space after
  // the year. List 99 does not exist: number, date and month are then empty, and the window still
  // opens.
  const Case cases[] = {
      {"main payout", true, 1, L"1/2024", L"31.05.2024", L"Maj 2024 (główna)"},
      {"other payout", false, 1, L"1/2024", L"31.05.2024", L"Maj 2024 "},
      {"missing list", false, 99, L"", L"", L""},
  };
  for (const Case& c : cases) {
    exec(L"UPDATE plb_Wyplata SET wyp_RozliczaECP = " + std::wstring(c.main ? L"1" : L"0") +
         L", wyp_IdListyPlac = " + std::to_wstring(c.list) + L" WHERE wyp_Id = 10");
    // Drops the payout held by the fixture, so that the next call of payout() loads the row as
    // just updated. This has to come before the amounts are put, as they live in the payout object
    // and would be lost with the old one.
    p.reset();
    // The second argument of Zl counts grosze, so Zl(12, 5) is 12,05 and Zl(0, 1) is 0,01. The
    // summary adds the pairs: 10,00 + 329,44 = 339,44, 100,00 + 12,05 = 112,05 and 75,00 + 0,01 =
    // 75,01.
    const std::pair<const wchar_t*, CY> row[] = {
        {L"wyp_UbezpZdrowotne", Zl(10)},           {L"wyp_UbezpZdrowotne2", Zl(329, 44)},
        {L"wyp_WplataPodstPracownikaPPK", Zl(100)}, {L"wyp_WplataDodatkPracownikaPPK", Zl(12, 5)},
        {L"wyp_WplataPodstPracodawcyPPK", Zl(75)},  {L"wyp_WplataDodatkPracodawcyPPK", Zl(0, 1)},
        {L"wyp_PracownikOtrzymuje", Zl(3629, 19)},
    };
    for (auto [col, v] : row) Put(col, v);
    ScriptedUser user;
    // The step runs inside DoModal, after the window has loaded its data; the references it
    // captures stay valid because the dialog opens and closes within the same pass of the loop.
    // Cancel ends the modal loop, which is why IDCANCEL is expected.
    user.Do(L"read", [&](CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Wypłata") << c.label;
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg::kEmployment), L"Nowak Anna (U/70)") << c.label;
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg::kListNumber), c.number) << c.label;
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg::kDate), c.date) << c.label;
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg::kMonth), c.month) << c.label;
          EXPECT_TRUE(static_cast<CPtxDialog&>(d).IsBold(CWyplata2Dlg::kMonth));
          EXPECT_EQ(d.GetDlgItemText(2001), L"339,44") << c.label;
          EXPECT_EQ(d.GetDlgItemText(2273), L"112,05") << c.label;
          EXPECT_EQ(d.GetDlgItemText(2281), L"75,01") << c.label;
          EXPECT_EQ(d.GetDlgItemText(2018), L"3629,19") << c.label;
        })
        .Cancel();
    CWyplata2Dlg dlg(payout(), nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
}

// Opening the payout as the list windows do reaches the window through the
// payout's hook, for edit modes 0 and 1 alike.
TEST_F(Editor, OpeningThePayoutShowsItsWindowInModesZeroAndOne) {
  exec(L"INSERT INTO host_OkresPlacowy VALUES (1, 2024, 5, 0, 0)");
  // Mode 0 runs while May 2024 is the open period. For mode 1 the period moves on to June, which
  // makes the payout's month a closed one. The order 0, 1 matters, because the update is not
  // undone.
  for (LONG mode : {0, 1}) {
    // A correction is of a payout of a closed month.
    if (mode == 1) exec(L"UPDATE host_OkresPlacowy SET hop_Miesiac = 6");
    // A new payout object is loaded and opened through its view interface, without naming the
    // window class, so the test covers the way from the payout through the hook to the dialog.
    ComPtr<CCoWyplataPQV> w(new CPtxComObject<CCoWyplataPQV>());
    ASSERT_EQ(w->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{10})), S_OK);
    ASSERT_EQ(w->put_EditMode(static_cast<payout::WyplataEditMode>(mode)), S_OK);
    ComPtr<IPtxItemView> view = ComPtr<IUnknown>(w->GetUnknown()).query<IPtxItemView>();
    ASSERT_TRUE(view);
    ScriptedUser user;
    user.Do(L"the payout window", [&](CDialog& d) {
          auto* window = dynamic_cast<CWyplata2Dlg*>(&d);
          // A failed ASSERT leaves just this step. The script goes on to Cancel, so a wrong window
          // is still closed and the test cannot hang in the modal loop.
          ASSERT_TRUE(window) << mode;
          const auto& pages = window->GetPropertyTab().Pages();
          std::vector<std::wstring> captions;
          for (const auto* page : pages) captions.push_back(page->GetTabCaption());
          EXPECT_EQ(captions, (std::vector<std::wstring>{L"Brutto", L"Netto", L"Do wypłaty", L"Parametry", L"ZUS", L"PPK", L"Inne",
                                                      L"Własne"}));
        })
        .Cancel();
    // Both S_OK and S_FALSE count as opened, because the script leaves the window by Cancel. On a
    // failure the error description is taken and printed next to the code.
    const HRESULT opened = view->OpenView(nullptr, static_cast<IPtxInstance*>(instance.get()));
    EXPECT_TRUE(opened == S_OK || opened == S_FALSE) << std::hex << opened << " " << com::to_utf8(com::take_error_description());
  }
}

// An error entry of a page never shown turns to that page, makes it and
// marks its control.
TEST_F(Editor, ErrorOfAPageNeverShownReachesItsControl) {
  // The using declarations bring the inherited constructors and ShowObjectErrors into a public
  // section so that the test can call it. The cast in the step below is valid because the dialog
  // run here is made as this type; it would not be for a window opened by the payout.
  struct Window : CWyplata2Dlg {
    using CWyplata2Dlg::CWyplata2Dlg;
    using CWyplata2Dlg::ShowObjectErrors;
  };
  ScriptedUser user;
  user.Do(L"error on Własne", [&](CDialog& d) {
        auto& w = static_cast<Window&>(d);
        // Pages are made when they are first shown, so this one has no controls yet. That is the
        // case under test: an error can name a control that does not exist until its page is
        // turned to.
        EXPECT_FALSE(w.CustomPage().IsCreated());
        PTX_OBJECT_ERROR_INFO e;
        // The entry names the page by its dialog template and the control by its id. The template
        // is what leads to the right tab, as the control cannot be searched for on a page that has
        // not been made.
        e.nCtrlId = CWyplata2PP_Wlasne::kList;
        e.nTemplateId = CWyplata2PP_Wlasne::kDialog;
        e.strMessage = L"Pole wymagane.";
        w.ShowObjectErrors({e});
        EXPECT_EQ(w.GetPropertyTab().GetActivePagePtr(), &w.CustomPage());
        EXPECT_TRUE(w.CustomPage().IsCreated());
        EXPECT_TRUE(w.CustomPage().HasErrorMark(CWyplata2PP_Wlasne::kList) || w.HasErrorMark(CWyplata2PP_Wlasne::kList));
      })
      .Cancel();
  Window dlg(payout(), nullptr);
  dlg.DoModal();
}


// The gross components of the command tests: Premia 1000,00 and Dodatek
// 333,33 held; Nagroda and Zasiłek offered; a net and a parameter component
// neither offered nor addable here.
class GrossPage : public Editor {
 protected:
  // Adds two held components worth 1333,33 together, on which the sums of the tests below rest.
  // The defined ones are active but not part of the payout. The accounting period is the payout's
  // own month, May 2024, so the payout can be edited.
  void SetUp() override {
    Editor::SetUp();
    premia = Row({.id = 501, .name = L"Premia"}, Zl(1000));
    dodatek = Row({.id = 502, .name = L"Dodatek"}, Zl(333, 33));
    Define({.id = 503, .name = L"Nagroda"});
    Define({.id = 505, .name = L"Zasiłek"});
    Define({.id = 506, .name = L"Netto", .taxable = false});
    Define({.id = 507, .name = L"Parametr", .rodzaj = 2});
    exec(L"INSERT INTO host_OkresPlacowy VALUES (1, 2024, 5, 0, 0)");
  }
  // The reference form of dynamic_cast throws when the dialog is of another class, so a step that
  // runs against the wrong window fails at once instead of going on with a null pointer.
  static CWyplata2PP_Brutto& Page(CDialog& d) { return dynamic_cast<CWyplata2Dlg&>(d).GrossPage(); }
  static CBaseGrid& GridOf(CDialog& d) { return *Page(d).Grid(); }
  // Rows are found by wyps_Id, the id of the payout's row, not by component id. Pass premia or
  // dodatek here and not 501 or 502.
  static void Select(CDialog& d, LONG row) {
    CBaseGrid& g = GridOf(d);
    g.SetCurrentRow(g.FindRow(Variant(int32_t{row})));
  }
  // The page takes its commands as notifications of its grid, so sending the code from the grid
  // runs the same handler as the user's command, without going through keys or a menu.
  static void Notify(CDialog& d, UINT code) { GridOf(d).NotifyParent(static_cast<int>(code)); }
  // Types the amount into the page's edit and leaves it.
  static void Enter(CDialog& page, UINT control, const wchar_t* text) {
    page.SetDlgItemText(control, text);
    page.GetDlgItem(control)->NotifyParent(EN_KILLFOCUS);
  }
  // Finds the page by its caption, so the tests do not depend on the order of the tabs. The return
  // ends the search once the page is active; if no caption matches, the loop runs out and FAIL
  // reports it.
  static void Turn(CDialog& d, const std::wstring& caption) {
    CPtxPropertyTab& tab = dynamic_cast<CPtxObjectPropertyDlg&>(d).GetPropertyTab();
    for (int i = 0; i < static_cast<int>(tab.Pages().size()); ++i)
      if (tab.Pages()[i]->GetTabCaption() == caption) {
        ASSERT_TRUE(tab.SetActivePage(i));
        return;
      }
    FAIL() << "no page";
  }
  // The names of the components the open lookup offers.
  static std::set<std::wstring> LookupNames(CDialog& d) {
    // Collects the names in a set, so neither the order of the list nor a name that occurs twice
    // is checked. If the open dialog has no such grid, the loop ends at once and the empty set
    // makes the caller's comparison fail, without a null pointer being used.
    std::set<std::wstring> out;
    auto* grid = dynamic_cast<CBaseGrid*>(d.GetDlgItem(payroll::ui::CSkladnikiLookupDlg::IDC_GRID));
    for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
      Variant v;
      grid->GetValueFromRow(r, L"sp_Nazwa", &v);
      out.insert(v.to_wstring());
    }
    return out;
  }
  // Reads the stored bytes straight from the configuration, past the dialog's own reader. A test
  // can then tell a change of the stored form from a change of the reader and the writer that
  // cancels out.
  std::vector<uint8_t> Remembered() {
    std::vector<uint8_t> bytes;
    varimo::ReadDlgCfg(static_cast<IPtxInstance*>(instance.get()), CWyplata2Dlg_DodajSkladnikSpecjalnie::kCfgKey,
                       bytes);
    return bytes;
  }
  // The script is played during DoModal, so it can be checked once the window has closed. Messages
  // and data sets are examined after this call too, when nothing is open over the payout.
  void Run(ScriptedUser& user) {
    CWyplata2Dlg dlg(payout(), nullptr);
    dlg.DoModal();
    user.Check();
  }
  // The wyps_Id of the two held rows, set by SetUp and used to select rows in the page's grid. The
  // choice grid of the special add is searched by component id instead, with 501 and 502.
  LONG premia = 0, dodatek = 0;
};

TEST_F(GrossPage, AShownPayoutIgnoresTheComponentCommands) {
  // This payout is loaded afresh and given no edit mode, unlike the fixture's own one. The script
  // has no step for a second dialog, and a component that was added, changed or deleted would run
  // the calculation, so a count of 0 shows that the four commands did nothing.
  ComPtr<CCoWyplataPQV> shown(new CPtxComObject<CCoWyplataPQV>());
  ASSERT_EQ(shown->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{10})), S_OK);
  ScriptedUser user;
  user.Do(L"commands", [&](CDialog& d) {
        Select(d, 0);
        for (UINT code : {CWyplata2PP_Brutto::kAdd, CWyplata2PP_Brutto::kChange, CWyplata2PP_Brutto::kDelete})
          Notify(d, code);
        Page(d).SendCommand(CWyplata2PP_Brutto::kAddSpecial);
      })
      .Cancel();
  CWyplata2Dlg dlg(*shown, nullptr);
  dlg.DoModal();
  EXPECT_EQ(runs, 0);
}

TEST_F(GrossPage, AddOffersTaxableComponentsRefusesAHeldOneAndAsksTheNewOnesValue) {
  const auto names = &GrossPage::LookupNames;
  // The lookup lists components, so its rows are found by component id, here 501 or 503.
  auto pick = [](CDialog& d, LONG id) {
    auto* grid = dynamic_cast<CBaseGrid*>(d.GetDlgItem(payroll::ui::CSkladnikiLookupDlg::IDC_GRID));
    ASSERT_TRUE(grid);
    grid->SetCurrentRow(grid->FindRow(Variant(int32_t{id})));
  };
  ScriptedUser user;
  // The list offers held components too, and the refusal comes after the choice: Premia is picked,
  // the message is answered and nothing is added. In the second round Nagroda is accepted and its
  // value dialog opens without a further command. Each Do, Press and Answer belongs to the window
  // that is on top at that moment, so the order of the steps follows the order in which windows
  // open.
  user.Do(L"add", [&](CDialog& d) { Notify(d, CWyplata2PP_Brutto::kAdd); })
      .Do(L"the list", [&](CDialog& d) {
        EXPECT_EQ(names(d), (std::set<std::wstring>{L"Premia", L"Dodatek", L"Nagroda", L"Zasiłek"}));
        pick(d, 501);
      })
      .Press(IDOK)
      .Answer(IDOK, L"Wypłata zawiera już ten składnik.")
      .Do(L"add again", [&](CDialog& d) { Notify(d, CWyplata2PP_Brutto::kAdd); })
      .Do(L"choose Nagroda", [&](CDialog& d) { pick(d, 503); })
      .Press(IDOK)
      .Do(L"its value at once", [&](CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Nagroda"); })
      .Cancel()
      .Do(L"the new row", [&](CDialog& d) {
        Variant id;
        ASSERT_TRUE(GridOf(d).GetID(&id));
        // Two held rows and the new one. Cancelling the value dialog takes back the value, not the
        // row, which stays in the grid as the current one.
        EXPECT_EQ(GridOf(d).GetDataRowCount(), 3);
      })
      .Cancel();
  Run(user);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().front().title, L"Dodaj składnik");
  // Cancelled: the row keeps the value the payout gave it.
  ComPtr<db::Recordset> rs = payout().GetRecordset(1);
  // Looks up the row by component id, since the id of the new row is not known to the test. The
  // value is 0 because nothing was entered and the stages used here evaluate no component.
  ASSERT_EQ(FindInRs(rs.get(), L"wyps_IdSkladnika", Variant(int32_t{503})), S_OK);
  CY v{};
  payout().GetFieldCurrency(L"wyps_WartoscFin", &v, 1);
  EXPECT_EQ(v.int64, 0);
}

TEST_F(GrossPage, ChangeAndDeleteRecalculateAndRefreshTheSummary) {
  ScriptedUser user;
  user.Do(L"change Premia", [&](CDialog& d) {
        // the page's labels, their signs included
        std::vector<std::wstring> labels;
        for (const ::ui::CWnd* c : Page(d).GetChildren())
          if (c->GetDlgCtrlID() == IDC_STATIC) labels.push_back(c->GetWindowText());
        EXPECT_EQ(labels, (std::vector<std::wstring>{L"Składniki dazirizedaror opodatkowane:",
                                                     L"Kwota zwolniona z podatku (do 26 lat):", L"Brutto duże:",
                                                     L"-  Składki ZUS pracownika:", L"= Brutto małe:"}));
        // The summary shows the stored wyp_BruttoDuze, not a live sum of the rows. No calculation
        // has run yet, so it reads 0,00 although the grid holds 1333,33.
        EXPECT_EQ(d.GetDlgItemText(2019), L"0,00");
        Select(d, premia);
        Notify(d, CWyplata2PP_Brutto::kChange);
      })
      .Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"1200")
      .Press(IDOK)
      .Do(L"deleted without a question", [&](CDialog& d) {
        // With Premia at 1200,00 the gross stage gives 1200,00 + 333,33 = 1533,33, and both the
        // window's summary and the page's own field have to follow. Deleting Dodatek in the same
        // step leaves 1200,00; the results are read right after the command, so it must finish
        // before it returns and ask nothing.
        EXPECT_EQ(d.GetDlgItemText(2019), L"1533,33");
        EXPECT_EQ(Page(d).GetDlgItemText(CWyplata2PP_Brutto::kBigGross), L"1533,33");
        EXPECT_TRUE(Page(d).IsModified());
        Select(d, dodatek);
        Notify(d, CWyplata2PP_Brutto::kDelete);
        EXPECT_EQ(d.GetDlgItemText(2019), L"1200,00");
        EXPECT_EQ(GridOf(d).FindRow(Variant(int32_t{dodatek})), -1);
      })
      .Cancel();
  Run(user);
  // One run for the change and one for the deletion. Opening the window and selecting rows must
  // not calculate, or the count would be higher.
  EXPECT_EQ(runs, 2);
}

TEST_F(GrossPage, AddSpeciallyAPercentageOfTheTickedComponentsAndRememberTheChoice) {
  ScriptedUser user;
  user.Key(CWyplata2PP_Brutto::kGrid, VK_INSERT, MOD_CONTROL)
      .Do(L"offered and ticked", [&](CDialog& d) {
        auto& dlg = dynamic_cast<CWyplata2Dlg_DodajSkladnikSpecjalnie&>(d);
        auto* combo = d.GetDlgItemAs<::ui::CComboBox>(CWyplata2Dlg_DodajSkladnikSpecjalnie::kComponent);
        // Of the four active taxable components the two held ones are left out of the combo, while
        // the grid below lists exactly those two. The combo and the grid therefore never show the
        // same component.
        ASSERT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetLBText(0), L"Nagroda");
        EXPECT_EQ(combo->GetLBText(1), L"Zasiłek");
        EXPECT_EQ(combo->GetCurSel(), 0);
        EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg_DodajSkladnikSpecjalnie::kValue), L"0,00");
        CChoiceGrid* g = dlg.Grid();
        ASSERT_EQ(g->GetDataRowCount(), 2);
        // The rows are ticked in the order 502, 501. The sum is brought up to date by each tick
        // and reads 333,33 + 1000,00 = 1333,33 without leaving any field.
        g->SetCheck(g->FindRow(Variant(int32_t{502})), true);
        g->SetCheck(g->FindRow(Variant(int32_t{501})), true);
        EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg_DodajSkladnikSpecjalnie::kSum), L"1333,33");
      })
      .Type(CWyplata2Dlg_DodajSkladnikSpecjalnie::kPercent, L"12,5")
      .Do(L"leave the percentage", [](CDialog& d) {
        // The value follows when the percentage is left: 1333,33 × 12,5 / 100 = 166,66625, rounded
        // to 166,67. It is this rounded amount that goes into the new row.
        d.GetDlgItem(CWyplata2Dlg_DodajSkladnikSpecjalnie::kPercent)->NotifyParent(EN_KILLFOCUS);
        EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg_DodajSkladnikSpecjalnie::kValue), L"166,67");
      })
      .Press(IDOK)
      .Do(L"posted and refreshed", [&](CDialog& d) {
        // The new row takes part in the recalculation: 1333,33 + 166,67 = 1500,00. It is also made
        // the current row, which is how its id is found here.
        EXPECT_EQ(d.GetDlgItemText(2019), L"1500,00");
        Variant id;
        ASSERT_TRUE(GridOf(d).GetID(&id));
        EXPECT_EQ(Value(id.to_long()).int64, Zl(166, 67).int64);
      })
      .Cancel();
  Run(user);
  // component 503, 12,5 % valid, two ids: the list's (grid order) last first
  const std::vector<uint8_t> want = {0xF7, 0x01, 0, 0, 0x48, 0xE8, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     2,    0,    0, 0, 0xF6, 0x01, 0,    0, 0xF5, 0x01, 0, 0};
  // Compares the stored bytes one by one. A change to the order or width of what the dialog writes
  // fails here, and such a change would also make choices remembered earlier unreadable.
  EXPECT_EQ(Remembered(), want);

  // Next time: Dodatek is gone from the payout and Nagroda is held now.
  ASSERT_EQ(payout().DeleteComponent(1, dodatek), S_OK);
  ScriptedUser again;
  again.Key(CWyplata2PP_Brutto::kGrid, VK_INSERT, MOD_CONTROL)
      .Do(L"remembered", [&](CDialog& d) {
        auto& dlg = dynamic_cast<CWyplata2Dlg_DodajSkladnikSpecjalnie&>(d);
        // The id 502 is dropped because the payout no longer holds it, while 501 stays ticked. The
        // percentage is kept as 125000 units, that is 12,5. Dodatek can be added again after its
        // deletion and now comes first in the combo.
        EXPECT_EQ(dlg.TickedIds(), (std::vector<LONG>{501}));
        EXPECT_EQ(dlg.Percent().int64, 125000);
        // Nagroda is held now: the first offered is chosen.
        EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg_DodajSkladnikSpecjalnie::kComponent), L"Dodatek");
        EXPECT_TRUE(dlg.Grid()->GetCheck(dlg.Grid()->FindRow(Variant(int32_t{501}))));
      })
      .Cancel()
      .Cancel();
  Run(again);
}

TEST_F(GrossPage, AddSpeciallyIgnoresACorruptStreamAndNeedsAComponent) {
  // The first stream is too short and the second does not have a valid length for its content. In
  // both cases the dialog has to fall back to its defaults as a whole, no tick, 0 % and the first
  // offered component, and not keep the part that could be read.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{1, 2, 3},
                                          std::vector<uint8_t>{0xF7, 1, 0, 0, 0x48, 0xE8, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 9, 0, 0, 0, 0xF5, 1, 0, 0}}) {
    ASSERT_EQ(varimo::WriteDlgCfg(static_cast<IPtxInstance*>(instance.get()),
                                  CWyplata2Dlg_DodajSkladnikSpecjalnie::kCfgKey, bad),
              S_OK);
    ScriptedUser user;
    user.Key(CWyplata2PP_Brutto::kGrid, VK_INSERT, MOD_CONTROL)
        .Do(L"defaults", [&](CDialog& d) {
          auto& dlg = dynamic_cast<CWyplata2Dlg_DodajSkladnikSpecjalnie&>(d);
          EXPECT_TRUE(dlg.TickedIds().empty());
          EXPECT_EQ(dlg.Percent().int64, 0);
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg_DodajSkladnikSpecjalnie::kComponent), L"Nagroda");
        })
        .Cancel()
        .Cancel();
    Run(user);
  }
  // Nothing left to add: OK is refused at the combo.
  for (LONG id : {503, 505}) {
    LONG row = 0;
    ASSERT_EQ(payout().LoadComponentById(id, &row), S_OK);
  }
  ScriptedUser user;
  user.Key(CWyplata2PP_Brutto::kGrid, VK_INSERT, MOD_CONTROL)
      .Press(IDOK)
      .Do(L"still open", [&](CDialog& d) {
        // A refused OK keeps the dialog running and marks the combo. The count of 4 at the end,
        // two from SetUp and two loaded here, confirms that the refused dialog added no row.
        EXPECT_TRUE(d.IsRunning());
        EXPECT_TRUE(static_cast<CPtxDialog&>(d).HasErrorMark(CWyplata2Dlg_DodajSkladnikSpecjalnie::kComponent));
        ASSERT_FALSE(static_cast<CPtxDialog&>(d).GetErrors().empty());
        EXPECT_EQ(static_cast<CPtxDialog&>(d).GetErrors().front().strMessage, L"Należy wybrać składnik");
      })
      .Cancel()
      .Cancel();
  Run(user);
  EXPECT_EQ(payout().GetRecordset(1)->RecordCount(), 4);
}

TEST_F(GrossPage, DescriptionLinkFollowsExemptComponentsAndShowsTheBalloon) {
  // The description prints tax rates, so the scale has to be in the register before the balloon is
  // opened.
  TaxScale();
  const LONG exempt = Row({.id = 508, .name = L"Zwolniony"}, Zl(0), true);
  ScriptedUser user;
  user.Do(L"hidden for an exempt 0", [&](CDialog& d) {
        // An exempt component alone does not bring up the link; its value has to differ from 0.
        // The same row gets 50,00 in the next steps, and the link must appear without the page
        // being reopened.
        EXPECT_FALSE(Page(d).GetDlgItem(CWyplata2PP_Brutto::kDescription)->IsWindowVisible());
        Select(d, exempt);
        Notify(d, CWyplata2PP_Brutto::kChange);
      })
      .Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"50")
      .Press(IDOK)
      .Do(L"shown", [&](CDialog& d) {
        ::ui::CWnd* link = Page(d).GetDlgItem(CWyplata2PP_Brutto::kDescription);
        EXPECT_TRUE(link->IsWindowVisible());
      })
      .Press(CWyplata2PP_Brutto::kDescription)
      .Do(L"the balloon", [&](CDialog& d) {
        const ::ui::Balloon& b = Page(d).GetDlgItem(CWyplata2PP_Brutto::kDescription)->GetBalloon();
        EXPECT_TRUE(b.shown);
        EXPECT_EQ(b.title, L"Opis obliczeń");
        EXPECT_TRUE(b.text.starts_with(L"  1. Składniki opodatkowane - "));
      })
      .Cancel();
  Run(user);
}

TEST_F(GrossPage, CalculatorWarnsOfAZeroScriptComponent) {
  // The component is held with a value of 0, one half of the condition for the warning. The other
  // half, a definition row of type 2, is added in the second pass, so the first pass proves that 0
  // alone does not warn.
  const LONG script = Row({.id = 509, .name = L"Skrypt"}, Zl(0));
  (void)script;
  for (bool hasScript : {false, true}) {
    if (hasScript)
      exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_Typ) VALUES (1, 509, 2)");
    // The page is hosted by a plain property sheet and made with true as its second argument,
    // which puts it in the calculator's form. Sheet and page are made anew in each pass, so the
    // second one loads with the definition row in place.
    CPtxObjectPropertyDlg sheet(payout().GetUnknown(), ::ui::testing::SheetTemplate(L"Kalkulator"), nullptr);
    CWyplata2PP_Brutto page(payout(), true);
    sheet.AttachPage(&page);
    ScriptedUser user;
    user.Do(L"the icon", [&](CDialog&) {
          EXPECT_EQ(GetInfoIconTitle(page.GetDlgItem(CWyplata2PP_Brutto::kGrid)), hasScript ? L"Uwaga!" : L"");
        })
        .Cancel();
    sheet.DoModal();
  }
}

// A right click on a page's grid shows its context menu with the page's
// commands and their keys, and runs the chosen one: the gross page's delete
// and its special add, the net page without the special add. Elsewhere on
// the page no menu opens.
TEST_F(GrossPage, ARightClickOnTheGridShowsTheContextMenuAndRunsTheChosenCommand) {
  // Reduces a menu to pairs of command and text, so the comparison covers the order, the access
  // letters and the keys shown after the tab.
  const auto items = [](const ::ui::CMenu& m) {
    std::vector<std::pair<UINT, std::wstring>> out;
    for (const auto& i : m.Items()) out.emplace_back(i.id, i.text);
    return out;
  };
  using P = CWyplata2PP_Brutto;
  // The commands expected in a menu as it was shown, each with whether it could be chosen. This is
  // a different check from the item texts: those describe the menu a page offers, these what the
  // user met after the right click.
  const std::map<UINT, bool> gross = {{P::kAdd, true}, {P::kChange, true}, {P::kDelete, true}, {P::kAddSpecial, true}},
                             net = {{P::kAdd, true}, {P::kChange, true}, {P::kDelete, true}};
  ::ui::testing::MenuWatchingUser user;
  user.Do(L"the menus", [&](CDialog& d) {
        EXPECT_EQ(items(Page(d).ContextMenu()),
                  (std::vector<std::pair<UINT, std::wstring>>{{P::kAdd, L"&Dodaj\tInsert"},
                                                              {P::kChange, L"&Popraw\tEnter"},
                                                              {P::kDelete, L"&Usuń\tDelete"},
                                                              {P::kAddSpecial, L"D&odaj specjalnie\tCtrl+Insert"},
                                                              {0, L""}}));
        EXPECT_EQ(items(dynamic_cast<CWyplata2Dlg&>(d).NetPage().ContextMenu()),
                  (std::vector<std::pair<UINT, std::wstring>>{{P::kAdd, L"&Dodaj\tInsert"},
                                                              {P::kChange, L"&Popraw\tEnter"},
                                                              {P::kDelete, L"&Usuń\tDelete"}}));
        // A click on a row makes it current first.
        Select(d, premia);
        EXPECT_EQ(GridOf(d).UserRightClick(GridOf(d).FindRow(Variant(int32_t{dodatek}))), L"");
      })
      .ChooseMenuItem(P::kDelete)
      .Do(L"deleted", [&](CDialog& d) {
        EXPECT_EQ(GridOf(d).FindRow(Variant(int32_t{dodatek})), -1);
        EXPECT_EQ(GridOf(d).FindRow(Variant(int32_t{premia})), 0);
        EXPECT_EQ(payout().GetRecordset(payout::kSetSkladnikiOpodatkowane)->RecordCount(), 1);
        // The amount field belongs to the same page but lies outside the grid. The number of menus
        // seen must stay at 1 after a right click there.
        auto* amount = dynamic_cast<::ui::UserTarget*>(Page(d).GetDlgItem(P::kBigGross));
        ASSERT_TRUE(amount);
        EXPECT_EQ(amount->UserRightClick(-1), L"");
        EXPECT_EQ(user.shown.size(), 1u) << "no menu off the grid";
      })
      .RightClick(P::kGrid)
      .ChooseMenuItem(P::kAddSpecial)
      .Do(L"the special add", [](CDialog& d) { EXPECT_TRUE(dynamic_cast<CWyplata2Dlg_DodajSkladnikSpecjalnie*>(&d)); })
      .Cancel()
      .Do(L"the net page", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
      .RightClick(P::kGrid)
      .ChooseMenuItem(0)
      .Cancel();
  Run(user);
  EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{gross, gross, net}));
}

// The value dialog by data set and component: which combos it shows, what
// it chooses, and what OK writes.
TEST_F(GrossPage, ValueDialogByDataSetAndFlags) {
  // Component 520 counts into the sick pay base, and 521 has its contribution flags switched off.
  // Together with Premia, which has the defaults, they cover the three forms the dialog takes for
  // a gross row.
  Define({.id = 520, .name = L"Chorobowy", .chor = true});
  Define({.id = 521, .name = L"Bez podstaw", .emRe = false, .chWy = false});
  LONG rowSick = 0, rowNone = 0, rowNet = 0, rowParam = 0;
  ASSERT_EQ(payout().LoadComponentById(520, &rowSick), S_OK);
  ASSERT_EQ(payout().LoadComponentById(521, &rowNone), S_OK);
  ASSERT_EQ(payout().LoadComponentById(506, &rowNet), S_OK);
  ASSERT_EQ(payout().LoadComponentById(507, &rowParam), S_OK);
  struct Case {
    const char* label;
    LONG set, row;
    bool sick, zus;
  };
  // The last two flags tell whether the sick-pay and the ZUS combos are to be seen. Rows of data
  // sets 2 and 3 show neither, whatever their component's flags are.
  const Case cases[] = {
      {"sick pay and bases", 1, rowSick, true, true},
      {"bases only", 1, premia, false, true},
      {"neither", 1, rowNone, false, false},
      {"net", 2, rowNet, false, false},
      {"parametric", 3, rowParam, false, false},
  };
  for (const Case& c : cases) {
    ScriptedUser user;
    user.Do(L"combos", [&](CDialog& d) {
          auto& dlg = dynamic_cast<CWyplata2Dlg_WartoscSkladnika&>(d);
          EXPECT_EQ(d.GetDlgItem(CWyplata2Dlg_WartoscSkladnika::kSick)->IsWindowVisible(), c.sick) << c.label;
          EXPECT_EQ(d.GetDlgItem(CWyplata2Dlg_WartoscSkladnika::kSickLabel)->IsWindowVisible(), c.sick) << c.label;
          EXPECT_EQ(d.GetDlgItem(CWyplata2Dlg_WartoscSkladnika::kZus)->IsWindowVisible(), c.zus) << c.label;
          // A hidden combo counts as 0 (kKeep) and a visible one starts at 2 (kFollow). The choice
          // must not stay at its initial kFollow when the combo is hidden, or OK would let amounts
          // follow that the user was never asked about.
          EXPECT_EQ(dlg.SickChoice(), c.sick ? 2 : 0) << c.label;
          EXPECT_EQ(dlg.ZusChoice(), c.zus ? 2 : 0) << c.label;
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg_WartoscSkladnika::kValue), c.row == premia ? L"1000,00" : L"0,00");
        })
        .Cancel();
    CWyplata2Dlg_WartoscSkladnika dlg(payout(), c.set, c.row, nullptr);
    dlg.DoModal();
  }

  // The value before editing closes without a recalculation.
  {
    ScriptedUser user;
    // The text typed equals the stored value, so OK closes the dialog but writes nothing. The
    // count of runs is still 0 here, which also shows that loading the four components above did
    // not calculate.
    user.Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"1000,00").Press(IDOK);
    CWyplata2Dlg_WartoscSkladnika dlg(payout(), 1, premia, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.Written());
    EXPECT_EQ(runs, 0);
  }
  // A negative value: refused at the field without switch 58 on data sets 1
  // and 2, accepted on the parametric page.
  exec(L"INSERT INTO host_Uprawnienie VALUES (1, 58, 0, N'Brak zgody na wartości ujemne.')");
  // Both sets are refused by the same right. The message is the text stored with the right, and
  // the error is tied to the value field. The dialog stays open and has to be left by Cancel,
  // which gives IDCANCEL.
  for (auto [set, row] : {std::pair{1, premia}, std::pair{2, rowNet}}) {
    ScriptedUser user;
    user.Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"-5")
        .Press(IDOK)
        .Do(L"refused", [&](CDialog& d) {
          auto& dlg = static_cast<CPtxDialog&>(d);
          EXPECT_TRUE(d.IsRunning());
          ASSERT_FALSE(dlg.GetErrors().empty());
          EXPECT_EQ(dlg.GetErrors().front().strMessage, L"Brak zgody na wartości ujemne.");
          EXPECT_EQ(dlg.GetErrors().front().nCtrlId, static_cast<LONG>(CWyplata2Dlg_WartoscSkladnika::kValue));
        })
        .Cancel();
    CWyplata2Dlg_WartoscSkladnika dlg(payout(), set, row, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(Value(premia).int64, Zl(1000).int64);
  {
    ScriptedUser user;
    // The right is still refused at this point, so the accepted -5,00 shows that data set 3 does
    // not ask for it.
    user.Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"-5").Press(IDOK);
    CWyplata2Dlg_WartoscSkladnika dlg(payout(), 3, rowParam, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.Written());
    ComPtr<db::Recordset> rs = payout().GetRecordset(3);
    ASSERT_EQ(FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{rowParam})), S_OK);
    CY v{};
    payout().GetFieldCurrency(L"wyps_WartoscFin", &v, 3);
    EXPECT_EQ(v.int64, Zl(-5).int64);
  }
  // An emptied field is refused at the field (the edit takes no text that is
  // no amount).
  {
    ScriptedUser user;
    user.Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"")
        .Press(IDOK)
        .Do(L"refused", [](CDialog& d) {
          EXPECT_TRUE(d.IsRunning());
          EXPECT_TRUE(static_cast<CPtxDialog&>(d).HasErrorMark(CWyplata2Dlg_WartoscSkladnika::kValue));
        })
        .Cancel();
    CWyplata2Dlg_WartoscSkladnika dlg(payout(), 1, premia, nullptr);
    dlg.DoModal();
  }
  EXPECT_EQ(Value(premia).int64, Zl(1000).int64);
}

TEST_F(GrossPage, RoundNetDialogOffersTaxedComponentsAndLeavesTheDataSet) {
  // The exempt component has a name that sorts before the others. If it were offered, it would be
  // the first entry and the count would be 3, so the expectations below would catch it in two
  // ways.
  Row({.id = 508, .name = L"Ausgleich zwolniony"}, Zl(10), true);
  Put(L"wyp_PracownikOtrzymuje", Zl(3629, 19));
  ComPtr<db::Recordset> gross = payout().GetRecordset(1);
  // Puts the data set on Premia before the dialog opens. The dialog walks the same data set to
  // fill its combo, and the checks at the end need a known position to compare with.
  ASSERT_EQ(FindInRs(gross.get(), L"wyps_Id", Variant(int32_t{premia})), S_OK);
  ScriptedUser user;
  user.Do(L"offered", [&](CDialog& d) {
        // The amount starts as what the employee receives now. The combo is in order of name,
        // Dodatek before Premia, although Premia was loaded first.
        EXPECT_EQ(d.GetDlgItemText(CWyplataOkraglaParamDlg::kAmount), L"3629,19");
        auto* combo = d.GetDlgItemAs<::ui::CComboBox>(CWyplataOkraglaParamDlg::kComponent);
        ASSERT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetLBText(0), L"Dodatek");
        EXPECT_EQ(combo->GetLBText(1), L"Premia");
        EXPECT_EQ(combo->GetCurSel(), 0);
      })
      .Type(CWyplataOkraglaParamDlg::kAmount, L"")
      .Press(IDOK)
      .Do(L"an empty amount refused", [](CDialog& d) { EXPECT_TRUE(d.IsRunning()); })
      .Type(CWyplataOkraglaParamDlg::kAmount, L"3500")
      .Choose(CWyplataOkraglaParamDlg::kComponent, L"Premia")
      .Press(IDOK);
  CWyplataOkraglaParamDlg dlg(payout(), nullptr);
  // OK was pressed twice in the script: the first time with an empty amount, which kept the dialog
  // open, and then with 3500 and Premia. The component is returned as the row's wyps_Id and not as
  // its place in the combo.
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.Amount().int64, Zl(3500).int64);
  EXPECT_EQ(dlg.ComponentRow(), premia);
  // Three rows are visible again, the exempt one included, Premia is still current and no filter
  // is left behind. A filter that is not a string is taken as no filter.
  EXPECT_EQ(gross->RecordCount(), 3);
  EXPECT_EQ(gross->Fields()->Item(L"wyps_Id")->Value().to_long(), premia);
  EXPECT_EQ(gross->Filter().vt == VT_BSTR ? gross->Filter().to_wstring() : L"", L"");
}

TEST_F(Editor, CommentTravelsAsWideTextWithTheCaretAtMostAtThousand) {
  // The first text has 19 characters, fewer than the limit of 1000, so the caret goes to its end.
  // The second has 1500 and the caret stops at 1000. The letters and signs lie outside a single
  // code page, so any narrowing on the way would change the text.
  for (const auto& c : {std::pair<std::wstring, int>{L"Zażółć gęślą jaźń ☃", 19},
                        std::pair<std::wstring, int>{std::wstring(1500, L'ł'), 1000}}) {
    const std::wstring& text = c.first;
    const int caret = c.second;
    ScriptedUser user;
    user.Do(L"shown", [&](CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Komentarz");
          EXPECT_EQ(d.GetDlgItemText(CWyplataOpisDlg::kText), text);
          EXPECT_EQ(dynamic_cast<CWyplataOpisDlg&>(d).Caret(), caret);
        })
        .Type(CWyplataOpisDlg::kText, L"Łódź — ☃ 𝄞")
        .Press(IDOK);
    std::wstring edited = text;
    // The comment goes through the function the rest of the program calls, not through the dialog
    // class. It returns 1 after OK with the new text in its argument, and 0 after Cancel with the
    // argument untouched, as the second half of the test shows.
    EXPECT_EQ(payroll::EditPayoutDescription(static_cast<IPtxInstance*>(instance.get()), edited), 1);
    EXPECT_EQ(edited, L"Łódź — ☃ 𝄞");
  }
  ScriptedUser user;
  user.Type(CWyplataOpisDlg::kText, L"inny").Cancel();
  std::wstring kept = L"bez zmian";
  EXPECT_EQ(payroll::EditPayoutDescription(static_cast<IPtxInstance*>(instance.get()), kept), 0);
  EXPECT_EQ(kept, L"bez zmian");
}

// Every window of the payout editor, opened as the program opens it (the
// payout's window by the payout object, the value and round-net dialogs by
// their pages' commands, the comment by the payout-comment editor), asks
// the help for the topic of its window.
TEST_F(GrossPage, EveryWindowAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  // Returns a function and does not open anything yet, so the table below can hold the way to each
  // window and the check can run it when it is that case's turn. Mode 0 leads to the payout window
  // and mode 2 to the dialog of the sick and holiday amounts.
  auto byObject = [this](LONG mode) {
    return [this, mode] {
      ComPtr<CCoWyplataPQV> w(new CPtxComObject<CCoWyplataPQV>());
      ASSERT_EQ(w->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{10})), S_OK);
      ASSERT_EQ(w->put_EditMode(static_cast<payout::WyplataEditMode>(mode)), S_OK);
      ComPtr<IPtxItemView> view = ComPtr<IUnknown>(w->GetUnknown()).query<IPtxItemView>();
      ASSERT_TRUE(view);
      const HRESULT opened = view->OpenView(nullptr, static_cast<IPtxInstance*>(instance.get()));
      EXPECT_TRUE(SUCCEEDED(opened)) << std::hex << opened;
    };
  };
  auto window = [this] {
    CWyplata2Dlg dlg(payout(), nullptr);
    dlg.DoModal();
  };
  // The value and the round-net dialog lie over the payout window, so two windows have to be
  // closed. The cases without steps of their own have one window.
  auto twice = [](::ui::ScriptDriver& u) { u.Cancel().Cancel(); };
  // A case consists of a label, the function that opens the window and the expected topic, and for
  // windows reached from another one also the steps that lead there and those that close them. The
  // steps check the class of the dialog, because the payout window and its two dialogs share a
  // topic and the topic alone would not show that the right one was open.
  const host::testing::HelpCase cases[] = {
      {"payout window", byObject(0), L"G_Okno_popraw_wyplate"},
      {"sick and holiday amounts", byObject(2), L"G_Okno_Kwoty_do_chorobowego_urlopowego"},
      {"component value", window, L"G_Okno_popraw_wyplate",
       [this](::ui::ScriptDriver& u) {
         u.Do(L"the premium's row", [this](CDialog& d) { Select(d, premia); })
             .RightClick(CWyplata2PP_Skladniki::kGrid)
             .ChooseMenuItem(CWyplata2PP_Skladniki::kChange)
             .Do(L"the value dialog",
                 [](CDialog& d) { EXPECT_TRUE(dynamic_cast<CWyplata2Dlg_WartoscSkladnika*>(&d)); });
       },
       twice},
      {"recalculation to an amount", window, L"G_Okno_popraw_wyplate",
       [](::ui::ScriptDriver& u) {
         u.Do(L"the net page", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
             .Press(CWyplata2PP_Netto::kRecalculate)
             .Do(L"the round-net dialog", [](CDialog& d) { EXPECT_TRUE(dynamic_cast<CWyplataOkraglaParamDlg*>(&d)); });
       },
       twice},
      {"payout comment",
       [this] {
         std::wstring text = L"Uwagi";
         payroll::EditPayoutDescription(static_cast<IPtxInstance*>(instance.get()), text);
       },
       L"G_Okno_Komentarz"},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

// The payout window, the special add as its gross page opens it and the
// comment as the payout-comment editor opens it follow their layout rules.
TEST_F(GrossPage, TheWindowsFollowTheirLayoutRulesWhenResized) {
  using ::ui::testing::LayoutRule;
  constexpr unsigned kCorner = ::ui::kFlexMoveX | ::ui::kFlexMoveY, kGrows = ::ui::kFlexGrowX | ::ui::kFlexGrowY;
  // A rule of 0 means that the control keeps both its place and its size. The list is not const
  // because the summary's controls are appended below, so an amount added to the summary is
  // covered without a change here.
  std::vector<LayoutRule> window = {{CWyplata2Dlg::kPageArea, kGrows},
                                    {AFX_IDC_TAB_CONTROL, kGrows},
                                    {CWyplata2Dlg::kEmployment, 0},
                                    {CWyplata2Dlg::kListNumber, 0},
                                    {CWyplata2Dlg::kDate, ::ui::kFlexMoveX},
                                    {CWyplata2Dlg::kMonth, ::ui::kFlexMoveX},
                                    {IDOK, kCorner},
                                    {IDCANCEL, kCorner},
                                    {ID_HELP, kCorner}};
  for (const auto& s : CWyplata2Dlg::Summary()) window.push_back({s.control, ::ui::kFlexMoveX});
  using S = CWyplata2Dlg_DodajSkladnikSpecjalnie;
  const std::vector<LayoutRule> special = {
      {S::kGrid, kGrows},          {S::kComponent, ::ui::kFlexGrowX}, {S::kPercent, 0},
      {S::kSum, ::ui::kFlexMoveY}, {S::kValue, ::ui::kFlexMoveY},     {IDOK, kCorner},
      {IDCANCEL, kCorner}};
  const std::vector<LayoutRule> comment = {
      {CWyplataOpisDlg::kText, kGrows}, {IDOK, kCorner}, {IDCANCEL, kCorner}, {ID_HELP, kCorner}};
  // The returned function keeps a reference to the list and is called later, while the dialog is
  // open. Pass it a named list that lives until then, not a temporary one.
  auto check = [](const std::vector<LayoutRule>& rules) {
    return [&rules](CDialog& d) { ::ui::testing::ExpectLayoutRules(d, rules); };
  };
  {
    SCOPED_TRACE("payout window and its special add");
    ScriptedUser user;
    user.Do(L"the window", check(window))
        .RightClick(CWyplata2PP_Skladniki::kGrid)
        .ChooseMenuItem(CWyplata2PP_Brutto::kAddSpecial)
        .Do(L"the special add", check(special))
        .Cancel()
        .Cancel();
    Run(user);
  }
  {
    SCOPED_TRACE("comment");
    ScriptedUser user;
    user.Do(L"the comment", check(comment)).Cancel();
    std::wstring text = L"Uwagi";
    payroll::EditPayoutDescription(static_cast<IPtxInstance*>(instance.get()), text);
  }
}

// The net page over the fixture's payout: its net stages record where each
// recalculation started (10 net pay, 11 transfer, 12 cash) and the transfer
// and cash stages are the real ones. The net pay stage pays the gross sum
// and keeps the non-deducted health contribution only under its hint.
class NetPage : public GrossPage {
 protected:
  // Takes the hooks the base fixtures installed and replaces the stages alone. The order of the
  // two calls matters: before GrossPage::SetUp there would be no hooks of the editor to keep.
  void SetUp() override {
    GrossPage::SetUp();
    payout::PayoutHooks h = payout::CurrentPayoutHooks();
    h.stages = [this](CCoWyplataPQV& w) {
      payout::CalcStages s = Stages(w);
      // Filled with the program's own stages, of which the transfer, the cash and the totals are
      // used. The lambdas copy this object, because it is local and gone by the time the payout
      // calls them.
      payout::CalcStages real;
      ::stages::FillStages(w, real, ::stages::MakeHostEnv(w));
      // Records itself without a condition, while the two stages after it record themselves just
      // when the list is empty. A run that starts here gives {10} and not {10, 11, 12}, so the
      // list reads as the starting point.
      s.CalcNetPay = [this, &w] {
        started.push_back(10);
        if (!(w.Hints() & payout::whNieKontrolujZdr2))
          EXPECT_EQ(w.PutFieldCurrency(L"wyp_UbezpZdrowotne2", Zl(0), payout::kSetWyplata), S_OK);
        // The pay is simplified to the gross amount less the non-deducted health contribution, so
        // the results can be checked by hand: 3221,98 - 21,98 = 3200,00.
        const CY received{Amount(w, L"wyp_BruttoDuze").int64 - Amount(w, L"wyp_UbezpZdrowotne2").int64};
        return w.PutFieldCurrency(L"wyp_PracownikOtrzymuje", received, payout::kSetWyplata);
      };
      s.CalcTransferPart = [this, real] {
        if (started.empty()) started.push_back(11);
        return real.CalcTransferPart();
      };
      s.CalcCashPart = [this, real] {
        if (started.empty()) started.push_back(12);
        return real.CalcCashPart();
      };
      s.CalcTotals = real.CalcTotals;
      return s;
    };
    payout::SetPayoutHooks(h);
  }
  static CWyplata2PP_Netto& Net(CDialog& d) { return dynamic_cast<CWyplata2Dlg&>(d).NetPage(); }
  // The contract's transfer rows of data set 11, the contract loaded anew.
  void Accounts(int count) {
    // Replaces the contract's transfer rows with the given number, each taking 50 % and a priority
    // of its own. The contract is then loaded anew and handed to the payout, since a contract
    // object loaded earlier would not know the new rows.
    exec(L"DELETE FROM plb_UmowaPrzelewy");
    for (int i = 1; i <= count; ++i)
      exec(L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_IdRachunku, uppp_Procent, uppp_Priorytet) "
           L"VALUES (" + std::to_wstring(i) + L", 70, NULL, 50, " + std::to_wstring(i) + L")");
    ComPtr<IPtxItem> item;
    ASSERT_EQ(CoCreateInstance(CLSID_HostEmploymentContract, nullptr, 0x17, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{70})), S_OK);
    payout().SetContractObject(item.get());
  }
  // Types the amount and leaves the edit.
  static void Enter(CDialog& d, UINT control, const wchar_t* text) {
    Net(d).SetDlgItemText(control, text);
    Net(d).GetDlgItem(control)->NotifyParent(EN_KILLFOCUS);
  }
  std::vector<LONG> started;
};

// Each hand amount recalculates from its own stage and only when it
// changed; a negative amount is stored as 0. A transfer above what the employee receives
// is cut to it and leaves no cash.
TEST_F(NetPage, HandAmountsRecalculateFromTheirStage) {
  // The three amounts agree at the start, everything goes by transfer. They are put directly and
  // differ from the 1333,33 of the gross rows, so a recalculation that began at the gross stage
  // would replace them and show up in the expected amounts.
  Put(L"wyp_BruttoDuze", Zl(3221, 98));
  Put(L"wyp_PracownikOtrzymuje", Zl(3221, 98));
  Put(L"wyp_Przelew", Zl(3221, 98));
  struct Case {
    UINT control;
    const wchar_t* typed;
    std::vector<LONG> started;
    CY transfer, cash;
  };
  // The cases build on each other in one window. 1000,00 by transfer leaves 2221,98 in cash,
  // 221,98 in cash leaves 3000,00 for the transfer, 5000,00 is cut to 3221,98, and -5 becomes 0
  // with all of it in cash. The last one lowers the pay to 3200,00. The second case types the
  // stored amount in another form and must start nothing.
  const Case cases[] = {
      {CWyplata2PP_Netto::kTransfer, L"1000", {11}, Zl(1000), Zl(2221, 98)},
      {CWyplata2PP_Netto::kTransfer, L"1000,00", {}, Zl(1000), Zl(2221, 98)},
      {CWyplata2PP_Netto::kCash, L"221,98", {12}, Zl(3000), Zl(221, 98)},
      {CWyplata2PP_Netto::kTransfer, L"5000,00", {11}, Zl(3221, 98), Zl(0)},
      {CWyplata2PP_Netto::kTransfer, L"-5", {11}, Zl(0), Zl(3221, 98)},
      {CWyplata2PP_Netto::kHealth2, L"21,98", {10}, Zl(0), Zl(3200)},
  };
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); });
  for (const Case& c : cases)
    user.Do(c.typed, [&](CDialog& d) {
      started.clear();
      Enter(d, c.control, c.typed);
      EXPECT_EQ(started, c.started) << c.typed;
      EXPECT_EQ(Amount(payout(), L"wyp_Przelew").int64, c.transfer.int64) << c.typed;
      EXPECT_EQ(Amount(payout(), L"wyp_DoReki").int64, c.cash.int64) << c.typed;
      // Without a change the page is not reloaded, so the edit keeps the text as typed. After a
      // recalculation both parts of the split are shown anew, also the one that was not typed.
      if (c.started.empty()) {
        EXPECT_EQ(Net(d).GetDlgItemText(c.control), c.typed);
        return;
      }
      EXPECT_EQ(Net(d).GetDlgItemText(CWyplata2PP_Netto::kTransfer), CurrencyText(c.transfer)) << c.typed;
      EXPECT_EQ(Net(d).GetDlgItemText(CWyplata2PP_Netto::kCash), CurrencyText(c.cash)) << c.typed;
    });
  user.Do(L"the health contribution kept", [&](CDialog& d) {
        // The contribution typed by hand is still there although the net pay stage clears it
        // without the hint, so the hint was set during the run. It must be gone afterwards, or
        // later recalculations would keep the amount as well.
        EXPECT_EQ(Amount(payout(), L"wyp_UbezpZdrowotne2").int64, Zl(21, 98).int64);
        EXPECT_EQ(Net(d).GetDlgItemText(CWyplata2PP_Netto::kReceives), L"3200,00");
        EXPECT_EQ(payout().Hints() & payout::whNieKontrolujZdr2, 0);
      })
      .Cancel();
  Run(user);
}

// More than one account taking a share of the pay locks the split.
TEST_F(NetPage, SplitLockedByTwoAccountsNotByOne) {
  // The border lies between one and two accounts. The health contribution is checked along with
  // them because it has nothing to do with the split and must stay open for typing in the same
  // window.
  for (int accounts : {0, 1, 2}) {
    Accounts(accounts);
    ScriptedUser user;
    user.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
        .Do(L"the split", [&](CDialog& d) {
          for (UINT id : {CWyplata2PP_Netto::kTransfer, CWyplata2PP_Netto::kCash})
            EXPECT_EQ(Net(d).GetDlgItem(id)->IsReadOnly(), accounts > 1) << accounts;
          EXPECT_FALSE(Net(d).GetDlgItem(CWyplata2PP_Netto::kHealth2)->IsReadOnly());
        })
        .Cancel();
    Run(user);
  }
}

// "Przelicz kwotę do wypłaty" finds the component value at which the
// employee receives the amount; refused function 28 disables the link with
// its warning and opens nothing; an unreachable amount is shown after the
// page reloaded.
TEST_F(NetPage, RecalculateToAmountNeedsItsRightAndReachesTheTarget) {
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
      .Do(L"granted", [&](CDialog& d) {
        EXPECT_EQ(GetInfoIconTitle(Net(d).GetDlgItem(CWyplata2PP_Netto::kRecalculate)), L"");
        Net(d).RecalculateToAmount();
      })
      .Type(CWyplataOkraglaParamDlg::kAmount, L"2500")
      .Choose(CWyplataOkraglaParamDlg::kComponent, L"Premia")
      .Press(IDOK)
      .Do(L"reached", [&](CDialog& d) {
        // The net pay here is the gross sum, so Premia has to become 2500,00 - 333,33 = 2166,67.
        // The search has to end on the exact grosz, and both the page and the window's summary
        // show the result.
        EXPECT_EQ(Amount(payout(), L"wyp_PracownikOtrzymuje").int64, Zl(2500).int64);
        EXPECT_EQ(Value(premia).int64, Zl(2166, 67).int64);
        EXPECT_EQ(Net(d).GetDlgItemText(CWyplata2PP_Netto::kReceives), L"2500,00");
        EXPECT_EQ(d.GetDlgItemText(2018), L"2500,00");
        Net(d).RecalculateToAmount();
      })
      .Type(CWyplataOkraglaParamDlg::kAmount, L"-100")
      .Choose(CWyplataOkraglaParamDlg::kComponent, L"Premia")
      .Press(IDOK)
      .Answer(IDOK)
      .Do(L"reloaded", [&](CDialog& d) {
        // The refused target leaves the payout as the first recalculation made it. The value is
        // read from the page, so it also shows that no amount of the failed search stayed on the
        // screen.
        EXPECT_EQ(Net(d).GetDlgItemText(CWyplata2PP_Netto::kReceives), L"2500,00");
      })
      .Cancel();
  Run(user);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].title, L"Przeliczanie kwoty do wypłaty");
  EXPECT_EQ(Messages()[0].text, ErrorText(HRESULT(0x8004130E)));
  EXPECT_FALSE(Messages()[0].text.empty());

  // The right is withdrawn between two windows, not while one is open, because the link's state is
  // read when the page loads.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, 28, 0)");
  ScriptedUser refused;
  refused.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
      .Do(L"refused", [&](CDialog& d) {
        ::ui::CWnd* link = Net(d).GetDlgItem(CWyplata2PP_Netto::kRecalculate);
        EXPECT_FALSE(link->IsWindowEnabled());
        EXPECT_EQ(GetInfoIconTitle(link), L"Uwaga!");
        // The link is disabled and cannot be pressed, so the command is called directly. It has to
        // ask for the right on its own and answer with the message instead of relying on the
        // disabled link.
        Net(d).RecalculateToAmount();  // no dialog opens: the script has none
      })
      .Answer(IDOK, L"Funkcja nr 28 jest niedostępna.")
      .Cancel();
  Run(refused);
  bool told = false;
  // Looks for a request for function 28 that was refused and of which the user was told, since the
  // page may also ask silently when it decides on the link's state.
  for (const auto& r : instance->rights_asked()) told |= r.number == 28 && r.refused && r.told;
  EXPECT_TRUE(told);
  EXPECT_EQ(Amount(payout(), L"wyp_PracownikOtrzymuje").int64, Zl(2500).int64);
}

// The balloon of the non-deducted health contribution: its lines from the
// month sums, the warning line first when an earlier payout of the month
// was corrected, not reopened for the same label and closed for another.
TEST_F(NetPage, HealthBalloonFromTheMonthSums) {
  // An earlier payout of the same contract on the same list, marked as corrected. Its three
  // amounts return in the lines about earlier payouts: 1000,00, 77,70 and 12,30.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstUbZdr, wyp_UbezpZdrowotne, "
       L"wyp_UbezpZdrowotne2, wyp_CzyKorygowana) VALUES (5, 1, 70, 1000, 77.7, 12.3, 1)");
  Put(L"wyp_PodstUbZdr", Zl(2000));
  Put(L"wyp_UbezpZdrowotne", Zl(155, 4));
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
      .Do(L"balloon", [&](CDialog& d) {
        CWyplata2PP_Netto& page = Net(d);
        ASSERT_TRUE(page.ToolTipsEnabled());
        // 2 stands for earlier payouts of which one was corrected; the test after this one expects
        // 1 where there is none.
        EXPECT_EQ(page.EarlierPayoutsState(), 2);
        ::ui::CWnd* label = page.GetDlgItem(CWyplata2PP_Netto::kHealth2Label);
        ::ui::user::Hover(page, CWyplata2PP_Netto::kHealth2Label);
        const ::ui::Balloon& b = label->GetBalloon();
        ASSERT_TRUE(b.shown);
        EXPECT_EQ(b.title, L"Zdrowotne nieodliczane od podatku");
        const auto lines = Lines(b.text);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], L"JEDNA Z WCZEŚNIEJSZYCH WYPŁAT Z TEGO MIESIĄCA BYŁA EDYTOWANA PRZY UŻYCIU FUNKCJI "
                            L"\"Edytuj wcześniejszą wypłatę\"");
        EXPECT_EQ(lines[1], L"suma podstaw ubezpiecznenia zdrowotnego z wcześniejszych wypłat z tego miesiąca: 1000,00");
        EXPECT_EQ(lines[2], L"podstawa ubezpieczenia zdrowotnego z bieżącej wypłaty: 2000,00");
        EXPECT_EQ(lines[3], L"suma składek na ubezpieczenie zdrowotne odliczanych od podatku z wcześniejszych wypłat z "
                            L"tego miesiąca: 77,70");
        EXPECT_EQ(lines[4], L"składka na ubezpieczenie zdrowotne odliczana od podatku z bieżącej wypłaty: 155,04");
        EXPECT_EQ(lines[5], L"suma składek na ubezpieczenie zdrowotne nieodliczanych od podatku z wcześniejszych wypłat "
                            L"z tego miesiąca: 12,30");
        // Counts the balloons the label has shown so far. Looking at the shown flag alone would
        // not tell a balloon that stayed open from one that was closed and opened again, which the
        // user would see as flicker.
        const auto balloons = [&] {
          size_t n = 0;
          for (const auto& e : label->ShownLog()) n += e.what == ::ui::ShownEntry::What::Balloon;
          return n;
        };
        const size_t shown = balloons();
        ::ui::user::Hover(page, CWyplata2PP_Netto::kHealth2Label);
        EXPECT_EQ(balloons(), shown);
        ::ui::CWnd* other = page.GetDlgItem(CWyplata2PP_Netto::kReceives);
        ::ui::user::Hover(page, CWyplata2PP_Netto::kReceives);
        EXPECT_FALSE(label->GetBalloon().shown);
        EXPECT_FALSE(other->GetBalloon().shown);
        EXPECT_EQ(page.Balloon().Anchor(), nullptr);
      })
      .Cancel();
  Run(user);
}

// Without a corrected earlier payout the text starts with the sums.
TEST_F(NetPage, HealthBalloonWithoutTheWarning) {
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
      .Do(L"balloon", [&](CDialog& d) {
        CWyplata2PP_Netto& page = Net(d);
        EXPECT_EQ(page.EarlierPayoutsState(), 1);
        ::ui::CWnd* label = page.GetDlgItem(CWyplata2PP_Netto::kHealth2Label);
        ::ui::user::Hover(page, CWyplata2PP_Netto::kHealth2Label);
        EXPECT_TRUE(label->GetBalloon().text.starts_with(L"suma podstaw ubezpiecznenia zdrowotnego"));
      })
      .Cancel();
  Run(user);
}

// The net and parametric pages keep to their own data sets: each offers
// its components and its change and delete reach its rows only.
TEST_F(NetPage, NetAndParametricPagesOfferTheirOwnComponents) {
  const auto names = &GrossPage::LookupNames;
  // A component of kind 2 that is not taxable. It is expected on the parametric page and not on
  // the net page, so the kind decides before the tax flag does.
  Define({.id = 510, .name = L"Parametr netto", .rodzaj = 2, .taxable = false});
  struct Case {
    const wchar_t* tab;
    std::set<std::wstring> offered;
    LONG set;
    CWyplata2PP_Skladniki& (*page)(CWyplata2Dlg&);
  };
  // The page is reached by a plain function pointer, as the lambdas capture nothing. The data set
  // is checked before the command, so a page bound to the wrong rows is told apart from a wrong
  // list of offers.
  const Case cases[] = {
      {L"Do wypłaty", {L"Netto"}, payout::kSetSkladnikiNieopodatkowane,
       [](CWyplata2Dlg& w) -> CWyplata2PP_Skladniki& { return w.NetPage(); }},
      {L"Parametry", {L"Parametr", L"Parametr netto"}, payout::kSetSkladnikiTyp2,
       [](CWyplata2Dlg& w) -> CWyplata2PP_Skladniki& { return w.ParametricPage(); }},
  };
  for (const Case& c : cases) {
    ScriptedUser user;
    user.Do(L"turn", [&](CDialog& d) { Turn(d, c.tab); })
        .Do(L"add", [&](CDialog& d) {
          CWyplata2PP_Skladniki& page = c.page(dynamic_cast<CWyplata2Dlg&>(d));
          EXPECT_EQ(page.Rows().set, c.set);
          page.Grid()->NotifyParent(static_cast<int>(CWyplata2PP_Skladniki::kAdd));
        })
        .Do(L"the list", [&](CDialog& d) { EXPECT_EQ(names(d), c.offered) << c.tab; })
        .Cancel()
        .Cancel();
    Run(user);
  }
  // Deleting a net row asks nothing and leaves the gross rows.
  LONG net = 0;
  // The net component gets its row here, after the loop, so the windows above opened without net
  // rows. The counts at the end show 0 net rows and the two gross rows of SetUp.
  ASSERT_EQ(payout().LoadComponentById(506, &net), S_OK);
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Do wypłaty"); })
      .Do(L"delete", [&](CDialog& d) {
        CBaseGrid& g = *Net(d).Grid();
        g.SetCurrentRow(g.FindRow(Variant(int32_t{net})));
        g.NotifyParent(static_cast<int>(CWyplata2PP_Skladniki::kDelete));
        EXPECT_EQ(g.FindRow(Variant(int32_t{net})), -1);
      })
      .Cancel();
  Run(user);
  EXPECT_EQ(payout().GetRecordset(payout::kSetSkladnikiNieopodatkowane)->RecordCount(), 0);
  EXPECT_EQ(payout().GetRecordset(payout::kSetSkladnikiOpodatkowane)->RecordCount(), 2);
}

// The pages "Netto" and "ZUS"; the stages record the stage each
// recalculation started from (5 contributions, 6 costs, 7 relief, 8 the
// deducted health contribution, 9 the advance) and count the declared
// annual costs, which they set to 999,00.
class TaxPages : public GrossPage {
 protected:
  // The five marked stages write their number when the list is still empty, so the list holds the
  // first marked stage of a run. Other stages write nothing: a run that begins at an unmarked one
  // shows the next marked one.
  void SetUp() override {
    GrossPage::SetUp();
    payout::PayoutHooks h = payout::CurrentPayoutHooks();
    h.stages = [this](CCoWyplataPQV& w) {
      payout::CalcStages s = Stages(w);
      const auto first = [this](LONG stage) {
        return [this, stage] {
          if (started.empty()) started.push_back(stage);
          return S_OK;
        };
      };
      s.CalcZusTotals = first(5);
      s.CalcTaxDeductibleCosts = first(6);
      s.CalcDeductibleHealth = first(7);
      s.CalcHealthAndTax = first(8);
      s.CalcTaxAdvance = first(9);
      // Stores 999,00, an amount that occurs nowhere else in the test, so it is certain that this
      // stage wrote the declared costs.
      s.CalcDeclaredAnnualCosts = [this, &w] {
        ++declared;
        return w.PutFieldCurrency(L"wyp_KosztUzyskDeklRoczne", Zl(999), payout::kSetWyplata);
      };
      return s;
    };
    payout::SetPayoutHooks(h);
  }
  static CWyplata2PP_Podatek& Tax(CDialog& d) { return dynamic_cast<CWyplata2Dlg&>(d).TaxPage(); }
  static CWyplata2PP_Zus& Zus(CDialog& d) { return dynamic_cast<CWyplata2Dlg&>(d).ContributionsPage(); }
  // The earlier payout 5 of the month, corrected by "Edytuj wcześniejszą wypłatę".
  void EarlierCorrectedPayout() {
    // The amounts feed the balloons: the unrounded base of this payout is 3000,00 - 411,30 -
    // 250,00 + 45,00 = 2383,70. The row has to be there before the window opens, as the page reads
    // the sums of the month when it loads.
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze, wyp_ZUSPracOdl, "
         L"wyp_KosztUzysk, wyp_WplataPodstPracodawcyPPK, wyp_Podatek, wyp_PodstUbEmerRent, wyp_ZusEmer1Prac, "
         L"wyp_ZusEmer1Firma, wyp_FEP, wyp_CzyKorygowana) VALUES (5, 1, 70, 3000, 411.3, 250, 45, 280, 3000, 292.8, "
         L"292.8, 45, 1)");
  }
  std::vector<LONG> started;
  int declared = 0;
};

// Each hand amount of "Netto" recalculates from its stage only when it
// changed; the two costs then recompute the declared annual costs; a
// negative advance is stored as 0.
TEST_F(TaxPages, TaxAmountsRecalculateFromTheirStage) {
  // The stored amounts decide what counts as a change: 250,00 typed over 250,00 starts nothing and
  // 300 does.
  Put(L"wyp_KosztUzyskMc", Zl(250));
  Put(L"wyp_ZaliczkaNaPodatek", Zl(120));
  Put(L"wyp_KosztUzyskDeklRoczne", Zl(250));
  using P = CWyplata2PP_Podatek;
  struct Case {
    UINT control;
    const wchar_t* typed;
    const wchar_t* column;
    std::vector<LONG> started;
    CY stored;
    int declared;
  };
  // The last two cases belong together. After -10 the advance is 0, and -5 starts the calculation
  // again although 0 would be stored once more: the typed amount is compared before it is raised
  // to 0.
  const Case cases[] = {
      {P::kMonthlyCosts, L"250,00", L"wyp_KosztUzyskMc", {}, Zl(250), 0},
      {P::kMonthlyCosts, L"300", L"wyp_KosztUzyskMc", {6}, Zl(300), 1},
      {P::kComponentCosts, L"120,50", L"wyp_KosztUzysk50", {6}, Zl(120, 50), 1},
      {P::kRelief, L"300", L"wyp_Odliczenia", {7}, Zl(300), 0},
      {P::kHealth, L"55,55", L"wyp_UbezpZdrowotne", {8}, Zl(55, 55), 0},
      {P::kAdvance, L"-10", L"wyp_ZaliczkaNaPodatek", {9}, Zl(0), 0},
      {P::kAdvance, L"-5", L"wyp_ZaliczkaNaPodatek", {9}, Zl(0), 0},
  };
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Netto"); });
  for (const Case& c : cases)
    user.Do(c.typed, [&](CDialog& d) {
      started.clear();
      const int before = declared;
      Enter(Tax(d), c.control, c.typed);
      EXPECT_EQ(started, c.started) << c.typed;
      EXPECT_EQ(Amount(payout(), c.column).int64, c.stored.int64) << c.typed;
      EXPECT_EQ(declared - before, c.declared) << c.typed;
      // Until the first change of costs the declared annual costs keep the 250,00 put at the
      // start. From then on they are 999,00, which the closing step checks.
      if (!declared) EXPECT_EQ(Amount(payout(), L"wyp_KosztUzyskDeklRoczne").int64, Zl(250).int64);
      // A stored change reloads the page; anything else stays as typed.
      EXPECT_EQ(Tax(d).GetDlgItemText(c.control), c.started.empty() ? c.typed : CurrencyText(c.stored)) << c.typed;
    });
  user.Do(L"the declared costs recomputed", [&](CDialog&) {
        EXPECT_EQ(Amount(payout(), L"wyp_KosztUzyskDeklRoczne").int64, Zl(999).int64);
      })
      .Cancel();
  Run(user);
}

// "Netto" shows the fourteen amounts, the capital-plan payments as sums;
// its "Opis obliczeń" follows the gross page's exempt components.
TEST_F(TaxPages, TaxPageShowsTheAmountsAndTheDescriptionLink) {
  TaxScale();
  // The two capital-plan amounts are shown as sums: 75,00 + 12,34 = 87,34 for the employer and
  // 100,00 + 0,05 = 100,05 for the employee. The computed advance of 196,80 and the advance of
  // 197,00 differ, so the two fields cannot be mixed up unnoticed.
  const std::pair<const wchar_t*, CY> row[] = {
      {L"wyp_BruttoMale", Zl(4314, 50)},       {L"wyp_KosztUzyskMc", Zl(250)},
      {L"wyp_KosztUzysk50", Zl(10)},           {L"wyp_KosztUzysk", Zl(260)},
      {L"wyp_WplataPodstPracodawcyPPK", Zl(75)}, {L"wyp_WplataDodatkPracodawcyPPK", Zl(12, 34)},
      {L"wyp_PodstawaOpodatkowania", Zl(4140)}, {L"wyp_PodstUbZdr", Zl(4314, 50)},
      {L"wyp_Podatek", Zl(496, 80)},           {L"wyp_Odliczenia", Zl(300)},
      {L"wyp_UbezpZdrowotne", Zl(1, 11)},      {L"wyp_ZaliczkaObliczona", Zl(196, 80)},
      {L"wyp_ZaliczkaNaPodatek", Zl(197)},     {L"wyp_WplataPodstPracownikaPPK", Zl(100)},
      {L"wyp_WplataDodatkPracownikaPPK", Zl(0, 5)}, {L"wyp_Netto", Zl(3629, 19)},
  };
  for (auto [c, v] : row) Put(c, v);
  const LONG exempt = Row({.id = 508, .name = L"Zwolniony"}, Zl(0), true);
  using P = CWyplata2PP_Podatek;
  const std::pair<UINT, const wchar_t*> shown[] = {
      {P::kSmallGross, L"4314,50"}, {P::kMonthlyCosts, L"250,00"}, {P::kComponentCosts, L"10,00"},
      {P::kCosts, L"260,00"},       {P::kEmployerPpk, L"87,34"},  {P::kTaxBase, L"4140,00"},
      {P::kHealthBase, L"4314,50"}, {P::kTax, L"496,80"},         {P::kRelief, L"300,00"},
      {P::kHealth, L"1,11"},        {P::kAdvanceComputed, L"196,80"}, {P::kAdvance, L"197,00"},
      {P::kEmployeePpk, L"100,05"}, {P::kNet, L"3629,19"},
  };
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Netto"); })
      .Do(L"amounts, the link hidden", [&](CDialog& d) {
        for (auto [id, text] : shown) EXPECT_EQ(Tax(d).GetDlgItemText(id), text) << id;
        EXPECT_FALSE(Tax(d).GetDlgItem(P::kDescription)->IsWindowVisible());
      })
      .Do(L"the exempt component gets a value", [&](CDialog& d) {
        Turn(d, L"Brutto");
        Select(d, exempt);
        Notify(d, CWyplata2PP_Brutto::kChange);
      })
      .Type(CWyplata2Dlg_WartoscSkladnika::kValue, L"50")
      .Press(IDOK)
      .Do(L"turn back", [](CDialog& d) { Turn(d, L"Netto"); })
      .Do(L"the link shown", [&](CDialog& d) {
        ::ui::CWnd* link = Tax(d).GetDlgItem(P::kDescription);
        EXPECT_TRUE(link->IsWindowVisible());
        // Opening the description reads the stored amounts. The unchanged count shows that it does
        // not recalculate the payout.
        const int before = runs;
        Tax(d).ShowDescription();
        EXPECT_TRUE(link->GetBalloon().shown);
        EXPECT_EQ(link->GetBalloon().title, L"Opis obliczeń");
        EXPECT_TRUE(link->GetBalloon().text.starts_with(L"  1. Składniki opodatkowane - "));
        EXPECT_EQ(runs, before);
      })
      .Cancel();
  Run(user);
}

// Every explained label of both pages opens its titled balloon, the warning
// line first; "Podatek naliczony" shows the unrounded bases: the gross pay
// less the deducted contributions and the costs, plus the employer's
// capital-plan payments.
TEST_F(TaxPages, BalloonsOfBothPagesFromTheMonthSums) {
  EarlierCorrectedPayout();
  // With these amounts the unrounded base of the current payout is 5000,00 - 685,50 - 300,00 +
  // 75,00 + 25,00 = 4114,50, expected in the third line of the tax balloon.
  const std::pair<const wchar_t*, CY> row[] = {
      {L"wyp_BruttoDuze", Zl(5000)},           {L"wyp_ZUSPracOdl", Zl(685, 50)},
      {L"wyp_KosztUzysk", Zl(300)},            {L"wyp_WplataPodstPracodawcyPPK", Zl(75)},
      {L"wyp_WplataDodatkPracodawcyPPK", Zl(25)},
  };
  for (auto [c, v] : row) Put(c, v);
  const std::wstring warning =
      L"JEDNA Z WCZEŚNIEJSZYCH WYPŁAT Z TEGO MIESIĄCA BYŁA EDYTOWANA PRZY UŻYCIU FUNKCJI \"Edytuj wcześniejszą wypłatę\"";
  using P = CWyplata2PP_Podatek;
  using Z = CWyplata2PP_Zus;
  const std::pair<UINT, const wchar_t*> taxTitles[] = {
      {P::kMonthlyCostsLabel, L"Koszty uzyskania przychodu (miesięczne)"},
      {P::kTaxLabel, L"Podatek naliczony"},
      {P::kReliefLabel, L"Miesięczna ulga podatkowa"},
      {P::kHealthLabel, L"Zdrowotne odliczane od podatku"},
      {P::kAdvanceComputedLabel, L"Zaliczka obliczona"},
      {P::kAdvanceLabel, L"Zaliczka na podatek"},
  };
  const std::pair<UINT, const wchar_t*> zusTitles[] = {
      {Z::kPension1Label, L"Fundusz Emerytalny I filar"},
      {Z::kPension2Label, L"Fundusz Emerytalny II filar"},
      {Z::kDisabilityLabel, L"Fundusz Rentowy"},
      {Z::kSicknessLabel, L"Fundusz Chorobowy"},
      {Z::kAccidentLabel, L"Fundusz Wypadkowy"},
      {Z::kFepLabel, L"Fundusz Emerytur Pomostowych"},
      {Z::kFpLabel, L"Fundusz Pracy i Fundusz Solidarnościowy"},
      {Z::kFgspLabel, L"Fundusz Gwarantowanych Świadczeń Pracowniczych"},
  };
  // Per page: its explained labels with their titles, and one label's lines.
  struct PageCase {
    const wchar_t* tab;
    std::function<void(CDialog&, ::ui::CWnd*)> explain;
    std::function<CWyplata2PP_Base&(CDialog&)> page;
    std::function<const ExplanationBalloon&(CDialog&)> balloon;
    std::span<const std::pair<UINT, const wchar_t*>> titles;
    size_t rows;
    UINT shownLabel;
    std::vector<std::wstring> lines;
  };
  const PageCase cases[] = {
      {L"Netto", [](CDialog& d, ::ui::CWnd* w) { ::ui::user::Hover(Tax(d), w->GetDlgCtrlID()); },
       [](CDialog& d) -> CWyplata2PP_Base& { return Tax(d); },
       [](CDialog& d) -> const ExplanationBalloon& { return Tax(d).Balloon(); }, taxTitles, P::Explanations().size(),
       P::kTaxLabel,
       {warning, L"suma niezaokrąglonych podstaw opodatkowania z wcześniejszych wypłat z tego miesiąca: 2383,70",
        L"niezaokrąglona podstawa opodatkowania z bieżącej wypłaty: 4114,50",
        L"suma podatku naliczonego z wcześniejszych wypłat z tego miesiąca: 280,00"}},
      {L"ZUS", [](CDialog& d, ::ui::CWnd* w) { ::ui::user::Hover(Zus(d), w->GetDlgCtrlID()); },
       [](CDialog& d) -> CWyplata2PP_Base& { return Zus(d); },
       [](CDialog& d) -> const ExplanationBalloon& { return Zus(d).Balloon(); }, zusTitles, Z::Explanations().size(),
       Z::kPension1Label,
       {warning, L"suma podstaw wymiarów składek emerytalnych z wcześniejszych wypłat z tego miesiąca: 3000,00",
        L"suma składek emerytalnych pracownika z wcześniejszych wypłat z tego miesiąca: 292,80",
        L"suma składek emerytalnych pracodawcy z wcześniejszych wypłat z tego miesiąca: 292,80"}},
  };
  ScriptedUser user;
  for (const PageCase& c : cases)
    user.Do(c.tab, [&](CDialog& d) {
      Turn(d, c.tab);
      CWyplata2PP_Base& page = c.page(d);
      // The number of titles listed here has to match the page's own table. An explanation added
      // to a page without a title in this test fails at this point.
      EXPECT_EQ(c.titles.size(), c.rows) << c.tab;
      for (auto [id, title] : c.titles) {
        ::ui::CWnd* label = page.GetDlgItem(id);
        c.explain(d, label);
        const ::ui::Balloon& b = label->GetBalloon();
        ASSERT_TRUE(b.shown) << id;
        EXPECT_EQ(b.title, title);
        EXPECT_EQ(Lines(b.text).front(), warning) << id;
      }
      ::ui::CWnd* label = page.GetDlgItem(c.shownLabel);
      c.explain(d, label);
      EXPECT_EQ(Lines(label->GetBalloon().text), c.lines) << c.tab;
      // A control without a row closes the open balloon and opens none.
      c.explain(d, page.GetDlgItem(2290));
      EXPECT_FALSE(label->GetBalloon().shown) << c.tab;
      EXPECT_EQ(c.balloon(d).Anchor(), nullptr) << c.tab;
    });
  user.Do(L"the FEP lines", [&](CDialog& d) {
        ::ui::CWnd* label = Zus(d).GetDlgItem(Z::kFepLabel);
        ::ui::user::Hover(Zus(d), Z::kFepLabel);
        EXPECT_EQ(Lines(label->GetBalloon().text).back(),
                  L"suma składek FEP z wcześniejszych wypłat z tego miesiąca: 45,00");
      })
      .Cancel();
  Run(user);
}

// Without the month sums there are no tool tips and no balloon opens.
TEST_F(TaxPages, NoBalloonWithoutTheMonthSums) {
  // Takes away the table the sums of the month are read from, so their query fails. The page has
  // to go without tool tips and tell the user nothing: no message may be left at the end.
  exec(L"DROP TABLE plb_ListaPlac");
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"ZUS"); })
      .Do(L"no balloon", [&](CDialog& d) {
        CWyplata2PP_Zus& page = Zus(d);
        EXPECT_FALSE(page.ToolTipsEnabled());
        ::ui::CWnd* label = page.GetDlgItem(CWyplata2PP_Zus::kPension1Label);
        ::ui::user::Hover(page, CWyplata2PP_Zus::kPension1Label);
        EXPECT_FALSE(label->GetBalloon().shown);
      })
      .Cancel();
  Run(user);
  EXPECT_TRUE(Messages().empty());
}

// Each contribution recalculates from stage 5 only when it changed; the
// health contribution is the sum of its two parts; refused function 62
// locks the FEP contribution only, with its warning.
TEST_F(TaxPages, ContributionsRecalculateFromStageFiveAndFepNeedsItsRight) {
  // The two parts of the health contribution make up the total shown: 100,10 + 288,21 = 388,31.
  Put(L"wyp_UbezpZdrowotne", Zl(100, 10));
  Put(L"wyp_UbezpZdrowotne2", Zl(288, 21));
  Put(L"wyp_ZusChorPrac", Zl(122, 50));
  using Z = CWyplata2PP_Zus;
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"ZUS"); })
      .Do(L"amounts", [&](CDialog& d) {
        CWyplata2PP_Zus& page = Zus(d);
        EXPECT_EQ(page.GetDlgItemText(Z::kHealthTotal), L"388,31");
        EXPECT_EQ(GetInfoIconTitle(page.GetDlgItem(Z::kFep)), L"");
        EXPECT_TRUE(page.GetDlgItem(Z::kFep)->IsWindowEnabled());
        // Goes through the page's own table of edits, so a new contribution is tested without a
        // change here. Each edit is left twice with the same amount: the first time it is stored
        // and starts stage 5, the second time nothing may start. The list is cleared in between,
        // as a stage is recorded only in an empty list.
        for (const AmountEdit& e : Z::AmountEdits()) {
          started.clear();
          Enter(page, e.control, L"12,34");
          EXPECT_EQ(started, std::vector<LONG>{5}) << e.column;
          EXPECT_EQ(Amount(payout(), e.column).int64, Zl(12, 34).int64) << e.column;
          started.clear();
          Enter(page, e.control, L"12,34");
          EXPECT_TRUE(started.empty()) << e.column;
        }
        started.clear();
        Enter(page, Z::kSicknessEmployee, L"-1");
        EXPECT_EQ(started, std::vector<LONG>{5});
        EXPECT_EQ(Amount(payout(), L"wyp_ZusChorPrac").int64, 0);
        EXPECT_EQ(page.GetDlgItemText(Z::kSicknessEmployee), L"0,00");
      })
      .Cancel();
  Run(user);
  EXPECT_EQ(Z::AmountEdits().size(), 10u);

  // Inserted after the first window has closed. In the second one the fund's edit is disabled and
  // carries the warning icon, while the nine other edits stay enabled.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, 62, 0)");
  ScriptedUser refused;
  refused.Do(L"turn", [](CDialog& d) { Turn(d, L"ZUS"); })
      .Do(L"refused", [&](CDialog& d) {
        CWyplata2PP_Zus& page = Zus(d);
        EXPECT_FALSE(page.GetDlgItem(Z::kFep)->IsWindowEnabled());
        EXPECT_EQ(GetInfoIconTitle(page.GetDlgItem(Z::kFep)), L"Uwaga!");
        for (const AmountEdit& e : Z::AmountEdits())
          if (e.control != Z::kFep) EXPECT_TRUE(page.GetDlgItem(e.control)->IsWindowEnabled()) << e.column;
      })
      .Cancel();
  Run(refused);
}


// The PPK and "Inne" pages and the mode-2 dialog; the stages record the
// stage each recalculation started from (3 PPK, 6 costs).
class OtherPages : public GrossPage {
 protected:
  void SetUp() override {
    GrossPage::SetUp();
    payout::PayoutHooks h = payout::CurrentPayoutHooks();
    h.stages = [this](CCoWyplataPQV& w) {
      payout::CalcStages s = Stages(w);
      // Records 3 without a condition, as it comes before the costs. The costs record 6 just when
      // the list is empty, so a run from the capital plan gives {3} and one from the costs gives
      // {6}.
      s.CalcPPK = [this] {
        started.push_back(3);
        return S_OK;
      };
      s.CalcTaxDeductibleCosts = [this] {
        if (started.empty()) started.push_back(6);
        return S_OK;
      };
      return s;
    };
    payout::SetPayoutHooks(h);
  }
  LONG StoredHours() {
    // Starts at -1, a number of minutes that cannot be stored by the page, so a failed read is not
    // taken for a stored 0.
    LONG minutes = -1;
    EXPECT_EQ(payout().GetFieldLong(L"wyp_LiczbaGodzinUrlopowego", &minutes, payout::kSetWyplata), S_OK);
    return minutes;
  }
  std::vector<LONG> started;
};

// Each PPK amount recalculates from its stage, only when it changed; a
// negative amount is stored as 0; the totals add the two sides.
TEST_F(OtherPages, PpkAmountsRecalculateFromTheirStage) {
  Put(L"wyp_WplataPodstPracodawcyPPK", Zl(30));
  Put(L"wyp_WplataPodstPracownikaPPK", Zl(40));
  Put(L"wyp_WplataDodatkPracownikaPPK", Zl(5));
  using P = CWyplata2PP_PPK;
  struct Case {
    UINT control;
    const wchar_t* typed;
    const wchar_t* column;
    std::vector<LONG> started;
    CY stored;
  };
  // -5,00 over 30,00 is a change and is stored as 0. The next case types 0,00 over that 0 and
  // starts nothing. A change of the employer's payments starts at the costs, as these payments are
  // part of the tax base, while a change of the base starts at the capital plan itself.
  const Case cases[] = {
      {P::kEmployerBasic, L"-5,00", L"wyp_WplataPodstPracodawcyPPK", {6}, Zl(0)},
      {P::kEmployerBasic, L"0,00", L"wyp_WplataPodstPracodawcyPPK", {}, Zl(0)},
      {P::kEmployerExtra, L"12,50", L"wyp_WplataDodatkPracodawcyPPK", {6}, Zl(12, 50)},
      {P::kBase, L"2000", L"wyp_PodstPPK", {3}, Zl(2000)},
  };
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"PPK"); });
  for (const Case& c : cases)
    user.Do(c.typed, [&](CDialog& d) {
      started.clear();
      Enter(dynamic_cast<CWyplata2Dlg&>(d).PpkPage(), c.control, c.typed);
      EXPECT_EQ(started, c.started) << c.typed;
      EXPECT_EQ(Amount(payout(), c.column).int64, c.stored.int64) << c.typed;
    });
  user.Do(L"totals", [&](CDialog& d) {
        // The totals follow from what the cases left: 40,00 + 5,00 = 45,00 for the employee, 0,00
        // + 12,50 = 12,50 for the employer, and 57,50 together.
        CWyplata2PP_PPK& page = dynamic_cast<CWyplata2Dlg&>(d).PpkPage();
        EXPECT_EQ(page.GetDlgItemText(P::kEmployerBasic), L"0,00");
        EXPECT_EQ(page.GetDlgItemText(P::kEmployeeTotal), L"45,00");
        EXPECT_EQ(page.GetDlgItemText(P::kEmployerTotal), L"12,50");
        EXPECT_EQ(page.GetDlgItemText(P::kSum), L"57,50");
      })
      .Cancel();
  Run(user);
}

// "Inne" stores what is typed when a field is left, without recalculating;
// its notices follow the benefits and budget columns; the hours go both ways
// in the window and are left alone in the calculator.
TEST_F(OtherPages, OtherPageSavesOnLeavingAndTheCalculatorKeepsTheHours) {
  // The benefit of 800,00 brings up one notice, and the budget column has no amount, so the other
  // stays hidden. The 125 minutes are shown as 2 hours and 5 minutes.
  Put(L"wyp_ZusZasMac", Zl(800));
  ASSERT_EQ(payout().PutFieldLong(L"wyp_LiczbaGodzinUrlopowego", 125, payout::kSetWyplata), S_OK);
  using P = CWyplata2PP_Inne;
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Inne"); })
      .Do(L"loaded", [&](CDialog& d) {
        CWyplata2PP_Inne& page = dynamic_cast<CWyplata2Dlg&>(d).OtherPage();
        EXPECT_TRUE(page.GetDlgItem(P::kBenefitsNotice)->IsWindowVisible());
        EXPECT_FALSE(page.GetDlgItem(P::kBudgetNotice)->IsWindowVisible());
        EXPECT_EQ(page.GetDlgItemText(P::kHours), L"2");
        EXPECT_EQ(page.GetDlgItemText(P::kMinutes), L"5");
        const int before = runs;
        Enter(page, P::kSick, L"4321,09");
        // The hours are set without leaving their edit. Leaving the minutes saves the whole page,
        // so both numbers are stored at once: 9999 × 60 + 59 = 599999.
        page.SetDlgItemText(P::kHours, L"9999");
        Enter(page, P::kMinutes, L"59");
        Enter(page, P::kDeclaredCosts, L"250");
        EXPECT_EQ(Amount(payout(), L"wyp_KwotaChorobowego").int64, Zl(4321, 9).int64);
        EXPECT_EQ(Amount(payout(), L"wyp_KosztUzyskDeklRoczne").int64, Zl(250).int64);
        EXPECT_EQ(StoredHours(), 9999 * 60 + 59);
        EXPECT_EQ(runs, before);
        EXPECT_TRUE(started.empty());
      })
      .Cancel();
  Run(user);

  // Puts the 125 minutes back, because the window above has stored 599999. The calculator part
  // then shows that saving another field leaves the column alone even though its hour fields are
  // empty.
  ASSERT_EQ(payout().PutFieldLong(L"wyp_LiczbaGodzinUrlopowego", 125, payout::kSetWyplata), S_OK);
  CPtxObjectPropertyDlg sheet(payout().GetUnknown(), ::ui::testing::SheetTemplate(L"Kalkulator"), nullptr);
  CWyplata2PP_Inne page(payout(), true);
  sheet.AttachPage(&page);
  ScriptedUser calculator;
  calculator.Do(L"hours", [&](CDialog&) {
        for (UINT id : {P::kHoursLabel, P::kHours, P::kMinutes}) EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled());
        EXPECT_EQ(page.GetDlgItemText(P::kHours), L"");
        Enter(page, P::kSick, L"100");
        EXPECT_EQ(Amount(payout(), L"wyp_KwotaChorobowego").int64, Zl(100).int64);
        EXPECT_EQ(StoredHours(), 125);
      })
      .Cancel();
  sheet.DoModal();
}

// The hours spinners of "Inne": hours 0 to 9999, minutes 0 to 59, a stepped
// value stored when the field is left; disabled in the calculator.
TEST_F(OtherPages, TheHoursSpinnersStepWithinTheirRanges) {
  ASSERT_EQ(payout().PutFieldLong(L"wyp_LiczbaGodzinUrlopowego", 125, payout::kSetWyplata), S_OK);
  using P = CWyplata2PP_Inne;
  auto page = [](CDialog& d) -> CWyplata2PP_Inne& { return dynamic_cast<CWyplata2Dlg&>(d).OtherPage(); };
  // The spinners change the text of their edits without moving the focus, so leaving the edit is a
  // step of its own.
  auto leave = [&](UINT id) {
    return [&, id](CDialog& d) { page(d).GetDlgItem(id)->NotifyParent(EN_KILLFOCUS); };
  };
  ScriptedUser user;
  user.Do(L"turn", [](CDialog& d) { Turn(d, L"Inne"); })
      .Do(L"the spinners",
          [&](CDialog& d) {
            const struct {
              UINT spin, buddy;
              int high;
            } spins[] = {{P::kHoursSpin, P::kHours, 9999}, {P::kMinutesSpin, P::kMinutes, 59}};
            for (const auto& s : spins) {
              auto* spin = page(d).GetDlgItemAs<::ui::CSpinButtonCtrl>(s.spin);
              ASSERT_NE(spin, nullptr) << s.spin;
              // Checks the link between a spinner and its edit as well as the range, since a
              // spinner tied to the wrong edit would step the other number.
              EXPECT_EQ(spin->GetBuddy(), page(d).GetDlgItem(s.buddy)) << s.spin;
              int low = -1, high = -1;
              spin->GetRange(low, high);
              EXPECT_EQ(low, 0) << s.spin;
              EXPECT_EQ(high, s.high) << s.spin;
              EXPECT_TRUE(spin->IsWindowEnabled()) << s.spin;
            }
          })
      .SpinDown(P::kHoursSpin, 5)
      .SpinUp(P::kMinutesSpin, 100)
      .Do(L"held at 0 and 59",
          [&](CDialog& d) {
            // The hours go from 2 down to 0 and the minutes from 5 up to 59; neither wraps around
            // or carries over into the other. The stored value is still 125, as no edit has been
            // left yet.
            EXPECT_EQ(page(d).GetDlgItemText(P::kHours), L"0");
            EXPECT_EQ(page(d).GetDlgItemText(P::kMinutes), L"59");
            EXPECT_EQ(StoredHours(), 125);
          })
      .Do(L"leave the minutes", leave(P::kMinutes))
      .Do(L"stored", [&](CDialog&) { EXPECT_EQ(StoredHours(), 59); })
      .SpinUp(P::kHoursSpin, 20000)
      .SpinDown(P::kMinutesSpin, 1)
      .Do(L"leave the hours", leave(P::kHours))
      .Do(L"held at 9999", [&](CDialog& d) {
        EXPECT_EQ(page(d).GetDlgItemText(P::kHours), L"9999");
        // 20000 steps up stop at 9999, and one step down takes the minutes from 59 to 58.
        EXPECT_EQ(StoredHours(), 9999 * 60 + 58);
      })
      .Cancel();
  Run(user);

  // The calculator's page still has the spinners, but they are disabled and cannot be pressed, in
  // line with its disabled hour fields.
  CPtxObjectPropertyDlg sheet(payout().GetUnknown(), ::ui::testing::SheetTemplate(L"Kalkulator"), nullptr);
  CWyplata2PP_Inne calculator(payout(), true);
  sheet.AttachPage(&calculator);
  ScriptedUser inCalculator;
  inCalculator
      .Do(L"disabled",
          [&](CDialog& d) {
            for (UINT id : {P::kHoursSpin, P::kMinutesSpin}) {
              ASSERT_NE(calculator.GetDlgItem(id), nullptr) << id;
              EXPECT_FALSE(calculator.GetDlgItem(id)->IsWindowEnabled()) << id;
              EXPECT_FALSE(::ui::user::CanPress(d, id)) << id;
            }
          })
      .Cancel();
  sheet.DoModal();
}

// Edit mode 2 opens only the amounts dialog; its OK stores the typed
// amounts and the typed and stepped hours without a recalculation.
TEST_F(OtherPages, EditModeTwoShowsOnlyTheAmountsDialog) {
  // The mode has to be set before the view is opened, because it decides which window appears. The
  // payout is a separate object, so what OK stores can be checked in the database apart from the
  // fixture's own payout.
  ComPtr<CCoWyplataPQV> w(new CPtxComObject<CCoWyplataPQV>());
  ASSERT_EQ(w->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{10})), S_OK);
  ASSERT_EQ(w->put_EditMode(static_cast<payout::WyplataEditMode>(2)), S_OK);
  ComPtr<IPtxItemView> view = ComPtr<IUnknown>(w->GetUnknown()).query<IPtxItemView>();
  ASSERT_TRUE(view);
  using D = CWyplata2_KwotyDoChorUrlDlg;
  const int before = runs;
  ScriptedUser user;
  user.Do(L"the dialog", [&](CDialog& d) {
        ASSERT_TRUE(dynamic_cast<D*>(&d));
        EXPECT_EQ(d.GetWindowText(), L"Dane do chorobowego i urlopowego");
        EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg::kListNumber), L"1/2024");
      })
      .Type(D::kSick, L"3000")
      .Type(D::kHolidayFixed, L"2000,50")
      .Type(D::kHolidayVariable, L"150")
      .Type(D::kHours, L"160")
      .SpinUp(D::kHoursSpin, 3)
      .Type(D::kMinutes, L"30")
      .SpinUp(D::kMinutesSpin, 40)
      .Do(L"the spinners' ranges",
          [](CDialog& d) {
            int low = -1, high = -1;
            d.GetDlgItemAs<::ui::CSpinButtonCtrl>(D::kHoursSpin)->GetRange(low, high);
            EXPECT_EQ(std::pair(low, high), std::pair(0, 9999));
            d.GetDlgItemAs<::ui::CSpinButtonCtrl>(D::kMinutesSpin)->GetRange(low, high);
            EXPECT_EQ(std::pair(low, high), std::pair(0, 59));
            EXPECT_EQ(d.GetDlgItemText(D::kMinutes), L"59");
          })
      .Press(IDOK);
  const HRESULT opened = view->OpenView(nullptr, static_cast<IPtxInstance*>(instance.get()));
  EXPECT_TRUE(SUCCEEDED(opened)) << std::hex << opened << " " << com::to_utf8(com::take_error_description());
  EXPECT_EQ(runs, before);
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  // Reads the row back with SQL instead of asking the payout object, which shows that OK saved the
  // amounts to the table and did not just keep them in memory.
  ASSERT_EQ(OpenRS(connection.get(), rs.get(),
                   L"SELECT wyp_KwotaChorobowego, wyp_KwotaUrlopowegoStale, wyp_KwotaUrlopowegoZmienne, "
                   L"wyp_LiczbaGodzinUrlopowego FROM plb_Wyplata WHERE wyp_Id = 10"),
            S_OK);
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(L"wyp_KwotaChorobowego")->Value().to_cy().int64, Zl(3000).int64);
  EXPECT_EQ(rs->Fields()->Item(L"wyp_KwotaUrlopowegoStale")->Value().to_cy().int64, Zl(2000, 50).int64);
  EXPECT_EQ(rs->Fields()->Item(L"wyp_KwotaUrlopowegoZmienne")->Value().to_cy().int64, Zl(150).int64);
  EXPECT_EQ(rs->Fields()->Item(L"wyp_LiczbaGodzinUrlopowego")->Value().to_long(), 163 * 60 + 59);
}

}  // namespace
}  // namespace payroll::editor
