/*
 * Edits a user's choice of cell control per column in memory and writes only the differences.
 * OnInitDialog loads the entries into stored_ and copies them to chosen_; ShowChoice and
 * TakeChoice then carry choices between chosen_ and the second combo as the user moves about.
 * OnSaveData compares the two maps. Items of the first combo and columns_ are filled side by side,
 * so an item's index is also its index in columns_.
 */
#include "varimo/grid_colcfgdlg.h"

#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/grid_cnt.h"

using namespace ui;

namespace {

DialogTemplate ColumnTemplate() {
  DialogTemplate t;
  t.caption = L"Dostosuj kolumny";
  t.rect = {0, 0, 200, 70};
  t.controls = {{Kind::Static, IDC_STATIC, L"&Kolumna:"},
                {Kind::ComboBox, CGridColumnCfgDlg::IDC_KOLUMNA, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"&Wyświetlanie:"},
                {Kind::ComboBox, CGridColumnCfgDlg::IDC_KONTROLKA, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"}};
  return t;
}

}  // namespace

CGridColumnCfgDlg::CGridColumnCfgDlg(CBaseCnt& cnt, std::vector<varimo::GridCellChoice> choices, LONG columnId,
                                     CWnd* parent)
    : CPtxDialog(ColumnTemplate(), parent), cnt_(cnt), choices_(std::move(choices)), start_(columnId) {
  MapControl(IDC_KOLUMNA, CBN_SELCHANGE, [this] { ShowChoice(); });
  MapControl(IDC_KONTROLKA, CBN_SELCHANGE, [this] { TakeChoice(); });
}

BOOL CGridColumnCfgDlg::OnInitDialog() {
  const BOOL r = CPtxDialog::OnInitDialog();
  try {
    // An entry that is overridden or names an unknown class is left out of stored_. It counts as
    // the default on both sides of the later comparison, so its row stays untouched unless the
    // user picks a control.
    for (const varimo::GridColumnEntry& e :
         varimo::LoadGridColumnEntries(cnt_.GetConnection(), cnt_.GetConfigName(), cnt_.GetUserId()))
      for (const varimo::GridCellChoice& c : choices_)
        if (!e.override && c.className == e.className) stored_[e.columnId] = e.className;
  } catch (const com::com_error& e) {
    // Without the user's entries the window would write over them blind.
    ShowMessageBox(this, L"Nie można odczytać ustawień kolumn: " + e.description(), GetWindowText(),
                   MB_OK | MB_ICONEXCLAMATION);
    EndDialog(IDCANCEL);
    return r;
  }
  chosen_ = stored_;
  auto* columns = dynamic_cast<CComboBox*>(GetDlgItem(IDC_KOLUMNA));
  auto* controls = dynamic_cast<CComboBox*>(GetDlgItem(IDC_KONTROLKA));
  // Item data 0 stands for the default and i + 1 for choices_[i], so the handlers go by the data
  // and not by the item's position.
  controls->SetItemData(controls->AddString(L"Domyślne"), 0);
  for (size_t i = 0; i < choices_.size(); ++i) controls->SetItemData(controls->AddString(choices_[i].caption), i + 1);
  int start = 0;
  for (int index : cnt_.ShownColumns()) {
    const varimo::GridColumnDef& def = cnt_.Columns()[static_cast<size_t>(index)];
    // Id 0 is what CurrentColumn returns for no column, so a column with that id cannot be
    // offered.
    if (def.columnId == 0) continue;
    // Taken before the push, the size is the index this column is about to get.
    if (def.columnId == start_) start = static_cast<int>(columns_.size());
    columns->AddString(def.Title());
    columns_.push_back(def.columnId);
  }
  columns->SetCurSel(columns_.empty() ? -1 : start);
  // Setting the selection from code sends no CBN_SELCHANGE, so the second combo is filled in by
  // hand.
  ShowChoice();
  return r;
}

LONG CGridColumnCfgDlg::CurrentColumn() const {
  const int at = dynamic_cast<CComboBox*>(GetDlgItem(IDC_KOLUMNA))->GetCurSel();
  return at >= 0 && at < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(at)] : 0;
}

void CGridColumnCfgDlg::ShowChoice() {
  auto* controls = dynamic_cast<CComboBox*>(GetDlgItem(IDC_KONTROLKA));
  const LONG column = CurrentColumn();
  controls->EnableWindow(column != 0);
  DWORD_PTR data = 0;
  // A column missing from chosen_ keeps data 0 and so shows the default.
  if (auto it = chosen_.find(column); it != chosen_.end())
    for (size_t i = 0; i < choices_.size(); ++i)
      if (choices_[i].className == it->second) data = i + 1;
  controls->SetCurSel(column ? controls->FindItemData(data) : -1);
}

void CGridColumnCfgDlg::TakeChoice() {
  const LONG column = CurrentColumn();
  auto* controls = dynamic_cast<CComboBox*>(GetDlgItem(IDC_KONTROLKA));
  const int at = controls->GetCurSel();
  if (!column || at < 0) return;
  const DWORD_PTR data = controls->GetItemData(at);
  // The default is kept as a missing key, never as an empty string put in here.
  if (data == 0 || data > choices_.size()) chosen_.erase(column);
  else chosen_[column] = choices_[data - 1].className;
}

void CGridColumnCfgDlg::OnSaveData(CPtxDataExchange&) {
  for (LONG column : columns_) {
    auto was = stored_.find(column);
    auto now = chosen_.find(column);
    const std::wstring before = was == stored_.end() ? std::wstring() : was->second;
    const std::wstring after = now == chosen_.end() ? std::wstring() : now->second;
    if (before == after) continue;
    // A com_error here is shown and keeps the window open.
    varimo::SaveGridColumnEntry(cnt_.GetConnection(), cnt_.GetConfigName(), cnt_.GetUserId(), {column, after, false});
    // Updated after each successful write: if a later column throws and the user presses OK again,
    // the columns already written compare equal and are skipped.
    stored_[column] = after;
  }
}
