/*
 * Shows a field's recordset in a grid inside a field dialog and keeps the grid, the field's rows
 * and the stored column layout in step. SetField and SetElement bind the dialog to a field and a
 * row object; LoadValue then derives the columns from the recordset, lays the stored layout and
 * the cell kinds over them and places the container. The editable grid's SaveValue commits pending
 * edits and then writes a changed layout into the field's definition row. The sub-row dialogs add
 * a grid part for adding, editing and deleting sub-rows, which needs the field, events, handler
 * and read-only state handed over again whenever the dialog is rebound.
 */
#include "base/customtabs/grideditors.h"

#include <algorithm>

#include "base/customtabs/definition.h"
#include "base/customtabs/userdate.h"
#include "host/itf/instance.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "varimo/grid_format.h"
#include "varimo/rtinstance.h"

namespace {

// True only if the host instance exists and answers the query with success and a non-null pointer.
// The interface is released on return, since only the answer matters.
bool GridHostRoutesKeys() {
  auto instance = CRtInstance::GetInstance();
  if (!instance) return false;
  com::ComPtr<IUnknown> routing;
  return SUCCEEDED(instance->QueryInterface(IID_IHostKeyRouting, routing.put_void())) && routing;
}

// Narrows the view from both ends and copies just what remains, so " 12.5 " gives "12.5" and text
// of blanks alone gives an empty string.
std::wstring TrimmedText(std::wstring_view text) {
  while (!text.empty() && iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && iswspace(text.back())) text.remove_suffix(1);
  return std::wstring(text);
}

// The field types whose sub-row columns have a cell.
bool HasCell(LONG type) {
  // A type that falls to the default, such as kFieldGrid, has its column hidden by the sub-row
  // CustomizeColumnInfo, so a new field type needs an entry here before its column can appear.
  switch (type) {
    case kFieldText:
    case kFieldInt:
    case kFieldCurrency:
    case kFieldDate:
    case kFieldSelect:
    case kFieldCheck:
    case kFieldNavutoKh:
    case kFieldNavutoTw:
    case kFieldNavutoPk:
    case kFieldNavutoPr:
    case kFieldNavutoDok:
    case kFieldSlownik:
    case kFieldPersonel:
      return true;
    default:
      return false;
  }
}

// The name of the recordset's field of a column record (its id counts the
// fields from 1); empty when there is none.
std::wstring FieldNameOf(db::Recordset* rows, const CBroColInfo& column) {
  if (!rows) return {};
  auto fields = rows->Fields();
  // Id 1 is field 0. Id 0 becomes -1 and is refused below, as is an id past the last field, so
  // Item is not asked for a field out of range.
  const LONG index = column.nColumnId - 1;
  if (index < 0 || index >= fields->Count()) return {};
  return fields->Item(index)->Name();
}

}  // namespace

// One object serves every call. LoadValue passes its address to SetConfig, and static storage
// keeps that address valid however long a container holds on to it.
const CBroListInfo& FieldGridListInfo() {
  static const CBroListInfo info{0,  1, 0, 0, 1, 1, 1, 0, 1, 0, 1, kFieldGridRowHeight, 18, 15,
                                 L"FieldGrid", 0xFF000000, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, {}};
  return info;
}

// ---------------------------------------------------------------- container

template <class Cnt>
void CFactoryObjectGridCnt<Cnt>::TellDefinition() {
  CFactoryObjectDefinition* definition = field_ ? field_->GetDefinition() : nullptr;
  if (!definition) return;
  com::ComPtr<IFactoryObjectData> data;
  // A missing row object, or one without the data interface, leaves data null; the definition is
  // notified all the same.
  if (row_) row_->QueryInterface(IID_IFactoryObjectData, data.put_void());
  try {
    definition->NotifyEvent(data.get(), 64);
  } catch (const com::com_error&) {
    // A field that cannot follow the row keeps what it shows.
  }
}

// The member is defined here and not in a header, so each container type it is used with needs its
// own instantiation line.
template class CFactoryObjectGridCnt<CListCnt>;
template class CFactoryObjectGridCnt<CEditCnt>;

