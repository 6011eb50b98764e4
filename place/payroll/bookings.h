// The booking data the accounting module reads from a payroll list (and, with
// its own statements, from a bill): the first row of a statement giving the
// month, the payment date, optionally the contributions' date, the amount
// and the category.
#pragma once

#include <string>

#include "host/itf/bookings.h"
#include "platform/com/variant.h"

namespace vedor::payroll {

struct BookingRow {
  DATE month = 0;
  DATE paymentDate = 0;
  DATE zusDate = 0;
  CY amount{};
  com::Variant category;  // the category id or NULL, as stored
};

// The statement (with "lp_Data"-like columns named by the caller) opened on
// the data factory's connection; no row gives the data layer's no-record
// failure (ADO_E_BOFEOF), nothing read.
struct BookingColumns {
  const wchar_t* month;
  const wchar_t* paymentDate;
  const wchar_t* zusDate;  // null: not read
  const wchar_t* category;
};
HRESULT ReadBooking(IUnknown* dataFactory, const std::wstring& sql, const BookingColumns& columns, BookingRow* row);

// The tax advances are not given for booking.
inline HRESULT ReturnBookingNotImplemented() { return E_NOTIMPL; }

}  // namespace vedor::payroll
