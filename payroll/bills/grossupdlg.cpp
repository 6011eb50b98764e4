/*
 * Asks for the sum the contractor is to receive and has the bill's calculator find the bill amount
 * that pays it. The target lives in amount_: the constructor takes it from the calculator,
 * OnLoadData shows it, and OnSaveData reads it back. GrossUpThroughDialog picks it up after OK.
 * The dialog itself changes nothing in the bill, so a cancel has nothing to undo.
 */
#include "payroll/bills/grossupdlg.h"

#include "payroll/bills/bill.h"
#include "platform/com/variant.h"
#include "platform/ui/wnd.h"
#include "platform/com/error.h"
#include "varimo/dlg_exchange.h"
#include "varimo/messages.h"

namespace payroll::bills {

namespace {

constexpr wchar_t kGrossUpTitle[] = L"Przeliczanie kwoty do wypłaty";

::ui::DialogTemplate GrossUpTemplate() {
  using ::ui::Kind;
  ::ui::DialogTemplate t;
  t.caption = L"Przelicz kwotę do wypłaty";
  t.rect = {0, 0, 213, 54};
  t.controls = {{Kind::Static, CRachOkraglyDlg::kBand, L""},
                {Kind::Static, IDC_STATIC, L"&Wartość rachunku:"},
                {Kind::CurrencyEdit, CRachOkraglyDlg::kAmount, L"0", WS_TABSTOP},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

CRachOkraglyDlg::CRachOkraglyDlg(CCoRachunekDoUmowyCPPQV& bill, ::ui::CWnd* parent)
    : CPtxDialog(GrossUpTemplate(), parent), amount_(bill.Calculator().GetAmount(L"ru_PracownikOtrzymuje")) {
  SetColorWindowBkgnd(kBand);
}

void CRachOkraglyDlg::OnLoadData(CPtxDataExchange& dx) { DLX_Text(dx, kAmount, amount_); }

void CRachOkraglyDlg::OnSaveData(CPtxDataExchange& dx) {
  // An empty field is marked as an error and amount_ keeps its old value.
  if (!DV_Required(dx, kAmount)) return;
  DSX_Text(dx, kAmount, amount_);
}

HRESULT GrossUpThroughDialog(CCoRachunekDoUmowyCPPQV& bill, ::ui::CWnd* parent) {
  const LONG state = bill.GetState();
  // Checked before the dialog opens, so the user is not asked for an amount that could not be
  // applied.
  if (state != PTX_STATE_NEW && state != PTX_STATE_EDIT) return S_FALSE;
  CRachOkraglyDlg dlg(bill, parent);
  if (dlg.DoModal() != IDOK) return S_FALSE;
  com::take_error_description();  // none left from before
  const HRESULT hr = bill.Calculator().GrossUpToEmployeeReceives(dlg.Amount());
  if (FAILED(hr)) {
    std::wstring text = com::take_error_description();
    // The error's own description goes first; the general text for the code stands in when there
    // is none.
    if (text.empty()) text = varimo::message_text(hr);
    if (auto host = bill.GetProvider<IPtxInstance>())
      host->ShowMessage(com::Bstr(kGrossUpTitle), com::Bstr(text), parent ? parent->GetSafeHwnd() : nullptr);
  }
  return hr;
}

}  // namespace payroll::bills