// ---------------------------------------------------------------- edit grid

BOOL CFactoryObjectEditGrid::OnStartEditing(int row, LONG columnId) {
  // The grid-wide switch is asked first, so no cell opens for editing in a read-only grid whatever
  // the base class would allow.
  if (read_only_) return FALSE;
  return CEditGrid::OnStartEditing(row, columnId);
}

// Turns text typed into a date-edit column into a date number before the general check. If the
// text parses and the container has rows, the number becomes the validated value and is checked
// instead of the text; otherwise the original value goes to CheckCell. A com_error raised on the
// way counts as an invalid cell.
BOOL CFactoryObjectEditGrid::OnValidateCell(int row, LONG columnId, const VARIANT& value) {
  try {
    CGridLocker lock(this);
    CBaseCnt* cnt = GetContainer();
    const varimo::GridColumnDef* def = cnt ? cnt->ColumnById(columnId) : nullptr;
    if (def && def->kind == bftDateEdit) {
      std::wstring text;
      // The text of the current cell wins over the passed value. SysStringLen gives the stored
      // length, so a BSTR is not cut at an embedded null character.
      if (GetCurrentCellText()) text = *GetCurrentCellText();
      else if (value.vt == VT_BSTR && value.bstrVal) text = std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
      DATE date = 0;
      db::Recordset* rows = cnt->GetMainRecordset();
      if (ParseUserDateTime(TrimmedText(text), &date) && rows && rows->RecordCount() > 0) {
        com::Variant parsed;
        // The date travels as a plain double, not as VT_DATE. A DATE counts days from 30 December
        // 1899, so noon on 1 January 1900 is 2.5. Being no string, it also passes by the text test
        // in CheckCell and goes straight to the base class.
        parsed.vt = VT_R8;
        parsed.dblVal = date;
        SetValidatedValue(parsed);
        return CheckCell(row, columnId, parsed);
      }
    }
    return CheckCell(row, columnId, value);
  } catch (const com::com_error&) {
    return FALSE;
  }
}

// Refuses text in either kind of date column that Automation cannot convert to a date, and leaves
// every other decision to the base class. Blank text is not tested here, so whether a date may be
// emptied is the base class's choice.
BOOL CFactoryObjectEditGrid::CheckCell(int row, LONG columnId, const VARIANT& value) {
  CBaseCnt* cnt = GetContainer();
  const varimo::GridColumnDef* def = cnt ? cnt->ColumnById(columnId) : nullptr;
  if (def && (def->kind == bftDateEdit || def->kind == bftDate) && value.vt == VT_BSTR) {
    const std::wstring text = TrimmedText(value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"");
    if (!text.empty()) {
      com::Variant date;
      const com::Variant typed{text};
      // The conversion is only a test: its result is dropped and the base class receives the
      // original value.
      if (FAILED(VariantChangeType(&date, &typed, 0, VT_DATE))) return FALSE;
    }
  }
  return CEditGrid::OnValidateCell(row, columnId, value);
}

// ---------------------------------------------------------------- grid editors

template <class Cnt>
CFactoryObjectFieldGridBaseDlg<Cnt>::CFactoryObjectFieldGridBaseDlg(const wchar_t* templateName)
    : CFactoryObjectFieldBaseDlg(templateName) {
  // The constexpr test removes the call for containers not derived from CListCnt, so they need no
  // SetUseTimer member.
  if constexpr (std::is_base_of_v<CListCnt, Cnt>) container_.SetUseTimer(false);
  // The grid stays usable on a read-only page.
  AddCtrlNoDisable(IDC_FIELD_VALUE);
  MapCommandRange(ID_GRID_CONTEXT_FIRST, ID_GRID_CONTEXT_LAST, [this](UINT id) { OnContextCommand(id); });
  MapMessage(WM_FIELD_GRID_REPAINT, [this](WPARAM, LPARAM) -> LRESULT { return Repaint(); });
}

template <class Cnt>
CFactoryObjectFieldGridBaseDlg<Cnt>::~CFactoryObjectFieldGridBaseDlg() = default;

