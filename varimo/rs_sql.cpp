// Existence tests, scalar and output-parameter queries, rows read by key.
#include "varimo/rs_sql.h"

#include <algorithm>

#include "platform/db/dialect.h"
#include "varimo/recordset.h"
#include "varimo/rs_internal.h"

using varimo::detail::require;
using varimo::detail::run;

// Answers whether the query gives a row. The assignment to *exists comes last, so an exception
// from Execute() leaves the caller's bool as it was. A statement that gives back no open recordset
// counts as false, not as an error.
HRESULT exeExistSql(db::Connection* connection, std::wstring_view sql, bool* exists,
                    const std::vector<com::Variant>& params) {
  // The pointer checks sit inside run(), so a null argument comes back as the E_POINTER code and
  // no exception leaves the function.
  return run([&] {
    require(connection);
    require(exists);
    com::ComPtr<db::Recordset> rs = connection->Execute(sql, params);
    *exists = rs && rs->State() == db::adStateOpen && rs->RecordCount() > 0;
    return S_OK;
  });
}

namespace {

[[noreturn]] void bad_markers(const std::wstring& what) {
  com::throw_error(E_INVALIDARG, L"The query's \"?\" marks do not match: " + what + L".");
}

// Runs a text whose output assignments take outputs and whose other "?"
// marks take inputs, both in the order of the text; the outputs' values go
// into out (written only when everything succeeded).
void run_outputs(db::Connection* connection, std::wstring_view sql, const SqlOutParam* outputs, LONG count,
                 const VARIANT* inputs, LONG inputCount, VARIANT* out) {
  require(connection);
  // A negative count must be stopped before it is cast to size_t for out_params, where it would
  // become a huge size.
  if (count < 0 || inputCount < 0) com::throw_error(E_INVALIDARG, L"A negative count of parameters.");
  // An array may be null when its count is 0. exeSql_GetParams relies on the same rule for inputs,
  // which it passes as null.
  if (count > 0) {
    require(outputs);
    require(out);
  }
  if (inputCount > 0) require(inputs);
  // The translation serves to count and place the "?" marks; the command below still gets the
  // caller's own text.
  std::shared_ptr<const db::dialect::Translation> t = db::dialect::translate_shared(sql);
  // Positions of the output marks, counted from 0 among all marks of the text.
  const std::vector<int>& outs = t->out_params;
  if (static_cast<LONG>(outs.size()) != count)
    bad_markers(std::to_wstring(outs.size()) + L" output assignments for " + std::to_wstring(count) + L" outputs");
  // The output count has been checked by now, so the subtraction gives the number of input marks:
  // 6 marks with 5 outputs leave 1 input.
  if (t->param_count - count != inputCount)
    bad_markers(std::to_wstring(t->param_count - count) + L" input marks for " + std::to_wstring(inputCount) +
                L" inputs");

  com::ComPtr<db::Command> cmd = db::Command::Create();
  cmd->ActiveConnection(connection);
  cmd->CommandText(sql);
  cmd->CommandType(db::adCmdText);
  cmd->CommandTimeout(connection->CommandTimeout());
  com::ComPtr<db::Parameters> params = cmd->Parameters();
  std::vector<com::ComPtr<db::Parameter>> out_params(static_cast<size_t>(count));
  LONG next_input = 0;
  // One parameter is appended per mark, in the order of the text, because "?" marks have no names
  // and are matched by position. For "SELECT ?=a FROM t WHERE b = ?" outs is {0}: i = 0 makes
  // Output1 from outputs[0], i = 1 makes Input1 from inputs[0].
  for (int i = 0; i < t->param_count; ++i) {
    auto it = std::find(outs.begin(), outs.end(), i);
    if (it != outs.end()) {
      const size_t k = static_cast<size_t>(it - outs.begin());
      const SqlOutParam& d = outputs[k];
      // A negative size is passed on as 0.
      out_params[k] = cmd->CreateParameter(L"Output" + std::to_wstring(k + 1), d.type, db::adParamOutput,
                                           std::max<LONG>(d.size, 0));
      params->Append(out_params[k]);
    } else {
      com::Variant value;
      // VariantCopyInd follows a VT_BYREF input to the value itself. The index moves on here, so
      // the name made below counts from 1.
      com::throw_if_failed(VariantCopyInd(&value, &inputs[next_input++]), L"An input parameter cannot be read.");
      params->Append(cmd->CreateParameter(L"Input" + std::to_wstring(next_input), db::adEmpty, db::adParamInput,
                                          0, value));
    }
  }
  // The results come back through the output parameters, so no recordset is asked for.
  cmd->Execute(nullptr, db::adExecuteNoRecords);
  // The values are gathered first and out is touched only after every read has succeeded; writing
  // straight into out would leave it half filled on a failure.
  std::vector<com::Variant> values;
  values.reserve(out_params.size());
  for (auto& p : out_params) {
    values.push_back(p->Value());
    // An output that was never set is reported as VT_NULL, so callers meet one form for both a
    // missing row and a NULL.
    if (values.back().is_empty()) values.back() = com::Variant::null();
  }
  for (size_t k = 0; k < values.size(); ++k) {
    // The struct assignment below just overwrites the bits, so the old content is freed first or a
    // string in it would leak. detach() then hands ownership to the caller.
    VariantClear(&out[k]);
    out[k] = values[k].detach();
  }
}

// Reads one output of the given type. The vector's data is stepped through as plain VARIANTs,
// which holds only while com::Variant adds no data members to VARIANT.
HRESULT scalar(db::Connection* connection, std::wstring_view sql, VARIANT* value,
               const std::vector<com::Variant>& params, LONG type) {
  return run([&] {
    require(value);
    const SqlOutParam out{type, 0};
    run_outputs(connection, sql, &out, 1, params.data(), static_cast<LONG>(params.size()), value);
    return S_OK;
  });
}

}  // namespace

