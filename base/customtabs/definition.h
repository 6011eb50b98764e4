// A custom-tab definition in memory: the host's definition object
// (CLSID_FactoryObjectDefinition) read once by Load, its tabs in the order
// the object delivers them, each tab's fields (fields.h, made by type code
// from the field rows) in fop_Kolejnosc order, and the lookups and
// notifications the custom-tab data, the tab pages and the fields use.
//
// A field row whose type code makes no field (outside 0 to 20) is left out: no list holds an empty element. The definition is
// copyable: a copy shares the tab pages, fields and recordsets.
//
//   CFactoryObjectDefinition d;
//   d.SetMode(3);
//   HRESULT hr = d.Load(definitionId);   // E_FAIL when the object cannot be made
//   auto f = d.FindFieldByName(L"Kwota");
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/customtabs/field.h"

// A list of shared elements loaded from the rows of a recordset.
template <class T>
class CFactoryObjectCollection {
 public:
  virtual ~CFactoryObjectCollection() = default;
  // The element of the current row; empty when the row makes none.
  virtual std::shared_ptr<T> CreateElement(db::Fields* row) = 0;
  // Clears the list, then appends the element of every row from the first
  // to the end (rows that make none are skipped). Raises the failures.
  void LoadFrom(db::Recordset* rs) {
    elements_.clear();
    if (!rs) com::throw_error(E_POINTER, L"No recordset.");
    if (rs->RecordCount() == 0) return;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      if (auto e = CreateElement(rs->Fields().get())) elements_.push_back(std::move(e));
  }
  const std::vector<std::shared_ptr<T>>& Elements() const { return elements_; }

 protected:
  std::vector<std::shared_ptr<T>> elements_;
};

class CFactoryObjectDefinition;

// One tab of a definition: its caption and its fields.
class CFactoryObjectTabPage : public CFactoryObjectCollection<IFactoryObjectField>, public CCustomTab {
 public:
  // The field of one fop_ row, its columns applied.
  std::shared_ptr<IFactoryObjectField> CreateElement(db::Fields* row) override;

  const std::vector<std::shared_ptr<IFactoryObjectField>>& GetFields() const { return elements_; }
  const std::wstring& GetCaption() const { return caption_; }
  void SetCaption(std::wstring_view caption) { caption_ = caption; }
  LONG GetTabId() const { return id_; }
  void SetTabId(LONG id) { id_ = id; }
  CFactoryObjectDefinition* GetDefinition() const { return definition_; }
  void SetDefinition(CFactoryObjectDefinition* definition) { definition_ = definition; }

  // CCustomTab
  size_t GetFieldCount() const override { return elements_.size(); }
  CCustomTabField* GetField(size_t index) override;

 private:
  std::wstring caption_;
  LONG id_ = 0;
  CFactoryObjectDefinition* definition_ = nullptr;
};

class CFactoryObjectDefinition : public CFactoryObjectCollection<CFactoryObjectTabPage>, public CCustomTabDefinition {
 public:
  CFactoryObjectDefinition() = default;
  CFactoryObjectDefinition(const CFactoryObjectDefinition& other);
  CFactoryObjectDefinition& operator=(const CFactoryObjectDefinition& other);

  // Loads the definition with that fod_Id through the host's definition
  // object on the running host's data factory: S_OK, E_FAIL when the object
  // cannot be made, or the failing call's HRESULT (the definition is then
  // unusable).
  HRESULT Load(LONG definitionId);
  // Fills it from a loaded definition object.
  HRESULT FillFrom(IUnknown* definitionObject);

  std::shared_ptr<CFactoryObjectTabPage> CreateElement(db::Fields* row) override;

