/*
 * Shows database rows in a grid through two linked objects: a container with the column records,
 * layout, data source and sums, and a grid with the rows read and their visible cells. SetConfig
 * comes first; Load then reads through generated SQL or a clone of a given recordset, replaces the
 * rows, rebuilds the cells and restores the current, selected and ticked rows by id. Row values
 * follow the order of columns_, while shown_ lists the indices of the visible ones, so positions
 * on screen must be translated. An edit goes from text through an optional cell control into the
 * recordset and back into the cell. Many operations run inside com::guard and report failure as an
 * HRESULT.
 */
#include "varimo/grid_cnt.h"

#include <algorithm>
#include <cwctype>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/db/errors.h"
#include "host/itf/item.h"
#include "platform/xml/dom.h"

using varimo::GridColumnDef;
using varimo::GridRow;

namespace varimo {
namespace {

// One hook for the whole process. SetConfig uses it to get a connection and a user id from an
// instance; null means that there is no hook.
std::atomic<GridInstanceResolver> g_resolver{nullptr};

// Follows nested references until a plain value is reached. The result may refer to the argument
// itself, so it must not outlive it.
const VARIANT& deref(const VARIANT& v) {
  const VARIANT* p = &v;
  while (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  return *p;
}

bool is_nothing(const VARIANT& v) {
  const VARIANT& d = deref(v);
  return d.vt == VT_EMPTY || d.vt == VT_NULL;
}

// The id as a 32-bit integer, when it is one.
std::optional<LONG> id_long(const VARIANT& v) {
  const VARIANT& d = deref(v);
  switch (d.vt) {
    case VT_I4: return d.lVal;
    case VT_I2: return d.iVal;
    case VT_UI1: return d.bVal;
    case VT_I8: if (d.llVal >= INT32_MIN && d.llVal <= INT32_MAX) return static_cast<LONG>(d.llVal); return std::nullopt;
    case VT_R8: if (d.dblVal == static_cast<LONG>(d.dblVal)) return static_cast<LONG>(d.dblVal); return std::nullopt;
    // Currency is an integer scaled by 10,000, so 12.0000 is held as 120000 and gives 12, while
    // 12.5 is held as 125000, leaves the remainder 5000 and is no integer id.
    case VT_CY: if (d.cyVal.int64 % 10000 == 0 && d.cyVal.int64 / 10000 >= INT32_MIN && d.cyVal.int64 / 10000 <= INT32_MAX)
                  return static_cast<LONG>(d.cyVal.int64 / 10000);
                return std::nullopt;
    default: return std::nullopt;
  }
}

// A key by which two ids compare equal: integers by value, other values by text.
std::wstring id_key(const VARIANT& v) {
  // An empty key stands for no usable id. FindRow refuses to search for it and Load skips rows
  // that have it.
  if (is_nothing(v)) return {};
  // The prefix keeps the kinds apart: 5 as a 16-bit or a 32-bit integer gives i5 both times, while
  // the text \"5\" gives s5.
  if (auto n = id_long(v)) return L"i" + std::to_wstring(*n);
  com::Variant s;
  if (FAILED(VariantChangeType(&s, &deref(v), 0, VT_BSTR)) || !s.bstrVal) return {};
  return L"s" + std::wstring(s.bstrVal, SysStringLen(s.bstrVal));
}

bool same_text(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Order of two cell values: empty first, numbers by value, texts without case.
int compare_values(const VARIANT& a0, const VARIANT& b0) {
  const VARIANT& a = deref(a0);
  const VARIANT& b = deref(b0);
  bool an = a.vt == VT_EMPTY || a.vt == VT_NULL, bn = b.vt == VT_EMPTY || b.vt == VT_NULL;
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  // Two currency values are compared as scaled integers, which is exact, where the general path
  // below would go through double.
  if (a.vt == VT_CY && b.vt == VT_CY) return a.cyVal.int64 < b.cyVal.int64 ? -1 : a.cyVal.int64 > b.cyVal.int64;
  // Two values that are not texts, dates among them, are compared as doubles. If either cannot be
  // converted, or one of them is a text, both are compared as case-folded text: \"10\" then comes
  // before \"9\".
  if (a.vt != VT_BSTR && b.vt != VT_BSTR) {
    com::Variant x, y;
    if (SUCCEEDED(VariantChangeType(&x, &a, 0, VT_R8)) && SUCCEEDED(VariantChangeType(&y, &b, 0, VT_R8)))
      return x.dblVal < y.dblVal ? -1 : x.dblVal > y.dblVal;
  }
  com::Variant x, y;
  // Values that cannot be made into text count as equal, so the stable sort leaves them in their
  // present order.
  if (FAILED(VariantChangeType(&x, &a, 0, VT_BSTR)) || FAILED(VariantChangeType(&y, &b, 0, VT_BSTR))) return 0;
  std::wstring s = ui::FoldCase(x.bstrVal ? x.bstrVal : L""), t = ui::FoldCase(y.bstrVal ? y.bstrVal : L"");
  return s.compare(t) < 0 ? -1 : s.compare(t) > 0;
}

// Adds a cell value to a sum; false when it does not fit.
bool add_to(CY* sum, const VARIANT& v0) {
  // False is reserved for overflow. Empty cells and values that are no number return true and
  // leave the sum unchanged, so they do not spoil a column's total.
  const VARIANT& v = deref(v0);
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return true;
  CY c;
  if (v.vt == VT_CY) {
    c = v.cyVal;
  } else {
    com::Variant x;
    if (FAILED(VariantChangeType(&x, &v, 0, VT_CY))) return true;  // not a number: not summed
    c = x.cyVal;
  }
  return !__builtin_add_overflow(sum->int64, c.int64, &sum->int64);
}

}  // namespace

void SetGridInstanceResolver(GridInstanceResolver resolver) { g_resolver = resolver; }

}  // namespace varimo

// ---------------------------------------------------------------- CBaseGrid

CBaseGrid::CBaseGrid() = default;
CBaseGrid::~CBaseGrid() {
  // Either side may be destroyed first, so each clears the other's pointer. The comparison matters
  // when the container has moved on to another grid: that newer link must stay.
  if (cnt_ && cnt_->grid_ == this) cnt_->grid_ = nullptr;
}

// The pointer leads into rows_, so it must not be used after a row has been inserted or removed or
// the rows have been reloaded.
const GridRow* CBaseGrid::RowAt(int row) const {
  return row >= 0 && row < GetDataRowCount() ? &rows_[row] : nullptr;
}
GridRow* CBaseGrid::RowAt(int row) { return row >= 0 && row < GetDataRowCount() ? &rows_[row] : nullptr; }

// The output is cleared before anything is checked, so after FALSE it is empty and holds no stale
// id. The caller must therefore pass an initialised VARIANT.
BOOL CBaseGrid::GetIdFromRow(int row, VARIANT* id) const {
  if (!id) return FALSE;
  VariantClear(id);
  const GridRow* r = RowAt(row);
  if (!r || !cnt_ || cnt_->KeyColumn() >= static_cast<int>(r->values.size())) return FALSE;
  return SUCCEEDED(VariantCopy(id, &r->values[cnt_->KeyColumn()]));
}

BOOL CBaseGrid::GetID(VARIANT* id) const {
  if (!id) return FALSE;
  VariantClear(id);
  return GetCurrentRow() >= 0 && GetIdFromRow(GetCurrentRow(), id);
}

// Finds the field among the column records, not the visible columns, so a hidden column can be
// read as well.
BOOL CBaseGrid::GetValueFromRow(int row, std::wstring_view field, VARIANT* value) const {
  if (!value) return FALSE;
  VariantClear(value);
  const GridRow* r = RowAt(row);
  int col = cnt_ ? cnt_->ColumnIndex(field) : -1;
  if (!r || col < 0 || col >= static_cast<int>(r->values.size())) return FALSE;
  return SUCCEEDED(VariantCopy(value, &r->values[col]));
}

BOOL CBaseGrid::GetCurrentRowValue(std::wstring_view field, VARIANT* value) const {
  if (value) VariantClear(value);
  return GetCurrentRow() >= 0 && GetValueFromRow(GetCurrentRow(), field, value);
}

// Compares id keys, so integer ids of different width match. An empty id finds nothing, and of
// several rows with one id the first is returned.
int CBaseGrid::FindRow(const VARIANT& id) const {
  if (!cnt_) return -1;
  std::wstring key = varimo::id_key(id);
  if (key.empty()) return -1;
  const int k = cnt_->KeyColumn();
  for (int i = 0; i < GetDataRowCount(); ++i)
    if (k < static_cast<int>(rows_[i].values.size()) && varimo::id_key(rows_[i].values[k]) == key) return i;
  return -1;
}

// Row -1 means no current row and succeeds; other rows out of range are refused. The earlier
// selection is dropped, so a caller that wants several rows selected must add them afterwards.
BOOL CBaseGrid::SetCurrentRow(int row) {
  if (row == -1) {
    // Read before the cell is cleared, because the container is told of a change just when there
    // was a current row to lose.
    const bool had = GetCurrentRow() >= 0;
    ClearSelection();
    SetCurrentCell(-1, -1);
    if (had && cnt_) cnt_->CurrentRowChanged();
    return TRUE;
  }
  if (row < 0 || row >= GetDataRowCount() || GetColumnCount() == 0) return FALSE;
  ClearSelection();
  int r = 0, c = 0;
  // Keeps the current column when it is still valid; otherwise the first column is taken.
  if (!GetCurrentCell(&r, &c) || c < 0 || c >= GetColumnCount()) c = 0;
  SetCurrentCell(row, c);
  SelectRow(row, true);
  if (cnt_) cnt_->CurrentRowChanged();
  return TRUE;
}

// The base class makes the choice and returns a reason if it refuses. The container is notified
// just when that reason is empty.
std::wstring CBaseGrid::UserPickRow(int row) {
  std::wstring refused = ui::CGridCtrl::UserPickRow(row);
  if (refused.empty() && cnt_) cnt_->CurrentRowChanged();
  return refused;
}

std::wstring CBaseGrid::UserSortColumn(int col) {
  if (col < 0 || col >= GetColumnCount())
    return L"it has no column " + std::to_wstring(col) + L" (" + std::to_wstring(GetColumnCount()) + L" columns)";
  // Cell columns include the leading ones, while shown_ does not. With one leading column, cell
  // column 3 is entry 2 of shown_, and column 0 gives -1, which has no column record.
  const int shown = col - LeadingColumns();
  const GridColumnDef* def = cnt_ && shown >= 0 && shown < static_cast<int>(cnt_->shown_.size())
                                 ? &cnt_->columns_[cnt_->shown_[shown]]
                                 : nullptr;
  const std::wstring title = GetColumn(col)->title;
  if (!def || def->columnId == 0)
    return L"its column " + (title.empty() ? std::to_wstring(col) : L"\"" + title + L"\"") + L" cannot be sorted by";
  const varimo::GridLayout& layout = cnt_->GetLayout();
  // Sorting by the column that is already ascending turns it to descending; any other case starts
  // ascending.
  const bool ascending = !(layout.sortColumn == def->columnId && layout.sortAscending);
  if (SUCCEEDED(cnt_->SortByColumn(def->columnId, ascending))) return {};
  std::wstring why = com::take_error_description();
  return L"its rows cannot be sorted by \"" + title + L"\"" + (why.empty() ? L"" : L": " + why);
}

// Turns the sort column's id into its position on screen. A layout can be sorted by a hidden
// column; there is then no position and the result is false.
bool CBaseGrid::GetSortColumn(int* col, bool* ascending) const {
  if (!cnt_ || cnt_->layout_.sortColumn == 0) return false;
  for (size_t i = 0; i < cnt_->shown_.size(); ++i)
    if (cnt_->columns_[cnt_->shown_[i]].columnId == cnt_->layout_.sortColumn) {
      if (col) *col = LeadingColumns() + static_cast<int>(i);
      if (ascending) *ascending = cnt_->layout_.sortAscending;
      return true;
    }
  return false;
}

// An index out of range, such as -1, appends the row. The data goes into rows_ first because
// FillRow reads it from there.
int CBaseGrid::InsertDataRow(int index, GridRow row) {
  if (index < 0 || index > GetDataRowCount()) index = GetDataRowCount();
  rows_.insert(rows_.begin() + index, std::move(row));
  InsertRow(index);
  FillRow(index);
  return index;
}

void CBaseGrid::RemoveDataRow(int row) {
  if (!RowAt(row)) return;
  const bool wasCurrent = GetCurrentRow() == row;
  int r = 0, c = 0;
  // The current cell has to be read before the row is deleted, since its column is used again
  // below.
  GetCurrentCell(&r, &c);
  rows_.erase(rows_.begin() + row);
  DeleteRow(row);
  if (wasCurrent && GetDataRowCount() > 0) {
    // The row that moves up into the gap becomes current, or the last row if there is none: after
    // removing row 4 of rows 0 to 4, min(4, 3) makes row 3 current.
    SetCurrentCell(std::min(row, GetDataRowCount() - 1), std::max(c, 0));
    SelectRow(GetCurrentRow(), true);
  }
  if (wasCurrent && cnt_) cnt_->CurrentRowChanged();
}

// Rebuilds columns and cells from shown_ and rows_. Load and SortByColumn set the current row
// again after this call, and Load the selection too.
void CBaseGrid::FillAll() {
  DeleteAllRows();
  while (GetColumnCount() > 0) DeleteColumn(GetColumnCount() - 1);
  if (!cnt_) return;
  for (int i = 0; i < LeadingColumns(); ++i) InsertColumn(L"", 20);
  for (int c : cnt_->shown_) {
    const GridColumnDef& def = cnt_->columns_[c];
    // Columns with an id take their width from the layout, which the user's changes go into.
    // Columns with id 0 are not in the layout and keep the width of their record.
    const varimo::GridLayoutColumn* l = def.columnId ? cnt_->layout_.Find(def.columnId) : nullptr;
    InsertColumn(def.Title(), l ? l->width : def.width);
  }
  SetRowCount(GetDataRowCount());
  for (int r = 0; r < GetDataRowCount(); ++r) FillRow(r);
}

void CBaseGrid::FillRow(int row) {
  const GridRow* r = RowAt(row);
  if (!r || !cnt_) return;
  FillLeadingCells(row);
  int col = LeadingColumns();
  for (int c : cnt_->shown_) {
    const GridColumnDef& def = cnt_->columns_[c];
    ui::CellStyle style;
    style.readOnly = def.readOnly;
    style.control = def.controlId;
    CustomizeColumn(def, style);
    // The two indices differ: c is the place in the column records and in values, col the place on
    // screen. The style is settled first because CellText may choose a control by it.
    SetValue(row, col, com::Variant(CellText(c, style, r->values[c])));
    if (style != ui::CellStyle{}) SetCellStyle(row, col, style);
    ++col;
  }
}

std::wstring CBaseGrid::CellText(int column, const ui::CellStyle&, const VARIANT& value) {
  return cnt_->FormatOf(column).Format(value);
}

// Brings a single row up to date without a reload. The row is fetched under the container's
// conditions, so one that no longer meets them is removed and S_FALSE returned.
HRESULT CBaseGrid::Post(const VARIANT& id, bool makeCurrent) {
  return com::guard([&] {
    if (!cnt_) throw com::com_error(E_UNEXPECTED, L"The grid belongs to no container.");
    if (varimo::is_nothing(id)) throw com::com_error(E_INVALIDARG, L"The row has no id.");
    GridRow row;
    const bool there = cnt_->FetchRow(id, &row);
    int at = FindRow(id);
    HRESULT hr = S_OK;
    if (!there) {
      if (at >= 0) RemoveDataRow(at);
      hr = S_FALSE;
    } else if (at >= 0) {
      // Just the values are replaced, so a tick on the row survives the update.
      rows_[at].values = std::move(row.values);
      FillRow(at);
    } else {
      // A new row goes to the end whatever the sort order is; the next load or sort puts it in its
      // place.
      at = InsertDataRow(-1, std::move(row));
    }
    if (there && makeCurrent) SetCurrentRow(at);
    cnt_->Recount();
    return hr;
  });
}

HRESULT CBaseGrid::PostAdd(const VARIANT& id) { return Post(id, true); }
HRESULT CBaseGrid::PostEdit(const VARIANT& id) { return Post(id, false); }

// Removes the row from the grid without asking the database. S_FALSE means that the grid did not
// have it.
HRESULT CBaseGrid::PostDel(const VARIANT& id) {
  int at = FindRow(id);
  if (at < 0) return S_FALSE;
  RemoveDataRow(at);
  if (cnt_) cnt_->Recount();
  return S_OK;
}

HRESULT CBaseGrid::PostDel() {
  if (GetCurrentRow() < 0) return S_FALSE;
  RemoveDataRow(GetCurrentRow());
  if (cnt_) cnt_->Recount();
  return S_OK;
}

// ---------------------------------------------------------------- cell controls

namespace varimo {

// Takes ownership. Registering an id a second time destroys the earlier control, so a pointer that
// Find returned for it must not be kept.
void GridCellControls::Register(UINT id, std::unique_ptr<CGridCellControl> control) {
  for (auto& c : controls_)
    if (c.first == id) {
      c.second = std::move(control);
      return;
    }
  controls_.emplace_back(id, std::move(control));
}

CGridCellControl* GridCellControls::Find(UINT id) const {
  for (const auto& c : controls_)
    if (c.first == id) return c.second.get();
  return nullptr;
}

}  // namespace varimo

// ---------------------------------------------------------------- CEditGrid

CEditGrid::CEditGrid() = default;
CEditGrid::~CEditGrid() = default;

void CEditGrid::RegisterControl(UINT id, std::unique_ptr<CGridCellControl> control) {
  controls_.Register(id, std::move(control));
}

CGridCellControl* CEditGrid::GetRegisteredControl(UINT id) {
  // Registration starts from a lookup and not from the constructor, where a derived class's
  // override of RegisterUserControls would not be reached.
  if (controls_.FirstUse()) RegisterUserControls();
  return controls_.Find(id);
}

std::wstring CEditGrid::CellText(int column, const ui::CellStyle& style, const VARIANT& value) {
  // A registered control decides the text. A control id without a registered control falls back to
  // the column's format.
  if (style.control > 0)
    if (CGridCellControl* c = GetRegisteredControl(static_cast<UINT>(style.control))) return c->DisplayText(value);
  return CBaseGrid::CellText(column, style, value);
}

HRESULT CEditGrid::UserSetCell(int row, LONG columnId, std::wstring_view text) {
  return com::guard([&] {
    if (!IsWindowEnabled()) throw com::com_error(E_ACCESSDENIED, Describe() + L" is disabled");
    CBaseCnt* cnt = GetContainer();
    const GridColumnDef* def = cnt ? cnt->ColumnById(columnId) : nullptr;
    if (!def) throw com::com_error(E_INVALIDARG, L"There is no such cell.");
    ui::CellStyle style;
    style.readOnly = def->readOnly;
    style.control = def->controlId;
    // Runs the same customisation as FillRow, so the text is judged by the control the cell was
    // drawn with and not just by the column record's.
    CustomizeColumn(*def, style);
    com::Variant value{std::wstring(text)};
    if (style.control > 0)
      if (CGridCellControl* c = GetRegisteredControl(static_cast<UINT>(style.control))) {
        // The control is given the cell's value (a time cell keeps a date's day).
        const GridRow* r = RowAt(row);
        // def points into columns_, so the difference is the column's index, which is also the
        // index of its value in the row.
        const size_t col = static_cast<size_t>(def - cnt->columns_.data());
        value = r && col < r->values.size() ? r->values[col] : com::Variant();
        std::wstring why = c->UserValue(text, &value);
        if (!why.empty()) throw com::com_error(E_INVALIDARG, why);
      }
    // Without a control the typed text itself is passed on, and SetCellValue leaves the conversion
    // to the recordset.
    return SetCellValue(row, columnId, value);
  });
}

// Takes a position on screen, turns it into a column id and puts the outcome into words: empty for
// success, one text for a refusal by the validation hooks (S_FALSE), and the error's description
// for a failure.
std::wstring CEditGrid::UserEditCell(int row, int col, std::wstring_view text) {
  CBaseCnt* cnt = GetContainer();
  const int shown = col - LeadingColumns();
  if (!cnt || shown < 0 || shown >= static_cast<int>(cnt->ShownColumns().size()) || row < 0 || row >= GetDataRowCount())
    return L"it has no cell " + std::to_wstring(row) + L", " + std::to_wstring(col);
  const LONG columnId = cnt->Columns()[cnt->ShownColumns()[shown]].columnId;
  const HRESULT hr = UserSetCell(row, columnId, text);
  if (hr == S_OK) return {};
  if (hr == S_FALSE) return L"the cell refused " + std::wstring(text);
  std::wstring why = com::take_error_description();
  return why.empty() ? L"the cell cannot be set" : why;
}

// Pending values are stored by row key and not by row number, so they are matched to wherever
// their rows now stand. Entries whose row is not loaded are left out.
std::vector<CEditGrid::PendingCell> CEditGrid::GetPendingCells() const {
  std::vector<PendingCell> out;
  CBaseCnt* cnt = GetContainer();
  if (!cnt) return out;
  for (int r = 0; r < GetDataRowCount(); ++r) {
    const std::wstring key = varimo::id_key(RowAt(r)->values[cnt->KeyColumn()]);
    for (const Pending& p : pending_)
      if (p.rowKey == key) out.push_back({r, p.columnId, p.value});
  }
  return out;
}

// Holds one unfinished entry; a second call replaces the first. Nothing reaches the cell until
// Update is called.
void CEditGrid::TypeInCell(int row, LONG columnId, std::wstring_view text) {
  typing_ = std::wstring(text);
  typingRow_ = row;
  typingColumn_ = columnId;
}

HRESULT CEditGrid::Update() {
  if (!typing_) return S_FALSE;
  const HRESULT hr = UserSetCell(typingRow_, typingColumn_, *typing_);
  // The typed text is dropped just on success, so after a refusal or an error it is still there
  // for another attempt.
  if (hr == S_OK) typing_.reset();
  return hr;
}

BOOL CEditGrid::OnStartEditing(int, LONG) { return TRUE; }
BOOL CEditGrid::OnValidateCell(int, LONG, const VARIANT&) { return TRUE; }

HRESULT CEditGrid::SetCellValue(int row, LONG columnId, const VARIANT& value) {
  return com::guard([&] {
    CBaseCnt* cnt = GetContainer();
    GridRow* r = RowAt(row);
    const GridColumnDef* def = cnt ? cnt->ColumnById(columnId) : nullptr;
    if (!r || !def) throw com::com_error(E_INVALIDARG, L"There is no such cell.");
    if (def->readOnly) throw com::com_error(E_ACCESSDENIED, L"The column \"" + def->caption + L"\" is read-only.");
    if (!cnt->recordset_) throw com::com_error(E_UNEXPECTED, L"The grid edits no recordset.");
    // validated_ lets the hooks put another value in place of the one given. It is cleared before
    // they run so that a replacement from an earlier edit is not used, and again once it has been
    // read.
    validated_.reset();
    if (!OnStartEditing(row, columnId) || !OnValidateCell(row, columnId, value)) return S_FALSE;
    const com::Variant stored = validated_ ? *validated_ : com::Variant(value);
    validated_.reset();
    const int col = static_cast<int>(def - cnt->columns_.data());
    // The key is copied before any value changes, so it still identifies the row if the edited
    // column is the key itself.
    const std::wstring key = varimo::id_key(r->values[cnt->KeyColumn()]);
    const std::wstring& keyField = cnt->columns_[cnt->KeyColumn()].FieldName();
    // The search moves a clone's cursor and leaves the position of the recordset itself alone.
    auto rs = cnt->recordset_->Clone();
    bool found = false;
    bool taken = true;
    if (rs->RecordCount() > 0) rs->MoveFirst();
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      if (varimo::id_key(rs->Fields()->Item(keyField)->Value()) != key) continue;
      try {
        rs->Fields()->Item(def->FieldName())->Value(stored);
        rs->Update();
      } catch (const com::com_error& e) {
        // Just a value of the wrong type is tolerated: it is shown in the cell and noted as
        // pending. Other failures leave here before the row or the pending list is changed.
        if (e.hr() != db::DB_E_CANTCONVERTVALUE && e.hr() != DISP_E_TYPEMISMATCH) throw;
        taken = false;
      }
      found = true;
      break;
    }
    if (!found) throw com::com_error(E_FAIL, L"The row is no longer in the recordset.");
    // The old entry for this cell goes first in either case. A cell thus has at most one pending
    // value, and one that is now accepted has none.
    std::erase_if(pending_, [&](const Pending& p) { return p.rowKey == key && p.columnId == columnId; });
    if (!taken) pending_.push_back({key, columnId, stored});
    r->values[col] = stored;
    FillRow(row);
    cnt->Recount();
    return S_OK;
  });
}

// ---------------------------------------------------------------- CChoiceGrid

BOOL CChoiceGrid::SetCheck(int row, bool checked) {
  GridRow* r = RowAt(row);
  if (!r) return FALSE;
  // Setting the state a row already has raises no event, so CheckAll and SelectRowsFromIDs report
  // just the rows that change.
  if (r->checked == checked) return TRUE;
  r->checked = checked;
  // The cell is redrawn before the event, so a handler finds the grid already showing the new
  // state.
  FillLeadingCells(row);
  if (events_) {
    com::Variant id;
    GetIdFromRow(row, &id);
    if (checked) events_->OnRowChecked(id);
    else events_->OnRowUnchecked(id);
  }
  return TRUE;
}

bool CChoiceGrid::GetCheck(int row) const {
  const GridRow* r = RowAt(row);
  return r && r->checked;
}

void CChoiceGrid::CheckAll(bool checked) {
  for (int r = 0; r < GetDataRowCount(); ++r) SetCheck(r, checked);
}

std::vector<int> CChoiceGrid::GetCheckedRows() const {
  std::vector<int> out;
  for (int r = 0; r < GetDataRowCount(); ++r)
    if (GetCheck(r)) out.push_back(r);
  return out;
}

void CChoiceGrid::FillLeadingCells(int row) {
  if (GetColumnCount() == 0) return;
  SetValue(row, 0, com::Variant(GetCheck(row)));
  ui::CellStyle style;
  style.control = 46;
  SetCellStyle(row, 0, style);
}

// ---------------------------------------------------------------- CBaseCnt

CBaseCnt::CBaseCnt() = default;

CBaseCnt::~CBaseCnt() {
  if (grid_ && grid_->cnt_ == this) grid_->cnt_ = nullptr;
}

// EnsureGrid calls this virtually, so the class of the container settles which grid class it
// creates.
std::unique_ptr<CBaseGrid> CBaseCnt::MakeGrid() const { return std::make_unique<CListGrid>(); }
std::unique_ptr<CBaseGrid> CListCnt::MakeGrid() const { return std::make_unique<CListGrid>(); }
std::unique_ptr<CBaseGrid> CListCntEx::MakeGrid() const { return std::make_unique<CListGridEx>(); }
std::unique_ptr<CBaseGrid> CEditCnt::MakeGrid() const { return std::make_unique<CEditGrid>(); }
std::unique_ptr<CBaseGrid> CChoiceCnt::MakeGrid() const { return std::make_unique<CChoiceGrid>(); }

void CBaseCnt::EnsureGrid() {
  if (grid_) return;
  ownGrid_ = MakeGrid();
  grid_ = ownGrid_.get();
  grid_->cnt_ = this;
}

// Links a grid that stays the caller's in place of the present one. A null pointer or the grid
// already linked changes nothing.
void CBaseCnt::AttachGrid(CBaseGrid* grid) {
  if (!grid || grid == grid_) return;
  // The old grid is unlinked first. Its destructor, which may run through the reset below, then
  // finds no container and leaves the new link alone.
  if (grid_) grid_->cnt_ = nullptr;
  grid_ = grid;
  grid_->cnt_ = this;
  if (ownGrid_ && ownGrid_.get() != grid) {
    // Rows already read stay with the container's grid; show them in the new one.
    grid_->rows_ = std::move(ownGrid_->rows_);
    if (ownGrid_->IsWindow()) ownGrid_->DestroyWindow();
    ownGrid_.reset();
  }
  if (configured_) grid_->FillAll();
}

BOOL CBaseCnt::Init(ui::CWnd* placeholder) {
  if (!placeholder || !placeholder->GetParent()) return FALSE;
  EnsureGrid();
  if (grid_->IsWindow()) return FALSE;
  ui::CWnd* parent = placeholder->GetParent();
  const UINT id = placeholder->GetDlgCtrlID();
  if (placeholder->GetKind() == ui::Kind::Grid) {
    if (!grid_->SubclassDlgItem(id, parent)) return FALSE;
  } else {
    // Position, visibility and id are read before the placeholder is destroyed, because the new
    // window takes all three over.
    RECT rect;
    placeholder->GetWindowRect(&rect);
    const bool visible = placeholder->IsShown();
    placeholder->DestroyWindow();
    if (!grid_->Create(parent, id, title_, WS_CHILD | (visible ? WS_VISIBLE : 0), rect)) return FALSE;
    if (!visible) grid_->ShowWindow(SW_HIDE);
  }
  // The summary and preview windows are children of the grid's window, so when they were asked for
  // earlier they can be created just now.
  if (summary_ && !summary_->IsWindow()) summary_->Create(grid_, 1, L"", WS_CHILD | WS_VISIBLE);
  if (preview_.shown) ShowHtmlPreview(TRUE);
  return TRUE;
}

BOOL CBaseCnt::Init(ui::CWnd* parent, UINT id) {
  if (!parent) return FALSE;
  EnsureGrid();
  if (grid_->IsWindow()) return FALSE;
  if (!grid_->Create(parent, id, title_, WS_CHILD | WS_VISIBLE)) return FALSE;
  if (summary_ && !summary_->IsWindow()) summary_->Create(grid_, 1, L"", WS_CHILD | WS_VISIBLE);
  if (preview_.shown) ShowHtmlPreview(TRUE);
  return TRUE;
}

void CBaseCnt::SetSummaryGrid(BOOL summary) {
  if (!summary) {
    summary_.reset();
    return;
  }
  if (summary_) return;
  summary_ = std::make_unique<ui::CGridCtrl>();
  if (grid_ && grid_->IsWindow()) summary_->Create(grid_, 1, L"", WS_CHILD | WS_VISIBLE);
  FillSummary();
}

HRESULT CBaseCnt::SetConfig(const CBroListInfo* list, const CBroColInfo* columns, int columnCount,
                            const CBroTableInfo* tables, int tableCount, IUnknown* instance, const wchar_t* name) {
  return com::guard([&] {
    // The arguments are checked before anything is changed, so an incomplete call leaves the
    // earlier configuration as it was. A count of 0 may go with a null pointer.
    if (!list || (columnCount > 0 && !columns) || columnCount < 0 || tableCount < 0 || (tableCount > 0 && !tables))
      throw com::com_error(E_INVALIDARG, L"The grid configuration is incomplete.");
    list_ = *list;
    columns_.clear();
    formats_.clear();
    for (int i = 0; i < columnCount; ++i) {
      columns_.push_back(varimo::GridColumnDef::From(columns[i]));
      formats_.emplace_back(columns_.back().kind, columns_.back().format);
    }
    tables_.clear();
    for (int i = 0; i < tableCount; ++i) tables_.push_back(varimo::GridTableDef::From(tables[i]));
    // The row id: the column of the main key, else the first column.
    key_ = 0;
    if (!tables_.empty()) {
      const varimo::GridTableDef* main = &tables_.front();
      for (const auto& t : tables_)
        if (t.id == 0) { main = &t; break; }
      // Cuts the key text at the first space: \"l_Id DESC\" gives \"l_Id\". Without a space, find
      // returns npos and the whole text is kept. If no column has that field, the first column
      // remains the key.
      std::wstring key = main->key.substr(0, main->key.find(L' '));
      int k = ColumnIndex(key);
      if (k >= 0) key_ = k;
    }
    name_ = name ? name : L"";
    if (title_.empty() && list->lpszTitle) title_ = list->lpszTitle;
    instance_ = instance;
    // The resolver is asked just when there is an instance and no connection yet, so one given
    // through SetConnection has precedence.
    if (instance && !connection_) {
      if (auto resolve = varimo::g_resolver.load()) {
        com::ComPtr<db::Connection> c;
        LONG user = 0;
        if (resolve(instance, std::addressof(c), &user)) {
          connection_ = c;
          userId_ = user;
        }
      }
    }
    // The default layout of the records.
    layout_ = {};
    // Each column id enters the layout once, and id 0 does not enter it. ShowColumn,
    // SetColumnWidth and MoveColumn rely on each id having an entry.
    for (const auto& c : columns_)
      if (c.columnId != 0 && !layout_.Find(c.columnId))
        layout_.columns.push_back({c.columnId, c.width, c.available && c.shownByDefault});
    if (ColumnById(list->nSortColumn)) {
      layout_.sortColumn = list->nSortColumn;
      layout_.sortAscending = list->nSortAscending != 0;
    }
    // A new configuration may have another name and other columns, so the stored layout has to be
    // read and merged again at the next use.
    layoutLoaded_ = false;
    configured_ = true;
    EnsureGrid();
    ApplyLayout();
    return S_OK;
  });
}

void CBaseCnt::SetConnection(db::Connection* connection, LONG userId) {
  connection_ = connection;
  userId_ = userId;
}

db::Connection* CBaseCnt::Connection() const { return connection_.get(); }

// The pointer leads into columns_ and is good until the next SetConfig. Callers subtract
// columns_.data() from it to get the column's index.
const GridColumnDef* CBaseCnt::ColumnById(LONG id) const {
  if (id == 0) return nullptr;
  for (const auto& c : columns_)
    if (c.columnId == id) return &c;
  return nullptr;
}

int CBaseCnt::ColumnIndex(std::wstring_view field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (varimo::same_text(columns_[i].FieldName(), field)) return static_cast<int>(i);
  return -1;
}

// Without a name the condition is dropped too. Rows already shown do not change; the filter is
// applied by the next load.
void CBaseCnt::SetActiveFilter(std::wstring_view name, std::wstring_view condition) {
  activeName_ = name;
  activeSql_ = name.empty() ? std::wstring() : std::wstring(condition);
}

// The filter is set on a clone, so the recordset the caller gave keeps its own filter and
// position. Just the active filter is applied here; userWhere_ is used in SQL alone.
com::ComPtr<db::Recordset> CBaseCnt::FilteredClone() const {
  auto rs = recordset_->Clone();
  if (!activeSql_.empty()) {
    try {
      rs->Filter(com::Variant(activeSql_));
    } catch (const com::com_error&) {
      rs->Filter(com::Variant(L""));  // a condition the rows cannot take: all of them
    }
  }
  return rs;
}

std::vector<std::wstring> CBaseCnt::Conditions() const {
  if (activeSql_.empty()) return {userWhere_};
  return {userWhere_, activeSql_};
}

std::vector<std::wstring> CListCntEx::Conditions() const {
  std::vector<std::wstring> c = CListCnt::Conditions();
  if (!helper_) return c;
  std::wstring proposed;
  // Brackets keep an OR inside one condition from reaching into the next: \"a=1\" and \"b=2\"
  // become \"(a=1) AND (b=2)\". The helper's answer then replaces the whole list.
  for (const auto& s : c)
    if (!s.empty()) proposed += (proposed.empty() ? L"(" : L" AND (") + s + L")";
  return {helper_->BuildFilter(proposed)};
}

void CBaseCnt::EnsureLayout() {
  if (layoutLoaded_) return;
  // Set before the read, so the store is asked at most once per configuration, even if it has
  // nothing. ApplyLayout at the end does not lead back here.
  layoutLoaded_ = true;
  if (name_.empty() || !Connection()) return;
  auto stored = varimo::LoadGridLayout(Connection(), name_, userId_);
  if (!stored) return;
  // Stored columns that the records still have, in the stored order; the
  // records' new columns after them as the records give them.
  varimo::GridLayout merged;
  // With stored columns 3, 1, 9 and records 1, 2, 3 the merged order is 3, 1, 2: 9 has no record
  // any more and 2 is new. A column that is not available stays hidden even if it was stored as
  // shown.
  for (const auto& c : stored->columns)
    if (const auto* def = ColumnById(c.columnId))
      merged.columns.push_back({c.columnId, c.width, c.shown && def->available});
  for (const auto& c : layout_.columns)
    if (!merged.Find(c.columnId)) merged.columns.push_back(c);
  // 0 means unsorted, which is used when the stored sort column no longer exists.
  merged.sortColumn = ColumnById(stored->sortColumn) ? stored->sortColumn : 0;
  merged.sortAscending = stored->sortAscending;
  layout_ = std::move(merged);
  ApplyLayout();
}

void CBaseCnt::ApplyLayout() {
  shown_.clear();
  // Columns of the layout in its order, then those nobody addresses (id 0) in record order.
  for (const auto& l : layout_.columns) {
    if (!l.shown) continue;
    for (size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].columnId == l.columnId && columns_[i].available) {
        shown_.push_back(static_cast<int>(i));
        break;
      }
  }
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].columnId == 0 && columns_[i].available && columns_[i].shownByDefault && columns_[i].width > 0)
      shown_.push_back(static_cast<int>(i));
  // The grid and its summary have the same visible columns, so both are rebuilt whenever shown_
  // changes.
  if (grid_) grid_->FillAll();
  FillSummary();
}

