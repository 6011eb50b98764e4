// The grids of sub-row grid fields (types 16 and 17): every row mirrors one
// sub-object, a business object of the sub-type found by the row's key
// (the recordset's first column) through the record's sub-type handler.
//
//   CFactoryObjectSubtypeListGrid  (type 16, CListGridEx): cells of simple
//     values are edited in place; rows are added, edited and deleted by the
//     editor's commands AddSubRow, EditSubRow and DeleteSubRow, which open the
//     sub-object's own window;
//   CFactoryObjectSubtypeEditGrid  (type 17, CEditGrid): cells are edited in
//     place, a new row is made by typing into the append row, and rows are
//     deleted in the grid (OnDeleteRow).
//
// How a sub-row editor uses one (its editor class makes it and the container):
//
//   auto grid = MakeSubtypeListGrid(container);          // or MakeSubtypeEditGrid
//   grid->SetGridField(subtypeGridField);                // on SetField
//   grid->SetFieldName(field->GetName());
//   grid->SetEvents(row.query<IFactoryObjectFieldEvents>().get());  // on SetElement; may be null
//   row.query<IFactoryObjectSubtypeHost>()->GetSubtypeHandler(
//       subtypeGridField->GetItemDefinition().GetId(), handler.put());
//   handler->SetRows(subtypeGridField->GetRecordset().get());          // mode 3
//   grid->SetSubtypeHandler(handler.get());
//   grid->SetReadOnly(editorIsReadOnly);                 // the tab's or field's read-only state
//   ...
//   grid->AddSubRow();  grid->EditSubRow();  grid->DeleteSubRow();   // 1410/0x3400, 1405/0x3410, 1406/0x3420
//   grid->Refresh();                                     // the editor's Refresh
//
// The grid's rows are the container's main recordset (else the grid field's
// recordset). A grid row is the recordset's record of the same key (by
// position for a row without one); the row one past the last data row is
// the append row. Rows in the events are counted from 1. A cell takes a
// typed text through UserSetCell (or SetCellControlText, then
// OnValidateCell, PreTranslateMessage or a click): its column's cell control
// turns it into the value, else the recordset column's type; a text neither
// takes is refused before any event. Every change is announced to the record's extension
// events (IFactoryObjectFieldEvents 6 to 17) before it is made, which may
// refuse it, and after; without events every change is allowed. The busy
// flag is set while a cell's change is passed to the grid field, so that the
// refresh the field's notice causes does nothing.
//
// On a read-only grid (SetReadOnly) nothing is stored in a cell, no row is
// added, edited or deleted and no event is sent, whatever asks for it.
//
// Failures of the handler, the sub-objects and the events end the cycle or
// command (caught at its top: the cell answers FALSE, the command an
// HRESULT); what was stored before stays.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/customtabs/grid.h"
#include "varimo/grid_cnt.h"

// The templates of the two sub-row editors and the command of the list
// editor's view menu.
inline constexpr const wchar_t* kSubtypeListGridTemplate = L"IDD_FACTORY_FIELD_GRID_EX";
inline constexpr const wchar_t* kSubtypeEditGridTemplate = L"IDD_FACTORY_FIELD_GRID";
inline constexpr UINT kSubtypeEditCommand = 0x3410;
// The control id of the cell control of recordset column i is this + i.
inline constexpr UINT kSubtypeCellControlBase = 10311;
// The cell text of a read-only select field with a cell control.
inline constexpr COLORREF kButtonShadowColor = 0x00A0A0A0;

// What both grid variants share: the sub-row model, the cell cycle, keys and
// mouse, and the row commands. A variant gives it its grid.
class CFactoryObjectSubtypeGridPart {
 public:
  explicit CFactoryObjectSubtypeGridPart(CBaseGrid& grid, bool editVariant) : grid_(grid), edit_(editVariant) {}
  virtual ~CFactoryObjectSubtypeGridPart() = default;
  CFactoryObjectSubtypeGridPart(const CFactoryObjectSubtypeGridPart&) = delete;
  CFactoryObjectSubtypeGridPart& operator=(const CFactoryObjectSubtypeGridPart&) = delete;

