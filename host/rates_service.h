// The statutory rates service: every rate name of the catalogue as a list of
// values dated from a day on, kept in host_Stawka of the company database.
//
// A reading puts the connection (slot 4) and the name (6), then asks the value
// at a date (23): the value of the latest day not after the date, as VT_CY
// (value type 0), VT_BOOL (1), VT_I4 (2) or VT_BSTR (4), with S_OK. Before a
// name's first day, or for a name without values, there is no value: S_FALSE
// with VT_EMPTY. An unknown name is refused (E_INVALIDARG).
//
// Changes made through the editor (IPtxView slot 5) or a value list (slot 26)
// are kept by the service, read back by slot 23, and written to the database
// by slot 21 with 1 (0 drops them). A value of another type than the name's
// is refused (DISP_E_TYPEMISMATCH), as is a choice the name does not offer.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "host/itf/itf.h"
#include "host/rates/catalogue.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"

namespace host {

// Controls of the editor dialog.
constexpr UINT IDC_RATE_NAME = 1001;    // static: the caption (or name)
constexpr UINT IDC_RATE_LIST = 1002;    // list box: the dated values
constexpr UINT IDC_RATE_DATE = 1003;    // date edit: the first day of a value
constexpr UINT IDC_RATE_AMOUNT = 1004;  // currency edit: value type 0
constexpr UINT IDC_RATE_YESNO = 1005;   // check box: value type 1
constexpr UINT IDC_RATE_CHOICE = 1006;  // combo box: value type 2 with choices
constexpr UINT IDC_RATE_NUMBER = 1007;  // edit: value type 2 without choices
constexpr UINT IDC_RATE_TEXT = 1008;    // edit: value type 4
constexpr UINT IDC_RATE_UNIT = 1009;    // static: the unit
constexpr UINT IDC_RATE_ADD = 1010;     // "Dodaj": adds the value (or replaces that day's)
constexpr UINT IDC_RATE_CHANGE = 1011;  // "Zmień": the chosen row takes the day and value
constexpr UINT IDC_RATE_REMOVE = 1012;  // "Usuń": removes the chosen row

inline constexpr std::wstring_view kRatesProgId = L"Pavento.StatutoryRates.1";
inline constexpr std::wstring_view kRatesViProgId = L"Pavento.StatutoryRates";

// Registers the service under CLSID_StatutoryRates in the program's class
// table; returns the cookie of com::register_class.
DWORD register_rates_service();

// Makes one service object, as its class factory does.
HRESULT create_rates_service(REFIID riid, void** ppv);

// One value of a rate from a day on.
struct DatedValue {
  DATE from;  // a whole day
  com::Variant value;
};
// In the order of their days, one per day.
using DatedValues = std::vector<DatedValue>;

// The values of a name as host_Stawka holds them (each in the VARIANT type of
// the column it is stored in). Throws com::com_error.
DatedValues read_rate_values(db::Connection& connection, std::wstring_view name);
// The same for a name of the catalogue, kept from the last reading through
// the connection while host_Stawka is unchanged.
std::shared_ptr<const DatedValues> stored_rate_values(db::Connection& connection, const rates::RateName& rate);

// The value in force on the day of when; null when there is none.
const DatedValue* value_on(const DatedValues& values, DATE when);

// Empty when value is a value of the rate: of its type's VARIANT type and,
// for a name with choices, one of them; else what is wrong.
std::wstring check_rate_value(const rates::RateName& rate, const VARIANT& value);

// A value list object (IRateValueList, also late-bound) of the rate.
com::ComPtr<IRateValueList> make_rate_value_list(const rates::RateName& rate, DatedValues values);

// The values of a value list object, checked against the rate. Throws
// com::com_error: DISP_E_TYPEMISMATCH for a value of another type,
// E_INVALIDARG for a choice the rate does not offer or two values of a day.
DatedValues values_of_list(const rates::RateName& rate, IRateValueList* list);

}  // namespace host