// Column records hold bare character pointers, so a text built on the fly is parked in texts_ and
// the record points into it. The entry must stay in place and unchanged as long as a record uses
// it.
template <class Cnt>
const wchar_t* CFactoryObjectFieldGridBaseDlg<Cnt>::Keep(std::wstring text) {
  texts_.push_back(std::move(text));
  return texts_.back().c_str();
}

// grid_field_ is the same object seen through the grid interface. It is null for a field that is
// no grid, which is why the methods using it test it first.
template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::SetField(IFactoryObjectField* field) {
  CFactoryObjectFieldBaseDlg::SetField(field);
  grid_field_ = dynamic_cast<IFactoryObjectFieldGrid*>(field);
  container_.SetGridField(field);
}

template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::SetElement(IUnknown* rowObject) {
  CFactoryObjectFieldBaseDlg::SetElement(rowObject);
  container_.SetRowObject(rowObject);
  if (!grid_field_) return;
  // The rows of the record (a sub-type grid's: its sub-rows); outside a
  // record's tab only rows nobody opened yet are opened for the row object.
  if (rowObject && (Mode() == 3 || !grid_field_->GetRecordset())) GetField()->AttachMainObject(rowObject, nullptr);
  if (Mode() != 3) return;
  if (auto data = RowData()) {
    // Asked only after AttachMainObject, because attaching opens the rows; earlier, the data
    // object would get the previous recordset or none. The record and the grid then share one
    // recordset, registered under the field's name.
    com::ComPtr<db::Recordset> rows = grid_field_->GetRecordset();
    com::throw_if_failed(data->SetGridRecordset(com::Bstr(GetField()->GetName()), rows.get()));
  }
}

// The definition's text 4 goes into the key only while a row object is set; otherwise the first
// part stays empty, so the same field has different keys with and without a row.
template <class Cnt>
std::wstring CFactoryObjectFieldGridBaseDlg<Cnt>::GetConfigKey() const {
  const CFactoryObjectDefinition* definition = GetField() ? GetField()->GetDefinition() : nullptr;
  const std::wstring first = GetElement() && definition ? definition->GetText(4) : std::wstring();
  std::wstring key;
  GridConfigKey(first, grid_field_ ? grid_field_->GetGridConfig() : std::wstring(), key);
  return key;
}

template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::CustomizeColumns(std::vector<CBroColInfo>& columns, CMapCustGridCfg&) {
  for (auto& c : columns) CustomizeColumnInfo(c);
}

// Chooses the cell of one column: a date becomes an editable date, and a text column over a
// Boolean field gets the Boolean cell. Other columns keep what the configuration gave them.
template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::CustomizeColumnInfo(CBroColInfo& column) {
  if (column.nKind != bftText) {
    if (column.nKind == bftDate) column.nKind = bftDateEdit;
    return;
  }
  com::ComPtr<db::Recordset> rows = grid_field_ ? grid_field_->GetRecordset() : nullptr;
  if (!rows) return;
  auto fields = rows->Fields();
  // A Boolean field can arrive as a text column, and only the type of the recordset's field tells
  // it apart. Column ids count from 1 and fields from 0; an id without a field keeps its text
  // cell.
  const LONG index = column.nColumnId - 1;
  if (index < 0 || index >= fields->Count() || fields->Item(index)->Type() != db::adBoolean) return;
  column.nKind = GetBoolColumnKind();
  column.lpszFormat = GetBoolChoiceList();
  column.lpszControl = GetBoolCellParams();
  column.nControlId = GetBoolCellControl();
  column.nAlign = 1;
}

