// Grid containers: a list container (CBaseCnt and its variants) configured by
// the records of grid_config.h, over the database or over a ready recordset,
// and its grid (CBaseGrid and its variants), the UI model's grid control
// filled with the rows.
//
// The container builds its SELECT from the records, the user's condition and
// the filter's, runs it on its connection and hands the rows to the grid. The
// grid holds the rows in display order with their values (one per column
// record), shows the columns of the layout formatted by their formats, keeps
// the current row and the selection, and refreshes single rows by id (posts).
// A user's layout (order, widths, hidden columns, sort) is stored under the
// configuration name in vwcg_Konfiguracja. A window's preview callback gives
// the HTML preview of the current row.
//
// Methods that can fail return an HRESULT and set the error information.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/itf/item.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/ui/controls.h"
#include "varimo/grid_cells.h"
#include "varimo/grid_colcfg.h"
#include "varimo/grid_config.h"
#include "varimo/grid_find.h"
#include "varimo/grid_format.h"
#include "varimo/grid_layout.h"
#include "varimo/grid_preview.h"

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace varimo {

// How a container finds the connection and the user of the host instance it
// was configured with. The host sets it once; a connection set on the
// container (CBaseCnt::SetConnection) comes first.
using GridInstanceResolver = bool (*)(IUnknown* instance, com::ComPtr<db::Connection>* connection,
                                      LONG* userId);
PAVENTO_API void SetGridInstanceResolver(GridInstanceResolver resolver);

// The values of one row, one per column record.
struct GridRow {
  std::vector<com::Variant> values;
  bool checked = false;   // the tick of a choice grid
};

// A grid's cell controls by control id; registering an id again replaces its
// control.
class PAVENTO_API GridCellControls {
 public:
  void Register(UINT id, std::unique_ptr<CGridCellControl> control);
  CGridCellControl* Find(UINT id) const;
  // True only the first time: the grid registers its controls then.
  bool FirstUse() { return !std::exchange(used_, true); }

 private:
  bool used_ = false;
  std::vector<std::pair<UINT, std::unique_ptr<CGridCellControl>>> controls_;
};

}  // namespace varimo

class CBaseCnt;

class PAVENTO_API CBaseGrid : public ui::CGridCtrl {
 public:
  CBaseGrid();
  ~CBaseGrid() override;

  CBaseCnt* GetContainer() const { return cnt_; }
  int GetDataRowCount() const { return static_cast<int>(rows_.size()); }

  // The current row's id; FALSE (id VT_EMPTY) when there is no current row.
  BOOL GetID(VARIANT* id) const;
  BOOL GetIdFromRow(int row, VARIANT* id) const;
  // A value of a row by field name (alias or expression, case-insensitive).
  BOOL GetValueFromRow(int row, std::wstring_view field, VARIANT* value) const;
  BOOL GetCurrentRowValue(std::wstring_view field, VARIANT* value) const;
  // The row of the id; -1 when none.
  int FindRow(const VARIANT& id) const;
  // Makes the row the current and only selected one; -1 clears both.
  BOOL SetCurrentRow(int row);

  // Posts of rows changed outside: the row of the id is read again (from
  // the database with the container's conditions, or from its recordset).
  // S_OK when the grid shows the row afterwards; S_FALSE when the row is not
  // there (deleted, or hidden by the conditions), which for a shown row
  // removes it. PostAdd makes the row current; PostEdit keeps the current row.
  HRESULT PostAdd(const VARIANT& id);
  HRESULT PostEdit(const VARIANT& id);
  // Removes the current row / the row of the id; S_FALSE when there is none.
  HRESULT PostDel();
  HRESULT PostDel(const VARIANT& id);

  // The user picks a row (ui::CGridCtrl); the container is told afterwards.
  std::wstring UserPickRow(int row) override;
  // The user clicks a column's head: the container sorts by the column,
  // ascending, or descending when it is sorted ascending by it already; the
  // choice is kept in the user's layout. A column without a column id (and
  // the grid's own leading columns) cannot be sorted by.
  std::wstring UserSortColumn(int col) override;
  // The grid's column of the layout's sort column, when it is shown.
  bool GetSortColumn(int* col, bool* ascending) const override;
  bool SortsColumns() const override { return cnt_ != nullptr; }

