// Rights of host operations, host switches and offered features, read from
// host_Uprawnienie: one row per operation, switch or feature, with the text
// told to the user when it is refused.
#pragma once

#include <optional>
#include <string>

#include "platform/db/ado.h"

namespace host {

enum class RightKind : LONG {
  Operation = 0,  // instance slots 12 and 13
  Function = 1,   // switches and functions: slots 14 and 16
  Feature = 2,    // features the host offers: slot 46 of the user information
};

// The code a refused right or switch is answered with.
constexpr HRESULT HOST_E_REFUSED = E_ACCESSDENIED;

// The text told for a refusal whose row gives none.
std::wstring default_refusal(RightKind kind, LONG number);

// The refusal of an operation or switch: the row's text (or the default
// text) when a row refuses it; nothing when it is allowed, as it is when no
// row names it. Throws com::com_error when the table cannot be read.
std::optional<std::wstring> refusal(db::Connection& connection, RightKind kind, LONG number);

// Whether a row offers the feature; a feature no row names is not offered.
bool feature_offered(db::Connection& connection, LONG feature);

}  // namespace host