// Fills the grid once; further calls return at once. The loaded flag is set as the last step, so a
// failure anywhere, missing rows included, leaves the dialog unloaded.
template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::LoadValue() {
  if (IsLoaded() || !grid_field_) return;
  try {
    com::ComPtr<db::Recordset> rows = grid_field_->GetRecordset();
    if (!rows) com::throw_error(E_POINTER, L"The grid field has no rows.");
    CMapCustGridCfg& config = *container_.GetCustGridCfg();
    // Has to come before ApplyGridLayout: layout streams that were never read leave the
    // configuration as it stands, and these defaults are then the columns shown.
    com::throw_if_failed(config.GenerateDefaultColumnsInfo(rows.get()));
    // The layout stored with the field, then the cells of the columns.
    grid_field_->ApplyGridLayout(&config);
    // The cells are chosen on a copy, so the changed kinds and captions do not get into the
    // configuration that StoreGridLayout later saves.
    columns_ = config.Columns();
    CustomizeColumns(columns_, config);
    // The container is given a bare pointer into handed_, so the records live in a member and
    // outlast this call.
    handed_ = columns_;
    const std::wstring key = GetConfigKey();
    container_.SetHostRoutesKeys(GridHostRoutesKeys());
    container_.SetSummaryGrid(grid_field_->IsSummary() ? TRUE : FALSE);
    com::throw_if_failed(container_.SetMainRecordset(rows.get()));
    com::throw_if_failed(container_.SetConfig(&FieldGridListInfo(), handed_.data(), static_cast<int>(handed_.size()),
                                              nullptr, 0, CRtInstance::GetInstance().get(), key.c_str()));
    if (ui::CWnd* placeholder = GetDlgItem(IDC_FIELD_VALUE)) {
      // A load that failed after Init has already left a grid window behind; the next attempt must
      // use it and not place a second one.
      if (!container_.GetGrid() || !container_.GetGrid()->IsWindow()) {
        if (!container_.Init(placeholder)) com::throw_error(E_FAIL, L"The grid cannot be placed.");
      }
    }
    com::throw_if_failed(container_.Refresh());
    // Taken after the refresh, as the state IsLayoutChanged measures the user's changes against.
    stored_layout_ = container_.GetLayout();
    SetLoaded(true);
  } catch (const com::com_error&) {
    // The grid stays without data; a later load tries again.
  }
}

// Only the first change adds to repaints_ here; first_redraw_ then stays set and blocks the count.
template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::NotifyChanged() {
  CFactoryObjectFieldBaseDlg::NotifyChanged();
  if (!first_redraw_) {
    first_redraw_ = true;
    ++repaints_;
  }
}

template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::OnContextCommand(UINT id) {
  auto events = com::ComPtr<IUnknown>(GetElement()).query<IFactoryObjectFieldEvents>();
  if (!events || id > ID_GRID_CONTEXT_LAST - 1) return;
  // Command ids run against the order of the entries. With three entries the first id gives index
  // 2, the next 1 and the third 0; a fourth gives -1 and is refused below. The last id of the
  // mapped range has already been turned away above.
  const int index = container_.GetContextMenuElementCount() + static_cast<int>(ID_GRID_CONTEXT_FIRST) - 1 -
                    static_cast<int>(id);
  if (index < 0 || index >= container_.GetContextMenuElementCount()) return;
  com::throw_if_failed(events->GridContextCommand(com::Bstr(GetField() ? GetField()->GetName() : std::wstring()),
                                                  com::Bstr(container_.GetContextMenuElement(index))));
}

// Runs the field's query again with the current row's data and puts the result into the container.
// The recordset is fetched after OpenGridData because reopening may leave the field with another
// object than the one the container holds. Failures are raised to the caller.
template <class Cnt>
LRESULT CFactoryObjectFieldGridBaseDlg<Cnt>::Requery() {
  if (!grid_field_) return 0;
  auto data = RowData();
  grid_field_->OpenGridData(data.get());
  com::ComPtr<db::Recordset> rows = grid_field_->GetRecordset();
  com::throw_if_failed(container_.ReplaceMainRecordset(rows.get(), TRUE));
  return 0;
}

// Draws nothing itself: it counts the request, and only once the grid has a window.
template <class Cnt>
LRESULT CFactoryObjectFieldGridBaseDlg<Cnt>::Repaint() {
  if (container_.GetGrid() && container_.GetGrid()->IsWindow()) ++repaints_;
  return 0;
}