void CBaseCnt::StoreLayout() {
  if (name_.empty() || !Connection()) return;
  varimo::SaveGridLayout(Connection(), name_, userId_, layout_);
}

std::wstring CBaseCnt::OrderBy() const {
  const GridColumnDef* c = ColumnById(layout_.sortColumn);
  return c ? c->OrderText(layout_.sortAscending) : std::wstring();
}

// Gives the text for the present state and does not read the stored layout. Before the first load
// the order is therefore that of the configuration.
HRESULT CBaseCnt::GetSelect(std::wstring* text) const {
  return com::guard([&] {
    if (!text) return E_POINTER;
    varimo::GridQuery q(columns_, tables_);
    *text = q.Text(Conditions(), OrderBy());
    return S_OK;
  });
}

// Appends the rows with their values in the order of columns_. A given recordset is matched by
// field name, so its fields may come in any order and extra ones are ignored; the container's own
// query is matched by position, where the count must agree.
void CBaseCnt::ReadRecordset(db::Recordset* rs, std::vector<GridRow>* rows, bool byName) const {
  auto fields = rs->Fields();
  std::vector<com::ComPtr<db::Field>> map;
  if (byName) {
    for (const auto& c : columns_) {
      db::Field* f = nullptr;
      for (LONG i = 0; i < fields->Count() && !f; ++i)
        if (varimo::same_text(fields->Item(i)->Name(), c.FieldName())) f = fields->Item(i);
      if (!f) throw com::com_error(E_INVALIDARG, L"The recordset has no field \"" + c.FieldName() + L"\".");
      map.emplace_back(f);
    }
  } else {
    if (fields->Count() != static_cast<LONG>(columns_.size()))
      throw com::com_error(E_UNEXPECTED, L"The query gave " + std::to_wstring(fields->Count()) + L" columns for " +
                                             std::to_wstring(columns_.size()) + L" column records.");
    for (LONG i = 0; i < fields->Count(); ++i) map.emplace_back(fields->Item(i));
  }
  // RecordCount can be -1 when the cursor does not know it, so it serves as a hint for the
  // reservation and not as the loop's limit.
  if (rs->RecordCount() > 0) rows->reserve(rows->size() + static_cast<size_t>(rs->RecordCount()));
  if (rs->BOF() && rs->EndOfFile()) return;
  rs->MoveFirst();
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    GridRow row;
    row.values.reserve(map.size());
    // A field object gives the value of the cursor's current row, so the fields looked up once
    // above serve for each row.
    for (auto& f : map) row.values.push_back(f->Value());
    rows->push_back(std::move(row));
  }
}

