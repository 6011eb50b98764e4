/*
 * Chooses the text for a failed HRESULT and rewrites data-layer failures as the system's codes.
 * Both jobs consume the thread's error information, so map_data_error has to run before a
 * CGetErrorInfo is built for the same failure, or the detail is already gone. Both forms of
 * map_data_error rely on system_code_for, where an unchanged code means there is nothing to map.
 */
#include "varimo/errors.h"

#include <iterator>

#include "platform/com/api.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/db/errors.h"

CGetErrorInfo::CGetErrorInfo(HRESULT hr, IUnknown* object, REFIID iid) : hr_(hr) {
  if (SUCCEEDED(hr)) return;
  std::wstring text;
  com::ComPtr<ISupportErrorInfo> support;
  // When the object vouches for the interface, the thread's information is taken without comparing
  // its code with hr.
  if (object && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.put()))) &&
      support && support->InterfaceSupportsErrorInfo(iid) == S_OK) {
    text = com::take_error_description();
  } else {
    // Information set for this very failure is its reason, whoever set it.
    text = com::take_error_description_of(hr);
  }
  // An empty description counts as none, even if information was taken, and the message table
  // supplies the text.
  if (!text.empty()) {
    description_ = std::move(text);
    from_error_info_ = true;
    return;
  }
  description_ = varimo::message_text(hr);
}

namespace varimo {
namespace {

// The first match wins, so data codes must be unique. A row must not map a code to itself, as
// callers would take it for unmapped.
constexpr DataErrorMapping kDataErrors[] = {
    {db::DB_E_ERRORSINCOMMAND, BRO_E_DB_COMMAND},
    {db::DB_E_NOTABLE, BRO_E_DB_NOTABLE},
    {db::DB_E_CANTCONVERTVALUE, BRO_E_DB_CONVERT},
    {db::DB_E_DATAOVERFLOW, BRO_E_DB_OVERFLOW},
    {db::DB_E_INTEGRITYVIOLATION, BRO_E_DB_INTEGRITY},
    {db::DB_E_TIMEOUT, BRO_E_LOCKTIMEOUT},
    {db::DB_E_NOTSUPPORTED, BRO_E_DB_NOTSUPPORTED},
    {db::DB_E_CONCURRENCYVIOLATION, BRO_E_DB_CHANGED},
    {db::XACT_E_XTIONEXISTS, BRO_E_DB_INTRANSACTION},
    {db::XACT_E_NOTRANSACTION, BRO_E_DB_NOTRANSACTION},
    {db::ADO_E_ITEMNOTFOUND, BRO_E_DB_NOITEM},
    {db::ADO_E_BOFEOF, BRO_E_DB_NORECORD},
    {db::ADO_E_OBJECTCLOSED, BRO_E_DB_CLOSED},
    {db::ADO_E_ILLEGALOPERATION, BRO_E_DB_ILLEGAL},
    {db::ADO_E_INVALIDARGUMENT, BRO_E_DB_ARGUMENT},
    {db::ADO_E_READONLY, BRO_E_DB_READONLY},
};

std::wstring with_detail(HRESULT code, const std::wstring& detail) {
  std::wstring text = message_text(code);
  if (!detail.empty()) text += L"\n" + detail;
  return text;
}

}  // namespace

std::span<const DataErrorMapping> data_error_table() { return kDataErrors; }

HRESULT system_code_for(HRESULT hr) {
  for (const DataErrorMapping& m : kDataErrors)
    if (m.data_code == hr) return m.system_code;
  return hr;
}

HRESULT map_data_error(HRESULT hr, REFIID iid) {
  const HRESULT code = system_code_for(hr);
  // Leave before the take below, which would remove information belonging to another failure.
  if (code == hr) return hr;
  // The old description is read while the arguments are evaluated, before set_error_info replaces
  // it.
  return com::set_error_info(code, with_detail(code, com::take_error_description()), iid);
}

// The detail comes from the exception, not from the thread: "row 12 changed" becomes the new
// code's text, a line break and "row 12 changed".
com::com_error map_data_error(const com::com_error& error) {
  const HRESULT code = system_code_for(error.hr());
  if (code == error.hr()) return error;
  return com::com_error(code, with_detail(code, error.description()));
}

}  // namespace varimo
