// The editors of the grid fields (types 14 to 17) and their containers.
//
//   type  editor                                 container                        grid
//   14    CFactoryObjectFieldGridDlg             CFactoryObjectGridCnt<CListCnt>  the container's list grid
//   15    CFactoryObjectFieldEditGridDlg         CFactoryObjectGridCnt<CEditCnt>  CFactoryObjectEditGrid
//   16    CFactoryObjectFieldSubtypeGridDlg      as 14                            CFactoryObjectSubtypeListGrid
//   17    CFactoryObjectFieldSubtypeEditGridDlg  as 15                            CFactoryObjectSubtypeEditGrid
//
// The container takes the place of control 1387 and stays usable on a
// read-only page (an edit grid then refuses to edit). Its columns come from
// the field's rows: the key first (never shown), a boolean a check cell, a
// date column of an edit grid takes the dates the user types in the user's
// locale; a sub-row grid shows only the columns of the sub-type's fields
// that have a cell, captioned with their grid captions. The field's stored
// layout (its fop_Grid* columns) is applied to the columns before they are
// shown; StoreGridLayout writes the container's layout back there, which
// the page's save (SaveValue) does once the user changed it. On a record's
// tab (mode 3) the field's rows are opened for the record and handed to it
// (its position 12) so that it saves them with itself; SaveValue of an edit
// grid commits the cell being typed into. Moving to another row or sorting tells the definition's
// fields (event 64); the extensions' context commands (32679 to 33679) go
// to the row object's extension events (slot 18).
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/customtabs/editor.h"
#include "base/customtabs/grid.h"
#include "base/customtabs/subgrid.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_custcfg.h"

inline constexpr UINT IDC_SUBROW_ADD = 1410;
inline constexpr UINT IDC_SUBROW_EDIT = 1405;
inline constexpr UINT IDC_SUBROW_DELETE = 1406;
// The container's notifications and the view-menu command of the sub-row
// commands.
inline constexpr int kSubRowAddCode = 0x3400;
inline constexpr int kSubRowEditCode = 0x3410;
inline constexpr int kSubRowDeleteCode = 0x3420;
// The extensions' context commands.
inline constexpr UINT ID_GRID_CONTEXT_FIRST = 32679;
inline constexpr UINT ID_GRID_CONTEXT_LAST = 33679;
// The grid editors' private messages: re-query, repaint.
inline constexpr UINT WM_FIELD_GRID_REQUERY = 33770;
inline constexpr UINT WM_FIELD_GRID_REPAINT = 33771;
// The row height of the grid fields' lists.
inline constexpr LONG kFieldGridRowHeight = 18;

// The list record of the grid fields.
const CBroListInfo& FieldGridListInfo();

// The row object and the grid field of a grid field's container (neither
// owned here; the editor sets both). Its settings object is its own
// CMapCustGridCfg.
template <class Cnt>
class CFactoryObjectGridCnt : public Cnt, public ICustGridCfgSource {
 public:
  void SetRowObject(IUnknown* rowObject) { row_ = rowObject; }
  IUnknown* GetRowObject() const { return row_; }
  void SetGridField(IFactoryObjectField* field) {
    field_ = field;
    grid_field_ = dynamic_cast<IFactoryObjectFieldGrid*>(field);
  }
  IFactoryObjectField* GetGridField() const { return field_; }
  CMapCustGridCfg* GetCustGridCfg() override { return &config_; }

 protected:
  void OnOx2RowChanged() override {
    Cnt::OnOx2RowChanged();
    TellDefinition();
  }
  void OnOx2SortChanged() override {
    Cnt::OnOx2SortChanged();
    TellDefinition();
  }

 private:
  // The definition that holds the field tells each of its fields (64).
  void TellDefinition();

  IUnknown* row_ = nullptr;
  IFactoryObjectField* field_ = nullptr;
  IFactoryObjectFieldGrid* grid_field_ = nullptr;
  CMapCustGridCfg config_;
};

// The edit grid of type 15: refuses to edit while read-only, and a date
// column (bftDateEdit) takes a date typed in the user's locale.
class CFactoryObjectEditGrid : public CEditGrid {
 public:
  void SetGridReadOnly(bool readOnly) { read_only_ = readOnly; }
  bool IsGridReadOnly() const { return read_only_; }