void CBaseCnt::SortInMemory() {
  const GridColumnDef* c = ColumnById(layout_.sortColumn);
  if (!c || !grid_) return;
  const size_t col = static_cast<size_t>(c - columns_.data());
  const bool asc = layout_.sortAscending;
  // A descending sort tests r > 0 instead of negating the ascending test. Equal rows then count as
  // less in neither direction, as the sort requires, and keep their order.
  std::stable_sort(grid_->rows_.begin(), grid_->rows_.end(), [&](const GridRow& a, const GridRow& b) {
    int r = varimo::compare_values(a.values[col], b.values[col]);
    return asc ? r < 0 : r > 0;
  });
}

// Reads the rows anew and carries the user's state across by id. The current row, the selection
// and the ticks are noted first, because FillAll rebuilds the cells and the rows holding the ticks
// are replaced.
void CBaseCnt::Load() {
  if (!configured_ || columns_.empty()) throw com::com_error(E_UNEXPECTED, L"The grid is not configured.");
  EnsureGrid();
  if (!recordset_ && !Connection())
    throw com::com_error(E_UNEXPECTED, L"The grid has no connection to read its rows from.");
  // Must come before the query is built, since the stored layout may change the sort column used
  // for ORDER BY.
  EnsureLayout();
  // What to keep: the current row and the chosen rows, by id.
  std::wstring current;
  std::unordered_set<std::wstring> chosen, ticked;
  {
    com::Variant id;
    if (grid_->GetID(&id)) current = varimo::id_key(id);
    for (int r : grid_->GetSelectedRows()) {
      com::Variant v;
      if (grid_->GetIdFromRow(r, &v)) chosen.insert(varimo::id_key(v));
    }
    for (int r = 0; r < grid_->GetDataRowCount(); ++r)
      if (grid_->rows_[r].checked) {
        com::Variant v;
        if (grid_->GetIdFromRow(r, &v)) ticked.insert(varimo::id_key(v));
      }
  }
  std::vector<GridRow> rows;
  if (recordset_) {
    sql_.clear();
    auto rs = FilteredClone();
    ReadRecordset(rs.get(), &rows, true);
  } else {
    varimo::GridQuery q(columns_, tables_);
    sql_ = q.Text(Conditions(), OrderBy());
    auto rs = Connection()->Execute(sql_);
    if (rs) ReadRecordset(rs.get(), &rows, false);
  }
  // The old rows are replaced after the read has succeeded, so a failing query leaves the grid
  // with the rows it had.
  grid_->rows_ = std::move(rows);
  // Rows from SQL come back already ordered; rows from a recordset have to be sorted here.
  if (recordset_) SortInMemory();
  int currentRow = -1;
  if (!current.empty() || !chosen.empty() || !ticked.empty()) {
    for (int r = 0; r < grid_->GetDataRowCount(); ++r) {
      std::wstring key = varimo::id_key(grid_->rows_[r].values[key_]);
      if (key.empty()) continue;
      if (key == current) currentRow = r;
      // Ticks are restored before FillAll because the leading cells are drawn from them.
      if (ticked.count(key)) grid_->rows_[r].checked = true;
    }
  }
  grid_->FillAll();
  // SetCurrentRow clears the selection, so it has to run before the chosen rows are selected
  // again. It also reports the row change, which is why the call at the end is limited to the case
  // without a current row.
  if (currentRow >= 0) grid_->SetCurrentRow(currentRow);
  if (!chosen.empty()) {
    for (int r = 0; r < grid_->GetDataRowCount(); ++r)
      if (chosen.count(varimo::id_key(grid_->rows_[r].values[key_]))) grid_->SelectRow(r, true);
  }
  Recount();
  // The row's data may have changed even when it is the same row.
  if (currentRow < 0) CurrentRowChanged();
}

