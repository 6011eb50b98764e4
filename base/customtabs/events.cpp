/*
 * Turns a recordset's notifications into one virtual call for each changed field. The base class
 * answers every notification with S_OK and an OK status, so it never vetoes a change; only
 * FieldChangeComplete does more and calls OnFieldChanged. The derived class adds the connection:
 * its constructor advises the object at the recordset's connection point, and its destructor takes
 * it off again with the cookie kept from there. Reference counts do not keep the listener alive,
 * so that destructor alone ends the connection.
 */
#include "base/customtabs/events.h"

namespace {
HRESULT Pass(LONG* status) {
  if (status) *status = db::adStatusOK;
  return S_OK;
}
}  // namespace

HRESULT CRecordsetEventsImpl::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == iid_of<db::RecordsetEventsVt>()) {
    *ppv = static_cast<db::RecordsetEventsVt*>(this);
    // No AddRef is needed before handing the pointer out, since the count is a constant 1 and
    // Release frees nothing.
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT CRecordsetEventsImpl::WillChangeField(LONG, VARIANT, LONG* status, db::Recordset*) { return Pass(status); }

HRESULT CRecordsetEventsImpl::FieldChangeComplete(LONG, VARIANT fields, IUnknown*, LONG* status, db::Recordset*) {
  // A failure inside is not the put's failure: the event still answers OK.
  if (status && *status == db::adStatusOK && fields.vt == (VT_ARRAY | VT_VARIANT) && fields.parray &&
      SafeArrayGetDim(fields.parray) == 1) {
    // The guard surrounds the whole loop, so the first element that fails also ends the calls for
    // the elements after it. Bounds are inclusive: an empty array has an upper bound one below the
    // lower, and the loop does not run.
    com::guard([&]() -> HRESULT {
      LONG lo = 0, hi = -1;
      com::throw_if_failed(SafeArrayGetLBound(fields.parray, 1, &lo));
      com::throw_if_failed(SafeArrayGetUBound(fields.parray, 1, &hi));
      for (LONG i = lo; i <= hi; ++i) {
        com::Variant element;
        com::throw_if_failed(SafeArrayGetElement(fields.parray, &i, &element));
        IUnknown* unknown = element.vt == VT_UNKNOWN || element.vt == VT_DISPATCH ? element.punkVal : nullptr;
        com::ComPtr<db::Field> field;
        // An element that is no object, or an object that is no field, is passed over without
        // ending the loop.
        if (unknown && SUCCEEDED(unknown->QueryInterface(iid_of<db::Field>(), field.put_void())) && field)
          OnFieldChanged(field->Name());
      }
      return S_OK;
    });
  }
  return Pass(status);
}

HRESULT CRecordsetEventsImpl::WillChangeRecord(LONG, LONG, LONG* status, db::Recordset*) { return Pass(status); }
HRESULT CRecordsetEventsImpl::RecordChangeComplete(LONG, LONG, IUnknown*, LONG* status, db::Recordset*) {
  return Pass(status);
}
HRESULT CRecordsetEventsImpl::WillChangeRecordset(LONG, LONG* status, db::Recordset*) { return Pass(status); }
HRESULT CRecordsetEventsImpl::RecordsetChangeComplete(LONG, IUnknown*, LONG* status, db::Recordset*) {
  return Pass(status);
}
HRESULT CRecordsetEventsImpl::WillMove(LONG, LONG* status, db::Recordset*) { return Pass(status); }
HRESULT CRecordsetEventsImpl::MoveComplete(LONG, IUnknown*, LONG* status, db::Recordset*) { return Pass(status); }
HRESULT CRecordsetEventsImpl::EndOfRecordset(VARIANT_BOOL*, LONG* status, db::Recordset*) { return Pass(status); }
HRESULT CRecordsetEventsImpl::FetchProgress(LONG, LONG, LONG* status, db::Recordset*) { return Pass(status); }
HRESULT CRecordsetEventsImpl::FetchComplete(IUnknown*, LONG* status, db::Recordset*) { return Pass(status); }

CRecordsetEvents::CRecordsetEvents(db::Recordset* recordset) {
  if (!recordset) return;
  com::ComPtr<IConnectionPointContainer> container;
  HRESULT hr = recordset->QueryInterface(IID_IConnectionPointContainer, container.put_void());
  if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !container)) return;
  com::throw_if_failed(hr);
  com::ComPtr<IConnectionPoint> point;
  com::throw_if_failed(container->FindConnectionPoint(iid_of<db::RecordsetEventsVt>(), point.put()));
  com::throw_if_failed(point->Advise(static_cast<db::RecordsetEventsVt*>(this), &cookie_));
  // Kept only once Advise has succeeded, so a set point_ means that cookie_ is valid; the
  // destructor and IsConnected rely on this.
  point_ = std::move(point);
}

CRecordsetEvents::~CRecordsetEvents() {
  if (point_) point_->Unadvise(cookie_);
}