 protected:
  friend class CBaseCnt;
  // Columns of the grid's own before the data columns (the choice grid's tick).
  virtual int LeadingColumns() const { return 0; }
  // The style of a column's cells, given the record's (read-only, control id).
  virtual void CustomizeColumn(const varimo::GridColumnDef& /*column*/, ui::CellStyle& /*style*/) {}
  // The text a cell of the column record shows: its format's text.
  virtual std::wstring CellText(int column, const ui::CellStyle& style, const VARIANT& value);
  virtual void FillLeadingCells(int /*row*/) {}

  // Shows the rows again: columns of the layout, then every cell.
  void FillAll();
  void FillRow(int row);
  const varimo::GridRow* RowAt(int row) const;
  varimo::GridRow* RowAt(int row);
  int InsertDataRow(int index, varimo::GridRow row);
  void RemoveDataRow(int row);

 private:
  HRESULT Post(const VARIANT& id, bool makeCurrent);
  CBaseCnt* cnt_ = nullptr;
  std::vector<varimo::GridRow> rows_;
};

namespace varimo {
// Told to a grid's parent after the user changed a cell (WM_NOTIFY code).
constexpr int kGridCellChanged = 0x3430;
// The command of a list grid's context menu that opens its column window.
constexpr UINT kGridColumnCfgCommand = 32905;
}  // namespace varimo

// Read-only list grid; with a filter helper; editable; with a tick per row.
//
// The list grid's cells take no typed text, except a cell shown through a
// registered control that takes values, in a grid over a ready recordset
// (SetMainRecordset): the user picks a row, moves to the cell with the arrow
// keys (Left, Right, Home, End) and types; the control's value of the text is
// written into the recordset's row of the row's id and shown, then the
// parent is told kGridCellChanged. A text the control refuses, or a value the
// recordset does not take, is shown in a message box and the cell keeps its
// value. The key column takes nothing. UserEditCell is the same typing
// into the cell of the row and column given (the row picked first when it is
// not the current one); EditsCells says whether any shown cell takes typed
// text, CellTakesText which ones do.
//
// A grid that offers cell controls to choose (CellControlChoices), in a
// container with a connection and a configuration name, has a context menu
// whose one command (kGridColumnCfgCommand, "Dostosuj kolumny...") opens the
// column window (varimo/grid_colcfgdlg.h); after its OK the rows are shown
// again through OnColumnEntriesSaved.
class PAVENTO_API CListGrid : public CBaseGrid {
 public:
  CListGrid();
  ~CListGrid() override;
  // Cell controls by control id, as the edit grid's: RegisterUserControls
  // registers them once, before a cell first needs them; a cell whose style
  // names a registered control shows the control's text of its value.
  void RegisterControl(UINT id, std::unique_ptr<CGridCellControl> control);
  CGridCellControl* GetRegisteredControl(UINT id);
  // The cell controls a user may choose for a column; none by default.
  virtual std::vector<varimo::GridCellChoice> CellControlChoices() const { return {}; }
  // Opens the column window (modal); S_FALSE when it was cancelled,
  // E_UNEXPECTED when the grid offers no choice or its container has no
  // connection or configuration name.
  HRESULT ShowColumnWindow();

  std::wstring UserType(std::wstring_view text) override;
  std::wstring UserEditCell(int row, int col, std::wstring_view text) override;
  bool EditsCells() const override;
  bool CellTakesText(int row, int col) const override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void RegisterUserControls() {}
  // The user's column entries changed: the grid reads them again; the rows
  // are shown again afterwards.
  virtual void OnColumnEntriesSaved() {}
  // Customises the cells of a column record of the container (the style
  // holds the record's read-only flag and control id). E_UNEXPECTED without a
  // container, E_INVALIDARG for a record that is not the container's; after a
  // failure the cells keep the record's style.
  virtual HRESULT CustomizeListColumn(const varimo::GridColumnDef& column, ui::CellStyle& style);
  void CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) override;
  std::wstring CellText(int column, const ui::CellStyle& style, const VARIANT& value) override;

 private:
  // The container's column record shown in a grid column; -1 when none is.
  int RecordAt(int col) const;
  // The control through which the cells of a column record take typed text;
  // null when they take none.
  CGridCellControl* TypingControl(int record);
  varimo::GridCellControls controls_;
};
class PAVENTO_API CListGridEx : public CListGrid {};