HRESULT CBaseCnt::Refresh() {
  return com::guard([&] {
    Load();
    return S_OK;
  });
}

// With a null recordset the container reads through its connection from the next load on; the rows
// shown stay until then.
HRESULT CBaseCnt::SetMainRecordset(db::Recordset* recordset) {
  return com::guard([&] {
    recordset_ = recordset;
    if (configured_ && recordset_) Load();
    return S_OK;
  });
}

// Reads one row by id under the same conditions as a load. False means that the row is missing or
// does not meet them, and Post then removes it from the grid.
bool CBaseCnt::FetchRow(const VARIANT& id, GridRow* row) {
  std::vector<GridRow> rows;
  if (recordset_) {
    auto rs = FilteredClone();
    const std::wstring key = varimo::id_key(id);
    auto field = rs->Fields()->Item(columns_[key_].FieldName());
    if (rs->BOF() && rs->EndOfFile()) return false;
    rs->MoveFirst();
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      if (varimo::id_key(field->Value()) != key) continue;
      GridRow r;
      for (const auto& c : columns_) r.values.push_back(rs->Fields()->Item(c.FieldName())->Value());
      *row = std::move(r);
      return true;
    }
    return false;
  }
  if (!Connection()) throw com::com_error(E_UNEXPECTED, L"The grid has no connection to read its rows from.");
  varimo::GridQuery q(columns_, tables_);
  // The id is passed as a parameter after references have been resolved, so the query gets the
  // plain value.
  auto rs = Connection()->Execute(q.RowText(Conditions()), {com::Variant(varimo::deref(id))});
  if (rs) ReadRecordset(rs.get(), &rows, false);
  if (rows.empty()) return false;
  *row = std::move(rows.front());
  return true;
}

