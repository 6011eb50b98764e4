// The amount pages of the bill window: "Brutto", "Netto", "Do wypłaty",
// "ZUS" and "PPK".
#include <cstdio>

#include "base/object/app.h"
#include "base/object/rights.h"
#include "payroll/bills/bill.h"
#include "payroll/bills/billdlg.h"
#include "payroll/bills/grossupdlg.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_tips.h"
#include "varimo/money.h"

namespace payroll::bills {

using ::ui::DialogTemplate;
using ::ui::Kind;
using com::Variant;

namespace {

// Benefits names these entries by index, so a column added here counts in the total only when it
// is added there too.
constexpr const wchar_t* kBenefits[] = {L"ru_ZasilekChorobowy", L"ru_ZasilekMacierzynski", L"ru_ZasilekOpiekunczy",
                                        L"ru_SwiadczenieRehab"};

// A read-only amount or an editable one, with its label.
struct Line {
  // Labels that the code hides, enables or watches need an id of their own; the others use
  // IDC_STATIC.
  UINT label;
  const wchar_t* text;
  // Zero means that the line has no field, as for the column headings of the ZUS and PPK pages.
  UINT control;
  bool editable;
};

// Puts each label directly before its field, so the label's mnemonic leads to that field.
// Read-only amounts get no tab stop and Tab passes over them. The order of the lines is therefore
// also the tab order.
DialogTemplate PageTemplate(const wchar_t* caption, std::initializer_list<Line> lines, RECT rect = {0, 0, 291, 235}) {
  DialogTemplate t;
  t.caption = caption;
  t.rect = rect;
  for (const Line& l : lines) {
    t.controls.emplace_back(Kind::Static, l.label, l.text);
    if (l.control) t.controls.emplace_back(Kind::CurrencyEdit, l.control, L"", l.editable ? WS_TABSTOP : ES_READONLY);
  }
  return t;
}

// The sum of the columns that hold amounts (a NULL adds nothing).
CY SumOf(CCoRachunekDoUmowyCPPQV& bill, std::initializer_list<const wchar_t*> columns) {
  // CY counts ten-thousandths in an integer, so the sum is exact: 12.50 and 7.25 are 125000 and
  // 72500, together 197500, which is 19.75. A column that cannot be read or holds another type is
  // skipped like a NULL, and with nothing to add the result is 0.
  CY sum{0};
  for (const wchar_t* c : columns) {
    Variant v;
    if (SUCCEEDED(bill.GetFieldVariant(c, &v)) && v.vt == VT_CY) sum.int64 += v.cyVal.int64;
  }
  return sum;
}

CY Benefits(CCoRachunekDoUmowyCPPQV& bill) {
  return SumOf(bill, {kBenefits[0], kBenefits[1], kBenefits[2], kBenefits[3]});
}

// Decides which page shows the sum of the benefits in its own line: "Do wypłaty" when set,
// "Brutto" when not. A flag that cannot be read counts as not set.
bool Pit8c(CCoRachunekDoUmowyCPPQV& bill) {
  bool on = false;
  return SUCCEEDED(bill.GetFieldBool(L"ru_PIT8C", &on)) && on;
}

// Goes through SumOf even for a single column, so a NULL amount is shown as zero.
void LoadColumns(CPtxDataExchange& dx, CCoRachunekDoUmowyCPPQV& bill,
                 std::initializer_list<std::pair<UINT, const wchar_t*>> pairs) {
  for (auto [control, column] : pairs) DLX_Text(dx, control, SumOf(bill, {column}));
}

// Uses the same table that MapAmountFields gets, so a field shows the very column that an edit of
// it writes.
void LoadFields(CPtxDataExchange& dx, CCoRachunekDoUmowyCPPQV& bill, std::span<const BillAmountField> fields) {
  for (const BillAmountField& f : fields) DLX_Text(dx, f.control, SumOf(bill, {f.column}));
}

// Takes the raw CY integer, in ten-thousandths: 1234500 stands for 123.45.
std::wstring MoneyText(int64_t value) {
  return com::from_utf8(CurrencyFullFormat(CY{value}, CLocaleInfo::GetTheLocaleInfo().DecimalSeparator(), 2, "", 0));
}

// All of these are inputs of the calculation, hence stage 0: a change recalculates the bill from
// the start. The control ids are unique within one page and not across pages: 2138 is the
// rehabilitation benefit here and the tax date on "Inne". Look a control up through its own page.
constexpr BillAmountField kGrossFields[] = {
    {CRachunekPP_Brutto::kAmount, L"ru_KwotaRachunku", 0}, {2231, L"ru_Akord", 0},
    {2131, L"ru_Prowizja", 0},                                {2132, L"ru_ZasilekChorobowy", 0},
    {2133, L"ru_ZasilekMacierzynski", 0},                     {2226, L"ru_ZasilekOpiekunczy", 0},
    {2138, L"ru_SwiadczenieRehab", 0},
};

// A percentage and its amount share a stage, and BeforeAmountEdit tells the bill which of the two
// was given. The recalculation starts at the stage of the edited field: a typed tax starts at 5,
// so the costs of stage 4 are not worked out again.
constexpr BillAmountField kNetFields[] = {
    {CRachunekPP_Netto::kCostsPercent, L"ru_KosztUzyskProcent", 4},
    {CRachunekPP_Netto::kCosts, L"ru_KosztUzysk", 4},
    {CRachunekPP_Netto::kTaxPercent, L"ru_PodatekProcent", 5},
    {CRachunekPP_Netto::kTax, L"ru_Podatek", 5},
    {2139, L"ru_UbezpZdrowotne", 6},
    {2046, L"ru_ZaliczkaNaPodatek", 7},
};

// The order follows the page, not the stages; fields are found by their control. The transfer and
// the cash share stage 8 and take a path of their own through splitMode in ApplyField and
// OnSaveData.
constexpr BillAmountField kPayFields[] = {
    {CRachunekPP_DoWyplaty::kHealth2, L"ru_UbezpZdrowotne2", 7}, {2171, L"ru_ZasilekRodzinny", 3},
    {2172, L"ru_DodatekRodzinny", 3},                              {2221, L"ru_ZasilekPielegnacyjny", 3},
    {2234, L"ru_DodatkiNieopodatkowane", 3},                       {2233, L"ru_PotraceniaNetto", 3},
    {CRachunekPP_DoWyplaty::kTransfer, L"ru_Przelew", 8},          {CRachunekPP_DoWyplaty::kCash, L"ru_DoReki", 8},
};

constexpr BillAmountField kZusFields[] = {
    {2218, L"ru_ZUSEmer1Prac", 3}, {2219, L"ru_ZUSEmer1Firma", 3}, {2222, L"ru_ZUSEmer2Prac", 3},
    {2223, L"ru_ZUSRentPrac", 3},  {2224, L"ru_ZUSRentFirma", 3},  {2283, L"ru_ZUSChorPrac", 3},
    {2284, L"ru_ZUSWypFirma", 3},  {2285, L"ru_FEP", 3},           {2286, L"ru_FP", 3},
    {2287, L"ru_FGSP", 3},
};

// The base has an earlier stage than the four payments, so a typed base is followed by new
// payments, while a typed payment starts at 4 and leaves the base as it is.
constexpr BillAmountField kPpkFields[] = {
    {CRachunekPP_PPK::kBase, L"ru_PodstPPK", 2},
    {2482, L"ru_WplataPodstPracownikaPPK", 4},
    {2478, L"ru_WplataPodstPracodawcyPPK", 4},
    {2484, L"ru_WplataDodatkPracownikaPPK", 4},
    {2480, L"ru_WplataDodatkPracodawcyPPK", 4},
};

// The label of the benefits line has its own id because OnLoadData hides it together with its
// amount.
DialogTemplate GrossTemplate() {
  using P = CRachunekPP_Brutto;
  return PageTemplate(L"Brutto", {{IDC_STATIC, L"&Kwota rachunku:", P::kAmount, true},
                                  {2352, L"Rozliczenie &akordów:", 2231, true},
                                  {2353, L"Rozliczenie &prowizji:", 2131, true},
                                  {P::kBenefitsLabel, L"Zasiłki (chor., mac., opiek., św. reh.):", P::kBenefitsLine, false},
                                  {2294, L"Wynagrodzenie brutto (duże):", P::kBigGross, false},
                                  {IDC_STATIC, L"    w tym kwota &zwolniona z podatku (do 26 lat):", P::kExempt, false},
                                  {IDC_STATIC, L"- Składki ZUS pracownika:", P::kContributions, false},
                                  {2296, L"Wynagrodzenie brutto (małe):", P::kSmallGross, false},
                                  {2354, L"Zasiłek &chorobowy:", 2132, true},
                                  {2355, L"Zasiłek &macierzyński:", 2133, true},
                                  {2356, L"Zasiłek &opiekuńczy:", 2226, true},
                                  {IDC_STATIC, L"Świadczenie &rehabilitacyjne:", 2138, true},
                                  {2297, L"Razem zasiłki:", P::kBenefitsTotal, false}});
}

// The two cost labels carry ids so that OnLoadData can disable them along with their fields.
DialogTemplate NetTemplate() {
  using P = CRachunekPP_Netto;
  return PageTemplate(L"Netto", {{IDC_STATIC, L"Wynagrodzenie brutto (małe):", 2235, false},
                                 {P::kCostsPercentLabel, L"&Koszty uzyskania przychodu (%):", P::kCostsPercent, true},
                                 {P::kCostsLabel, L"Koszty uzyskania &przychodu:", P::kCosts, true},
                                 {IDC_STATIC, L"Wpłata na PPK pracodawcy:", 2412, false},
                                 {IDC_STATIC, L"Podstawa opodatkowania:", 2288, false},
                                 {IDC_STATIC, L"P&odatek (%):", P::kTaxPercent, true},
                                 {IDC_STATIC, L"Podatek nali&czony:", P::kTax, true},
                                 {IDC_STATIC, L"&Zdrowotne odliczane od podatku:", 2139, true},
                                 {IDC_STATIC, L"Z&aliczka na podatek:", 2046, true},
                                 {IDC_STATIC, L"Wpłata na PPK pracownika:", 2017, false},
                                 {2292, L"Wynagrodzenie netto:", 2016, false}});
}

DialogTemplate PayTemplate() {
  using P = CRachunekPP_DoWyplaty;
  DialogTemplate t = PageTemplate(L"Do wypłaty", {{IDC_STATIC, L"Wynagrodzenie netto:", 2016, false},
                                                  {IDC_STATIC, L"&Zdrowotne nieodliczane od podatku:", P::kHealth2, true},
                                                  {P::kBenefitsLabel, L"Zasiłki (chor., mac., opiek., św. reh.):", P::kBenefits, false},
                                                  {IDC_STATIC, L"Zasiłek &rodzinny:", 2171, true},
                                                  {IDC_STATIC, L"&Dodatek rodzinny:", 2172, true},
                                                  {IDC_STATIC, L"Z&asiłek pielęgnacyjny:", 2221, true},
                                                  {IDC_STATIC, L"D&odatki nieopodatkowane:", 2234, true},
                                                  {IDC_STATIC, L"Po&trącenia:", 2233, true},
                                                  {2291, L"Pracownik otrzymuje:", P::kReceives, false},
                                                  {2293, L"w tym &przelewem:", P::kTransfer, true},
                                                  {2295, L"w tym &gotówką:", P::kCash, true}});
  // PageTemplate makes just labels and currency fields, so the link is added after it.
  t.controls.emplace_back(Kind::Hyperlink, P::kGrossUp, L"Przelicz kwotę do wypłaty");
  return t;
}

// A row with an amount for the employee and one for the employer is made of two lines, the second
// with an empty label. The label of the labour fund has its own id because OnToolTipNeedText
// recognises it by that id.
DialogTemplate ZusTemplate() {
  using P = CRachunekPP_Zus;
  return PageTemplate(L"ZUS", {{IDC_STATIC, L"Podstawa wymiaru składki emer., rent. i FEP:", 2216, false},
                               {IDC_STATIC, L"Podstawa wymiaru składki chor.:", 2217, false},
                               {IDC_STATIC, L"Podstawa wymiaru składki wyp.:", 2221, false},
                               {IDC_STATIC, L"P r a c o w n i k", 0, false},
                               {IDC_STATIC, L"P r a c o d a w c a", 0, false},
                               {IDC_STATIC, L"Emerytalny I filar:", 2218, true},
                               {IDC_STATIC, L"", 2219, true},
                               {IDC_STATIC, L"Emerytalny II filar:", 2222, true},
                               {IDC_STATIC, L"Rentowy:", 2223, true},
                               {IDC_STATIC, L"", 2224, true},
                               {IDC_STATIC, L"Chorobowy:", 2283, true},
                               {IDC_STATIC, L"Wypadkowy:", 2284, true},
                               {IDC_STATIC, L"FEP:", 2285, true},
                               {P::kLabourFundLabel, L"FP i FS:", 2286, true},
                               {IDC_STATIC, L"FGŚP:", 2287, true},
                               {2294, L"R A Z E M :", 2234, false},
                               {IDC_STATIC, L"", 2207, false},
                               {IDC_STATIC, L"Ubezpieczenie zdrowotne:", 2220, false},
                               {IDC_STATIC, L"+", 2017, false},
                               {IDC_STATIC, L"=", P::kHealthTotal, false}},
                      {0, 0, 291, 255});
}

// The rows for the basic payment, the additional payment and the totals each take two lines: the
// employee's amount with the label, then the employer's with an empty one.
DialogTemplate PpkTemplate() {
  using P = CRachunekPP_PPK;
  return PageTemplate(L"PPK", {{IDC_STATIC, L"Podstawa wpłat na PPK:", P::kBase, true},
                               {IDC_STATIC, L"Suma:", P::kSum, false},
                               {IDC_STATIC, L"W p ł a t a", 0, false},
                               {IDC_STATIC, L"P r a c o w n i k", 0, false},
                               {IDC_STATIC, L"P r a c o d a w c a", 0, false},
                               {IDC_STATIC, L"Podstawowa:", 2482, true},
                               {IDC_STATIC, L"", 2478, true},
                               {IDC_STATIC, L"Dodatkowa:", 2484, true},
                               {IDC_STATIC, L"", 2480, true},
                               {IDC_STATIC, L"R A Z E M :", P::kEmployeeTotal, false},
                               {IDC_STATIC, L"", P::kEmployerTotal, false}},
                      {0, 0, 291, 255});
}

}  // namespace

// ---------------------------------------------------------------- Brutto

std::span<const BillAmountField> CRachunekPP_Brutto::Fields() { return kGrossFields; }

CRachunekPP_Brutto::CRachunekPP_Brutto(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &GrossTemplate)) {
  MapAmountFields(Fields());
  // The reminder comes when the field gets the focus, before anything is typed; the typed amount
  // itself is handled by the mapping above.
  MapControl(kAmount, EN_SETFOCUS, [this] { OnAmountFocus(); });
}