class PAVENTO_API CEditGrid : public CBaseGrid {
 public:
  CEditGrid();
  ~CEditGrid() override;
  // Cell controls by control id; RegisterUserControls registers them once,
  // before a cell first needs them. A cell whose style names a registered
  // control shows the control's text of its value.
  void RegisterControl(UINT id, std::unique_ptr<CGridCellControl> control);
  CGridCellControl* GetRegisteredControl(UINT id);
  // The user chooses or types a cell's text: a cell with a registered control
  // takes the control's value of it, another cell the text; then as
  // SetCellValue. A disabled grid takes nothing (E_ACCESSDENIED); a text the
  // control refuses gives E_INVALIDARG.
  HRESULT UserSetCell(int row, LONG columnId, std::wstring_view text);
  // The same by the grid's column (ui::UserTarget).
  std::wstring UserEditCell(int row, int col, std::wstring_view text) override;
  bool EditsCells() const override { return true; }
  // Values set in cells whose recordset column does not take them (a text
  // typed into a number column): SetCellValue keeps such a value in the cell,
  // shown as typed and not written, until a value the column takes is set
  // there; the window judges them before it saves. In grid order.
  struct PendingCell {
    int row;
    LONG columnId;
    com::Variant value;
  };
  std::vector<PendingCell> GetPendingCells() const;
  // The user sets a cell: the column must not be read-only, OnStartEditing
  // and OnValidateCell must agree; the value goes into the container's
  // recordset row of the row's id and into the grid. E_ACCESSDENIED for a
  // read-only cell, S_FALSE when refused by a hook.
  HRESULT SetCellValue(int row, LONG columnId, const VARIANT& value);
  // The user types into a cell without leaving it: the text waits in the
  // current cell's control until Update (or another cell is typed into).
  void TypeInCell(int row, LONG columnId, std::wstring_view text);
  // The text being typed in the current cell; none when no cell is edited.
  const std::optional<std::wstring>& GetCurrentCellText() const { return typing_; }
  // Writes the cell being typed into as UserSetCell does (S_FALSE when
  // none is); the text stays when the cell refuses it.
  HRESULT Update();
  // Whether a lock (CGridLocker) holds the grid.
  bool IsLocked() const { return locks_ > 0; }

 protected:
  friend class CGridLocker;
  // OnValidateCell may give the value to store in place of the one typed.
  void SetValidatedValue(const VARIANT& value) { validated_ = com::Variant(value); }
  virtual BOOL OnStartEditing(int row, LONG columnId);
  virtual BOOL OnValidateCell(int row, LONG columnId, const VARIANT& value);
  virtual void RegisterUserControls() {}
  std::wstring CellText(int column, const ui::CellStyle& style, const VARIANT& value) override;

 private:
  struct Pending {
    std::wstring rowKey;
    LONG columnId;
    com::Variant value;
  };
  std::vector<Pending> pending_;
  varimo::GridCellControls controls_;
  std::optional<std::wstring> typing_;
  int typingRow_ = -1;
  LONG typingColumn_ = 0;
  std::optional<com::Variant> validated_;
  int locks_ = 0;
};

// Holds an edit grid still while it lives (nothing is painted meanwhile).
class PAVENTO_API CGridLocker {
 public:
  explicit CGridLocker(CEditGrid* grid) : grid_(grid) {
    if (grid_) ++grid_->locks_;
  }
  ~CGridLocker() {
    if (grid_) --grid_->locks_;
  }
  CGridLocker(const CGridLocker&) = delete;
  CGridLocker& operator=(const CGridLocker&) = delete;

 private:
  CEditGrid* grid_;
};

// Events of the choice grid: a row's tick set or cleared by the user or the code.
class IChoiceGridEvents {
 public:
  virtual ~IChoiceGridEvents() = default;
  virtual void OnRowChecked(const VARIANT& id) = 0;
  virtual void OnRowUnchecked(const VARIANT& id) = 0;
};

class PAVENTO_API CChoiceGrid : public CBaseGrid {
 public:
  void SetEvents(IChoiceGridEvents* events) { events_ = events; }
  BOOL SetCheck(int row, bool checked);
  bool GetCheck(int row) const;
  void CheckAll(bool checked);
  std::vector<int> GetCheckedRows() const;

 protected:
  int LeadingColumns() const override { return 1; }
  void FillLeadingCells(int row) override;

 private:
  IChoiceGridEvents* events_ = nullptr;
};

class PAVENTO_API CBaseCnt {
 public:
  CBaseCnt();
  virtual ~CBaseCnt();
  CBaseCnt(const CBaseCnt&) = delete;
  CBaseCnt& operator=(const CBaseCnt&) = delete;