 protected:
  BOOL OnStartEditing(int row, LONG columnId) override;
  // A date column: the text of the cell (trimmed) in the user's locale
  // becomes the value stored (VT_R8) when the grid's rows hold a record;
  // then the grid's own check. A COM error refuses.
  BOOL OnValidateCell(int row, LONG columnId, const VARIANT& value) override;
  // The grid's own check: a date column takes a date of the fixed forms.
  virtual BOOL CheckCell(int row, LONG columnId, const VARIANT& value);

 private:
  bool read_only_ = false;
};

template <class Cnt>
class CFactoryObjectFieldGridBaseDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldGridBaseDlg(const wchar_t* templateName);
  ~CFactoryObjectFieldGridBaseDlg() override;

  VARTYPE GetValueType() const override { return VT_EMPTY; }
  void ValueToControl(CPtxDataExchange&, const VARIANT&) override {}
  bool ControlToValue(CPtxDataExchange&, com::Variant& value) override {
    value = com::Variant();
    return true;
  }
  LONG GetLineHeight() const override { return kFieldGridRowHeight + 2; }
  void SetField(IFactoryObjectField* field) override;
  // The base; the field's rows opened for the row object when they are not
  // yet; then in mode 3 the rows to the row object (position 12). Failures
  // are raised.
  void SetElement(IUnknown* rowObject) override;
  // Builds and fills the grid once; a COM error leaves it unloaded.
  void LoadValue() override;
  void NotifyChanged() override;

  virtual LONG GetBoolColumnKind() const = 0;
  virtual const wchar_t* GetBoolChoiceList() const = 0;
  virtual const wchar_t* GetBoolCellParams() const = 0;
  virtual LONG GetBoolCellControl() const = 0;
  // CustomizeColumnInfo for every column in order.
  virtual void CustomizeColumns(std::vector<CBroColInfo>& columns, CMapCustGridCfg& config);
  virtual void CustomizeColumnInfo(CBroColInfo& column);

  CFactoryObjectGridCnt<Cnt>& GetContainer() { return container_; }
  IFactoryObjectFieldGrid* GetGridField() const { return grid_field_; }
  const std::vector<CBroColInfo>& GetColumns() const { return columns_; }
  // The configuration key ("FO.Grid.<definition>.<grid>").
  std::wstring GetConfigKey() const;
  // The extensions' context command of that id.
  void OnContextCommand(UINT id);
  // The container's column widths and visibility into its settings, then
  // the field's layout columns of the definition row (SaveGridLayout).
  // Raises.
  void StoreGridLayout(db::Recordset* definitionRow);
  // The page's save: a layout the user changed since the grid was loaded
  // (or last stored) is stored in the field's definition row (fo_Pole). A
  // failure leaves the row as it was and the data's save goes on.
  void SaveValue() override { StoreChangedLayout(); }
  bool IsLayoutChanged() const;
  void StoreChangedLayout();
  int GetRepaintCount() const { return repaints_; }

 protected:
  // A text the column records point into.
  const wchar_t* Keep(std::wstring text);
  // Re-query: the row object's data to the field, its rows requeried into
  // the container.
  LRESULT Requery();
  // Repaints the grid when its window exists (nothing is painted here: it
  // is counted).
  LRESULT Repaint();

  CFactoryObjectGridCnt<Cnt> container_;
  IFactoryObjectFieldGrid* grid_field_ = nullptr;
  std::vector<CBroColInfo> columns_;
  std::vector<CBroColInfo> handed_;  // the plain array given to the container
  bool first_redraw_ = false;

 private:
  std::list<std::wstring> texts_;
  std::optional<varimo::GridLayout> stored_layout_;  // as loaded or last stored
  int repaints_ = 0;
};

class CFactoryObjectFieldGridDlg : public CFactoryObjectFieldGridBaseDlg<CListCnt> {
 public:
  CFactoryObjectFieldGridDlg() : CFactoryObjectFieldGridDlg(L"IDD_FACTORY_FIELD_GRID") {}
  LONG GetBoolColumnKind() const override { return bftStatus; }
  const wchar_t* GetBoolChoiceList() const override { return brel_lpszStatusBoolNieTak; }
  const wchar_t* GetBoolCellParams() const override { return L"cx=15\ncy=15\nval=0\n1"; }
  LONG GetBoolCellControl() const override { return 46; }
  // The container reads its rows again.
  LRESULT Refresh() override;
  LRESULT RefreshList() override { return Requery(); }