// Keeps one entry per column record. An entry without a value means that the column is not summed
// or that its sum overflowed; the column's sum flag tells the two apart.
void CBaseCnt::Recount() {
  sums_.assign(columns_.size(), std::nullopt);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (!columns_[c].sum) continue;
    CY sum{};
    bool ok = true;
    if (grid_)
      for (const auto& r : grid_->rows_)
        if (!(ok = varimo::add_to(&sum, r.values[c]))) break;
    if (ok) sums_[c] = sum;
  }
  FillSummary();
}

void CBaseCnt::FillSummary() {
  if (!summary_) return;
  summary_->DeleteAllRows();
  while (summary_->GetColumnCount() > 0) summary_->DeleteColumn(summary_->GetColumnCount() - 1);
  const int lead = grid_ ? grid_->LeadingColumns() : 0;
  // Empty columns stand in for the grid's leading ones, so that the sums line up with their
  // columns.
  for (int i = 0; i < lead; ++i) summary_->InsertColumn(L"", 20);
  for (int c : shown_) summary_->InsertColumn(columns_[c].Title(), columns_[c].width);
  summary_->InsertRow();
  int col = lead;
  for (int c : shown_) {
    // Before the first Recount sums_ is still shorter than the columns and the cell stays blank. A
    // sum that overflowed shows as # instead.
    if (columns_[c].sum && c < static_cast<int>(sums_.size())) {
      if (sums_[c]) summary_->SetValue(0, col, com::Variant(formats_[c].Format(com::Variant(*sums_[c]))));
      else summary_->SetValue(0, col, com::Variant(L"#"));
    }
    ++col;
  }
}

