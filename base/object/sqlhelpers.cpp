#include "base/object/sqlhelpers.h"

#include <cmath>
#include <cwctype>
#include <ctime>

#include "host/itf/itf.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/money.h"

using com::ComPtr;
using com::Variant;

namespace {

LONG ado_type(VARTYPE vt) {
  switch (vt) {
    case VT_I4: return db::adInteger;
    case VT_I2: return db::adSmallInt;
    case VT_CY: return db::adCurrency;
    case VT_BOOL: return db::adBoolean;
    case VT_BSTR: return db::adVarWChar;
    case VT_R8: return db::adDouble;
    case VT_DATE: return db::adDBTimeStamp;
    default: com::throw_error(E_INVALIDARG, L"CSqlScalarQuery: an output type it does not know.");
  }
}

db::Field* field(db::Recordset* rs, const wchar_t* column) {
  if (!rs) com::throw_error(E_POINTER);
  return rs->Fields()->Item(column);
}

}  // namespace

CSqlScalarQuery::CSqlScalarQuery(db::Connection* connection, VARTYPE type, LONG size, bool copyTimeout)
    : connection_(connection) {
  if (!connection) com::throw_error(E_POINTER, L"CSqlScalarQuery: no connection.");
  command_ = db::Command::Create();
  command_->ActiveConnection(connection);
  command_->CommandType(db::adCmdText);
  if (copyTimeout) command_->CommandTimeout(connection->CommandTimeout());
  command_->Parameters()->Append(command_->CreateParameter(L"Output", ado_type(type), db::adParamOutput, size));
}

CSqlScalarQuery::~CSqlScalarQuery() {
  command_.reset();
  connection_.reset();
}

Variant CSqlScalarQuery::Execute(std::wstring_view sql) { return Execute(sql, {}); }

Variant CSqlScalarQuery::Execute(std::wstring_view sql, const std::vector<Variant>& inputs) {
  auto params = command_->Parameters();
  while (params->Count() > 1) params->Delete(params->Count() - 1);  // the inputs of the last run
  for (size_t i = 0; i < inputs.size(); ++i)
    params->Append(command_->CreateParameter(L"Input" + std::to_wstring(i + 1), db::adVariant, db::adParamInput, 0,
                                             inputs[i]));
  return ExecuteSqlCommandForOutput(command_, sql);
}

Variant ExecuteSqlCommandForOutput(db::Command* command, std::wstring_view sql) {
  if (!command) com::throw_error(E_POINTER);
  command->CommandText(sql);
  auto params = command->Parameters();
  for (LONG i = 0; i < params->Count(); ++i) {
    auto p = params->Item(i);
    if (p->Direction() == db::adParamOutput || p->Direction() == db::adParamInputOutput) p->Value(Variant::null());
  }
  command->Execute(nullptr, db::adExecuteNoRecords);
  for (LONG i = 0; i < params->Count(); ++i) {
    auto p = params->Item(i);
    if (p->Direction() == db::adParamOutput || p->Direction() == db::adParamInputOutput) {
      Variant v = p->Value();
      return v.is_empty() ? Variant::null() : v;
    }
  }
  com::throw_error(E_INVALIDARG, L"The command has no output parameter.");
}

LONG GetSqlSessionId(db::Connection* connection) {
  CSqlScalarQuery q(connection, VT_I4);
  return q.Execute(L"SELECT ? = @@SPID").to_long();
}

LONG ReadRecordsetLong(db::Recordset* rs, const wchar_t* c) {
  const Variant& v = field(rs, c)->ValueRef();
  return v.is_empty_or_null() ? 0 : v.to_long();
}
SHORT ReadRecordsetShort(db::Recordset* rs, const wchar_t* c) {
  const Variant& v = field(rs, c)->ValueRef();
  return v.is_empty_or_null() ? SHORT{0} : v.to_short();
}
CY ReadRecordsetCurrency(db::Recordset* rs, const wchar_t* c) {
  const Variant& v = field(rs, c)->ValueRef();
  return v.is_empty_or_null() ? CY{0} : v.to_cy();
}
bool ReadRecordsetBool(db::Recordset* rs, const wchar_t* c) {
  const Variant& v = field(rs, c)->ValueRef();
  return v.is_empty_or_null() ? false : v.to_bool();
}
std::wstring ReadRecordsetText(db::Recordset* rs, const wchar_t* c) {
  const Variant& v = field(rs, c)->ValueRef();
  return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
}
Variant ReadRecordsetVariant(db::Recordset* rs, const wchar_t* c) { return field(rs, c)->Value(); }
void SetRecordsetField(db::Recordset* rs, const wchar_t* c, const VARIANT& value) { field(rs, c)->Value(Variant(value)); }

HRESULT ScaleCurrency(CY* out, CY value, CY numerator, CY denominator, LONG decimals) {
  if (!out) return E_POINTER;
  if (denominator.int64 == 0) return DISP_E_DIVBYZERO;
  if (numerator.int64 == denominator.int64) {
    *out = value;
    return S_OK;
  }
  if (numerator.int64 == -denominator.int64) {
    if (value.int64 == INT64_MIN) return DISP_E_OVERFLOW;
    *out = CY{-value.int64};
    return S_OK;
  }
  CY product{0};
  HRESULT hr = BroMulRound64C(value, numerator, &product, 4);
  if (FAILED(hr)) return hr;
  return BroDivRound64C(product, denominator, out, decimals);
}

