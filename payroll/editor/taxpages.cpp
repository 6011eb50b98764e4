// The pages "Netto" (the tax) and "ZUS" (the contributions) of the payout
// window and the calculator.
#include "base/object/app.h"
#include "payroll/editor/support.h"
#include "payroll/editor/window.h"
#include "payroll/payout/wyplata.h"
#include "platform/ui/controls.h"

namespace payroll::editor {

using ::ui::DialogTemplate;
using ::ui::Kind;
using payout::CCoWyplataPQV;

namespace {

// Builds the page "Netto". The five currency edits without ES_READONLY are those in AmountEdits;
// the rest only display figures. The labels with named ids are the six that Explanations covers,
// and a label left at IDC_STATIC could not be given an explanation.
DialogTemplate TaxTemplate() {
  using P = CWyplata2PP_Podatek;
  DialogTemplate t;
  t.caption = L"Netto";
  t.rect = {0, 0, 261, 236};
  t.controls = {{Kind::Static, IDC_STATIC, L"Wynagrodzenie brutto (małe):"},
                {Kind::CurrencyEdit, P::kSmallGross, L"", ES_READONLY},
                {Kind::Static, P::kMonthlyCostsLabel, L"&Koszty uzyskania przychodu (miesięczne):"},
                {Kind::CurrencyEdit, P::kMonthlyCosts},
                {Kind::Static, IDC_STATIC, L"&Koszty uzyskania przychodu (ze składników):"},
                {Kind::CurrencyEdit, P::kComponentCosts},
                {Kind::Static, IDC_STATIC, L"&Koszty uzyskania przychodu (razem):"},
                {Kind::CurrencyEdit, P::kCosts, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Wpłata na PPK pracodawcy:"},
                {Kind::CurrencyEdit, P::kEmployerPpk, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa opodatkowania:"},
                {Kind::CurrencyEdit, P::kTaxBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki zdrowotnej:"},
                {Kind::CurrencyEdit, P::kHealthBase, L"", ES_READONLY},
                {Kind::Static, P::kTaxLabel, L"Podatek naliczony:"},
                {Kind::CurrencyEdit, P::kTax, L"", ES_READONLY},
                {Kind::Static, P::kReliefLabel, L"Miesięczna &ulga podatkowa:"},
                {Kind::CurrencyEdit, P::kRelief},
                {Kind::Static, P::kHealthLabel, L"&Zdrowotne odliczane od podatku:"},
                {Kind::CurrencyEdit, P::kHealth},
                {Kind::Static, P::kAdvanceComputedLabel, L"Zaliczka &obliczona:"},
                {Kind::CurrencyEdit, P::kAdvanceComputed, L"", ES_READONLY},
                {Kind::Static, P::kAdvanceLabel, L"Z&aliczka na podatek:"},
                {Kind::CurrencyEdit, P::kAdvance},
                {Kind::Static, IDC_STATIC, L"Wpłata na PPK pracownika:"},
                {Kind::CurrencyEdit, P::kEmployeePpk, L"", ES_READONLY},
                {Kind::Static, 2292, L"Wynagrodzenie netto:"},
                {Kind::CurrencyEdit, P::kNet, L"", ES_READONLY},
                {Kind::Hyperlink, P::kDescription, L"Opis obliczeń"}};
  return t;
}

// The rows of the contributions table: label, its text, the employee's and
// the employer's edit (0 none).
struct FundRow {
  // Also the key under which Explanations finds the fund's text.
  UINT label;
  const wchar_t* text;
  // 0 marks a side that pays nothing to this fund; ContributionsTemplate then creates no edit for
  // it.
  UINT employee, employer;
};
// The order here is the order in which the rows are created. The ten ids other than 0 are the same
// ten that AmountEdits binds to columns, so a fund added here needs an entry there too, and one in
// Explanations if its label is to be explained.
constexpr FundRow kFundRows[] = {
    {CWyplata2PP_Zus::kPension1Label, L"&Emerytalny I filar:", CWyplata2PP_Zus::kPension1Employee,
     CWyplata2PP_Zus::kPension1Employer},
    {CWyplata2PP_Zus::kPension2Label, L"E&merytalny II filar:", CWyplata2PP_Zus::kPension2Employee, 0},
    {CWyplata2PP_Zus::kDisabilityLabel, L"&Rentowy:", CWyplata2PP_Zus::kDisabilityEmployee,
     CWyplata2PP_Zus::kDisabilityEmployer},
    {CWyplata2PP_Zus::kSicknessLabel, L"&Chorobowy:", CWyplata2PP_Zus::kSicknessEmployee, 0},
    {CWyplata2PP_Zus::kAccidentLabel, L"&Wypadkowy:", 0, CWyplata2PP_Zus::kAccidentEmployer},
    {CWyplata2PP_Zus::kFepLabel, L"&FEP:", 0, CWyplata2PP_Zus::kFep},
    {CWyplata2PP_Zus::kFpLabel, L"&FP i FS:", 0, CWyplata2PP_Zus::kFp},
    {CWyplata2PP_Zus::kFgspLabel, L"F&GŚP:", 0, CWyplata2PP_Zus::kFgsp},
};

// Assembled in three steps: the bases with the column headings, one group per fund from kFundRows,
// then the totals and the health insurance line. Only the fund edits are writable; the bases and
// totals are read-only.
DialogTemplate ContributionsTemplate() {
  using P = CWyplata2PP_Zus;
  DialogTemplate t;
  t.caption = L"ZUS";
  t.rect = {0, 0, 240, 223};
  t.controls = {{Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki emer. i rent:"},
                {Kind::CurrencyEdit, P::kPensionBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki chor. i wyp.:"},
                {Kind::CurrencyEdit, P::kSicknessBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki zdrowotnej:"},
                {Kind::CurrencyEdit, P::kHealthBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki FP, FS i FGŚP:"},
                {Kind::CurrencyEdit, P::kFundsBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki FEP:"},
                {Kind::CurrencyEdit, P::kFepBase, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"F u n d u s z"},
                {Kind::Static, IDC_STATIC, L"P r a c o w n i k"},
                {Kind::Static, IDC_STATIC, L"P r a c o d a w c a"}};
  for (const FundRow& r : kFundRows) {
    t.controls.emplace_back(Kind::Static, r.label, r.text);
    // Employee before employer, the same order as the headings above the rows.
    for (UINT id : {r.employee, r.employer})
      if (id) t.controls.emplace_back(Kind::CurrencyEdit, id);
  }
  t.controls.insert(t.controls.end(), {{Kind::Static, 2294, L"R A Z E M :"},
                                       {Kind::CurrencyEdit, P::kEmployeeTotal, L"", ES_READONLY},
                                       {Kind::CurrencyEdit, P::kEmployerTotal, L"", ES_READONLY},
                                       {Kind::Static, IDC_STATIC, L"Ubezpieczenie zdrowotne:"},
                                       {Kind::CurrencyEdit, P::kHealth, L"", ES_READONLY},
                                       {Kind::Static, IDC_STATIC, L"+"},
                                       {Kind::CurrencyEdit, P::kHealth2, L"", ES_READONLY},
                                       {Kind::Static, IDC_STATIC, L"="},
                                       {Kind::CurrencyEdit, P::kHealthTotal, L"", ES_READONLY}});
  return t;
}

// Each line is a text with one %s and the number of the figure to put there. The number decides
// what is shown, so text and number must be changed together.
constexpr ExplainedLine kMonthlyCostsLines[] = {
    {L"koszty miesięczne: %s", 6},
    {L"suma kosztów z wcześniejszych wypłat z tego miesiąca: %s", 7},
};
// The unrounded bases: the gross pay less the deducted contributions and the
// costs, plus the employer's capital-plan payments.
constexpr ExplainedLine kTaxLines[] = {
    {L"suma niezaokrąglonych podstaw opodatkowania z wcześniejszych wypłat z tego miesiąca: %s", 8, {36, 13}, 38},
    {L"niezaokrąglona podstawa opodatkowania z bieżącej wypłaty: %s", 14, {35, 19}, 39},
    {L"suma podatku naliczonego z wcześniejszych wypłat z tego miesiąca: %s", 20},
};
// Figure 22 appears again in kAdvanceComputedLines under a longer wording, so a change to that
// number concerns both tables.
constexpr ExplainedLine kReliefLines[] = {
    {L"miesięczna ulga: %s", 21},
    {L"suma ulg z wcześniejszych wypłat z tego miesiąca: %s", 22},
};
// The first three figures of kHealth2Lines on the page "Do wypłaty", which goes on with two more.
// Here the current payout's own contribution is not listed, since the edit beside the label
// already shows it.
constexpr ExplainedLine kHealthLines[] = {
    {L"suma podstaw ubezpieczenia zdrowotnego z wcześniejszych wypłat z tego miesiąca: %s", 1},
    {L"podstawa ubezpieczenia zdrowotnego z bieżącej wypłaty: %s", 2},
    {L"suma składek na ubezpieczenie zdrowotne odliczanych od podatku z wcześniejszych wypłat z tego miesiąca: %s",
     3},
};
// Gathers the earlier payouts' tax, reliefs, deducted health contributions and computed advances.
// The numbers 20, 22 and 3 are shared with the tables for those single amounts above.
constexpr ExplainedLine kAdvanceComputedLines[] = {
    {L"suma podatku naliczonego z wcześniejszych wypłat z tego miesiąca: %s", 20},
    {L"suma miesięcznych ulg podatkowych z wcześniejszych wypłat z tego miesiąca: %s", 22},
    {L"suma składek na ubezpieczenie zdrowotne odliczanych od podatku z wcześniejszych wypłat z tego miesiąca: %s",
     3},
    {L"suma zaliczek obliczonych z wcześniejszych wypłat z tego miesiąca: %s", 23},
};
// The first three lines are copied by position from kAdvanceComputedLines, so a new wording there
// carries over, but so does a changed order. Only the last line differs: it reports the advances
// themselves (24) where the other table has the computed ones (23).
constexpr ExplainedLine kAdvanceLines[] = {
    kAdvanceComputedLines[0],
    kAdvanceComputedLines[1],
    kAdvanceComputedLines[2],
    {L"suma zaliczek na podatek z wcześniejszych wypłat z tego miesiąca: %s", 24},
};

// Number 25, the base, also serves kPension2Lines and kDisabilityLines under their own wording.
// That agrees with the page, which shows a single base for pension and disability contributions.
constexpr ExplainedLine kPension1Lines[] = {
    {L"suma podstaw wymiarów składek emerytalnych z wcześniejszych wypłat z tego miesiąca: %s", 25},
    {L"suma składek emerytalnych pracownika z wcześniejszych wypłat z tego miesiąca: %s", 9},
    {L"suma składek emerytalnych pracodawcy z wcześniejszych wypłat z tego miesiąca: %s", 26},
};
// One contribution line only, as this fund's row has no employer's edit.
constexpr ExplainedLine kPension2Lines[] = {
    {L"suma podstaw wymiarów składek emerytalnych z wcześniejszych wypłat z tego miesiąca: %s", 25},
    {L"suma składek emerytalnych wcześniejszych wypłat z tego miesiąca: %s", 10},
};
// Shares the base figure 25 with the pension tables, while the two contribution figures, 11 and
// 27, belong to this fund alone.
constexpr ExplainedLine kDisabilityLines[] = {
    {L"suma podstaw wymiarów składek rentowych z wcześniejszych wypłat z tego miesiąca: %s", 25},
    {L"suma składek rentowych pracownika z wcześniejszych wypłat z tego miesiąca: %s", 11},
    {L"suma składek rentowych pracodawcy z wcześniejszych wypłat z tego miesiąca: %s", 27},
};
// Number 28 is the base for both the sickness and the accident fund, matching the page's single
// base edit for the two.
constexpr ExplainedLine kSicknessLines[] = {
    {L"suma podstaw wymiarów składek chorobowych z wcześniejszych wypłat z tego miesiąca: %s", 28},
    {L"suma składek chorobowych z wcześniejszych wypłat z tego miesiąca: %s", 12},
};
// Takes its base from the same figure as kSicknessLines; only the contribution, 29, is its own.
constexpr ExplainedLine kAccidentLines[] = {
    {L"suma podstaw wymiarów składek wypadkowych z wcześniejszych wypłat z tego miesiąca: %s", 28},
    {L"suma składek wypadkowych z wcześniejszych wypłat z tego miesiąca: %s", 29},
};
// FEP has a base of its own, on the page as well as here, so neither number occurs in another
// table.
constexpr ExplainedLine kFepLines[] = {
    {L"suma podstaw wymiarów składek FEP z wcześniejszych wypłat z tego miesiąca: %s", 30},
    {L"suma składek FEP z wcześniejszych wypłat z tego miesiąca: %s", 31},
};
// The base is figure 37, whereas kFgspLines uses 32. The two are separate figures even though the
// page shows one base edit labelled for both funds.
constexpr ExplainedLine kFpLines[] = {
    {L"suma podstaw wymiarów składek FP i FS z wcześniejszych wypłat z tego miesiąca: %s", 37},
    {L"suma składek FP i FS z wcześniejszych wypłat z tego miesiąca: %s", 33},
};
constexpr ExplainedLine kFgspLines[] = {
    {L"suma podstaw wymiarów składek FGŚP z wcześniejszych wypłat z tego miesiąca: %s", 32},
    {L"suma składek FGŚP z wcześniejszych wypłat z tego miesiąca: %s", 34},
};

}  // namespace

// ---------------------------------------------------------------- Netto

std::span<const AmountEdit> CWyplata2PP_Podatek::AmountEdits() {
  // Holds only the editable amounts. OnLoadData names every column itself, so an entry added here
  // also needs a line there before the edit shows anything.
  static constexpr AmountEdit edits[] = {
      {kMonthlyCosts, L"wyp_KosztUzyskMc", 6, false, true},
      {kComponentCosts, L"wyp_KosztUzysk50", 6, false, true},
      {kRelief, L"wyp_Odliczenia", 7},
      {kHealth, L"wyp_UbezpZdrowotne", 8},
      {kAdvance, L"wyp_ZaliczkaNaPodatek", 9},
  };
  return edits;
}

// The table is built on the first call and kept, because the returned span points into it. Its
// entries refer to the line tables above, which live as long as the program.
std::span<const Explanation> CWyplata2PP_Podatek::Explanations() {
  static const Explanation table[] = {
      {kMonthlyCostsLabel, L"Koszty uzyskania przychodu (miesięczne)", kMonthlyCostsLines},
      {kTaxLabel, L"Podatek naliczony", kTaxLines},
      {kReliefLabel, L"Miesięczna ulga podatkowa", kReliefLines},
      {kHealthLabel, L"Zdrowotne odliczane od podatku", kHealthLines},
      {kAdvanceComputedLabel, L"Zaliczka obliczona", kAdvanceComputedLines},
      {kAdvanceLabel, L"Zaliczka na podatek", kAdvanceLines},
  };
  return table;
}

CWyplata2PP_Podatek::CWyplata2PP_Podatek(CCoWyplataPQV& payout)
    : CWyplata2PP_Base(payout, Registered(kDialog, &TaxTemplate)) {
  // Keeps the link out of the controls that the page disables: reading the description changes
  // nothing, so it is useful on a locked payout too.
  AddCtrlNoDisable(kDescription);
  MapAmountEdits(AmountEdits());
  MapControl(kDescription, HLN_CLICKED, [this] { ShowDescription(); });
}

// The base call comes first, then the tooltip handler and the explainer that it relies on. The
// message carries the control as a pointer in its LPARAM, and the handler answers 1 once the
// explanation has been requested.
BOOL CWyplata2PP_Podatek::OnInitDialog() {
  CWyplata2PP_Base::OnInitDialog();
  MapMessage(::ui::WM_TOOLTIP_REQUEST, [this](WPARAM, LPARAM tool) {
    OnExplainAmount(reinterpret_cast<::ui::CWnd*>(tool));
    return LRESULT{1};
  });
  explanations_.Init(Payout());
  return TRUE;
}

// Reads every figure afresh from the payout's data set, so the page follows a recalculation as
// soon as it is reloaded. A column that cannot be read raises out of Amount, and the edits after
// it keep their former text.
void CWyplata2PP_Podatek::OnLoadData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  const auto a = [&](const wchar_t* column) { return Amount(w, column, payout::kSetWyplata); };
  // Adds the scaled integers, so nothing is rounded: 25.50 and 10.00 are 255000 + 100000 = 355000,
  // shown as 35.50. It serves the two capital-plan fields, whose basic and additional payments are
  // stored in separate columns.
  const auto sum = [&](const wchar_t* x, const wchar_t* y) { return CY{a(x).int64 + a(y).int64}; };
  DLX_Text(dx, kHealthBase, a(L"wyp_PodstUbZdr"));
  DLX_Text(dx, kSmallGross, a(L"wyp_BruttoMale"));
  DLX_Text(dx, kMonthlyCosts, a(L"wyp_KosztUzyskMc"));
  DLX_Text(dx, kComponentCosts, a(L"wyp_KosztUzysk50"));
  DLX_Text(dx, kCosts, a(L"wyp_KosztUzysk"));
  DLX_Text(dx, kEmployerPpk, sum(L"wyp_WplataDodatkPracodawcyPPK", L"wyp_WplataPodstPracodawcyPPK"));
  DLX_Text(dx, kTaxBase, a(L"wyp_PodstawaOpodatkowania"));
  DLX_Text(dx, kTax, a(L"wyp_Podatek"));
  DLX_Text(dx, kRelief, a(L"wyp_Odliczenia"));
  DLX_Text(dx, kHealth, a(L"wyp_UbezpZdrowotne"));
  DLX_Text(dx, kAdvanceComputed, a(L"wyp_ZaliczkaObliczona"));
  DLX_Text(dx, kAdvance, a(L"wyp_ZaliczkaNaPodatek"));
  DLX_Text(dx, kEmployeePpk, sum(L"wyp_WplataDodatkPracownikaPPK", L"wyp_WplataPodstPracownikaPPK"));
  DLX_Text(dx, kNet, a(L"wyp_Netto"));
  // Decided on each load, so the link comes and goes as exempt components are added to or removed
  // from the payout.
  GetDlgItem(kDescription)->ShowWindow(CWyplata2PP_Brutto::HasExemptComponent(w) ? SW_SHOW : SW_HIDE);
}

// The link itself is passed along as the control to which the balloon belongs.
void CWyplata2PP_Podatek::ShowDescription() { ShowDescriptionBalloon(Payout(), GetDlgItem(kDescription)); }

void CWyplata2PP_Podatek::OnExplainAmount(::ui::CWnd* tool) {
  explanations_.Explain(Payout(), tool, Explanations());
}

// ---------------------------------------------------------------- ZUS

std::span<const AmountEdit> CWyplata2PP_Zus::AmountEdits() {
  // Used for editing through the constructor and for filling through OnLoadData, so one entry is
  // enough to have an amount both shown and written. The ids must be among those in kFundRows,
  // which is where the edits are created.
  static constexpr AmountEdit edits[] = {
      {kPension1Employee, L"wyp_ZusEmer1Prac", 5},   {kPension1Employer, L"wyp_ZusEmer1Firma", 5},
      {kPension2Employee, L"wyp_ZusEmer2Prac", 5},   {kDisabilityEmployee, L"wyp_ZusRentPrac", 5},
      {kDisabilityEmployer, L"wyp_ZusRentFirma", 5}, {kSicknessEmployee, L"wyp_ZusChorPrac", 5},
      {kAccidentEmployer, L"wyp_ZusWypFirma", 5},    {kFep, L"wyp_FEP", 5},
      {kFp, L"wyp_Fp", 5},                           {kFgsp, L"wyp_FGSP", 5},
  };
  return edits;
}

// One entry for each row of kFundRows, in the same order and under the same label id. The titles
// write out in full the funds that the page abbreviates.
std::span<const Explanation> CWyplata2PP_Zus::Explanations() {
  static const Explanation table[] = {
      {kPension1Label, L"Fundusz Emerytalny I filar", kPension1Lines},
      {kPension2Label, L"Fundusz Emerytalny II filar", kPension2Lines},
      {kDisabilityLabel, L"Fundusz Rentowy", kDisabilityLines},
      {kSicknessLabel, L"Fundusz Chorobowy", kSicknessLines},
      {kAccidentLabel, L"Fundusz Wypadkowy", kAccidentLines},
      {kFepLabel, L"Fundusz Emerytur Pomostowych", kFepLines},
      {kFpLabel, L"Fundusz Pracy i Fundusz Solidarnościowy", kFpLines},
      {kFgspLabel, L"Fundusz Gwarantowanych Świadczeń Pracowniczych", kFgspLines},
  };
  return table;
}

// The template is registered before the base class gets its id. The mapping covers all ten fund
// edits; the read-only bases and totals need none.
CWyplata2PP_Zus::CWyplata2PP_Zus(CCoWyplataPQV& payout)
    : CWyplata2PP_Base(payout, Registered(kDialog, &ContributionsTemplate)) {
  MapAmountEdits(AmountEdits());
}

// Set up as on the page "Netto", but with this class's own table of explanations behind the
// handler.
BOOL CWyplata2PP_Zus::OnInitDialog() {
  CWyplata2PP_Base::OnInitDialog();
  MapMessage(::ui::WM_TOOLTIP_REQUEST, [this](WPARAM, LPARAM tool) {
    OnExplainAmount(reinterpret_cast<::ui::CWnd*>(tool));
    return LRESULT{1};
  });
  explanations_.Init(Payout());
  return TRUE;
}

// Fills the page in groups: the bases, the editable fund amounts, the stored totals, and last the
// one total that is computed here.
void CWyplata2PP_Zus::OnLoadData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  const auto a = [&](const wchar_t* column) { return Amount(w, column, payout::kSetWyplata); };
  for (auto [control, column] : {std::pair{kSicknessBase, L"wyp_PodstUbChorWyp"}, {kPensionBase, L"wyp_PodstUbEmerRent"},
                                 {kHealthBase, L"wyp_PodstUbZdr"}, {kFundsBase, L"wyp_PodstUbEmerRentOryg"},
                                 {kFepBase, L"wyp_PodstUbFEP"}})
    DLX_Text(dx, control, a(column));
  // Walking the edit table instead of naming the columns again keeps what is shown and what is
  // saved on the same column.
  for (const AmountEdit& e : AmountEdits()) DLX_Text(dx, e.control, a(e.column));
  // The employee's and employer's totals are columns of the payout and are not added up from the
  // edits above, so they change only when the payout updates them.
  for (auto [control, column] : {std::pair{kEmployeeTotal, L"wyp_ZUSPrac"}, {kEmployerTotal, L"wyp_ZUSFirma"},
                                 {kHealth, L"wyp_UbezpZdrowotne"}, {kHealth2, L"wyp_UbezpZdrowotne2"}})
    DLX_Text(dx, control, a(column));
  // No single column is read for this total, so it is added from the two health amounts: 270.00
  // and 30.50 are 2700000 + 305000 = 3005000, shown as 300.50.
  DLX_Text(dx, kHealthTotal, CY{a(L"wyp_UbezpZdrowotne").int64 + a(L"wyp_UbezpZdrowotne2").int64});
  // A refusal is an answer here: the edit is disabled with its warning.
  ShowWarningInfoIcon(GetDlgItem(kFep), w.GetInstanceUnknown().get(), kFepRight, true);
}

void CWyplata2PP_Zus::OnExplainAmount(::ui::CWnd* tool) { explanations_.Explain(Payout(), tool, Explanations()); }

}  // namespace payroll::editor