void CRachunekPP_Brutto::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  Variant employee, exempt;
  // Both contribution columns are read before anything is shown, so a failed read leaves the page
  // as it was.
  if (FAILED(b.GetFieldVariant(L"ru_ZUSPrac", &employee)) || FAILED(b.GetFieldVariant(L"ru_ZusPracZeZwolnionych", &exempt)))
    return;
  LoadColumns(dx, b, {{kAmount, L"ru_KwotaRachunku"}, {kExempt, L"ru_PrzychodObjetyZwolnieniemZPIT"},
                      {2231, L"ru_Akord"}, {2131, L"ru_Prowizja"}, {2132, L"ru_ZasilekChorobowy"},
                      {2133, L"ru_ZasilekMacierzynski"}, {2226, L"ru_ZasilekOpiekunczy"},
                      {2138, L"ru_SwiadczenieRehab"}, {kBigGross, L"ru_BruttoDuze"}});
  // When either value is not an amount, for example NULL, the plain columns above are already
  // shown, while the contributions, the small gross and the benefits keep what they had.
  if (employee.vt != VT_CY || exempt.vt != VT_CY) return;
  // The employee's contributions without the part that falls on exempt income: 137.10 in all with
  // 37.10 on exempt income shows 100.00.
  DLX_Text(dx, kContributions, CY{employee.cyVal.int64 - exempt.cyVal.int64});
  LoadColumns(dx, b, {{kSmallGross, L"ru_BruttoMale"}});
  const CY benefits = Benefits(b);
  DLX_Text(dx, kBenefitsTotal, benefits);
  // The total at the foot of the page is shown in either case. The line between the amounts is
  // filled and visible only without PIT-8C; with it, "Do wypłaty" shows the same sum.
  const bool pit8c = Pit8c(b);
  if (!pit8c) DLX_Text(dx, kBenefitsLine, benefits);
  for (UINT id : {kBenefitsLabel, kBenefitsLine}) GetDlgItem(id)->ShowWindow(pit8c ? SW_HIDE : SW_SHOW);
}

