#include <gtest/gtest.h>

#include <sstream>

#include "payroll/components/probes.h"
#include "payroll/editor/dialogs.h"
#include "payroll/editor/texts.h"
#include "payroll/editor/window.h"
#include "payroll/payout/rows_testing.h"
#include "payroll/payout/slots.h"
#include "payroll/ui/lookup.h"
#include "platform/com/classtable.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_cfg.h"

namespace payroll::editor {
namespace {

using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;
using payout::testing::Zl;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wstringstream in(text);
  for (std::wstring line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(CurrencyTextTest, DecimalCommaTwoDecimalsNoGroupingNoSymbol) {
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
  void TearDown() override {
    com::revoke_class(lookup_);
    payout::SetPayoutHooks({});
    PayoutRows::TearDown();
  }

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
    s.EvaluateComponents = [](LONG) { return S_OK; };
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

  // A gross component row of the payout with its value; its wyps_Id.
  LONG Row(const payout::testing::Component& c, CY value, bool exempt = false) {
    add(c);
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
  void Put(const wchar_t* column, CY value) {
    ASSERT_EQ(payout().PutFieldCurrency(column, value, payout::kSetWyplata), S_OK);
  }
  CY Value(LONG row) {
    EXPECT_EQ(FindInRs(payout().GetRecordset(1).get(), L"wyps_Id", Variant(int32_t{row})), S_OK);
    CY v{};
    payout().GetFieldCurrency(L"wyps_WartoscFin", &v, 1);
    return v;
  }
  // Tax scale of the generation register: 12 % up to 120 000,00, 32 % above.
  void TaxScale() {
    for (LONG s : {payout::slot::kTaxThreshold1, payout::slot::kTaxThreshold1_2017})
      payout().SetRegister(s, Zl(120000), payout::kGenRegister);
    for (LONG s : {payout::slot::kTaxRate1, payout::slot::kTaxRate1_2017})
      payout().SetRegister(s, Zl(12), payout::kGenRegister);
    for (LONG s : {payout::slot::kTaxRate2, payout::slot::kTaxRate2_2017, payout::slot::kTaxThreshold2})
      payout().SetRegister(s, s == payout::slot::kTaxThreshold2 ? Zl(999999) : Zl(32), payout::kGenRegister);
  }
  std::vector<host::HostMessage> Messages() { return instance->sink().messages(); }

  int runs = 0;
  DWORD lookup_ = 0;
};

TEST_F(Editor, HoursAndMinutesConvertBothWays) {
  ::ui::DialogTemplate t = ::ui::testing::OkCancelTemplate(L"Czas", {{::ui::Kind::Edit, 1}, {::ui::Kind::Edit, 2}});
  CDialog dlg(t);
  dlg.Create();
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->Fields()->Append(L"m", db::adInteger);
  rs->Open();
  rs->AddNew();
  const std::pair<LONG, std::pair<const wchar_t*, const wchar_t*>> loads[] = {
      {605, {L"10", L"5"}}, {59, {L"0", L"59"}}, {0, {L"0", L"0"}}, {1440, {L"24", L"0"}}};
  for (auto [minutes, shown] : loads) {
    rs->Fields()->Item(L"m")->Value(Variant(int32_t{minutes}));
    CPtxDataExchange dx(&dlg, false);
    LoadHoursMinutes(dx, 1, 2, rs.get(), L"m");
    EXPECT_EQ(dlg.GetDlgItemText(1), shown.first) << minutes;
    EXPECT_EQ(dlg.GetDlgItemText(2), shown.second) << minutes;
  }
  dlg.GetDlgItem(1)->SetWindowText(L"7");
  dlg.GetDlgItem(2)->SetWindowText(L"30");
  {
    CPtxDataExchange dx(&dlg, true);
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
  EXPECT_EQ(Lines(CalculationDescription(payout()))[10],
            L"11. Podstawa opodatkowania (zaokrąglona do pełnych złotych) - (1-5-10+PPK pracodawcy) 0,00");
}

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
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_TRUE(lines[10].ends_with(L" 4140,00")) << com::to_utf8(lines[10]);
  EXPECT_TRUE(lines[16].ends_with(L" 3629,19")) << com::to_utf8(lines[16]);
}

TEST_F(Editor, TaxRateOfTheYearsOtherPayouts) {
  TaxScale();
  payout();
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES (2, '2024-03-01 00:00:00', "
       L"'2024-03-29 00:00:00'), (3, '2023-12-01 00:00:00', '2023-12-29 00:00:00')");
  // Another year's payout and the payout itself do not count.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstawaOpodatkowania) VALUES "
       L"(11, 2, 70, 119999.99), (12, 3, 70, 50000)");
  exec(L"UPDATE plb_Wyplata SET wyp_PodstawaOpodatkowania = 50000 WHERE wyp_Id = 10");
  CY rate{};
  ASSERT_EQ(payout().GetApplicableTaxRate(&rate), S_OK);
  EXPECT_EQ(rate.int64, Zl(12).int64);  // 119 999,99 + 0,01 is still the first step
  exec(L"UPDATE plb_Wyplata SET wyp_PodstawaOpodatkowania = 120000 WHERE wyp_Id = 11");
  ASSERT_EQ(payout().GetApplicableTaxRate(&rate), S_OK);
  EXPECT_EQ(rate.int64, Zl(32).int64);
  EXPECT_EQ(payout().GetApplicableTaxRate(nullptr), E_POINTER);
}

// The header and the summary column, as a window over payout 10 shows them.
TEST_F(Editor, HeaderAndSummaryColumn) {
  struct Case {
    const char* label;
    bool main;
    LONG list;
    const wchar_t *number, *date, *month;
  };
  const Case cases[] = {
      {"main payout", true, 1, L"1/2024", L"2024-05-31", L"Maj 2024 (główna)"},
      {"other payout", false, 1, L"1/2024", L"2024-05-31", L"Maj 2024 "},
      {"missing list", false, 99, L"", L"", L""},
  };
  for (const Case& c : cases) {
    exec(L"UPDATE plb_Wyplata SET wyp_RozliczaECP = " + std::wstring(c.main ? L"1" : L"0") +
         L", wyp_IdListyPlac = " + std::to_wstring(c.list) + L" WHERE wyp_Id = 10");
    p.reset();
    const std::pair<const wchar_t*, CY> row[] = {
        {L"wyp_UbezpZdrowotne", Zl(10)},           {L"wyp_UbezpZdrowotne2", Zl(329, 44)},
        {L"wyp_WplataPodstPracownikaPPK", Zl(100)}, {L"wyp_WplataDodatkPracownikaPPK", Zl(12, 5)},
        {L"wyp_WplataPodstPracodawcyPPK", Zl(75)},  {L"wyp_WplataDodatkPracodawcyPPK", Zl(0, 1)},
        {L"wyp_PracownikOtrzymuje", Zl(3629, 19)},
    };
    for (auto [col, v] : row) Put(col, v);
    ScriptedUser user;
    user.Do(L"read", [&](CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Wypłata") << c.label;
          EXPECT_EQ(d.GetDlgItemText(CWyplata2Dlg::kEmployment), L"Nowak Anna, U/70") << c.label;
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
  for (LONG mode : {0, 1}) {
    // A correction is of a payout of a closed month.
    if (mode == 1) exec(L"UPDATE host_OkresPlacowy SET hop_Miesiac = 6");
    ComPtr<CCoWyplataPQV> w(new CPtxComObject<CCoWyplataPQV>());
    ASSERT_EQ(w->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{10})), S_OK);
    ASSERT_EQ(w->put_EditMode(static_cast<payout::WyplataEditMode>(mode)), S_OK);
    ComPtr<IPtxItemView> view = ComPtr<IUnknown>(w->GetUnknown()).query<IPtxItemView>();
    ASSERT_TRUE(view);
    ScriptedUser user;
    user.Do(L"the payout window", [&](CDialog& d) {
          auto* window = dynamic_cast<CWyplata2Dlg*>(&d);
          ASSERT_TRUE(window) << mode;
          const auto& pages = window->GetPropertyTab().Pages();
          ASSERT_EQ(pages.size(), 2u);
          EXPECT_EQ(pages[0]->GetTabCaption(), L"Brutto");
          EXPECT_EQ(pages[1]->GetTabCaption(), L"Własne");
        })
        .Cancel();
    const HRESULT opened = view->OpenView(nullptr, static_cast<IPtxInstance*>(instance.get()));
    EXPECT_TRUE(opened == S_OK || opened == S_FALSE) << std::hex << opened << " " << com::to_utf8(com::take_error_description());
  }
}

// An error entry of a page never shown turns to that page, makes it and
// marks its control.
TEST_F(Editor, ErrorOfAPageNeverShownReachesItsControl) {
  struct Window : CWyplata2Dlg {
    using CWyplata2Dlg::CWyplata2Dlg;
    using CWyplata2Dlg::ShowObjectErrors;
  };
  ScriptedUser user;
  user.Do(L"error on Własne", [&](CDialog& d) {
        auto& w = static_cast<Window&>(d);
        EXPECT_FALSE(w.CustomPage().IsCreated());
        PTX_OBJECT_ERROR_INFO e;
        e.nCtrlId = CWyplata2PP_Wlasne::kList;
        e.nTemplateId = CWyplata2PP_Wlasne::kDialog;
        e.strMessage = L"Pole wymagane.";
        w.ShowObjectErrors({e});
        EXPECT_EQ(w.GetPropertyTab().GetActivePage(), 1);
        EXPECT_TRUE(w.CustomPage().IsCreated());
        EXPECT_TRUE(w.CustomPage().HasErrorMark(CWyplata2PP_Wlasne::kList) || w.HasErrorMark(CWyplata2PP_Wlasne::kList));
      })
      .Cancel();
  Window dlg(payout(), nullptr);
  dlg.DoModal();
}

}  // namespace
}  // namespace payroll::editor
