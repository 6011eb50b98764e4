// The grid fields: a read-only grid (14) and an editable grid (15) over the
// rows of the field's own SQL text, and the sub-type grids (16 read-only,
// 17 editable) over the rows of another definition (the sub-type) that
// belong to the owning record.
//
// A grid's text may hold "{filtr}", replaced by the condition with its tags
// filled from the record's data object (BuildSelectSql). A sub-type grid
// copies its current rows into a "##" table so that other fields' SQL can
// read them through the derived table its GetValueAsSql gives. Each table
// name is unique within the process; the table goes with the field, with a
// change of sub-type and with the write connection that made it.
#pragma once

#include <array>
#include <string>

#include "base/customtabs/definition.h"
#include "base/customtabs/types.h"

class CBaseCnt;
class CMapCustGridCfg;

// The SQL text of a field with a select part: the text unchanged without
// "{filtr}"; otherwise every "{filtr}" replaced by the condition (its tags
// filled from the data object, unless the definition is in mode 1 or no
// data object is given: then the condition is empty), or by "1 = 1" for an
// empty condition. A field without a select part gives an empty text.
// A condition the field makes itself (ownCondition: a sub-type grid's owner
// link, which holds no tags) is applied also without a data object, so the
// grid never lists the rows of every owner. Raises the filling's failures.
std::wstring BuildSelectSql(IFactoryObjectField& field, IFactoryObjectData* dataObject, bool ownCondition = false);
// The same expansion, under the name the field editors call it by.
inline std::wstring ExpandSelectFilter(IFactoryObjectField& field, IFactoryObjectData* dataObject) {
  return BuildSelectSql(field, dataObject);
}

class IFactoryObjectFieldGrid : public IFactoryObjectFieldSelect {
 public:
  virtual const std::wstring& GetGridConfig() const = 0;               // 4
  virtual void SetGridConfig(std::wstring_view name) = 0;              // 5
  // The container of the grid that shows the field: the grid window among
  // the dialog's children under the field's control id (0x83EC, wParam 0).
  // Null without the dialog, that child or a grid there.
  virtual CBaseCnt* GetGridContainer() = 0;                            // 6
  virtual com::ComPtr<db::Recordset> GetRecordset() const = 0;         // 7
  virtual void SetRecordset(com::ComPtr<db::Recordset> rows) = 0;      // 8
  virtual bool GetOptionFlag() const = 0;                              // 9
  virtual void SetOptionFlag(bool flag) = 0;                           // 10
  // The four layout columns of the definition row into new streams.
  virtual void ReadGridColumns(db::Recordset* definitionRow) = 0;      // 11
  // Builds the text (BuildSelectSql) and opens its rows: client cursor,
  // static, batch-optimistic, on the write connection. Raises.
  virtual void OpenGridData(IFactoryObjectData* dataObject) = 0;       // 12
  // The container's current layout into the four layout columns of the
  // definition row, when its settings object is a CMapCustGridCfg; nothing
  // otherwise. Raises the first failure.
  virtual void SaveGridLayout(db::Recordset* definitionRow) = 0;       // 13
  // The four layout streams, each from its start, into the configuration
  // (a stream never read as null); nothing for null. Raises.
  virtual void ApplyGridLayout(CMapCustGridCfg* config) = 0;           // 14
  // 0x83EB to the field's dialog; 0 without one.
  virtual LRESULT RequestGridRefresh() = 0;                            // 15
  virtual bool IsSummary() const = 0;                                  // 16
  virtual void SetSummary(bool summary) = 0;                           // 17
  // The grid's current row (from 0); -1 without container or grid, when
  // the field's rows count none, or without a current cell.
  virtual LONG GetCurrentRow() = 0;                                    // 18
  // A layout stream (0 table, 1 list, 2 columns, 3 visibility); null
  // until read.
  virtual IStream* GetLayoutStream(size_t index) const = 0;

 protected:
  ~IFactoryObjectFieldGrid() = default;
};

class IFactoryObjectFieldSubtypeGrid : public IFactoryObjectFieldGrid {
 public:
  // Loads the sub-type with that identifier (nothing when it is the one
  // held), sets the text "select * from <table> where {filtr}" with the
  // condition "1 = 0" and gives the field a new table name. Raises.
  virtual void SetItemIdent(const std::wstring& identifier) = 0;       // 19
  virtual const CFactoryObjectDefinition& GetItemDefinition() const = 0;  // 20
  // Rebuilds the table when it exists, then tells the definition that this
  // field changed.
  virtual void RefreshSubtype(IFactoryObjectData* dataObject) = 0;     // 21
  // The grid's selected row, counted from 1: while the grid is shown its
  // current row (GetCurrentRow), else the position of its rows' current
  // record; 0 when there is none.
  virtual LONG GetSelectedRow() const = 0;