// An amount may still be in a focused field when the window is confirmed, with no loss of focus to
// apply it. The base repeats the edit for the field that first made the page modified.
void CRachunekPP_Brutto::OnSaveData(CPtxDataExchange&) { ReapplyFirstField(Fields()); }

void CRachunekPP_Brutto::OnAmountFocus() {
  // A new bill has no earlier amount whose change could affect other bills, so the warning is left
  // out.
  if (Bill().GetState() == PTX_STATE_NEW) return;
  ::ShowInfoIcon(GetDlgItem(kAmount), L"Uwaga",
                 L"Zmiana kwoty rachunku może spowodować nieprawidłowe naliczenie składek na Fundusz Pracy i Fundusz "
                 L"Solidarnościowy na innych rachunkach i wypłatach.",
                 IDI_EXCLAMATION);
}

// ---------------------------------------------------------------- Netto

std::span<const BillAmountField> CRachunekPP_Netto::Fields() { return kNetFields; }

// costsFromPercent_ keeps the bill's setting from the moment the page is made. BeforeAmountEdit
// later changes the setting in the bill, not this copy, so typing an amount of costs does not
// disable the percentage field.
CRachunekPP_Netto::CRachunekPP_Netto(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &NetTemplate)),
      costsFromPercent_(bill.CostsFromPercent()) {
  MapAmountFields(Fields());
}