  // Set by the editor; the events and handler are held with a reference.
  void SetEvents(IFactoryObjectFieldEvents* events) { events_ = events; }
  IFactoryObjectFieldEvents* GetEvents() const { return events_.get(); }
  void SetSubtypeHandler(IFactoryObjectSubtypeHandler* handler) { handler_ = handler; }
  IFactoryObjectSubtypeHandler* GetSubtypeHandler() const { return handler_.get(); }
  void SetGridField(IFactoryObjectFieldSubtypeGrid* field) { field_ = field; }
  IFactoryObjectFieldSubtypeGrid* GetGridField() const { return field_; }
  void SetFieldName(std::wstring_view name) { name_ = name; }
  const std::wstring& GetFieldName() const { return name_; }
  void SetReadOnly(bool readOnly) { read_only_ = readOnly; }
  bool IsReadOnly() const { return read_only_; }
  bool IsBusy() const { return busy_; }

  // The grid's rows: the container's main recordset, else the field's.
  db::Recordset* GetRows() const;
  // The sub-type's field of a grid column (by column id): the field whose
  // column (else whose name) is the column's recordset field; none for a
  // column outside the recordset.
  std::shared_ptr<IFactoryObjectField> GetColumnField(LONG columnId) const;
  // The recordset field index of a grid column; -1 when there is none.
  LONG GetRecordsetColumn(LONG columnId) const;
  // The control id of each recordset column (0: none).
  const std::vector<UINT>& GetColumnControlIds() const { return control_ids_; }
  CGridCellControl* GetCellControl(UINT id) const;
  // Registers the cell controls of the fields of the recordset's columns
  // (list variant: their static cells; edit variant: their edit cells, the
  // static ones for read-only fields) under 10311 + the column index.
  void RegisterUserControls();

  // The active cell control: a text typed into a cell, not yet stored.
  void SetCellControlText(int row, LONG columnId, std::wstring text);
  bool HasActiveCellControl() const { return active_.on; }
  // The active control's text stored in its cell (the editor's save): S_OK
  // also without one or when it was not stored, E_FAIL on a failure.
  HRESULT CommitActiveCell();
  // Stores the active control's text in its cell (the cell cycle); TRUE
  // also when nothing was stored (read-only field, refused), FALSE on a
  // failure.
  BOOL OnValidateCell(int row, LONG columnId);
  // The user types a text into a cell and leaves it: S_OK stored, S_FALSE not
  // stored (read-only, refused, or a text its cell does not take), the
  // failure's code otherwise.
  HRESULT UserSetCell(int row, LONG columnId, std::wstring_view text);

  // Keys on the current cell: WM_KEYDOWN / WM_KEYUP; TRUE when swallowed.
  BOOL PreTranslateMessage(MSG* msg);
  // A click released on a cell: a check cell is toggled and stored at once.
  BOOL DoLButtonUp(int row, LONG columnId);
  // A double click on a cell: the edit variant opens a search field's window.
  BOOL DoLButtonDblClk(int row, LONG columnId);
  // A drop-down cell's selection finished (notification 9) with that text.
  BOOL OnDropDownSelected(int row, LONG columnId, std::wstring_view text);

  // Reads the rows again and goes to the first.
  void Redraw();

  // The sub-object of the rows' current record (none without a handler or
  // when the handler has none); a new one (raises); adding a record for it;
  // copying between the current record and a sub-object.
  com::ComPtr<IUnknown> GetRowObject(db::Recordset* rows);
  com::ComPtr<IUnknown> NewRowObject();
  HRESULT AddRowFromObject(db::Recordset* rows, IUnknown* object);
  void CopyRowToObject(db::Recordset* rows, IUnknown* object);
  HRESULT CopyObjectToRow(db::Recordset* rows, IUnknown* object);
  // Copies every record's sub-object into it; the position is kept. Raises.
  void RefreshRowsFromObjects();