// The four public readers differ only in the output type they hand to scalar().
HRESULT exeSql_GetLongValue(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                            const std::vector<com::Variant>& params) {
  return scalar(connection, sql, value, params, db::adInteger);
}

HRESULT exeSql_GetCurrencyValue(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                                const std::vector<com::Variant>& params) {
  return scalar(connection, sql, value, params, db::adCurrency);
}

HRESULT exeSql_GetDateValue(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                            const std::vector<com::Variant>& params) {
  return scalar(connection, sql, value, params, db::adDate);
}

HRESULT exeSql_GetBoolean(db::Connection* connection, std::wstring_view sql, VARIANT* value,
                          const std::vector<com::Variant>& params) {
  return scalar(connection, sql, value, params, db::adBoolean);
}

HRESULT exeSql_GetParams(db::Connection* connection, std::wstring_view sql, const SqlOutParam* outputs, LONG count,
                         VARIANT* values) {
  // With no inputs given, a text that has an input mark fails the count check with E_INVALIDARG.
  return exeSql_GetParamsEx(connection, sql, outputs, count, values, nullptr, 0);
}

HRESULT exeSql_GetParamsEx(db::Connection* connection, std::wstring_view sql, const SqlOutParam* outputs,
                           LONG count, VARIANT* values, const VARIANT* inputs, LONG inputCount) {
  return run([&] {
    run_outputs(connection, sql, outputs, count, inputs, inputCount, values);
    return S_OK;
  });
}

// ---- CObjectInfo

namespace {

// A plain name of the schema, or schema.name.
bool plain_name(std::wstring_view name) {
  if (name.empty()) return false;
  // True at the beginning and after each dot, where a letter or '_' must follow. "a.b" passes;
  // ".a" and "a..b" fail at the dot, "1a" at its digit, and "a." at the final test.
  bool start = true;
  for (wchar_t c : name) {
    const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
    const bool digit = c >= L'0' && c <= L'9';
    if (c == L'.') {
      if (start) return false;
      start = true;
      continue;
    }
    if (start ? !letter : !(letter || digit)) return false;
    start = false;
  }
  return !start;
}

// How many ids one query binds.
constexpr size_t kIdsPerQuery = 500;

}  // namespace

// Starts from an empty list and adds the id if it can be copied and is neither empty nor NULL;
// otherwise the object begins with no ids.
CObjectInfo::CObjectInfo(db::Connection* connection, std::wstring_view keyColumn, std::wstring_view source,
                         const VARIANT& id)
    : CObjectInfo(connection, keyColumn, source, std::vector<com::Variant>{}) {
  com::Variant copy;
  if (SUCCEEDED(VariantCopyInd(&copy, &id)) && !copy.is_empty_or_null()) ids_.push_back(std::move(copy));
}

CObjectInfo::CObjectInfo(db::Connection* connection, std::wstring_view keyColumn, std::wstring_view source,
                         const std::vector<com::Variant>& ids)
    : connection_(connection), key_(keyColumn), source_(source), ids_(ids) {
  // A constructor has no HRESULT to return, so the refusal is kept here and load() reports it
  // before any query text is built from the names.
  if (!plain_name(key_) || !plain_name(source_)) bad_name_ = E_INVALIDARG;
}