// Runs before the typed value is applied, because the recalculation needs to know which side was
// given. After typing 300.00 as costs the bill no longer takes them from the percentage; typing a
// percentage turns that back on. The tax works the same way.
void CRachunekPP_Netto::BeforeAmountEdit(UINT control) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  switch (control) {
    case kCosts: b.SetCostsFromPercent(false); break;
    case kCostsPercent: b.SetCostsFromPercent(true); break;
    case kTax: b.SetTaxFromPercent(false); break;
    case kTaxPercent: b.SetTaxFromPercent(true); break;
    default: break;
  }
}

void CRachunekPP_Netto::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  LoadColumns(dx, b, {{2235, L"ru_BruttoMale"}, {2288, L"ru_PodstawaOpodatkowania"}, {2016, L"ru_Netto"}});
  LoadFields(dx, b, Fields());
  // The employer's payment and, below it, the employee's are each the basic plus the additional
  // one: 15.00 and 25.00 show as 40.00.
  DLX_Text(dx, 2412, SumOf(b, {L"ru_WplataPodstPracodawcyPPK", L"ru_WplataDodatkPracodawcyPPK"}));
  DLX_Text(dx, 2017, SumOf(b, {L"ru_WplataPodstPracownikaPPK", L"ru_WplataDodatkPracownikaPPK"}));
  // A flat-rate bill has no income costs: its fields stay disabled.
  bool flat = false;
  b.GetFieldBool(L"ru_Ryczalt", &flat);
  // The changes go through the queue, which waits until the page's window exists. For a flat-rate
  // bill all four cost controls are disabled. Otherwise the percentage and its label follow
  // costsFromPercent_, and the amount of costs is not touched here.
  queue_.AddEnable(kCostsPercent, costsFromPercent_ && !flat);
  queue_.AddEnable(kCostsPercentLabel, costsFromPercent_ && !flat);
  if (flat)
    for (UINT id : {kCosts, kCostsLabel}) queue_.AddEnable(id, false);
  queue_.Apply(*this);
}

