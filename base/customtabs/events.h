// Listeners on a business object's recordsets: every event passes, and a
// column's change calls OnFieldChanged (the custom-tab records' listener,
// dataset.h, passes it on to their definitions).
#pragma once

#include <string>
#include <utility>

#include "platform/db/events.h"

// Lets every recordset event pass (status left OK); FieldChangeComplete with
// an OK status calls OnFieldChanged for each field in order. Its owner frees
// it: the reference count does not.
class CRecordsetEventsImpl : public db::RecordsetEventsVt {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT WillChangeField(LONG count, VARIANT fields, LONG* status, db::Recordset* recordset) override;
  HRESULT FieldChangeComplete(LONG count, VARIANT fields, IUnknown* error, LONG* status,
                              db::Recordset* recordset) override;
  HRESULT WillChangeRecord(LONG reason, LONG count, LONG* status, db::Recordset* recordset) override;
  HRESULT RecordChangeComplete(LONG reason, LONG count, IUnknown* error, LONG* status,
                               db::Recordset* recordset) override;
  HRESULT WillChangeRecordset(LONG reason, LONG* status, db::Recordset* recordset) override;
  HRESULT RecordsetChangeComplete(LONG reason, IUnknown* error, LONG* status, db::Recordset* recordset) override;
  HRESULT WillMove(LONG reason, LONG* status, db::Recordset* recordset) override;
  HRESULT MoveComplete(LONG reason, IUnknown* error, LONG* status, db::Recordset* recordset) override;
  HRESULT EndOfRecordset(VARIANT_BOOL* moreData, LONG* status, db::Recordset* recordset) override;
  HRESULT FetchProgress(LONG progress, LONG maxProgress, LONG* status, db::Recordset* recordset) override;
  HRESULT FetchComplete(IUnknown* error, LONG* status, db::Recordset* recordset) override;

  virtual ~CRecordsetEventsImpl() = default;
  virtual void OnFieldChanged(const std::wstring& fieldName) { (void)fieldName; }
};

// Advised at the recordset's connection point while it lives; a recordset
// without a connection-point container (or none) leaves it unconnected.
class CRecordsetEvents : public CRecordsetEventsImpl {
 public:
  explicit CRecordsetEvents(db::Recordset* recordset);
  ~CRecordsetEvents() override;
  CRecordsetEvents(const CRecordsetEvents&) = delete;
  CRecordsetEvents& operator=(const CRecordsetEvents&) = delete;
  bool IsConnected() const { return point_ != nullptr; }

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

class CRecordsetTableEvents : public CRecordsetEvents {
 public:
  CRecordsetTableEvents(db::Recordset* recordset, std::wstring tableName)
      : CRecordsetEvents(recordset), table_(std::move(tableName)) {}
  const std::wstring& GetTableName() const { return table_; }

 private:
  std::wstring table_;
};