 protected:
  explicit CFactoryObjectFieldGridDlg(const wchar_t* templateName);
};

class CFactoryObjectFieldEditGridDlg : public CFactoryObjectFieldGridBaseDlg<CEditCnt> {
 public:
  CFactoryObjectFieldEditGridDlg();
  LONG GetBoolColumnKind() const override { return bftBool; }
  const wchar_t* GetBoolChoiceList() const override { return brel_lpszStatusBoolPlusMinus; }
  const wchar_t* GetBoolCellParams() const override { return L""; }
  LONG GetBoolCellControl() const override { return 0; }
  void LoadValue() override;
  // Commits the cell being typed into (its refusal is raised).
  void SaveValue() override;
  CFactoryObjectEditGrid& GetEditGrid() { return edit_grid_; }

 private:
  CFactoryObjectEditGrid edit_grid_;
};

// The sub-row editors over a grid editor: the sub-type's columns, its
// handler and the row object's events. The sub-row grid (subgrid.h) comes
// from MakeSubRowGrid and takes the field's name, the events, the handler
// and the editor's read-only state; the row commands go to it through
// AddSubRow, EditSubRow and DeleteSubRow, which do nothing on a read-only
// editor.
//
// The grid of the sub-rows (the edit variant for type 17), attached to the
// container in place of its own.
std::unique_ptr<CBaseGrid> MakeSubRowGrid(bool editable, CBaseCnt& container);

template <class GridDlg>
class CFactoryObjectFieldSubtypeBaseDlg : public GridDlg {
 public:
  template <class... A>
  explicit CFactoryObjectFieldSubtypeBaseDlg(A&&... args) : GridDlg(std::forward<A>(args)...) {
    Construct();
  }
  void SetField(IFactoryObjectField* field) override;
  // The base; then the row object's events and, from the row object's
  // IFactoryObjectSubtypeHost, the sub-type's handler (in mode 3 given the
  // sub-rows). Failures are raised.
  void SetElement(IUnknown* rowObject) override;
  void CustomizeColumns(std::vector<CBroColInfo>& columns, CMapCustGridCfg& config) override;
  void CustomizeColumnInfo(CBroColInfo& column) override;
  // The sub-row refresh of the sub-row grid.
  LRESULT Refresh() override;
  // The page's save: the cell being typed into stored first (its failure
  // raised), then the grid editor's save.
  void SaveValue() override;

  void AddSubRow();
  void EditSubRow();
  void DeleteSubRow();

  // The editor's read-only state, handed to the sub-row grid too.
  BOOL SetReadOnly(BOOL readOnly = TRUE) override;

  IFactoryObjectFieldSubtypeGrid* GetSubtypeField() const { return subtype_field_; }
  IFactoryObjectSubtypeHandler* GetSubtypeHandler() const { return handler_.get(); }
  IFactoryObjectFieldEvents* GetEvents() const { return events_.get(); }
  CBaseGrid* GetSubRowGrid() const { return sub_grid_.get(); }
  CFactoryObjectSubtypeGridPart* GetSubRows() const { return part_; }

 protected:
  // The field, its name, the events, the handler and the read-only state to
  // the sub-row grid; the row commands on it.
  virtual void HandOverToSubRowGrid();
  virtual void RunAddSubRow();
  virtual void RunEditSubRow();
  virtual void RunDeleteSubRow();

  // The sub-row grid made and attached.
  void Construct();

  IFactoryObjectFieldSubtypeGrid* subtype_field_ = nullptr;
  com::ComPtr<IFactoryObjectSubtypeHandler> handler_;
  com::ComPtr<IFactoryObjectFieldEvents> events_;
  std::unique_ptr<CBaseGrid> sub_grid_;
  CFactoryObjectSubtypeGridPart* part_ = nullptr;
};

class CFactoryObjectFieldSubtypeGridDlg : public CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldGridDlg> {
 public:
  CFactoryObjectFieldSubtypeGridDlg();
};

class CFactoryObjectFieldSubtypeEditGridDlg
    : public CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldEditGridDlg> {};

// "FO.Grid.<first>.<second>": a grid's key of its per-user column
// configuration.
void GridConfigKey(const std::wstring& first, const std::wstring& second, std::wstring& key);

// The editor of a grid field by its type (14 to 17); none for another type.
std::unique_ptr<CFactoryObjectFieldBaseDlg> CreateGridFieldEditor(IFactoryObjectField& field);