void CRachunekPP_Netto::OnSaveData(CPtxDataExchange&) { ReapplyFirstField(Fields()); }

// ---------------------------------------------------------------- Do wypłaty

std::span<const BillAmountField> CRachunekPP_DoWyplaty::Fields() { return kPayFields; }

CRachunekPP_DoWyplaty::CRachunekPP_DoWyplaty(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &PayTemplate)) {
  MapAmountFields(Fields());
  MapControl(kGrossUp, HLN_CLICKED, [this] { OnGrossUpLink(); });
  // What the user types in one of the split fields is given; leaving it
  // recalculates the other.
  MapControl(kTransfer, EN_CHANGE, [this] { OnSplitTyped(kTransfer); });
  MapControl(kCash, EN_CHANGE, [this] { OnSplitTyped(kCash); });
}

// EN_CHANGE also arrives when a load or a recalculation writes the field. Asking for the focus
// tells typing apart from such writes, so a computed amount is not taken for one the user gave.
void CRachunekPP_DoWyplaty::OnSplitTyped(UINT control) {
  if (!Editable() || !GetDlgItem(control)->HasFocus()) return;
  Bill().Calculator().splitMode = control == kTransfer ? 2 : 1;
}

// Set before the typed contribution is applied, so the recalculation that follows already sees it.
// The other fields of the page leave the flag alone.
void CRachunekPP_DoWyplaty::BeforeAmountEdit(UINT control) {
  if (control == kHealth2) Bill().Calculator().healthCapDone = true;
}

