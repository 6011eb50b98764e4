/*
 * Connects sinks to a recordset and tells them when a field has changed. A sink reaches the
 * connection point through FindConnectionPoint, Advise keeps it under a cookie, and FieldChanged
 * later calls the kept sinks in the order they were advised. To COM the connection point is part
 * of the recordset: reference counts go to the recordset, and so do requests for interfaces other
 * than the two answered here.
 */
#include <algorithm>

#include "platform/db/internal.h"

namespace db::detail {

HRESULT EventPoints::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IConnectionPointContainer) {
    *ppv = static_cast<IConnectionPointContainer*>(this);
  } else if (riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
  } else {
    // IUnknown is asked of the recordset too, so both show the same COM identity.
    return owner_->QueryInterface(riid, ppv);
  }
  AddRef();
  return S_OK;
}

HRESULT EventPoints::EnumConnectionPoints(IUnknown** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT EventPoints::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (iid != iid_of<RecordsetEventsVt>()) return CONNECT_E_NOCONNECTION;
  *point = this;
  AddRef();
  return S_OK;
}

HRESULT EventPoints::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_of<RecordsetEventsVt>();
  return S_OK;
}

HRESULT EventPoints::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = this;
  AddRef();
  return S_OK;
}

HRESULT EventPoints::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  com::ComPtr<RecordsetEventsVt> events;
  if (FAILED(sink->QueryInterface(iid_of<RecordsetEventsVt>(), events.put_void())) || !events)
    return CONNECT_E_CANNOTCONNECT;
  *cookie = next_cookie_++;
  sinks_.emplace_back(*cookie, std::move(events));
  return S_OK;
}

HRESULT EventPoints::Unadvise(DWORD cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  sinks_.erase(it);
  return S_OK;
}

HRESULT EventPoints::EnumConnections(IUnknown** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

void EventPoints::FieldChanged(Field* field) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  if (!array) return;
  VARIANT element;
  VariantInit(&element);
  element.vt = VT_UNKNOWN;
  // A borrowed pointer, so element is not cleared; the array's own reference goes with
  // SafeArrayDestroy.
  element.punkVal = field;
  const LONG at = 0;
  SafeArrayPutElement(array, &at, &element);  // adds its own reference
  VARIANT fields;
  VariantInit(&fields);
  fields.vt = VT_ARRAY | VT_VARIANT;
  fields.parray = array;
  // A sink may unadvise while it is called.
  std::vector<com::ComPtr<RecordsetEventsVt>> sinks;
  sinks.reserve(sinks_.size());
  // The copies hold references, so a sink erased from sinks_ during the loop still gets this
  // event.
  for (auto& s : sinks_) sinks.push_back(s.second);
  // The recordset's state owns this object; a sink that lets go of the recordset must not end both
  // during the loop.
  com::ComPtr<Recordset> keep(owner_);
  for (auto& s : sinks) {
    LONG status = adStatusOK;
    s->FieldChangeComplete(1, fields, nullptr, &status, owner_);
  }
  SafeArrayDestroy(array);
}

}  // namespace db::detail
