// The list grid's cell controls and column customisation.
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_colcfgdlg.h"

namespace {
// The keys that move among a row's cells (the virtual-key codes).
constexpr WPARAM kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kRight = 0x27;
}  // namespace

// The context menu sends this command, which leads to ShowColumnWindow.
CListGrid::CListGrid() {
  MapCommand(varimo::kGridColumnCfgCommand, [this] { ShowColumnWindow(); });
}
CListGrid::~CListGrid() = default;

void CListGrid::RegisterControl(UINT id, std::unique_ptr<CGridCellControl> control) {
  controls_.Register(id, std::move(control));
}

// The user controls are registered at the first lookup, not in the constructor. Callers must check
// the result for null.
CGridCellControl* CListGrid::GetRegisteredControl(UINT id) {
  if (controls_.FirstUse()) RegisterUserControls();
  return controls_.Find(id);
}

// The column is recognised by its address, so it must be a reference into the container's
// Columns(); an equal copy gives E_INVALIDARG.
HRESULT CListGrid::CustomizeListColumn(const varimo::GridColumnDef& column, ui::CellStyle&) {
  CBaseCnt* cnt = GetContainer();
  if (!cnt) return E_UNEXPECTED;
  for (const auto& c : cnt->Columns())
    if (&c == &column) return S_OK;
  return E_INVALIDARG;
}

void CListGrid::CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) {
  // Kept so that a customisation that fails halfway leaves the style as it was.
  const ui::CellStyle record = style;
  if (FAILED(CustomizeListColumn(column, style))) style = record;
}

std::wstring CListGrid::CellText(int column, const ui::CellStyle& style, const VARIANT& value) {
  // A control number without a registered control falls through to the base text.
  if (style.control > 0)
    if (CGridCellControl* c = GetRegisteredControl(static_cast<UINT>(style.control))) return c->DisplayText(value);
  return CBaseGrid::CellText(column, style, value);
}

LRESULT CListGrid::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a current row or columns the keys go to the base class. With five columns last is 4,
  // so Right in column 4 stays there and Left stops at 0.
  if (msg == WM_KEYDOWN && GetCurrentRow() >= 0 && GetColumnCount() > 0) {
    int row = 0, col = 0;
    GetCurrentCell(&row, &col);
    const int last = GetColumnCount() - 1;
    switch (wParam) {
      case kLeft: SetCurrentCell(row, std::max(col - 1, 0)); return 0;
      case kRight: SetCurrentCell(row, std::min(col + 1, last)); return 0;
      case kHome: SetCurrentCell(row, 0); return 0;
      case kEnd: SetCurrentCell(row, last); return 0;
      default: break;
    }
  }
  // Only a menu request for the grid's own window counts. The conditions below match those of
  // ShowColumnWindow, so the menu is not offered where the window would refuse to open.
  if (msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == GetSafeHwnd()) {
    CBaseCnt* cnt = GetContainer();
    if (cnt && cnt->GetConnection() && !cnt->GetConfigName().empty() && !CellControlChoices().empty()) {
      ui::CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, varimo::kGridColumnCfgCommand, L"Dostosuj kolumny...");
      // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed.
      if (const auto id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this))) SendCommand(id);
      return 0;
    }
  }
  return CBaseGrid::WindowProc(msg, wParam, lParam);
}

// S_OK after a save, S_FALSE when the user cancels, E_UNEXPECTED when there is nothing to
// configure.
HRESULT CListGrid::ShowColumnWindow() {
  CBaseCnt* cnt = GetContainer();
  std::vector<varimo::GridCellChoice> choices = CellControlChoices();
  if (!cnt || !cnt->GetConnection() || cnt->GetConfigName().empty() || choices.empty()) return E_UNEXPECTED;
  // The window opens on the column of the current cell.
  LONG columnId = 0;
  int row = 0, col = 0;
  if (GetCurrentCell(&row, &col)) {
    // Two steps lead to the column: with one leading column, grid column 3 is shown position 2,
    // and ShownColumns()[2] is the index into Columns(). A leading column leaves columnId at 0.
    const int at = col - LeadingColumns();
    if (at >= 0 && at < static_cast<int>(cnt->ShownColumns().size()))
      columnId = cnt->Columns()[static_cast<size_t>(cnt->ShownColumns()[static_cast<size_t>(at)])].columnId;
  }
  CGridColumnCfgDlg dlg(*cnt, std::move(choices), columnId, this);
  if (dlg.DoModal() != IDOK) return S_FALSE;
  OnColumnEntriesSaved();
  // A column's control decides its cell texts, so the data rows are filled again.
  for (int r = 0; r < GetDataRowCount(); ++r) FillRow(r);
  return S_OK;
}