// Typing a transfer sets the mode to 2; leaving the field applies it and sets the mode back to 0.
// Tabbing on through the cash field then finds mode 0 and applies nothing, so the computed cash is
// not treated as given. Leaving a field while the mode belongs to the other one changes nothing.
void CRachunekPP_DoWyplaty::ApplyField(const BillAmountField& f) {
  if (f.control != kTransfer && f.control != kCash) return CRachunekPP_Base::ApplyField(f);
  if (!Editable()) return;
  // A reference, so the test after the edit sees the calculator's current mode and the reset
  // reaches the calculator itself.
  LONG& mode = Bill().Calculator().splitMode;
  if (mode == (f.control == kTransfer ? 2 : 1)) ApplyBillPageAmountEdit(Bill(), *this, f.control, f.column, f.stage, false, false);
  if (f.control == kTransfer ? mode == 2 : mode == 1) mode = 0;
}

void CRachunekPP_DoWyplaty::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  LoadColumns(dx, b, {{2016, L"ru_Netto"}, {kReceives, L"ru_PracownikOtrzymuje"}});
  LoadFields(dx, b, Fields());
  const bool pit8c = Pit8c(b);
  if (pit8c) DLX_Text(dx, kBenefits, Benefits(b));
  for (UINT id : {kBenefitsLabel, kBenefits}) GetDlgItem(id)->ShowWindow(pit8c ? SW_SHOW : SW_HIDE);
  LONG accounts = 0;
  // With the transfer split over more than one entry of the contract, both fields become
  // read-only; with none or one, or when the count fails, they are left as they are.
  if (SUCCEEDED(b.CountContractTransferSplits(&accounts)) && accounts > 1)
    for (UINT id : {kTransfer, kCash}) GetDlgItem(id)->SendMessage(EM_SETREADONLY, TRUE, 0);
  if (auto host = b.GetProviderUnknown())
    com::guard([&] { return ShowWarningInfoIcon(GetDlgItem(kGrossUp), host.get(), kGrossUpRight, true); });
}