  // The records are copied. tables may be null (a recordset-fed grid keyed by
  // its first column). A null or empty name: no stored layout. Any stored
  // layout is read on the first fill.
  HRESULT SetConfig(const CBroListInfo* list, const CBroColInfo* columns, int columnCount,
                    const CBroTableInfo* tables, int tableCount, IUnknown* instance, const wchar_t* name);
  // The connection and user when no host instance gives them.
  void SetConnection(db::Connection* connection, LONG userId);

  void SetTitle(std::wstring_view title) { title_ = title; }
  const std::wstring& GetTitle() const { return title_; }
  // The line under the title (a list window's filter text).
  void SetSubTitle(std::wstring_view text) { subtitle_ = text; }
  const std::wstring& GetSubTitle() const { return subtitle_; }
  // A summary row under the grid: the columns marked for it summed.
  void SetSummaryGrid(BOOL summary);
  BOOL GetSummaryGrid() const { return summary_ != nullptr; }
  ui::CGridCtrl* GetSummaryCtrl() const { return summary_.get(); }
  // The sum of a summed column; E_INVALIDARG for a column that is not summed,
  // DISP_E_OVERFLOW when the sum does not fit the currency.
  HRESULT GetSummaryValue(LONG columnId, CY* sum) const;

  // The outside condition ANDed into the query (program text: a typed value
  // inside it must be bound or quoted by its maker).
  void SetUserWhere(std::wstring_view condition) { userWhere_ = condition; }
  const std::wstring& GetUserWhere() const { return userWhere_; }
  // The user's active saved filter: its name and condition, ANDed into the
  // query after the outside condition (empty: none). The condition is the
  // host's text of the user's saved filter. A grid fed from a main
  // recordset takes the condition as the recordset's filter criteria
  // (columns of the recordset compared with literal values, no SQL); a
  // condition the recordset cannot use leaves every row shown.
  void SetActiveFilter(std::wstring_view name, std::wstring_view condition);
  const std::wstring& GetActiveFilterName() const { return activeName_; }
  const std::wstring& GetActiveFilterSql() const { return activeSql_; }
  // The configuration name given to SetConfig.
  const std::wstring& GetConfigName() const { return name_; }
  // The connection and user the container reads with (null / 0 before either is known).
  db::Connection* GetConnection() const { return Connection(); }
  LONG GetUserId() const { return userId_; }

  // The grid, the container's own unless one is attached (kept by the caller).
  CBaseGrid* GetGrid() const { return grid_; }
  void AttachGrid(CBaseGrid* grid);
  // Puts the grid in place of a placeholder control (its id, geometry and
  // parent), or makes it a child of parent with the id.
  BOOL Init(ui::CWnd* placeholder);
  BOOL Init(ui::CWnd* parent, UINT id);

  // Reads the rows again: runs the query, or reads the main recordset.
  // The current row and the selection are kept by id.
  HRESULT Refresh();
  // Feeds the grid from a ready recordset (the container then runs no query);
  // null goes back to the query. Fills the grid when it is configured.
  HRESULT SetMainRecordset(db::Recordset* recordset);
  db::Recordset* GetMainRecordset() const { return recordset_.get(); }
  // Another recordset in place of the main one; refresh: read it at once.
  HRESULT ReplaceMainRecordset(db::Recordset* recordset, BOOL refresh);

  // Commands that extensions add to the grid's context menu, in order.
  void AddContextMenuElement(std::wstring_view text) { menuElements_.emplace_back(text); }
  int GetContextMenuElementCount() const { return static_cast<int>(menuElements_.size()); }
  // The element's text; empty outside the elements.
  std::wstring GetContextMenuElement(int index) const;
  // A command appended to the grid's view menu (0: none), with its text.
  void SetViewAppendMenu(UINT menu, UINT position, UINT command, std::wstring_view text = {}) {
    (void)menu;
    (void)position;
    viewAppendCommand_ = command;
    viewAppendText_ = text;
  }
  UINT GetViewAppendCommand() const { return viewAppendCommand_; }
  const std::wstring& GetViewAppendText() const { return viewAppendText_; }
  // Whether the host handles Esc and Ctrl+Enter of the grid itself.
  void SetHostRoutesKeys(bool routes) { hostRoutesKeys_ = routes; }
  bool GetHostRoutesKeys() const { return hostRoutesKeys_; }
  // The text of the last query run.
  const std::wstring& GetSql() const { return sql_; }
  // The query of the configuration and conditions (without running it).
  HRESULT GetSelect(std::wstring* text) const;

