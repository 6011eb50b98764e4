/*
 * Runs the caller's statement on the factory's connection and turns its first record into dates,
 * an amount and a category. The caller names the columns, except the amount, which the statement
 * must return as Kwota.
 */
#include "place/payroll/bookings.h"

#include "base/object/connection.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

// Gives 0 for an empty, NULL or unconvertible value, so a missing date doesn't fail the reading.
DATE date_of(const Variant& v) {
  if (v.vt == VT_DATE) return static_cast<const VARIANT&>(v).date;
  Variant d;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return 0;
  return static_cast<const VARIANT&>(d).date;
}

}  // namespace

HRESULT ReadBooking(IUnknown* dataFactory, const std::wstring& sql, const BookingColumns& columns, BookingRow* row) {
  if (!row) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::FactoryConnection(dataFactory);
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    HRESULT hr = OpenRS(c.get(), rs.get(), sql);
    if (FAILED(hr)) return hr;
    if (rs->EndOfFile()) return db::ADO_E_BOFEOF;
    auto fields = rs->Fields();
    // Filled aside and copied at the end, so a failure midway leaves the caller's row as it was.
    BookingRow read;
    read.month = date_of(fields->Item(columns.month)->Value());
    read.paymentDate = date_of(fields->Item(columns.paymentDate)->Value());
    if (columns.zusDate) read.zusDate = date_of(fields->Item(columns.zusDate)->Value());
    const Variant amount = fields->Item(L"Kwota")->Value();
    read.amount = amount.is_empty_or_null() ? CY{} : amount.to_cy();
    read.category = fields->Item(columns.category)->Value();
    *row = read;
    return S_OK;
  }, iid_of<ILP_DaneKastela>());
}

}  // namespace vedor::payroll
