// The pages "Do wypłaty" and "Parametry" of the payout window.
#include "base/object/app.h"
#include "base/object/rights.h"
#include "payroll/editor/support.h"
#include "payroll/editor/dialogs.h"
#include "payroll/editor/window.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"

namespace payroll::editor {

using ::ui::DialogTemplate;
using ::ui::Kind;
using payout::CCoWyplataPQV;

namespace {

// Builds the "Do wypłaty" page. The three currency edits without ES_READONLY are exactly those
// listed in AmountEdits, so a further editable amount needs an entry in both places. kHealth2Label
// has an id of its own because Explanations refers to it, which the shared IDC_STATIC would not
// allow.
DialogTemplate NetTemplate() {
  using P = CWyplata2PP_Netto;
  DialogTemplate t;
  t.caption = L"Do wypłaty";
  t.rect = {0, 0, 261, 223};
  t.controls = {{Kind::Static, IDC_STATIC, L"Wynagrodzenie &netto:"},
                {Kind::CurrencyEdit, P::kNet, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Podstawa wymiaru składki zdrowotnej:"},
                {Kind::CurrencyEdit, P::kHealthBase, L"", ES_READONLY},
                {Kind::Static, P::kHealth2Label, L"&Zdrowotne nieodliczane od podatku:"},
                {Kind::CurrencyEdit, P::kHealth2},
                {Kind::Static, IDC_STATIC, L"&Składniki dazirizedaror nieopodatkowane:"},
                {Kind::Grid, P::kGrid},
                {Kind::Static, 2291, L"Pracownik &otrzymuje:"},
                {Kind::CurrencyEdit, P::kReceives, L"", ES_READONLY},
                {Kind::Static, 2293, L"     w tym &przelewem:"},
                {Kind::CurrencyEdit, P::kTransfer},
                {Kind::Static, 2295, L"     w tym &gotówką:"},
                {Kind::CurrencyEdit, P::kCash},
                {Kind::Hyperlink, P::kRecalculate, L"Przelicz kwotę do wypłaty"}};
  return t;
}

DialogTemplate ParametricTemplate() {
  DialogTemplate t;
  t.caption = L"Parametry";
  t.rect = {0, 0, 261, 223};
  t.controls = {{Kind::Static, IDC_STATIC, L"Składniki parametryczne:"}, {Kind::Grid, CWyplata2PP_Param::kGrid}};
  return t;
}

// The number beside each text selects the figure that replaces its %s. Numbers 1, 2 and 3 go with
// the same figures in kHealthLines of the tax page, so a renumbering has to reach both tables.
constexpr ExplainedLine kHealth2Lines[] = {
    {L"suma podstaw ubezpiecznenia zdrowotnego z wcześniejszych wypłat z tego miesiąca: %s", 1},
    {L"podstawa ubezpieczenia zdrowotnego z bieżącej wypłaty: %s", 2},
    {L"suma składek na ubezpieczenie zdrowotne odliczanych od podatku z wcześniejszych wypłat z tego miesiąca: %s",
     3},
    {L"składka na ubezpieczenie zdrowotne odliczana od podatku z bieżącej wypłaty: %s", 4},
    {L"suma składek na ubezpieczenie zdrowotne nieodliczanych od podatku z wcześniejszych wypłat z tego miesiąca: "
     L"%s",
     5},
};

}  // namespace

// The array is static because the returned span only points at it; a plain local would be gone
// before the caller reads it.
std::span<const AmountEdit> CWyplata2PP_Netto::AmountEdits() {
  static constexpr AmountEdit edits[] = {
      {kHealth2, L"wyp_UbezpZdrowotne2", 10, true},
      {kTransfer, L"wyp_Przelew", 11, false},
      {kCash, L"wyp_DoReki", 12, false},
  };
  return edits;
}

// Keyed by label id, not by the edit beside the label. OnExplainAmount hands this table to the
// explainer together with the control that was asked about.
std::span<const Explanation> CWyplata2PP_Netto::Explanations() {
  static const Explanation table[] = {{kHealth2Label, L"Zdrowotne nieodliczane od podatku", kHealth2Lines}};
  return table;
}

// Registered is evaluated while the base's arguments are built, so the template can already be
// found by its id when the base class receives that id.
CWyplata2PP_Netto::CWyplata2PP_Netto(CCoWyplataPQV& payout)
    : CWyplata2PP_Skladniki(payout, Registered(kDialog, &NetTemplate), NetRows()) {
  MapAmountEdits(AmountEdits());
  MapControl(kRecalculate, HLN_CLICKED, [this] { RecalculateToAmount(); });
}

// The base call has to come first: the lookup of kHealthBase below needs the page's controls to
// exist.
BOOL CWyplata2PP_Netto::OnInitDialog() {
  CWyplata2PP_Skladniki::OnInitDialog();
  MapMessage(::ui::WM_TOOLTIP_REQUEST, [this](WPARAM, LPARAM tool) {
    OnExplainAmount(reinterpret_cast<::ui::CWnd*>(tool));
    return LRESULT{1};
  });
  // Hidden, not removed: the edit stays in the template and OnLoadData still fills it.
  GetDlgItem(kHealthBase)->ShowWindow(SW_HIDE);
  explanations_.Init(Payout());
  return TRUE;
}

void CWyplata2PP_Netto::OnLoadData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  for (auto [control, column] : {std::pair{kNet, L"wyp_Netto"}, {kHealthBase, L"wyp_PodstUbZdr"},
                                 {kHealth2, L"wyp_UbezpZdrowotne2"}, {kReceives, L"wyp_PracownikOtrzymuje"},
                                 {kTransfer, L"wyp_Przelew"}, {kCash, L"wyp_DoReki"}})
    DLX_Text(dx, control, Amount(w, column, payout::kSetWyplata));
  // The zero start means that a failed count locks nothing. One row leaves transfer and cash
  // editable; two or more make both read-only.
  LONG accounts = 0;
  if (SUCCEEDED(w.CountContractDataSetRows(&accounts)) && accounts > 1)
    for (UINT id : {kTransfer, kCash}) GetDlgItem(id)->SetReadOnly(TRUE);
  // A refusal is an answer here: the link is disabled with its warning.
  ShowWarningInfoIcon(GetDlgItem(kRecalculate), w.GetInstanceUnknown().get(), kRecalculateRight, true);
}

// The right is asked again at the click, although OnLoadData already disables the link on a
// refusal. The editable check follows, so the dialog opens only when its result could be applied.
void CWyplata2PP_Netto::RecalculateToAmount() {
  CCoWyplataPQV& w = Payout();
  if (CheckPrintRight(w.GetInstanceUnknown().get(), kRecalculateRight, GetSafeHwnd()) < 0) return;
  if (!Editable()) return;
  HRESULT hr = com::guard([&]() -> HRESULT {
    CWyplataOkraglaParamDlg dlg(w, this);
    if (dlg.DoModal() != IDOK) return S_FALSE;
    // ShowHostError prefers the thread's error description to the code's own text, so a stale one
    // would be shown as the reason for a failure of Oscylator.
    com::take_error_description();  // the dialog's own leftovers
    // The result is kept until after Refresh, so the page reloads whether or not an amount was
    // found.
    const HRESULT found = w.Oscylator(dlg.ComponentRow(), dlg.Amount());
    Refresh();
    return found;
  });
  // A cancelled dialog yields S_FALSE, which is a success code, and so ends here without a
  // message.
  if (FAILED(hr)) ShowHostError(w, L"Przeliczanie kwoty do wypłaty", hr, GetDlgItem(kRecalculate));
}

void CWyplata2PP_Netto::OnExplainAmount(::ui::CWnd* tool) { explanations_.Explain(Payout(), tool, Explanations()); }

CWyplata2PP_Param::CWyplata2PP_Param(CCoWyplataPQV& payout)
    : CWyplata2PP_Skladniki(payout, Registered(kDialog, &ParametricTemplate), ParametricRows()) {}

}  // namespace payroll::editor