  // With a record object that holds a definition: the condition becomes
  // the owner link of its type (the definition's first number) and id.
  virtual void AttachOwnerCondition(IUnknown* recordObject) = 0;
  virtual const std::wstring& GetTempTableName() const = 0;
  virtual bool TempTableExists() const = 0;
  // Makes the table (empty, with the sub-type's columns) and copies the
  // grid's rows into it. Nothing without rows or columns. Raises.
  virtual void FillTempTable() = 0;
  // Drops the table if it exists; never fails.
  virtual void DropTempTable() noexcept = 0;

 protected:
  ~IFactoryObjectFieldSubtypeGrid() = default;
};

// What the four grid types share.
class CFactoryObjectGridPart {
 public:
  std::wstring grid_config;
  bool option = false;
  bool summary = false;
  com::ComPtr<db::Recordset> rows;
  std::array<com::ComPtr<IStream>, 4> streams;

  void ReadColumns(db::Recordset* definitionRow);
  void SaveLayout(CBaseCnt* container, db::Recordset* definitionRow) const;
  void ApplyLayout(CMapCustGridCfg* config) const;
  LONG CurrentRow(CBaseCnt* container) const;
  // The container of the grid under the control id among the children of
  // the window.
  static CBaseCnt* ContainerOf(HWND window, LONG controlId);
  void Open(IFactoryObjectField& field, IFactoryObjectData* dataObject, bool ownCondition);
  // The record object's data interface, or null when it has none.
  static com::ComPtr<IFactoryObjectData> DataOf(IUnknown* recordObject);
};

template <LONG N, class Itf = IFactoryObjectFieldGrid>
class CFactoryObjectGridFieldBase : public CFactoryObjectFieldWithoutData<N>, public CFactoryObjectSelectFieldBase<Itf> {
 public:
  const std::wstring& GetGridConfig() const override { return grid_.grid_config; }
  void SetGridConfig(std::wstring_view name) override { grid_.grid_config = name; }
  com::ComPtr<db::Recordset> GetRecordset() const override { return grid_.rows; }
  void SetRecordset(com::ComPtr<db::Recordset> rows) override { grid_.rows = std::move(rows); }
  bool GetOptionFlag() const override { return grid_.option; }
  void SetOptionFlag(bool flag) override { grid_.option = flag; }
  CBaseCnt* GetGridContainer() override {
    const HWND w = this->GetWindow();
    return IsWindow(w) ? CFactoryObjectGridPart::ContainerOf(w, this->GetErrorControlId()) : nullptr;
  }
  void ReadGridColumns(db::Recordset* definitionRow) override { grid_.ReadColumns(definitionRow); }
  void SaveGridLayout(db::Recordset* definitionRow) override { grid_.SaveLayout(GetGridContainer(), definitionRow); }
  void ApplyGridLayout(CMapCustGridCfg* config) override { grid_.ApplyLayout(config); }
  LONG GetCurrentRow() override { return grid_.CurrentRow(GetGridContainer()); }
  void OpenGridData(IFactoryObjectData* dataObject) override {
    grid_.Open(*this, dataObject, N == kFieldSubtypeGrid || N == kFieldSubtypeEditGrid);
  }
  LRESULT RequestGridRefresh() override {
    const HWND w = this->GetWindow();
    return IsWindow(w) ? SendMessage(w, WM_FIELD_GRID_REFRESH, 0, 0) : 0;
  }
  bool IsSummary() const override { return grid_.summary; }
  void SetSummary(bool summary) override { grid_.summary = summary; }
  IStream* GetLayoutStream(size_t index) const override {
    return index < grid_.streams.size() ? grid_.streams[index].get() : nullptr;
  }

  void AttachMainObject(IUnknown* recordObject, db::Recordset*) override { Reopen(recordObject); }
  void RefreshFromMainObject(IUnknown* recordObject) override { Reopen(recordObject); }
  void RefreshFromMainObjectAgain(IUnknown* recordObject) override { Reopen(recordObject); }

 protected:
  virtual void Reopen(IUnknown* recordObject) { OpenGridData(CFactoryObjectGridPart::DataOf(recordObject).get()); }

  CFactoryObjectGridPart grid_;
};

class CFactoryObjectGridField : public CFactoryObjectGridFieldBase<kFieldGrid> {};