  // Ids of the chosen rows in grid order (rows without a 32-bit id skipped).
  virtual HRESULT GetSelectedRowIDs(std::vector<LONG>& ids) const;
  // Selects the rows of the ids; the first becomes current. S_FALSE when none is there.
  virtual HRESULT SelectRowsFromIDs(std::span<const LONG> ids);
  BOOL GetValueFromCurrentRow(std::wstring_view field, VARIANT* value) const;

  // Layout by column id. Each change is stored for the user at once.
  // A sort whose rows cannot be read leaves the sort as it was.
  HRESULT SortByColumn(LONG columnId, bool ascending);
  HRESULT ShowColumn(LONG columnId, bool show);
  HRESULT SetColumnWidth(LONG columnId, LONG width);
  // Moves a column to a place among the layout's columns (0 first).
  HRESULT MoveColumn(LONG columnId, int position);
  const varimo::GridLayout& GetLayout() const { return layout_; }

  // Find and select modes (null-terminated tables, copied).
  void SetFindParameters(const varimo::GridFindParam* params);
  void SetSelectParameters(const varimo::GridFindParam* params);
  // Moves to the next row (after the current one, wrapping) among the rows of
  // the find mode for the typed text / selects them all. S_FALSE when the
  // grid shows none of them; E_INVALIDARG for a mode that is not there.
  HRESULT FindRows(int mode, std::wstring_view typed);
  HRESULT SelectRows(int mode, std::wstring_view typed);

  // The HTML preview of the current row; the callback stays the caller's
  // (null removes it). While the preview is shown the container asks the
  // callback again whenever the current row changes (the user or the code
  // moves to a row, the rows are read again, the current row goes) and shows
  // the answer in its preview control, a child of the grid; while it is
  // hidden nothing is asked. UpdateHtmlPreview asks at once, shown or not:
  // S_OK with a preview, S_FALSE without (no callback, no current row, or
  // the callback has none for the row).
  void SetHtmlPreviewCallback(CGridHtmlPreviewCallback* callback);
  CGridHtmlPreviewCallback* GetHtmlPreviewCallback() const { return preview_.callback; }
  void ShowHtmlPreview(BOOL show);
  BOOL IsHtmlPreviewShown() const { return preview_.shown; }
  HRESULT UpdateHtmlPreview();
  // The last answer: the document as text (an XML document as its XML) and
  // its kind; both empty without a preview.
  const std::wstring& GetHtmlPreviewText() const { return preview_.text; }
  const com::Variant& GetHtmlPreviewKind() const { return preview_.kind; }
  ui::CWnd* GetHtmlPreviewCtrl() const { return preview_.ctrl.get(); }

  // The configuration as the container keeps it.
  const std::vector<varimo::GridColumnDef>& Columns() const { return columns_; }
  // Gives a column record of the container's own copy another format (or
  // value-text table) and control properties; the records handed to
  // SetConfig stay as they were. The rows shown are shown again.
  // E_INVALIDARG for an index outside the records.
  HRESULT SetColumnDisplay(int column, std::wstring_view format, std::wstring_view control);
  // Gives the column of the id another caption and header text; a shown
  // column's header cell is written again. E_INVALIDARG for an unknown id.
  HRESULT SetColumnCaption(LONG columnId, std::wstring_view caption, std::wstring_view header);
  const varimo::GridColumnDef* ColumnById(LONG columnId) const;
  int ColumnIndex(std::wstring_view field) const;
  // Column records' indexes in display order, and which of them are shown.
  const std::vector<int>& ShownColumns() const { return shown_; }

 protected:
  friend class CBaseGrid;
  friend class CEditGrid;
  friend class CListGrid;
  // The conditions of the WHERE after the records' own.
  virtual std::vector<std::wstring> Conditions() const;
  // A clone of the main recordset with the active filter's criteria.
  com::ComPtr<db::Recordset> FilteredClone() const;
  virtual std::unique_ptr<CBaseGrid> MakeGrid() const;
  // After the current row changed / after the rows were sorted by the user
  // or the code.
  virtual void OnOx2RowChanged() {}
  virtual void OnOx2SortChanged() {}

  // Reads the row of the id; false when it is not there.
  bool FetchRow(const VARIANT& id, varimo::GridRow* row);
  void Recount();
  void FillSummary();
  const varimo::GridCellFormat& FormatOf(int column) const { return formats_[column]; }
  int KeyColumn() const { return key_; }