  // The row commands (of the list editor).
  HRESULT AddSubRow();
  HRESULT EditSubRow();
  HRESULT DeleteSubRow();
  // The edit grid deletes a row; TRUE when it was deleted.
  BOOL OnDeleteRow(int row);
  // The editor's refresh: nothing while busy; else every row from its
  // sub-object, then the grid and its summary again. 0.
  LRESULT Refresh();

 protected:
  // The style of a column's cells after the base's.
  void Customize(const varimo::GridColumnDef& column, ui::CellStyle& style);
  // The text of a cell with a control of ours; none otherwise.
  bool ControlText(const ui::CellStyle& style, const VARIANT& value, std::wstring& text);

 private:
  enum class Stored { yes, no, failed };
  Stored StoreCell(int row, LONG columnId, std::wstring_view text);
  void EnsureControls();
  bool MoveToRow(db::Recordset* rows, int row) const;
  void RowsChanged();
  com::ComPtr<IFactoryObjectData> RowData() const;
  bool FieldIsReadOnly(const IFactoryObjectField* field) const { return field && field->IsReadOnly(); }
  bool CurrentCell(int* row, LONG* columnId) const;
  int SelectedRow() const;

  CBaseGrid& grid_;
  bool edit_;
  com::ComPtr<IFactoryObjectFieldEvents> events_;
  com::ComPtr<IFactoryObjectSubtypeHandler> handler_;
  IFactoryObjectFieldSubtypeGrid* field_ = nullptr;
  std::wstring name_;
  bool busy_ = false;
  bool read_only_ = false;
  std::vector<UINT> control_ids_;
  std::vector<std::pair<UINT, std::unique_ptr<CGridCellControl>>> controls_;
  const db::Recordset* registered_for_ = nullptr;
  struct Active {
    bool on = false;
    int row = -1;
    LONG column = 0;
    std::wstring text;
  } active_;
};

// The variant's base; the edit grid's own cell entry (CEditGrid::UserSetCell
// and SetCellValue, which know no events) never starts: its cells are
// stored by the cell cycle only.
template <class Base>
class CFactoryObjectSubtypeGridBase : public Base {};
template <>
class CFactoryObjectSubtypeGridBase<CEditGrid> : public CEditGrid {
 protected:
  BOOL OnStartEditing(int, LONG) override { return FALSE; }
};

template <class Base>
class CFactoryObjectSubtypeGrid : public CFactoryObjectSubtypeGridBase<Base>, public CFactoryObjectSubtypeGridPart {
 public:
  CFactoryObjectSubtypeGrid() : CFactoryObjectSubtypeGridPart(*this, std::is_base_of_v<CEditGrid, Base>) {}
  using CFactoryObjectSubtypeGridPart::OnValidateCell;
  using CFactoryObjectSubtypeGridPart::PreTranslateMessage;
  using CFactoryObjectSubtypeGridPart::UserSetCell;
  using CFactoryObjectSubtypeGridPart::RegisterUserControls;

 protected:
  void CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) override {
    CFactoryObjectSubtypeGridBase<Base>::CustomizeColumn(column, style);
    Customize(column, style);
  }
  std::wstring CellText(int column, const ui::CellStyle& style, const VARIANT& value) override {
    std::wstring text;
    if (ControlText(style, value, text)) return text;
    return CFactoryObjectSubtypeGridBase<Base>::CellText(column, style, value);
  }
};

using CFactoryObjectSubtypeListGrid = CFactoryObjectSubtypeGrid<CListGridEx>;
using CFactoryObjectSubtypeEditGrid = CFactoryObjectSubtypeGrid<CEditGrid>;

// The sub-row editors' grids, made and attached to their container
// (CBaseCnt::AttachGrid); the container keeps no ownership. The list
// editor also switches its container's timer off and appends
// kSubtypeEditCommand to its view menu.
std::unique_ptr<CFactoryObjectSubtypeListGrid> MakeSubtypeListGrid(CBaseCnt& container);
std::unique_ptr<CFactoryObjectSubtypeEditGrid> MakeSubtypeEditGrid(CBaseCnt& container);