// Names are compared without regard to case; a repeated one gives S_FALSE and keeps the rows
// already read.
HRESULT CObjectInfo::AddField(std::wstring_view column) {
  if (!plain_name(column)) return E_INVALIDARG;
  for (const auto& f : fields_)
    if (com::iequals(f, column)) return S_FALSE;
  fields_.emplace_back(column);
  // The rows in memory lack the new column, so they must be read again before its index is used.
  loaded_ = false;
  return S_OK;
}

// Fills rows_ for all known ids unless they are current.
HRESULT CObjectInfo::load() {
  if (loaded_) return S_OK;
  if (FAILED(bad_name_)) {
    com::set_error_info(bad_name_, L"The key column or the source is not a plain name.");
    return bad_name_;
  }
  if (!connection_) return E_POINTER;
  return run([&] {
    // The key is selected first, so row[0] is the key and field i sits at i + 1; find_row and
    // GetFieldDataVariant depend on this layout.
    std::wstring select = L"SELECT " + key_;
    for (const auto& f : fields_) select += L", " + f;
    select += L" FROM " + source_ + L" WHERE " + key_ + L" IN (";
    std::vector<std::vector<com::Variant>> rows;
    // Ids are bound in groups: 1200 ids make queries of 500, 500 and 200. With no ids no query
    // runs and the result is an empty set of rows.
    for (size_t first = 0; first < ids_.size(); first += kIdsPerQuery) {
      const size_t n = std::min(kIdsPerQuery, ids_.size() - first);
      std::wstring sql = select;
      for (size_t i = 0; i < n; ++i) sql += i ? L", ?" : L"?";
      sql += L")";
      std::vector<com::Variant> params(ids_.begin() + static_cast<ptrdiff_t>(first),
                                       ids_.begin() + static_cast<ptrdiff_t>(first + n));
      com::ComPtr<db::Recordset> rs = connection_->Execute(sql, params);
      if (!rs || rs->RecordCount() == 0) continue;
      com::ComPtr<db::Fields> fields = rs->Fields();
      const LONG count = fields->Count();
      for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
        std::vector<com::Variant> row;
        row.reserve(static_cast<size_t>(count));
        for (LONG i = 0; i < count; ++i) row.push_back(fields->Item(i)->Value());
        rows.push_back(std::move(row));
      }
    }
    // Replaced only when every group has been read. After a failure the old rows stay, but loaded_
    // is still false, so the next call tries again.
    rows_ = std::move(rows);
    loaded_ = true;
    return S_OK;
  });
}

// Returns the first row whose key matches, or null. The pointer goes into rows_ and is valid only
// until load() replaces them.
const std::vector<com::Variant>* CObjectInfo::find_row(const VARIANT& id) const {
  varimo::detail::ValueMatcher matcher(id);
  for (const auto& row : rows_)
    if (matcher.matches(row[0])) return &row;
  return nullptr;
}

HRESULT CObjectInfo::GetFieldDataVariant(const VARIANT& id, std::wstring_view column, VARIANT* value) {
  if (!value) return E_POINTER;
  auto field = std::find_if(fields_.begin(), fields_.end(), [&](const std::wstring& f) { return com::iequals(f, column); });
  if (field == fields_.end()) return E_INVALIDARG;
  // An id not given so far joins the list.
  varimo::detail::ValueMatcher known(id);
  // An id new to the list makes load() read the rows of all ids again, not just the new one. It
  // stays in the list even if no row is found, so asking again costs no query.
  if (std::none_of(ids_.begin(), ids_.end(), [&](const com::Variant& v) { return known.matches(v); })) {
    com::Variant copy;
    if (FAILED(VariantCopyInd(&copy, &id)) || copy.is_empty_or_null()) {
      VariantClear(value);
      return S_FALSE;
    }
    ids_.push_back(std::move(copy));
    loaded_ = false;
  }
  HRESULT hr = load();
  if (FAILED(hr)) return hr;
  const std::vector<com::Variant>* row = find_row(id);
  // Cleared after the last use of id, so a caller may pass the same VARIANT for both.
  VariantClear(value);
  if (!row) return S_FALSE;
  // Skips the key: the second field added is at index 2.
  const size_t index = 1 + static_cast<size_t>(field - fields_.begin());
  return VariantCopy(value, &(*row)[index]);
}

std::wstring CObjectInfo::GetFirstFieldData(const VARIANT& id) {
  if (fields_.empty()) return {};
  com::Variant v;
  // Compared with S_OK because S_FALSE, a missing row, is a success code and must also give empty
  // text.
  if (GetFieldDataVariant(id, fields_.front(), &v) != S_OK) return {};
  return VariantToStr(v, 0, 0);
}
