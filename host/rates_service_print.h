// Reading rates through the service for printing (pavento rates): every
// name, or one, at a date, with the text of each value.
#pragma once

#include <string>
#include <vector>

#include "host/rates/catalogue.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"

namespace host {

struct RateReading {
  const rates::RateName* rate;
  bool found;          // the name has a value on the date
  com::Variant value;  // VT_EMPTY when not found
};

// The values on the date of one name (rate) or of every name of the
// catalogue (null), asked of the service registered under its class id.
// Throws com::com_error.
std::vector<RateReading> read_rates_at(db::Connection& connection, DATE date, const rates::RateName* rate);

// A value as printed: amounts ("zł") with two decimals, percentages as
// numbers without trailing zeros, other numbers with the name's decimals,
// yes/no as "tak"/"nie", integers as they are, texts as they stand.
std::wstring printed_value(const rates::RateName& rate, const VARIANT& value);

}  // namespace host
