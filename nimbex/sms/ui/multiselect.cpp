/*
 * Shows the caller's entries in a multiple-selection list box and copies the ticks back when the
 * dialog is saved. OnLoadData builds the rows and stores each entry's index as item data;
 * OnSaveData follows that index back to the array. Between the two, ticks live in the list box
 * alone, while disabled_ holds one flag per row and is consulted by the menu commands.
 */
#include "nimbex/sms/ui/multiselect.h"

#include "platform/ui/controls.h"
#include "platform/ui/menu.h"

namespace nimbex {

namespace ids = wybrane_ids;

namespace {

ui::DialogTemplate wybrane_template() {
  ui::DialogTemplate t;
  t.controls = {{ui::Kind::Static, ids::kBackground, L""},
                {ui::Kind::ListBox, ids::kList, L"", LBS_MULTIPLESEL | WS_TABSTOP},
                {ui::Kind::Hyperlink, ids::kMenuLink, L"Zaznacz", WS_TABSTOP},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP}};
  return t;
}

}  // namespace

// The array is kept by pointer, not copied, so it must outlive the dialog.
CWybraneDlg::CWybraneDlg(std::wstring caption, WybraneEntry* entries, int count, ui::CWnd* parent)
    : CPtxDialog(wybrane_template(), parent), caption_(std::move(caption)), entries_(entries), count_(count) {
  SetColorWindowBkgnd(ids::kBackground);
  MapNotify(ids::kMenuLink, HLN_CLICKED, [this] {
    OnMenuLink();
    return LRESULT{0};
  });
  // The menu's commands are answered through TPM_RETURNCMD, not routed.
  MapUpdateUIRange(ids::kTickAll, ids::kInvert, [](ui::CCmdUI& cmd) { cmd.Enable(TRUE); });
}

CWybraneDlg::~CWybraneDlg() = default;

ui::CListBox* CWybraneDlg::List() const { return GetDlgItemAs<ui::CListBox>(ids::kList); }

BOOL CWybraneDlg::OnInitDialog() {
  CPtxDialog::OnInitDialog();
  SetWindowText(caption_);
  return TRUE;
}

void CWybraneDlg::OnLoadData(CPtxDataExchange&) {
  ui::CListBox* list = List();
  if (!list) return;
  list->ResetContent();
  disabled_.clear();
  for (int i = 0; i < count_; ++i) {
    // Skipping hidden entries makes row and entry numbers differ: if entry 1 of three is hidden,
    // row 1 carries index 2. Each shown row also gets its flag in disabled_, and reloading enables
    // every row again.
    if (entries_[i].hidden) continue;
    const int item = list->AddString(entries_[i].text);
    list->SetItemData(item, static_cast<DWORD_PTR>(i));
    list->SetSel(item, entries_[i].ticked != 0);
    disabled_.push_back(false);
  }
}

int CWybraneDlg::GetItemCount() const {
  ui::CListBox* list = List();
  return list ? list->GetCount() : 0;
}

bool CWybraneDlg::IsTicked(int item) const {
  ui::CListBox* list = List();
  // The > 0 test also turns a negative error result into not ticked.
  return list && list->GetSel(item) > 0;
}

void CWybraneDlg::SetTicked(int item, bool ticked) {
  if (ui::CListBox* list = List()) list->SetSel(item, ticked);
}

bool CWybraneDlg::IsItemEnabled(int item) const {
  // A row outside the list counts as disabled, so no index reaches the vector unchecked.
  return item >= 0 && item < static_cast<int>(disabled_.size()) && !disabled_[item];
}

// Disabling shields a row from ApplyMenuCommand; SetTicked still changes it, and its tick still
// counts and is saved.
void CWybraneDlg::EnableItem(int item, bool enabled) {
  if (item >= 0 && item < static_cast<int>(disabled_.size())) disabled_[item] = !enabled;
}

void CWybraneDlg::ApplyMenuCommand(UINT command) {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (!IsItemEnabled(i)) continue;
    if (command == ids::kTickAll) SetTicked(i, true);
    else if (command == ids::kClearAll) SetTicked(i, false);
    else if (command == ids::kInvert) SetTicked(i, !IsTicked(i));
  }
}

void CWybraneDlg::OnMenuLink() {
  if (GetItemCount() == 0) return;
  ui::CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ids::kTickAll, L"Zaznacz wszystko");
  menu.AppendMenu(MF_STRING, ids::kClearAll, L"Odznacz wszystko");
  menu.AppendMenu(MF_STRING, ids::kInvert, L"Odwróć zaznaczenie");
  RECT r{};
  if (ui::CWnd* link = GetDlgItem(ids::kMenuLink)) link->GetWindowRect(&r);
  // The result is 0 when the menu is dismissed, which is why the command ids start at 1.
  const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, r.right, r.top, this));
  if (chosen) ApplyMenuCommand(chosen);
}

void CWybraneDlg::OnSaveData(CPtxDataExchange& dx) {
  ui::CListBox* list = List();
  const int n = list ? list->GetCount() : 0;
  bool any = false;
  for (int i = 0; i < n && !any; ++i) any = IsTicked(i);
  // This check precedes the first write, so a refused OK leaves the whole array as it was.
  if (requireOne_ && !any) {
    dx.AddError(static_cast<UINT>(-1), kChooseAtLeastOne);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const auto index = static_cast<int>(list->GetItemData(i));
    if (index >= 0 && index < count_) entries_[index].ticked = IsTicked(i) ? 1 : 0;
  }
}

}  // namespace nimbex