template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::StoreGridLayout(db::Recordset* definitionRow) {
  if (!grid_field_) return;
  CMapCustGridCfg& config = *container_.GetCustGridCfg();
  // Visibility and widths as the user left them are copied into the configuration first, since
  // SaveGridLayout writes what the configuration holds. Without this loop the row would get the
  // columns as they were loaded.
  for (const auto& column : container_.GetLayout().columns) {
    config.SetColumnShown(column.columnId, column.shown);
    config.SetColumnWidth(column.columnId, column.width);
  }
  grid_field_->SaveGridLayout(definitionRow);
}

// Without a stored state there is nothing to compare, so a grid that never loaded reports no
// change and cannot overwrite the saved layout.
template <class Cnt>
bool CFactoryObjectFieldGridBaseDlg<Cnt>::IsLayoutChanged() const {
  if (!stored_layout_) return false;
  const varimo::GridLayout& now = container_.GetLayout();
  return now.columns != stored_layout_->columns || now.sortColumn != stored_layout_->sortColumn ||
         now.sortAscending != stored_layout_->sortAscending;
}

// Loads the field's own definition row, puts the layout into it and sends it back. Nothing is
// written when the layout is unchanged, there is no connection or the row no longer exists.
template <class Cnt>
void CFactoryObjectFieldGridBaseDlg<Cnt>::StoreChangedLayout() {
  if (!grid_field_ || !IsLayoutChanged()) return;
  try {
    auto connection = CRtInstance::GetConnection();
    if (!connection) return;
    com::ComPtr<db::Recordset> row = db::Recordset::Create();
    row->CursorLocation(db::adUseClient);
    row->Open(L"select * from fo_Pole where fop_Id = " + std::to_wstring(GetField()->GetId()), connection.get(),
              db::adOpenStatic, db::adLockBatchOptimistic, db::adCmdText);
    if (row->EndOfFile()) return;
    StoreGridLayout(row.get());
    // Update closes the pending edit of the current row; under batch locking that changes only the
    // local copy, and UpdateBatch is what sends it to the database.
    if (row->EditMode() != db::adEditNone) row->Update();
    row->UpdateBatch(db::adAffectAll);
    // Becomes the new state to compare with, so a second save without further changes writes
    // nothing. After a failure this is not reached, and the next save tries again.
    stored_layout_ = container_.GetLayout();
  } catch (const com::com_error&) {
    // The layout stays as it was stored; the record's save goes on.
  }
}

template class CFactoryObjectFieldGridBaseDlg<CListCnt>;
template class CFactoryObjectFieldGridBaseDlg<CEditCnt>;

// ---------------------------------------------------------------- types 14 and 15

CFactoryObjectFieldGridDlg::CFactoryObjectFieldGridDlg(const wchar_t* templateName)
    : CFactoryObjectFieldGridBaseDlg<CListCnt>(templateName) {
  MapMessage(WM_FIELD_GRID_REQUERY, [this](WPARAM, LPARAM) -> LRESULT { return RefreshList(); });
}

LRESULT CFactoryObjectFieldGridDlg::Refresh() {
  container_.Refresh();
  return 0;
}

CFactoryObjectFieldEditGridDlg::CFactoryObjectFieldEditGridDlg()
    : CFactoryObjectFieldGridBaseDlg<CEditCnt>(L"IDD_FACTORY_FIELD_GRID") {
  // Attached at construction, so the container already has the editable grid when LoadValue places
  // it.
  container_.AttachGrid(&edit_grid_);
}

void CFactoryObjectFieldEditGridDlg::LoadValue() {
  CFactoryObjectFieldGridBaseDlg<CEditCnt>::LoadValue();
  if (IsLoaded() && GetReadOnly()) edit_grid_.SetGridReadOnly(true);
}

// The pending edit goes first and its failure is raised, so no layout is written when the rows
// cannot be saved.
void CFactoryObjectFieldEditGridDlg::SaveValue() {
  if (auto* grid = container_.GetEditGrid()) com::throw_if_failed(grid->Update());
  StoreChangedLayout();
}

// ---------------------------------------------------------------- sub-row editors

