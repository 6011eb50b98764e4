/*
 * Builds the one-date dialog from a template made in code and moves the date between its box and
 * the caller's optional value. Loading shows that value or an empty box; saving writes back the
 * box's date, or no date when the box is empty. A date before the earliest is reported on the box
 * and leaves the caller's value as it was.
 */
#include "place/payroll/datepz_dlg.h"

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"

namespace vedor::payroll {

namespace {
ui::DialogTemplate date_template() {
  ui::DialogTemplate t;
  t.caption = L"Podaj datę przekazania";
  t.controls.emplace_back(ui::Kind::Static, IDC_STATIC, L"&Data przekazania:");
  t.controls.emplace_back(ui::Kind::DateEdit, CDataPZEditDlg::kDate, L"");
  t.controls.emplace_back(ui::Kind::Button, static_cast<UINT>(IDOK), L"OK");
  t.controls.emplace_back(ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  t.controls.emplace_back(ui::Kind::Button, ID_HELP, L"Pomoc");
  return t;
}
}  // namespace

CDataPZEditDlg::CDataPZEditDlg(IUnknown* instance, std::wstring helpTopic, std::wstring fieldName, ui::CWnd* parent)
    : CPtxDialog(date_template(), parent), instance_(instance), help_(std::move(helpTopic)), field_(std::move(fieldName)) {}

void CDataPZEditDlg::OnLoadData(CPtxDataExchange&) {
  auto* box = GetDlgItemAs<ui::CDateEdit>(kDate);
  if (!box) return;
  if (chosen)
    box->SetDate(*chosen);
  else
    box->SetNull();
}

void CDataPZEditDlg::OnSaveData(CPtxDataExchange& dx) {
  auto* box = GetDlgItemAs<ui::CDateEdit>(kDate);
  if (!box) return;
  DATE date = 0;
  if (box->IsNull() || !box->GetDate(date)) {
    chosen.reset();
    return;
  }
  // The bound itself passes: with 2024-03-01 as the earliest, 2024-02-29 is refused and 2024-03-01
  // is stored.
  if (earliest && CBroOleDateTime(*earliest).IsValid() && CBroOleDateTime(date).IsValid() && date < *earliest) {
    dx.AddError(kDate, field_ + L" nie może byc wcześniejsza niż " + CBroOleDateTime(*earliest).Format(L"%Y-%m-%d") +
                           L".");
    return;
  }
  chosen = date;
}

}  // namespace vedor::payroll