class CFactoryObjectEditGridField : public CFactoryObjectGridFieldBase<kFieldEditGrid> {
 public:
  // Writes the grid's rows (UpdateBatch of all records). Raises, also
  // without rows.
  void SaveData(IUnknown* recordObject) override;
};

// The sub-type part of types 16 and 17.
class CFactoryObjectSubtypePart {
 public:
  CFactoryObjectSubtypePart() = default;
  CFactoryObjectSubtypePart(const CFactoryObjectSubtypePart&) = delete;
  CFactoryObjectSubtypePart& operator=(const CFactoryObjectSubtypePart&) = delete;
  ~CFactoryObjectSubtypePart() { DropTable(); }

  CFactoryObjectDefinition definition;
  std::wstring identifier;
  std::wstring table_name;

  // A name "##_<table>_tmp_<session>_<tick>_<h>_<m>_<s>" whose tick part
  // the process never gave before.
  std::wstring MakeName() const;
  bool TableExists() const;
  void FillTable(db::Recordset* rows);
  void DropTable() noexcept;
};

template <LONG N>
class CFactoryObjectSubtypeFieldBase : public CFactoryObjectGridFieldBase<N, IFactoryObjectFieldSubtypeGrid> {
 public:
  void SetItemIdent(const std::wstring& identifier) override {
    if (identifier == sub_.identifier) return;
    CFactoryObjectDefinition loaded;
    loaded.SetMode(1);
    com::throw_if_failed(loaded.Load(FindDefinitionIdByIdentifier(identifier)));
    // The old name's table goes with the old sub-type.
    sub_.DropTable();
    sub_.definition = std::move(loaded);
    sub_.identifier = identifier;
    this->SetSql(L"select * from " + sub_.definition.GetDataTable() + L" where {filtr}");
    this->SetCondition(L"1 = 0");
    sub_.table_name = sub_.MakeName();
  }
  const CFactoryObjectDefinition& GetItemDefinition() const override { return sub_.definition; }
  void RefreshSubtype(IFactoryObjectData* dataObject) override {
    if (TempTableExists()) {
      DropTempTable();
      FillTempTable();
    }
    if (auto* d = this->GetDefinition()) d->OnFieldValueChanged(dataObject, this->GetName());
  }
  LONG GetSelectedRow() const override {
    auto* self = const_cast<CFactoryObjectSubtypeFieldBase*>(this);
    if (self->GetGridContainer()) return self->GetCurrentRow() + 1;
    return SelectedRowOf(this->grid_.rows.get());
  }
  void AttachOwnerCondition(IUnknown* recordObject) override;
  const std::wstring& GetTempTableName() const override { return sub_.table_name; }
  bool TempTableExists() const override { return sub_.TableExists(); }
  void FillTempTable() override { sub_.FillTable(this->grid_.rows.get()); }
  void DropTempTable() noexcept override { sub_.DropTable(); }

  // "(select <columns with aliases> from <table>) [<name>]", the table made
  // first when it is not there.
  HRESULT GetValueAsSql(IFactoryObjectData* dataObject, std::wstring& sql) override;

 protected:
  void Reopen(IUnknown* recordObject) override {
    AttachOwnerCondition(recordObject);
    CFactoryObjectGridFieldBase<N, IFactoryObjectFieldSubtypeGrid>::Reopen(recordObject);
  }

 private:
  CFactoryObjectSubtypePart sub_;
};

// The 1-based position of the current record; 0 without rows or one.
LONG SelectedRowOf(db::Recordset* rows);

// The owner link of a record object that holds a definition; empty for any
// other object.
std::wstring SubtypeOwnerCondition(IUnknown* recordObject);
HRESULT SubtypeValueAsSql(IFactoryObjectFieldSubtypeGrid& field, const std::wstring& name, std::wstring& sql);

template <LONG N>
void CFactoryObjectSubtypeFieldBase<N>::AttachOwnerCondition(IUnknown* recordObject) {
  std::wstring condition = SubtypeOwnerCondition(recordObject);
  if (!condition.empty()) this->SetCondition(condition);
}

template <LONG N>
HRESULT CFactoryObjectSubtypeFieldBase<N>::GetValueAsSql(IFactoryObjectData*, std::wstring& sql) {
  return SubtypeValueAsSql(*this, this->GetName(), sql);
}

class CFactoryObjectSubtypeGridField : public CFactoryObjectSubtypeFieldBase<kFieldSubtypeGrid> {};
class CFactoryObjectSubtypeEditGridField : public CFactoryObjectSubtypeFieldBase<kFieldSubtypeEditGrid> {};
