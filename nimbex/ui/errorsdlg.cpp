#include "nimbex/ui/errorsdlg.h"

#include <mutex>

namespace nimbex {

namespace {

void register_template() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::DialogTemplate t;
    t.caption = L"Błędy synchronizacji";
    t.rect = {0, 0, 445, 188};
    t.controls = {
        {ui::Kind::Static, errors_ids::kBackground, L"", 0, {0, 0, 444, 156}},
        {ui::Kind::Edit, errors_ids::kText, L"", ES_MULTILINE | ES_READONLY | WS_TABSTOP, {5, 6, 438, 148}},
        {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij", BS_PUSHBUTTON | WS_TABSTOP, {380, 164, 430, 178}}};
    ui::RegisterDialogTemplate(errors_ids::kDialog, std::move(t));
  });
}

}  // namespace

CSyncErrorsDlg::CSyncErrorsDlg(std::wstring text, ui::CWnd* parent)
    : CPtxDialog((register_template(), errors_ids::kDialog), parent), text_(std::move(text)) {
  SetColorWindowBkgnd(errors_ids::kBackground);
}

CSyncErrorsDlg::~CSyncErrorsDlg() = default;

void CSyncErrorsDlg::OnLoadData(CPtxDataExchange&) { SetDlgItemText(errors_ids::kText, text_); }

void CSyncErrorsDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  for (UINT id : {errors_ids::kText}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDCANCEL)}) flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace nimbex