HRESULT CBaseCnt::GetSummaryValue(LONG columnId, CY* sum) const {
  if (!sum) return E_POINTER;
  const GridColumnDef* c = ColumnById(columnId);
  if (!c || !c->sum) return com::set_error_info(E_INVALIDARG, L"The column is not summed.", IID_NULL);
  const size_t i = static_cast<size_t>(c - columns_.data());
  // No count has been made yet. This is reported as a sum of 0 and not as an error.
  if (i >= sums_.size()) {
    sum->int64 = 0;
    return S_OK;
  }
  if (!sums_[i]) return com::set_error_info(DISP_E_OVERFLOW, L"The sum does not fit the currency.", IID_NULL);
  *sum = *sums_[i];
  return S_OK;
}

HRESULT CBaseCnt::GetSelectedRowIDs(std::vector<LONG>& ids) const {
  ids.clear();
  if (!grid_) return S_OK;
  for (int r : grid_->GetSelectedRows()) {
    com::Variant v;
    if (!grid_->GetIdFromRow(r, &v)) continue;
    // Ids that are not 32-bit integers, such as texts, are left out, so the result can be shorter
    // than the selection.
    if (auto n = varimo::id_long(v)) ids.push_back(*n);
  }
  return S_OK;
}

HRESULT CBaseCnt::SelectRowsFromIDs(std::span<const LONG> ids) {
  if (!grid_) return S_FALSE;
  std::unordered_map<LONG, size_t> order;
  // emplace keeps the first position of an id that is listed twice.
  for (size_t i = 0; i < ids.size(); ++i) order.emplace(ids[i], i);
  grid_->ClearSelection();
  int first = -1;
  size_t firstOrder = SIZE_MAX;
  for (int r = 0; r < grid_->GetDataRowCount(); ++r) {
    auto n = varimo::id_long(grid_->rows_[r].values[key_]);
    if (!n) continue;
    auto it = order.find(*n);
    if (it == order.end()) continue;
    grid_->SelectRow(r, true);
    // The row whose id comes first in ids becomes current, not the topmost one: with ids 7, 3 and
    // these in rows 4 and 0, both are selected and row 4 is current.
    if (it->second < firstOrder) { firstOrder = it->second; first = r; }
  }
  if (first < 0) return S_FALSE;
  int row = 0, col = 0;
  if (!grid_->GetCurrentCell(&row, &col)) col = 0;
  // Sets the cell directly, because SetCurrentRow would clear the selection just made.
  grid_->SetCurrentCell(first, std::max(col, 0));
  return S_OK;
}

BOOL CBaseCnt::GetValueFromCurrentRow(std::wstring_view field, VARIANT* value) const {
  return grid_ && grid_->GetCurrentRowValue(field, value);
}

HRESULT CBaseCnt::SortByColumn(LONG columnId, bool ascending) {
  return com::guard([&] {
    if (!ColumnById(columnId)) throw com::com_error(E_INVALIDARG, L"The grid has no column " + std::to_wstring(columnId) + L".");
    EnsureLayout();
    const LONG wasColumn = layout_.sortColumn;
    const bool wasAscending = layout_.sortAscending;
    layout_.sortColumn = columnId;
    layout_.sortAscending = ascending;
    if (recordset_) {
      // The current row's id before the rows move.
      com::Variant id;
      // The row is remembered by id because its number changes with the sort.
      const bool had = grid_ && grid_->GetID(&id);
      SortInMemory();
      if (grid_) {
        grid_->FillAll();
        if (had) grid_->SetCurrentRow(grid_->FindRow(id));
      }
    } else if (Connection()) {
      try {
        Load();
      } catch (...) {
        // If the reload fails, the old order is put back, so the layout goes on describing the
        // rows shown, and neither the store nor the change event is reached.
        layout_.sortColumn = wasColumn;
        layout_.sortAscending = wasAscending;
        throw;
      }
    }
    StoreLayout();
    OnOx2SortChanged();
    return S_OK;
  });
}