 private:
  void EnsureGrid();
  void CurrentRowChanged();
  void ShowPreviewText();
  void EnsureLayout();
  void ApplyLayout();
  void StoreLayout();
  std::wstring OrderBy() const;
  void Load();
  void ReadRecordset(db::Recordset* rs, std::vector<varimo::GridRow>* rows, bool byName) const;
  void SortInMemory();
  HRESULT Find(const std::vector<varimo::GridFindParam>& params, int mode, std::wstring_view typed, bool select);
  db::Connection* Connection() const;

  std::wstring title_;
  std::wstring subtitle_;
  std::wstring name_;
  CBroListInfo list_{};
  std::vector<varimo::GridColumnDef> columns_;
  std::vector<varimo::GridTableDef> tables_;
  std::vector<varimo::GridCellFormat> formats_;
  bool configured_ = false;
  int key_ = 0;
  com::ComPtr<IUnknown> instance_;
  com::ComPtr<db::Connection> connection_;
  LONG userId_ = 0;
  com::ComPtr<db::Recordset> recordset_;
  std::wstring userWhere_;
  std::wstring activeName_;
  std::wstring activeSql_;
  std::wstring sql_;
  varimo::GridLayout layout_;
  bool layoutLoaded_ = false;
  std::vector<int> shown_;
  std::unique_ptr<CBaseGrid> ownGrid_;
  CBaseGrid* grid_ = nullptr;
  std::unique_ptr<ui::CGridCtrl> summary_;
  std::vector<std::optional<CY>> sums_;   // per column record; none on overflow
  struct FindTable {
    std::vector<varimo::GridFindParam> params;
    std::vector<std::wstring> texts;      // owned copies the params point into
  };
  FindTable find_, select_;
  struct Preview {
    CGridHtmlPreviewCallback* callback = nullptr;
    bool shown = false;
    std::wstring text;
    com::Variant kind;
    std::unique_ptr<ui::CStatic> ctrl;
  } preview_;
  static void CopyFind(FindTable& table, const varimo::GridFindParam* params);
  std::vector<std::wstring> menuElements_;
  UINT viewAppendCommand_ = 0;
  std::wstring viewAppendText_;
  bool hostRoutesKeys_ = false;
};

class PAVENTO_API CListCnt : public CBaseCnt {
 public:
  // The timer that reads the rows again after a pause (on by default).
  void SetUseTimer(bool use) { useTimer_ = use; }
  bool GetUseTimer() const { return useTimer_; }

 protected:
  std::unique_ptr<CBaseGrid> MakeGrid() const override;

 private:
  bool useTimer_ = true;
};

// The list window's filter helper: the condition the container proposes
// (the user's) in, the condition to use out.
class IListCntFilter {
 public:
  virtual ~IListCntFilter() = default;
  virtual std::wstring BuildFilter(std::wstring_view proposed) = 0;
};

class PAVENTO_API CListCntEx : public CListCnt {
 public:
  void SetFilterHelper(IListCntFilter* helper) { helper_ = helper; }

 protected:
  std::vector<std::wstring> Conditions() const override;
  std::unique_ptr<CBaseGrid> MakeGrid() const override;

 private:
  IListCntFilter* helper_ = nullptr;
};

class PAVENTO_API CEditCnt : public CBaseCnt {
 public:
  CEditGrid* GetEditGrid() const { return dynamic_cast<CEditGrid*>(GetGrid()); }
  // Edits data set n of a business object: its recordset becomes the main
  // recordset (the parameter is kept for the callers' form).
  HRESULT SetDataSet(IPtxDataSet* dataSet, LONG n, const VARIANT& parameter);
  // Adds a row to the data set (IPtxDataSet slot AddChildRow) and shows it
  // as the current row; E_UNEXPECTED without a data set.
  HRESULT AddRow();

 protected:
  std::unique_ptr<CBaseGrid> MakeGrid() const override;

 private:
  com::ComPtr<IPtxDataSet> dataSet_;
  LONG dataSetIndex_ = 0;
};

class PAVENTO_API CChoiceCnt : public CBaseCnt {
 public:
  CChoiceGrid* GetChoiceGrid() const { return dynamic_cast<CChoiceGrid*>(GetGrid()); }
  // Ticks every row.
  void SelectAll();
  // The ticked rows.
  HRESULT GetSelectedRowIDs(std::vector<LONG>& ids) const override;
  HRESULT SelectRowsFromIDs(std::span<const LONG> ids) override;

 protected:
  std::unique_ptr<CBaseGrid> MakeGrid() const override;
};
