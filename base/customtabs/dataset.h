// The custom-tab records of one business object (CCustomTabDataSet, the
// CCustomTabData that CComPtxObjectFO drives): one record per definition
// linked to the object's type in fo_ZakladkaWlasnaPowiazanie, each with its
// definition (mode 3) and the host's data object of its row in the
// definition's data table (fo_ObiektGlownyId, fo_ObiektGlownyTyp). The
// records follow the object through new, load, copy, edit, cancel,
// validation, save and delete; each step stops at the first record that
// fails and returns its HRESULT. On save a record is written unless it is
// loaded and not in edit, or new with every data column empty and nothing
// entered; its row is written and deleted inside the object's transaction.
//
// InstallCustomTabs (at a module's start) makes these the custom-tab data of
// every CComPtxObjectFO, the field checks of checks.h those of every field,
// and CFactoryObjectCustomPage (page.h) the page of each custom tab.
#pragma once

#include <memory>
#include <vector>

#include "base/customtabs/definition.h"
#include "base/customtabs/events.h"

// One custom-tab record: its definition, the row's id (0 while the object
// has none) and the host's data object.
class CFactoryObjectWithDef : public CFatoryObjectDefOwner, public CCustomTabRecord {
 public:
  // Makes the host's data object; E_NOINTERFACE leaves the record without
  // one, any other failure is raised.
  explicit CFactoryObjectWithDef(LONG definitionId);

  LONG GetDefinitionId() const { return definition_id_; }
  LONG GetRowId() const { return row_id_; }
  IFactoryObjectData* GetData() const { return data_.get(); }
  // The definition loaded, then the data object's SetOwner, Reset and
  // SetDefinitionId.
  HRESULT Prepare(IUnknown* owner);
  // The row of the main object (0 when it has none).
  void FindRow(LONG mainId, LONG mainType);

  // CCustomTabRecord
  com::ComPtr<IPtxItem> GetDataObject() override;
  CFactoryObjectDefinition& GetDefinition() override { return definition_; }

 private:
  LONG definition_id_;
  LONG row_id_ = 0;
  com::ComPtr<IFactoryObjectData> data_;
};

class CCustomTabDataSet : public CCustomTabData {
 public:
  explicit CCustomTabDataSet(CComPtxObjectFO& owner) : owner_(owner) {}

  size_t GetRecordCount() const override { return records_.size(); }
  CCustomTabRecord* GetRecord(size_t index) override {
    return GetRecordAt(index);
  }
  CFactoryObjectWithDef* GetRecordAt(size_t index) const {
    return index < records_.size() ? records_[index].get() : nullptr;
  }
  // Column changes of the owner's table reach the records' definitions.
  std::unique_ptr<CCustomTabRecordsetSink> MakeRecordsetSink(db::Recordset* recordset,
                                                             const std::wstring& table) override;
  HRESULT InitNew() override;
  HRESULT Load(LONG id) override;
  HRESULT CopyFrom(LONG sourceId) override;
  HRESULT BeginEdit() override;
  HRESULT CancelEdit() override;
  HRESULT Validate() override;
  HRESULT OnDataWritten() override;
  HRESULT OnDataDeleted() override;

 private:
  // The records of the definitions linked to the owner's type, none loaded.
  void Reload();
  // Load and CopyFrom: the row of the object with that id, loaded or copied.
  HRESULT Open(LONG id, bool copy);

  CComPtxObjectFO& owner_;
  std::vector<std::unique_ptr<CFactoryObjectWithDef>> records_;
};

// Passes a column change of the owner's table to each record's definition.
class CFactoryObjRecordsetEvents : public CRecordsetTableEvents, public CCustomTabRecordsetSink {
 public:
  CFactoryObjRecordsetEvents(db::Recordset* recordset, std::wstring tableName, CCustomTabDataSet& set)
      : CRecordsetTableEvents(recordset, std::move(tableName)), set_(set) {}
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  void OnFieldChanged(const std::wstring& fieldName) override;

 private:
  CCustomTabDataSet& set_;
  bool enabled_ = false;
};

void InstallCustomTabs();