HRESULT CBaseCnt::ShowColumn(LONG columnId, bool show) {
  return com::guard([&] {
    const GridColumnDef* def = ColumnById(columnId);
    if (!def) throw com::com_error(E_INVALIDARG, L"The grid has no column " + std::to_wstring(columnId) + L".");
    if (show && !def->available)
      throw com::com_error(E_ACCESSDENIED, L"The column \"" + def->caption + L"\" cannot be shown.");
    EnsureLayout();
    // Find has an entry here: SetConfig and EnsureLayout give each column with an id a place in
    // the layout. The rows already hold the values of hidden columns, so ApplyLayout is enough and
    // nothing is read again.
    layout_.Find(columnId)->shown = show;
    ApplyLayout();
    StoreLayout();
    return S_OK;
  });
}

HRESULT CBaseCnt::SetColumnWidth(LONG columnId, LONG width) {
  return com::guard([&] {
    if (!ColumnById(columnId) || width < 0)
      throw com::com_error(E_INVALIDARG, L"The grid has no column " + std::to_wstring(columnId) + L" or the width is negative.");
    EnsureLayout();
    layout_.Find(columnId)->width = width;
    ApplyLayout();
    StoreLayout();
    return S_OK;
  });
}

HRESULT CBaseCnt::MoveColumn(LONG columnId, int position) {
  return com::guard([&] {
    if (!ColumnById(columnId)) throw com::com_error(E_INVALIDARG, L"The grid has no column " + std::to_wstring(columnId) + L".");
    EnsureLayout();
    auto& cols = layout_.columns;
    auto it = std::find_if(cols.begin(), cols.end(), [&](const auto& c) { return c.columnId == columnId; });
    // Copied before the erase, which invalidates the iterator.
    varimo::GridLayoutColumn moved = *it;
    cols.erase(it);
    // The position counts layout entries, hidden ones included, once the column has been taken
    // out. Moving A to 2 in A, B, C, D gives B, C, A, D; a position of 99 is cut to 3, the end.
    position = std::clamp(position, 0, static_cast<int>(cols.size()));
    cols.insert(cols.begin() + position, moved);
    ApplyLayout();
    StoreLayout();
    return S_OK;
  });
}

// Makes copies of the caller's texts, so that its table need not live on. The table ends at the
// first entry whose lpszQuery is null.
void CBaseCnt::CopyFind(FindTable& table, const varimo::GridFindParam* params) {
  table.params.clear();
  table.texts.clear();
  if (!params) return;
  size_t n = 0;
  while (params[n].lpszQuery) ++n;
  // Six texts are kept per entry. If the vector grew, its strings would move and the pointers
  // already handed out for short ones would dangle.
  table.texts.reserve(n * 6);  // no reallocation: the params point into it
  auto keep = [&](const wchar_t* s) -> const wchar_t* {
    table.texts.emplace_back(s ? s : L"");
    return table.texts.back().c_str();
  };
  for (size_t i = 0; i < n; ++i) {
    const auto& p = params[i];
    table.params.push_back({keep(p.lpszQuery), keep(p.lpszCondition), keep(p.lpszCaption), keep(p.lpszHint),
                            keep(p.lpszOption1), keep(p.lpszOption2)});
  }
}

void CBaseCnt::SetFindParameters(const varimo::GridFindParam* params) { CopyFind(find_, params); }
void CBaseCnt::SetSelectParameters(const varimo::GridFindParam* params) { CopyFind(select_, params); }

// Collects the matching ids from the database, then looks for them among the loaded rows. A match
// that is not loaded does not count, and S_FALSE is returned when none is.
HRESULT CBaseCnt::Find(const std::vector<varimo::GridFindParam>& params, int mode, std::wstring_view typed,
                       bool select) {
  return com::guard([&] {
    if (mode < 0 || mode >= static_cast<int>(params.size()))
      throw com::com_error(E_INVALIDARG, L"The grid has no find mode " + std::to_wstring(mode) + L".");
    if (!Connection()) throw com::com_error(E_UNEXPECTED, L"The grid has no connection to search in.");
    EnsureGrid();
    varimo::BoundQuery q = varimo::BuildFindQuery(params[mode], typed);
    auto rs = Connection()->Execute(q.text, q.params);
    std::unordered_set<std::wstring> found;
    if (rs && !(rs->BOF() && rs->EndOfFile())) {
      auto f = rs->Fields()->Item(LONG{0});
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) found.insert(varimo::id_key(f->Value()));
    }
    std::vector<int> rows;
    for (int r = 0; r < grid_->GetDataRowCount(); ++r)
      if (found.count(varimo::id_key(grid_->rows_[r].values[key_]))) rows.push_back(r);
    if (rows.empty()) return S_FALSE;
    if (select) {
      // The first match becomes current before the others are selected, since SetCurrentRow clears
      // the selection.
      grid_->SetCurrentRow(rows.front());
      for (int r : rows) grid_->SelectRow(r, true);
    } else {
      const int cur = grid_->GetCurrentRow();
      // Goes to the first match after the current row and wraps round at the end: with matches 2,
      // 5, 9, row 5 leads to 9 and row 9 or no current row to 2. rows is in ascending order, as
      // upper_bound needs.
      auto next = std::upper_bound(rows.begin(), rows.end(), cur);
      grid_->SetCurrentRow(next == rows.end() ? rows.front() : *next);
    }
    return S_OK;
  });
}

HRESULT CBaseCnt::FindRows(int mode, std::wstring_view typed) { return Find(find_.params, mode, typed, false); }
HRESULT CBaseCnt::SelectRows(int mode, std::wstring_view typed) {
  return Find(select_.params, mode, typed, true);
}

HRESULT CBaseCnt::SetColumnDisplay(int column, std::wstring_view format, std::wstring_view control) {
  if (column < 0 || column >= static_cast<int>(columns_.size()))
    return com::set_error_info(E_INVALIDARG, L"The grid has no column record " + std::to_wstring(column) + L".", IID_NULL);
  return com::guard([&] {
    GridColumnDef& def = columns_[column];
    def.format = format;
    def.control = control;
    // The formatter was made from the old format, so it has to be replaced along with it. The rows
    // hold raw values and can be redrawn without being read again.
    formats_[column] = varimo::GridCellFormat(def.kind, def.format);
    if (configured_ && grid_) {
      for (int r = 0; r < grid_->GetDataRowCount(); ++r) grid_->FillRow(r);
      FillSummary();
    }
    return S_OK;
  });
}

HRESULT CBaseCnt::SetColumnCaption(LONG columnId, std::wstring_view caption, std::wstring_view header) {
  const GridColumnDef* found = ColumnById(columnId);
  if (!found)
    return com::set_error_info(E_INVALIDARG, L"The grid has no column " + std::to_wstring(columnId) + L".", IID_NULL);
  return com::guard([&] {
    const int index = static_cast<int>(found - columns_.data());
    GridColumnDef& def = columns_[index];
    def.caption = caption;
    def.header = header;
    if (grid_)
      for (size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i] != index) continue;
        const int col = grid_->LeadingColumns() + static_cast<int>(i);
        if (const ui::GridColumn* gc = grid_->GetColumn(col)) {
          // Starts from the present column, so its other properties stay and just the title
          // changes. The cells are not rebuilt.
          ui::GridColumn changed = *gc;
          changed.title = def.Title();
          grid_->SetColumn(col, changed);
        }
      }
    return S_OK;
  });
}

// ---------------------------------------------------------------- edit container

HRESULT CEditCnt::SetDataSet(IPtxDataSet* dataSet, LONG n, const VARIANT&) {
  return com::guard([&] {
    if (!dataSet) throw com::com_error(E_POINTER, L"No data set was given to the grid.");
    com::ComPtr<IUnknown> unk;
    com::throw_if_failed(dataSet->GetRecordset(n, unk.put()));
    auto rs = unk ? unk.query<db::Recordset>() : com::ComPtr<db::Recordset>();
    if (!rs) throw com::com_error(E_NOINTERFACE, L"Data set " + std::to_wstring(n) + L" is no recordset.");
    // The data set is remembered after it has given a recordset, so a failed call leaves the
    // earlier one in use.
    dataSet_ = dataSet;
    dataSetIndex_ = n;
    return SetMainRecordset(rs.get());
  });
}