std::unique_ptr<CBaseGrid> MakeSubRowGrid(bool editable, CBaseCnt& container) {
  if (editable) return MakeSubtypeEditGrid(container);
  return MakeSubtypeListGrid(container);
}

// Picks the editable or the list grid from the dialog's base class. part_ points into the object
// sub_grid_ owns and must not outlive it; where the grid has no such side, part_ is null and the
// sub-row commands do nothing.
template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::Construct() {
  sub_grid_ = MakeSubRowGrid(std::is_base_of_v<CFactoryObjectFieldEditGridDlg, GridDlg>, this->container_);
  part_ = dynamic_cast<CFactoryObjectSubtypeGridPart*>(sub_grid_.get());
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::SetField(IFactoryObjectField* field) {
  GridDlg::SetField(field);
  subtype_field_ = dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(field);
  HandOverToSubRowGrid();
}

// The base call comes first because it attaches the rows that the handler receives in mode 3. The
// old events and handler are dropped before the new object is asked, so a row object without these
// interfaces does not inherit those of the previous one.
template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::SetElement(IUnknown* rowObject) {
  GridDlg::SetElement(rowObject);
  events_ = nullptr;
  handler_ = nullptr;
  if (rowObject) rowObject->QueryInterface(IID_IFactoryObjectFieldEvents, events_.put_void());
  com::ComPtr<IFactoryObjectSubtypeHost> host;
  if (rowObject && subtype_field_ &&
      SUCCEEDED(rowObject->QueryInterface(IID_IFactoryObjectSubtypeHost, host.put_void())) && host) {
    const LONG id = subtype_field_->GetItemDefinition().GetId();
    com::throw_if_failed(host->GetSubtypeHandler(id, handler_.put()));
    if (handler_ && this->Mode() == 3) {
      com::ComPtr<db::Recordset> rows = subtype_field_->GetRecordset();
      com::throw_if_failed(handler_->SetRows(rows.get()));
    }
  }
  HandOverToSubRowGrid();
}

template <class GridDlg>
BOOL CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::SetReadOnly(BOOL readOnly) {
  const BOOL result = GridDlg::SetReadOnly(readOnly);
  // Passes on the state the dialog ended up with, not the one requested.
  if (part_) part_->SetReadOnly(this->GetReadOnly());
  return result;
}

// Sets everything at once, so callers need not know what changed. The part gets bare pointers,
// null where the dialog has none, so this must run again after events_ or handler_ is replaced.
template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::HandOverToSubRowGrid() {
  if (!part_) return;
  part_->SetGridField(subtype_field_);
  part_->SetFieldName(this->GetField() ? this->GetField()->GetName() : std::wstring());
  part_->SetEvents(events_.get());
  part_->SetSubtypeHandler(handler_.get());
  part_->SetReadOnly(this->GetReadOnly());
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::RunAddSubRow() {
  if (part_) part_->AddSubRow();
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::RunEditSubRow() {
  if (part_) part_->EditSubRow();
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::RunDeleteSubRow() {
  if (part_) part_->DeleteSubRow();
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::CustomizeColumns(std::vector<CBroColInfo>& columns,
                                                                   CMapCustGridCfg& config) {
  GridDlg::CustomizeColumns(columns, config);
  // The cell choice touches only the copied records, so a column hidden there is hidden in the
  // configuration too. Only hiding is carried over; a shown column leaves the configuration as it
  // is.
  for (const auto& c : columns)
    if (!c.bShown) config.SetColumnShown(c.nColumnId, false);
}

// Matches the column to a field of the sub-row's definition by its database column name, and takes
// caption and visibility from that field. A column without a field, or whose field has no cell, is
// hidden and made unavailable; key and owner columns usually end up so.
template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::CustomizeColumnInfo(CBroColInfo& column) {
  GridDlg::CustomizeColumnInfo(column);
  if (!subtype_field_) return;
  com::ComPtr<db::Recordset> rows = subtype_field_->GetRecordset();
  if (!rows) return;
  const std::wstring name = FieldNameOf(rows.get(), column);
  auto field = name.empty() ? nullptr : subtype_field_->GetItemDefinition().FindFieldByColumn(name);
  if (field && HasCell(field->GetType())) {
    column.lpszCaption = this->Keep(field->GetGridCaption());
    // Visibility 2 hides the column but leaves it available, 1 shows it with nFlag1 set, and other
    // values show it without the flag.
    column.bShown = field->GetModuleVisibility() != 2 ? 1 : 0;
    column.bAvailable = 1;
    column.nFlag1 = field->GetModuleVisibility() == 1 ? 1 : 0;
    column.nWidth = 50;
    if (field->GetType() == kFieldInt) column.lpszFormat = szFormatCy0Dec;
  } else {
    column.bShown = 0;
    column.bAvailable = 0;
    column.nFlag1 = 0;
  }
}

template <class GridDlg>
LRESULT CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::Refresh() {
  return part_ ? part_->Refresh() : 0;
}

// Commits the cell still being edited before the base class saves; otherwise its text would be
// missing from the saved rows. A failed commit stops the save.
template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::SaveValue() {
  if (part_) com::throw_if_failed(part_->CommitActiveCell());
  GridDlg::SaveValue();
}

// The read-only test sits in this entry point and its two siblings; the Run methods do not ask, so
// new commands should come through here.
template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::AddSubRow() {
  if (!this->GetReadOnly()) RunAddSubRow();
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::EditSubRow() {
  if (!this->GetReadOnly()) RunEditSubRow();
}

template <class GridDlg>
void CFactoryObjectFieldSubtypeBaseDlg<GridDlg>::DeleteSubRow() {
  if (!this->GetReadOnly()) RunDeleteSubRow();
}

template class CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldGridDlg>;
template class CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldEditGridDlg>;

CFactoryObjectFieldSubtypeGridDlg::CFactoryObjectFieldSubtypeGridDlg()
    : CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldGridDlg>(kSubtypeListGridTemplate) {
  container_.SetUseTimer(false);
  container_.SetViewAppendMenu(0, 0, kSubtypeEditCommand);
  // The buttons, the grid's control codes and the edit command all end in the same three methods,
  // so the read-only test holds for each route.
  MapNotify(IDC_SUBROW_ADD, HLN_CLICKED, [this]() -> LRESULT {
    AddSubRow();
    return 0;
  });
  MapNotify(IDC_SUBROW_EDIT, HLN_CLICKED, [this]() -> LRESULT {
    EditSubRow();
    return 0;
  });
  MapNotify(IDC_SUBROW_DELETE, HLN_CLICKED, [this]() -> LRESULT {
    DeleteSubRow();
    return 0;
  });
  MapControl(IDC_FIELD_VALUE, kSubRowAddCode, [this] { AddSubRow(); });
  MapControl(IDC_FIELD_VALUE, kSubRowEditCode, [this] { EditSubRow(); });
  MapControl(IDC_FIELD_VALUE, kSubRowDeleteCode, [this] { DeleteSubRow(); });
  MapCommand(static_cast<UINT>(kSubRowEditCode), [this] { EditSubRow(); });
}

// Replaces whatever key held. "A" and "poz" give "FO.Grid.A.poz"; with an empty first part both
// dots remain, as in "FO.Grid..poz".
void GridConfigKey(const std::wstring& first, const std::wstring& second, std::wstring& key) {
  key = L"FO.Grid." + first + L"." + second;
}

// ---------------------------------------------------------------- choice by type

std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateGridFieldEditor(IFactoryObjectField& field) {
  // The field is only asked for its type; binding it is left to SetField. Other types give null,
  // which the caller has to test for.
  switch (field.GetType()) {
    case kFieldGrid: return std::make_unique<CFactoryObjectFieldGridDlg>();
    case kFieldEditGrid: return std::make_unique<CFactoryObjectFieldEditGridDlg>();
    case kFieldSubtypeGrid: return std::make_unique<CFactoryObjectFieldSubtypeGridDlg>();
    case kFieldSubtypeEditGrid: return std::make_unique<CFactoryObjectFieldSubtypeEditGridDlg>();
    default: return nullptr;
  }
}
