// Recordset events: a sink of RecordsetEventsVt advises itself at the
// connection point that a recordset's IConnectionPointContainer finds. The
// data layer raises FieldChangeComplete after a field's value is put, with
// the field (VT_UNKNOWN) in a one-dimensional SAFEARRAY of VARIANTs; the
// other events are part of the interface for sinks written to it.
#pragma once

#include "platform/com/connpoint.h"
#include "platform/db/ado.h"

namespace db {

enum EventStatusEnum : LONG {
  adStatusOK = 1, adStatusErrorsOccurred = 2, adStatusCantDeny = 3, adStatusCancel = 4,
  adStatusUnwantedEvent = 5,
};

struct RecordsetEventsVt : IUnknown {
  virtual HRESULT WillChangeField(LONG count, VARIANT fields, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT FieldChangeComplete(LONG count, VARIANT fields, IUnknown* error, LONG* status,
                                      Recordset* recordset) = 0;
  virtual HRESULT WillChangeRecord(LONG reason, LONG count, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT RecordChangeComplete(LONG reason, LONG count, IUnknown* error, LONG* status,
                                       Recordset* recordset) = 0;
  virtual HRESULT WillChangeRecordset(LONG reason, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT RecordsetChangeComplete(LONG reason, IUnknown* error, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT WillMove(LONG reason, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT MoveComplete(LONG reason, IUnknown* error, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT EndOfRecordset(VARIANT_BOOL* moreData, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT FetchProgress(LONG progress, LONG maxProgress, LONG* status, Recordset* recordset) = 0;
  virtual HRESULT FetchComplete(IUnknown* error, LONG* status, Recordset* recordset) = 0;
 protected:
  ~RecordsetEventsVt() = default;
};

}  // namespace db

PAVENTO_IID(db::RecordsetEventsVt, "{00001403-0000-0010-8000-00AA006D2EA4}");