HRESULT CEditCnt::AddRow() {
  return com::guard([&] {
    if (!dataSet_) throw com::com_error(E_UNEXPECTED, L"The grid edits no data set.");
    com::Variant id;
    com::throw_if_failed(dataSet_->AddChildRowWithId(dataSetIndex_, &id));
    com::throw_if_failed(Refresh());
    // The new row is found again by the id the data set gave it. If the active filter hides it,
    // FindRow gives -1 and the grid is left without a current row.
    if (CBaseGrid* g = GetGrid()) g->SetCurrentRow(g->FindRow(id));
    return S_OK;
  });
}

// ---------------------------------------------------------------- HTML preview

void CBaseCnt::SetHtmlPreviewCallback(CGridHtmlPreviewCallback* callback) {
  preview_.callback = callback;
  if (preview_.shown) UpdateHtmlPreview();
}

// The wish is remembered even when no window exists yet; Init calls this again once the grid has
// one. Hiding keeps the control, so it can be shown again.
void CBaseCnt::ShowHtmlPreview(BOOL show) {
  preview_.shown = show != FALSE;
  if (!preview_.shown) {
    if (preview_.ctrl && preview_.ctrl->IsWindow()) preview_.ctrl->ShowWindow(SW_HIDE);
    return;
  }
  if (!preview_.ctrl) preview_.ctrl = std::make_unique<ui::CStatic>();
  if (!preview_.ctrl->IsWindow() && grid_ && grid_->IsWindow()) preview_.ctrl->Create(grid_, 2, L"", WS_CHILD);
  if (preview_.ctrl->IsWindow()) preview_.ctrl->ShowWindow(SW_SHOW);
  UpdateHtmlPreview();
}

// The preview is brought up to date before the event, so a handler already finds the new row's
// text.
void CBaseCnt::CurrentRowChanged() {
  if (preview_.shown) UpdateHtmlPreview();
  OnOx2RowChanged();
}

std::wstring CBaseCnt::GetContextMenuElement(int index) const {
  return index >= 0 && index < GetContextMenuElementCount() ? menuElements_[static_cast<size_t>(index)]
                                                            : std::wstring();
}

// Differs from SetMainRecordset in that the reload is the caller's choice. Without it the grid
// goes on showing the rows of the former recordset.
HRESULT CBaseCnt::ReplaceMainRecordset(db::Recordset* recordset, BOOL refresh) {
  return com::guard([&] {
    recordset_ = recordset;
    if (refresh && configured_ && recordset_) Load();
    return S_OK;
  });
}

void CBaseCnt::ShowPreviewText() {
  if (preview_.ctrl && preview_.ctrl->IsWindow()) preview_.ctrl->SetWindowText(preview_.text);
}

// The old text is cleared first and the control is written to on both outcomes, so the preview of
// another row cannot stay on screen. S_FALSE means that there is no preview.
HRESULT CBaseCnt::UpdateHtmlPreview() {
  preview_.text.clear();
  preview_.kind.clear();
  HRESULT hr = S_FALSE;
  if (preview_.callback && grid_ && grid_->GetCurrentRow() >= 0) {
    com::Variant document, kind;
    BOOL got = FALSE;
    try {
      got = preview_.callback->GetPreview(this, &document, &kind);
    } catch (const com::com_error&) {
      got = FALSE;  // a callback that lets its failure through has no preview
    }
    if (got) {
      // The callback may answer with a text or with an XML node, whose markup is then used. Any
      // other type counts as no preview, and the kind is left empty.
      const VARIANT& d = varimo::deref(document);
      if (d.vt == VT_BSTR) {
        preview_.text.assign(d.bstrVal ? d.bstrVal : L"", d.bstrVal ? SysStringLen(d.bstrVal) : 0);
        hr = S_OK;
      } else if ((d.vt == VT_DISPATCH || d.vt == VT_UNKNOWN) && d.punkVal) {
        com::ComPtr<IXMLDOMNode> node;
        com::Bstr xml;
        if (SUCCEEDED(d.punkVal->QueryInterface(iid_of<IXMLDOMNode>(), node.put_void())) && node &&
            SUCCEEDED(node->get_xml(xml.put()))) {
          preview_.text = xml.str();
          hr = S_OK;
        }
      }
      if (hr == S_OK) preview_.kind = kind;
    }
  }
  ShowPreviewText();
  return hr;
}

// ---------------------------------------------------------------- CChoiceCnt

void CChoiceCnt::SelectAll() {
  if (auto* g = GetChoiceGrid()) g->CheckAll(true);
}

HRESULT CChoiceCnt::GetSelectedRowIDs(std::vector<LONG>& ids) const {
  ids.clear();
  auto* g = GetChoiceGrid();
  if (!g) return S_OK;
  // In a choice grid the ticked rows are the selection; highlighted rows are not looked at.
  for (int r : g->GetCheckedRows()) {
    com::Variant v;
    if (!g->GetIdFromRow(r, &v)) continue;
    if (auto n = varimo::id_long(v)) ids.push_back(*n);
  }
  return S_OK;
}

HRESULT CChoiceCnt::SelectRowsFromIDs(std::span<const LONG> ids) {
  auto* g = GetChoiceGrid();
  if (!g) return S_FALSE;
  std::unordered_set<LONG> want(ids.begin(), ids.end());
  bool any = false;
  for (int r = 0; r < g->GetDataRowCount(); ++r) {
    com::Variant v;
    auto n = g->GetIdFromRow(r, &v) ? varimo::id_long(v) : std::nullopt;
    // Rows that are not listed are unticked, so afterwards the ticks match ids among the loaded
    // rows. A row without an integer id is unticked as well.
    bool on = n && want.count(*n);
    g->SetCheck(r, on);
    any = any || on;
  }
  return any ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------- layout storage

namespace varimo {

// Reads the layout stored for one grid name and one user. No row, or a value that is not a byte
// array, gives no layout, and the caller keeps its default.
std::optional<GridLayout> LoadGridLayout(db::Connection* connection, std::wstring_view name, LONG userId) {
  if (!connection) throw com::com_error(E_POINTER, L"No connection.");
  auto rs = connection->Execute(
      L"SELECT vwcg_ViewData FROM vwcg_Konfiguracja WHERE vwcg_Section = ? AND vwcg_User = ?",
      {com::Variant(name), com::Variant(int32_t{userId})});
  if (!rs || (rs->BOF() && rs->EndOfFile())) return std::nullopt;
  rs->MoveFirst();
  com::Variant v = rs->Fields()->Item(LONG{0})->Value();
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return std::nullopt;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(v.parray, &data))) return std::nullopt;
  // Array bounds are inclusive, so the size is hi - lo + 1: bounds 0 and 9 mean 10 bytes. The
  // starting values 0 and -1 give a size of 0.
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  auto layout = GridLayout::Load(std::span(static_cast<const uint8_t*>(data), static_cast<size_t>(hi - lo + 1)));
  SafeArrayUnaccessData(v.parray);
  return layout;
}

void SaveGridLayout(db::Connection* connection, std::wstring_view name, LONG userId, const GridLayout& layout) {
  if (!connection) throw com::com_error(E_POINTER, L"No connection.");
  auto bytes = layout.Save();
  com::Variant blob;
  blob.vt = VT_ARRAY | VT_UI1;
  blob.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!blob.parray) throw com::com_error(E_OUTOFMEMORY);
  void* data = nullptr;
  com::throw_if_failed(SafeArrayAccessData(blob.parray, &data));
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
  SafeArrayUnaccessData(blob.parray);
  LONG affected = 0;
  connection->Execute(L"UPDATE vwcg_Konfiguracja SET vwcg_ViewData = ? WHERE vwcg_Section = ? AND vwcg_User = ?",
                      {blob, com::Variant(name), com::Variant(int32_t{userId})}, &affected, static_cast<LONG>(db::adCmdText) | db::adExecuteNoRecords);
  // The update is tried first and its count of affected rows tells whether an entry exists. Just
  // when it is 0 is a new one inserted.
  if (affected == 0)
    connection->Execute(L"INSERT INTO vwcg_Konfiguracja (vwcg_Section, vwcg_User, vwcg_ViewData) VALUES (?, ?, ?)",
                        {com::Variant(name), com::Variant(int32_t{userId}), blob}, nullptr,
                        static_cast<LONG>(db::adCmdText) | db::adExecuteNoRecords);
}

}  // namespace varimo