// Turns a grid column into an index into Columns(); -1 for a leading column, one past the shown
// columns, or no container.
int CListGrid::RecordAt(int col) const {
  CBaseCnt* cnt = GetContainer();
  const int at = col - LeadingColumns();
  if (!cnt || at < 0 || at >= static_cast<int>(cnt->ShownColumns().size())) return -1;
  return cnt->ShownColumns()[static_cast<size_t>(at)];
}

// The control a user can type into, or null. The key column is excluded because UserType finds the
// record by its value. Customisation is applied before the control is looked up, so it can give
// the column another control or take it away.
CGridCellControl* CListGrid::TypingControl(int record) {
  CBaseCnt* cnt = GetContainer();
  if (!cnt || !cnt->recordset_ || record < 0 || record == cnt->KeyColumn()) return nullptr;
  const varimo::GridColumnDef& def = cnt->Columns()[static_cast<size_t>(record)];
  ui::CellStyle style;
  style.readOnly = def.readOnly;
  style.control = def.controlId;
  CustomizeColumn(def, style);
  CGridCellControl* control = style.control > 0 ? GetRegisteredControl(static_cast<UINT>(style.control)) : nullptr;
  return control && control->TakesValues() ? control : nullptr;
}

// The controls are registered, and a column's customisation read, on first
// use: the answers below may do either.
bool CListGrid::EditsCells() const {
  auto* self = const_cast<CListGrid*>(this);
  for (int col = LeadingColumns(); col < GetColumnCount(); ++col)
    if (self->TypingControl(RecordAt(col))) return true;
  return false;
}

// A leading column needs no test of its own: RecordAt gives -1, which TypingControl refuses.
bool CListGrid::CellTakesText(int row, int col) const {
  return row >= 0 && row < GetDataRowCount() && const_cast<CListGrid*>(this)->TypingControl(RecordAt(col));
}

std::wstring CListGrid::UserEditCell(int row, int col, std::wstring_view text) {
  if (row < 0 || row >= GetDataRowCount() || RecordAt(col) < 0)
    return L"it has no cell " + std::to_wstring(row) + L", " + std::to_wstring(col);
  // A refused row change ends the edit before anything is typed.
  if (row != GetCurrentRow())
    if (std::wstring why = UserPickRow(row); !why.empty()) return why;
  SetCurrentCell(row, col);
  return UserType(text);
}

// The returned text says why the cell cannot be typed into. A refused value or a failed write is
// shown in a message box instead and returns an empty text, so an empty result does not prove that
// the value was stored.
std::wstring CListGrid::UserType(std::wstring_view text) {
  CBaseCnt* cnt = GetContainer();
  int row = 0, col = 0;
  if (!cnt || !GetCurrentCell(&row, &col) || !RowAt(row)) return L"it has no current cell: pick a row first";
  const int index = RecordAt(col);
  if (index < 0) return L"its current cell takes no typed text";
  const varimo::GridColumnDef& def = cnt->Columns()[static_cast<size_t>(index)];
  CGridCellControl* control = TypingControl(index);
  if (!control) return L"its cell \"" + def.Title() + L"\" takes no typed text";
  varimo::GridRow* r = RowAt(row);
  const com::Variant old = r->values[static_cast<size_t>(index)];
  // The control works on a copy; the row keeps its old value until the recordset has taken the new
  // one.
  com::Variant value = old;
  std::wstring why = control->UserValue(text, &value);
  if (why.empty()) {
    // The grid's rows were read from this recordset: their ids compare as they stand.
    const com::Variant& key = r->values[static_cast<size_t>(cnt->KeyColumn())];
    const std::wstring& keyField = cnt->Columns()[static_cast<size_t>(cnt->KeyColumn())].FieldName();
    try {
      // The clone has its own current record, so the search does not move the container's
      // recordset.
      com::ComPtr<db::Recordset> rs = cnt->recordset_->Clone();
      bool found = false;
      if (rs->RecordCount() > 0) rs->MoveFirst();
      for (; !found && !rs->EndOfFile(); rs->MoveNext()) {
        if (!(rs->Fields()->Item(keyField)->Value() == key)) continue;
        found = true;
        try {
          rs->Fields()->Item(def.FieldName())->Value(value);
          rs->Update();
        } catch (const com::com_error&) {
          // Withdraws the pending change before the outer handler turns the error into a message.
          rs->CancelUpdate();
          throw;
        }
        break;
      }
      if (!found) why = L"Wiersza nie ma już na liście.";
    } catch (const com::com_error& e) {
      why = L"Nie można zapisać wartości: " + e.description();
    }
  }
  if (!why.empty()) {
    ui::ShowMessageBox(this, why, cnt->GetTitle(), MB_OK | MB_ICONEXCLAMATION);
    return {};
  }
  // The order matters: the row's value first, since the cell is filled from it, and the parent
  // last, so that it is told after the recount.
  r->values[static_cast<size_t>(index)] = value;
  FillRow(row);
  cnt->Recount();
  NotifyParent(varimo::kGridCellChanged);
  return {};
}