void CRachunekPP_DoWyplaty::OnSaveData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  CY transfer{0}, cash{0};
  // Both halves of the split are taken from the page on every save, whether or not the page was
  // modified. A field that DSX_Text does not accept leaves the stored amount alone.
  if (DSX_Text(dx, kTransfer, transfer)) b.PutFieldCurrency(L"ru_Przelew", transfer);
  if (DSX_Text(dx, kCash, cash)) b.PutFieldCurrency(L"ru_DoReki", cash);
  // The rest matters only when typing in a field was the first thing to modify the page. The
  // shared ReapplyFirstField is not used, because the split fields need the mode check below.
  if (!IsModified() || FirstModifyingCode() != EN_CHANGE) return;
  const LONG mode = b.Calculator().splitMode;
  for (const BillAmountField& f : Fields()) {
    if (f.control != FirstModifyingControl()) continue;
    // A mode that is still set means the field was typed in and has not been left. After a loss of
    // focus ApplyField has put it back to 0, and then there is nothing to repeat.
    if ((f.control == kTransfer && mode != 2) || (f.control == kCash && mode != 1)) return;
    ApplyBillPageAmountEdit(b, *this, f.control, f.column, f.stage, false, false);
  }
}

// The state of the bill and the right are checked before the dialog opens. S_FALSE from the dialog
// leaves the page and the window unmarked and not reloaded.
void CRachunekPP_DoWyplaty::OnGrossUpLink() {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  if (!Editable()) return;
  if (CheckPrintRight(b.GetProviderUnknown().get(), kGrossUpRight, GetSafeHwnd()) < 0) return;
  const HRESULT hr = GrossUpThroughDialog(b, GetDlgItem(kGrossUp));
  if (hr == S_FALSE) return;
  // Stage 0 is the stage of the gross amounts, so the parts of the window that depend on the start
  // of the calculation are loaded again.
  b.GetReloadRegistry().ReloadDependents(0);
  SetModified(TRUE);
  // The page and the window keep separate modified marks, so both are set. A parent that is not a
  // CPtxDialog is skipped.
  if (auto* window = dynamic_cast<CPtxDialog*>(GetParent())) window->SetModified(TRUE);
}

// ---------------------------------------------------------------- ZUS

std::span<const BillAmountField> CRachunekPP_Zus::Fields() { return kZusFields; }

CRachunekPP_Zus::CRachunekPP_Zus(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &ZusTemplate)) {
  MapAmountFields(Fields());
}

BOOL CRachunekPP_Zus::OnInitDialog() {
  CRachunekPP_Base::OnInitDialog();
  // The balloon quotes sums of the month's earlier payments. When they cannot be worked out here,
  // tips_ stays false and OnToolTipNeedText does nothing.
  tips_ = SUCCEEDED(Bill().Calculator().SumMonthlyLabourFundBase(true));
  return TRUE;
}