CY RoundCurrency(CY* value, LONG decimals) {
  if (!value) com::throw_error(E_POINTER);
  com::throw_if_failed(BroRound64C(value, decimals));
  return *value;
}

Variant DayNumberToDate(LONG day) {
  const DATE at = com::local_now();
  com::DateParts now{};
  com::parts_from_date(at, &now);
  DATE d = at;
  if (day > 0) com::date_from_parts(now.year, now.month, day > 28 ? com::days_in_month(now.year, now.month) : day, 0, 0, 0, &d);
  return Variant(static_cast<double>(d));
}

LONG ScaleDayRemainder(LONG a, LONG norm) {
  LONG days = a / 480, rest = a % 480;
  return days * 480 + static_cast<LONG>(std::floor(static_cast<float>(norm) * static_cast<float>(rest) / 480.0f + 0.5f));
}

LONG UnscaleDayRemainder(LONG a, LONG norm) {
  if (norm == 0) com::throw_error(E_INVALIDARG, L"UnscaleDayRemainder: the daily norm is 0.");
  LONG days = a / 480, rest = a % 480;
  return days * 480 + static_cast<LONG>(std::floor(static_cast<float>(rest) * 480.0f / static_cast<float>(norm) + 0.5f));
}

LONG QuerySkin(IUnknown* host, LONG key, LONG defaultValue) {
  auto skin = ComPtr<IUnknown>(host).query<IPtxSkin>();
  LONG v = 0;
  if (!skin || FAILED(skin->GetValue(key, &v))) return defaultValue;
  return v;
}

com::ComPtr<db::Recordset> DataSetRecordset(IUnknown* object, LONG set, const wchar_t* missing) {
  com::ComPtr<IPtxData> data;
  com::throw_if_failed(object->QueryInterface(IID_IPtxData, data.put_void()));
  com::ComPtr<IUnknown> unk;
  com::throw_if_failed(data->GetRecordset(set, unk.put()));
  auto rs = unk.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE, missing);
  return rs;
}

namespace {
// Words that change data or the database; a free query may hold none of
// them outside its texts and names.
constexpr const wchar_t* kRefusedWords[] = {
    L"INSERT", L"UPDATE",  L"DELETE", L"MERGE",   L"DROP",     L"ALTER",    L"CREATE", L"TRUNCATE",
    L"EXEC",   L"EXECUTE", L"INTO",   L"GRANT",   L"REVOKE",   L"DENY",     L"BACKUP", L"RESTORE",
    L"DBCC",   L"SHUTDOWN", L"KILL",  L"DECLARE", L"SET",      L"OPENROWSET", L"OPENQUERY",
    L"OPENDATASOURCE", L"BULK", L"ATTACH", L"DETACH", L"PRAGMA", L"VACUUM", L"REINDEX", L"WRITETEXT", L"UPDATETEXT",
};
}  // namespace

// One SELECT (or WITH ... SELECT) that reads only.
bool IsReadOnlyQuery(const std::wstring& sql) {
  std::vector<std::wstring> words;
  size_t i = 0;
  const size_t n = sql.size();
  bool statementEnded = false;
  while (i < n) {
    const wchar_t c = sql[i];
    if (c == L'\'') {  // text
      for (++i; i < n; ++i)
        if (sql[i] == L'\'') {
          if (i + 1 < n && sql[i + 1] == L'\'') ++i;
          else break;
        }
      if (i >= n) return false;
      ++i;
    } else if (c == L'[' || c == L'"') {  // name
      const wchar_t close = c == L'[' ? L']' : L'"';
      i = sql.find(close, i + 1);
      if (i == std::wstring::npos) return false;
      ++i;
    } else if (c == L'-' && i + 1 < n && sql[i + 1] == L'-') {
      i = sql.find(L'\n', i);
      if (i == std::wstring::npos) i = n;
    } else if (c == L'/' && i + 1 < n && sql[i + 1] == L'*') {
      i = sql.find(L"*/", i + 2);
      if (i == std::wstring::npos) return false;
      i += 2;
    } else if (c == L';') {
      statementEnded = true;
      ++i;
    } else if (std::iswalpha(c) || c == L'_' || c == L'@' || c == L'#') {
      size_t j = i;
      while (j < n && (std::iswalnum(sql[j]) || sql[j] == L'_' || sql[j] == L'@' || sql[j] == L'#' || sql[j] == L'$')) ++j;
      std::wstring w = sql.substr(i, j - i);
      for (wchar_t& ch : w) ch = static_cast<wchar_t>(std::towupper(ch));
      if (statementEnded) return false;  // a second statement
      words.push_back(std::move(w));
      i = j;
    } else {
      if (statementEnded && !std::iswspace(c)) return false;
      ++i;
    }
  }
  if (words.empty() || (words[0] != L"SELECT" && words[0] != L"WITH")) return false;
  for (const std::wstring& w : words)
    for (const wchar_t* refused : kRefusedWords)
      if (w == refused) return false;
  return true;
}
