// Single values by SQL, recordset field helpers and the small numeric helpers
// of the business-object core.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/object/errorlist.h"
#include "platform/db/ado.h"

// The recordset of an object's data set; E_NOINTERFACE with `missing` as
// its description when the set is no recordset. Failures are raised.
com::ComPtr<db::Recordset> DataSetRecordset(IUnknown* object, LONG set, const wchar_t* missing);

// An ADO command of text type with one output parameter "Output" of a VARIANT
// type (VT_I4, VT_CY, VT_BOOL, VT_BSTR, VT_R8, VT_DATE, VT_I2) and size, on a
// connection. The SQL text assigns one value to its only "?"
// ("SELECT ?=SUM(x) FROM t WHERE ..."); the value is NULL when the query
// finds no row. Failures are raised as com::com_error.
class CSqlScalarQuery {
 public:
  // copyTimeout: the command takes the connection's command timeout.
  CSqlScalarQuery(db::Connection* connection, VARTYPE type, LONG size = 0, bool copyTimeout = false);
  ~CSqlScalarQuery();
  CSqlScalarQuery(const CSqlScalarQuery&) = delete;
  CSqlScalarQuery& operator=(const CSqlScalarQuery&) = delete;

  com::Variant Execute(std::wstring_view sql);
  // The same with values bound to the "?" that follow the output one, in
  // order: the way a text (or any value from outside) reaches the query.
  //   q.Execute(L"SELECT ?=COUNT(*) FROM t WHERE name = ?", {Variant(name)});
  com::Variant Execute(std::wstring_view sql, const std::vector<com::Variant>& inputs);
  // printf-style text with type-safe arguments (only integers should be
  // formatted into SQL; texts are bound by the caller's own queries).
  template <class... Args>
  com::Variant ExecuteFormat(std::wstring_view format, const Args&... args) {
    const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
    return Execute(pavento::format_printf(format, list));
  }
  db::Command* GetCommand() const { return command_.get(); }

 private:
  com::ComPtr<db::Command> command_;
  com::ComPtr<db::Connection> connection_;
};

// One SELECT (or WITH ... SELECT) that reads only: what user-written SQL
// that computes or lists may run.
bool IsReadOnlyQuery(const std::wstring& sql);

// Sets the command's text, runs it without records and gives the value of its
// output parameter (the first one that is output).
com::Variant ExecuteSqlCommandForOutput(db::Command* command, std::wstring_view sql);

// The session id of the connection ("SELECT ? = @@SPID").
LONG GetSqlSessionId(db::Connection* connection);

// Recordset readers of the current row: raise E_POINTER for a null
// recordset, the data layer's and conversion failures; NULL reads as 0,
// false, an empty text or VT_NULL (ReadRecordsetVariant).
LONG ReadRecordsetLong(db::Recordset* rs, const wchar_t* column);
SHORT ReadRecordsetShort(db::Recordset* rs, const wchar_t* column);
CY ReadRecordsetCurrency(db::Recordset* rs, const wchar_t* column);
bool ReadRecordsetBool(db::Recordset* rs, const wchar_t* column);
std::wstring ReadRecordsetText(db::Recordset* rs, const wchar_t* column);
com::Variant ReadRecordsetVariant(db::Recordset* rs, const wchar_t* column);
void SetRecordsetField(db::Recordset* rs, const wchar_t* column, const VARIANT& value);

// value × numerator / denominator: the value when they are equal, its
// negation when the numerator is the negated denominator, else value ×
// numerator rounded to 4 decimals, then divided and rounded to the decimals.
// A zero denominator gives DISP_E_DIVBYZERO and leaves out untouched.
HRESULT ScaleCurrency(CY* out, CY value, CY numerator, CY denominator, LONG decimals);
// Rounds in place.
CY RoundCurrency(CY* value, LONG decimals);

// A day of the current month: above 28 its last day, 1 to 28 that day (at
// midnight), 0 or less now; a VT_R8 VARIANT of the OLE date.
com::Variant DayNumberToDate(LONG day);
// Day remainders in 480 units a day against a daily norm in minutes.
LONG ScaleDayRemainder(LONG a, LONG norm);
// norm must not be 0 (E_INVALIDARG is raised).
LONG UnscaleDayRemainder(LONG a, LONG norm);

// The host skin's value for the key; the default when it cannot be asked.
LONG QuerySkin(IUnknown* host, LONG key, LONG defaultValue);