void CRachunekPP_Zus::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  // Controls 2220 and 2017 are the deducted and the non-deducted part of the health contribution;
  // the total next to them comes from the calculator and is not added up here.
  LoadColumns(dx, b, {{2217, L"ru_PodstUbChorWyp"}, {2221, L"ru_PodstUbWyp"}, {2216, L"ru_PodstUbEmerRent"},
                      {2234, L"ru_ZUSPrac"}, {2207, L"ru_ZUSFirma"}, {2220, L"ru_UbezpZdrowotne"},
                      {2017, L"ru_UbezpZdrowotne2"}});
  LoadFields(dx, b, Fields());
  DLX_Text(dx, kHealthTotal, b.Calculator().GetHealthContribution());
}

void CRachunekPP_Zus::OnSaveData(CPtxDataExchange&) { ReapplyFirstField(Fields()); }

// Keeps at most one balloon, remembered in balloon_ without owning the control. Another request
// for the same label changes nothing. Moving from the label 2408 to the field 2286 hides the
// balloon, clears the pointer and stops at the id check, since only the label opens one.
void CRachunekPP_Zus::OnToolTipNeedText(::ui::CWnd* tool) {
  if (!tips_ || !tool) return;
  if (balloon_) {
    if (balloon_ == tool) return;
    // The pointer is needed to hide the balloon, so it is cleared afterwards. Once cleared, coming
    // back to the label shows the balloon again with sums read anew.
    HideBaloonWithInfo(balloon_);
    balloon_ = nullptr;
  }
  if (tool->GetDlgCtrlID() != static_cast<int>(kLabourFundLabel)) return;
  CY bases{0}, contributions{0};
  // Kind 1 asks for the bases and kind 2 for the contributions. If either read fails there is no
  // balloon, and balloon_ stays empty, so the next request tries again.
  if (FAILED(Bill().GetMonthlyLabourFundSums(1, &bases)) || FAILED(Bill().GetMonthlyLabourFundSums(2, &contributions)))
    return;
  ShowBaloonWithInfo(tool, L"Fundusz Pracy i Fundusz Solidarnościowy",
                     L"suma podstaw wymiarów składek FP i FS z wcześniejszych wypłat z tego miesiąca: " +
                         MoneyText(bases.int64) +
                         L"\nsuma składek FP i FS z wcześniejszych wypłat z tego miesiąca: " +
                         MoneyText(contributions.int64),
                     IDI_ASTERISK);
  balloon_ = tool;
}

// ---------------------------------------------------------------- PPK

std::span<const BillAmountField> CRachunekPP_PPK::Fields() { return kPpkFields; }

CRachunekPP_PPK::CRachunekPP_PPK(CCoRachunekDoUmowyCPPQV& bill)
    : CRachunekPP_Base(bill, RegisteredBillWindowTemplate(kDialog, &PpkTemplate)) {
  MapAmountFields(Fields());
}

// The totals are added up from the bill's columns, not from the texts of the fields, so they match
// the stored amounts while something is being typed. With 80.00 from the employee and 60.00 from
// the employer, kSum shows 140.00.
void CRachunekPP_PPK::OnLoadData(CPtxDataExchange& dx) {
  CCoRachunekDoUmowyCPPQV& b = Bill();
  LoadFields(dx, b, Fields());
  DLX_Text(dx, kSum, SumOf(b, {L"ru_WplataPodstPracownikaPPK", L"ru_WplataDodatkPracownikaPPK",
                               L"ru_WplataPodstPracodawcyPPK", L"ru_WplataDodatkPracodawcyPPK"}));
  DLX_Text(dx, kEmployeeTotal, SumOf(b, {L"ru_WplataPodstPracownikaPPK", L"ru_WplataDodatkPracownikaPPK"}));
  DLX_Text(dx, kEmployerTotal, SumOf(b, {L"ru_WplataPodstPracodawcyPPK", L"ru_WplataDodatkPracodawcyPPK"}));
}

}  // namespace payroll::bills