  const std::vector<std::shared_ptr<CFactoryObjectTabPage>>& GetTabs() const { return elements_; }
  // The first field with that name (case-sensitive), over all tabs.
  std::shared_ptr<IFactoryObjectField> FindFieldByName(std::wstring_view name) const;
  // The first field whose column is that one; fields without a column never.
  std::shared_ptr<IFactoryObjectField> FindFieldByColumn(std::wstring_view column) const;
  void ForEachField(const std::function<void(const std::shared_ptr<IFactoryObjectField>&)>& action) const;
  // True when every data field's column (the id column aside) of the
  // current row is NULL or empty.
  bool IsEmpty(db::Recordset* data) const;
  // "id, col1, col2"; with aliases "id ID_POZYCJI, col1 [name1], ...".
  void BuildColumnList(std::wstring& out, bool aliases) const;

  // A column of the owning business object changed: every field, then the
  // data object (a failure is raised).
  void OnMainObjectFieldChanged(IFactoryObjectData* dataObject, const std::wstring& table,
                                const std::wstring& column);
  // A field changed: the other fields; unless the name holds
  // "OBIEKT_GLOWNY", the data object and the affected sub-type grids.
  void OnFieldValueChanged(IFactoryObjectData* dataObject, const std::wstring& fieldName);
  // An event to every data field.
  void NotifyEvent(IFactoryObjectData* dataObject, LONG eventBits);
  // Within a chain of changes that OnFieldValueChanged started (the changed
  // field counts as done): false when the field is done already, else it is
  // marked done. Outside a chain always true.
  bool JoinCascade(const IFactoryObjectField* field);

  // The data fields (those with a column) and the sub-type grid fields.
  const std::vector<std::shared_ptr<IFactoryObjectField>>& GetDataFields() const { return data_fields_; }
  const std::vector<std::shared_ptr<IFactoryObjectField>>& GetSubtypeGridFields() const { return subtype_fields_; }

  void SetMode(LONG mode) { mode_ = mode; }
  // The fod_Id Load read; 0 before.
  LONG GetId() const { return id_; }
  // Texts 1 to 8 (2: the data table, 3: the id column, 5: the result table
  // of link clicks); numbers 1 to 13. Out of range: empty, 0.
  std::wstring GetText(int n) const { return n >= 1 && n <= 8 ? texts_[n - 1] : std::wstring(); }
  LONG GetNumber(int n) const { return n >= 1 && n <= 13 ? numbers_[n - 1] : 0; }
  const std::wstring& GetDataTable() const { return texts_[1]; }
  const std::wstring& GetIdColumn() const { return texts_[2]; }
  com::ComPtr<db::Recordset> GetTabRecordset() const { return tab_rs_; }
  com::ComPtr<db::Recordset> GetFieldRecordset() const { return field_rs_; }

  // CCustomTabDefinition
  LONG GetMode() const override { return mode_; }
  size_t GetTabCount() const override { return elements_.size(); }
  CCustomTab* GetTab(size_t index) override { return index < elements_.size() ? elements_[index].get() : nullptr; }

 private:
  void Rebind();

  LONG mode_ = 0;
  LONG id_ = 0;
  com::ComPtr<db::Recordset> tab_rs_, field_rs_;
  std::array<std::wstring, 8> texts_;
  std::array<LONG, 13> numbers_{};
  std::vector<std::shared_ptr<IFactoryObjectField>> data_fields_, subtype_fields_;
  std::vector<const IFactoryObjectField*>* cascade_ = nullptr;  // the fields done in the running chain
};

// A polymorphic holder of one definition.
class CFatoryObjectDefOwner {
 public:
  virtual ~CFatoryObjectDefOwner() = default;
  CFactoryObjectDefinition& GetDefinition() { return definition_; }
  const CFactoryObjectDefinition& GetDefinition() const { return definition_; }

 protected:
  CFactoryObjectDefinition definition_;
};

// The fod_Id of the definition with that identifier (bound as a query
// parameter) on the running host's query connection; 0x80000000 for an
// empty identifier, no row, no 4-byte integer or a failing query.
LONG FindDefinitionIdByIdentifier(const std::wstring& identifier);
