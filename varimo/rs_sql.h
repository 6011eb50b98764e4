// Queries that answer a value: whether a query gives a row, scalar reads
// through "?=" output assignments, several outputs at once, and the columns
// of rows read by key.
//
// Values from outside go into the query as bound parameters: each "?" of a
// text that is not an output assignment takes the next input parameter, in
// the order of the text. A text is never built from the values.
//
// Every function returns an HRESULT: the data layer's failure code with its
// description left as the thread's error information, E_POINTER for a null
// connection or out pointer, E_INVALIDARG when the text's "?" marks do not
// match the outputs and inputs given. Out values are written only on success.
// VARIANTs handed in to receive values must be initialised; their old
// content is cleared.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

// Whether the query gives at least one row: *exists is true or false and the
// result S_OK.
PAVENTO_API HRESULT exeExistSql(db::Connection* connection, std::wstring_view sql, bool* exists,
                                const std::vector<com::Variant>& params = {});

// Scalar reads. The text assigns exactly one output ("SELECT ?=SUM(x) FROM
// ..."); the value comes back in the output's type: VT_I4, VT_CY, VT_DATE or
// VT_BOOL. When the query finds no row, or the value is NULL, *value is
// VT_NULL and the result S_OK; callers test the type before they use it. A
// value that cannot be converted to the type is the data layer's
// DB_E_CANTCONVERTVALUE.
PAVENTO_API HRESULT exeSql_GetLongValue(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                                        const std::vector<com::Variant>& params = {});
PAVENTO_API HRESULT exeSql_GetCurrencyValue(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                                            const std::vector<com::Variant>& params = {});
PAVENTO_API HRESULT exeSql_GetDateValue(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                                        const std::vector<com::Variant>& params = {});
PAVENTO_API HRESULT exeSql_GetBoolean(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                                      const std::vector<com::Variant>& params = {});

// One output of exeSql_GetParams: its data type (db::adInteger, db::adDate,
// db::adCurrency, db::adVarWChar, db::adBoolean ...) and size (characters of a
// text; kept for the callers' form otherwise).
struct SqlOutParam {
  LONG type;
  LONG size;
};

// Runs a statement with count output assignments ("SELECT ?=a, ?=b FROM ...")
// and puts their values, in the order of the text, into values[0 .. count-1];
// no row gives VT_NULL in each.
PAVENTO_API HRESULT exeSql_GetParams(db::Connection* connection, std::wstring_view sql, const SqlOutParam* outputs,
                                     LONG count, VARIANT* values);
// The same with input parameters: the "?" marks that are not output
// assignments take inputs[0 .. inputCount-1] in the order of the text, with
// the inputs' own VARIANT types.
PAVENTO_API HRESULT exeSql_GetParamsEx(db::Connection* connection, std::wstring_view sql,
                                       const SqlOutParam* outputs, LONG count, VARIANT* values,
                                       const VARIANT* inputs, LONG inputCount);

// Columns of the rows of a table or view, read by key. The key column, the
// source and the fields are names of the schema, given by the program: each
// must be a plain name (letters, digits, '_', optionally "schema.name");
// any other name is refused with E_INVALIDARG. The ids are bound as
// parameters. The rows of all ids given so far are read in one go when a
// value is first asked for, and again after AddField or an id that was not
// given.
class PAVENTO_API CObjectInfo {
 public:
  CObjectInfo(db::Connection* connection, std::wstring_view keyColumn, std::wstring_view source,
              const VARIANT& id);
  CObjectInfo(db::Connection* connection, std::wstring_view keyColumn, std::wstring_view source,
              const std::vector<com::Variant>& ids);

  HRESULT AddField(std::wstring_view column);

  // The column's value in the row whose key equals id: the column's type
  // (VT_BSTR, VT_I4, VT_DATE ...), VT_NULL for a NULL, VT_EMPTY with S_FALSE
  // when there is no such row. E_INVALIDARG for a column not added.
  HRESULT GetFieldDataVariant(const VARIANT& id, std::wstring_view column, VARIANT* value);
  // The first added column of that row as text (VariantToStr); empty text
  // when there is no row, no field or the read fails.
  std::wstring GetFirstFieldData(const VARIANT& id);

 private:
  HRESULT load();
  const std::vector<com::Variant>* find_row(const VARIANT& id) const;

  com::ComPtr<db::Connection> connection_;
  std::wstring key_;
  std::wstring source_;
  HRESULT bad_name_ = S_OK;
  std::vector<com::Variant> ids_;
  std::vector<std::wstring> fields_;
  bool loaded_ = false;
  // Each row: the key, then the fields in their order.
  std::vector<std::vector<com::Variant>> rows_;
};
