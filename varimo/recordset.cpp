// Opening, finding, position keepers, copies and value texts of recordsets.
#include "varimo/recordset.h"

#include <cstdio>
#include <unordered_map>

#include "platform/db/errors.h"
#include "varimo/messages.h"
#include "varimo/money.h"
#include "varimo/rs_internal.h"

using varimo::detail::require;
using varimo::detail::run;

namespace varimo::detail {

namespace {
// Booleans and dates fall under Other, so against a number they go through type conversion and not
// through the comparison as reals.
enum class Kind { Number, Text, Other };
Kind kind_of(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
      return Kind::Number;
    case VT_BSTR:
      return Kind::Text;
    default:
      return Kind::Other;
  }
}

// Takes the stored length, so embedded zero characters are kept, and reads a null bstrVal as an
// empty text. The view points into v and must not outlive it.
std::wstring_view text_of(const VARIANT& v) {
  return v.bstrVal ? std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring_view();
}

bool same_type_equal(const VARIANT& a, const VARIANT& b) {
  if (a.vt == VT_BSTR) return com::iequals(text_of(a), text_of(b));
  return static_cast<const com::Variant&>(a) == static_cast<const com::Variant&>(b);
}
}  // namespace

ValueMatcher::ValueMatcher(const VARIANT& wanted) { VariantCopyInd(&wanted_, &wanted); }

// Compares directly when the types agree, as reals when both are numbers, and otherwise after
// converting the wanted value to the type of the row's value. The text "4" sought in a VT_I4
// column becomes the integer 4, while "abc" cannot be converted and matches no row there.
bool ValueMatcher::matches(const VARIANT& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY || wanted_.is_empty_or_null()) return false;
  if (value.vt == wanted_.vt) return same_type_equal(value, wanted_);
  if (kind_of(value.vt) == Kind::Number && kind_of(wanted_.vt) == Kind::Number) {
    // Numbers of two types: compared as reals, so that 3.5 never equals 4.
    com::Variant a, b;
    if (FAILED(VariantChangeType(&a, &value, 0, VT_R8)) || FAILED(VariantChangeType(&b, &wanted_, 0, VT_R8)))
      return false;
    return a.dblVal == b.dblVal;
  }
  // The conversion, failed or not, is kept until a value of another type arrives, so scanning a
  // column of one type converts the wanted value once.
  if (converted_vt_ != value.vt) {
    converted_vt_ = value.vt;
    converted_.clear();
    convertible_ = SUCCEEDED(VariantChangeType(&converted_, &wanted_, 0, value.vt));
  }
  return convertible_ && same_type_equal(value, converted_);
}

}  // namespace varimo::detail

// ---- OpenRS

HRESULT OpenRS(db::Connection* connection, db::Recordset* rs, std::wstring_view sql, LONG cursorType,
               LONG lockType) {
  return run([&] {
    require(connection);
    require(rs);
    // An open recordset skips this and keeps its cursor location; the Open call below then reports
    // the illegal operation.
    if (rs->State() == db::adStateClosed) rs->CursorLocation(db::adUseClient);
    rs->Open(sql, connection, cursorType, lockType, db::adCmdText);
    return S_OK;
  });
}

HRESULT OpenRS(db::Connection* connection, db::Recordset** rs, std::wstring_view sql,
               const std::vector<com::Variant>& params, LONG lockType) {
  // Done before any check, so the caller holds null and no stale pointer whatever fails
  // afterwards.
  if (rs) *rs = nullptr;
  return run([&] {
    require(connection);
    require(rs);
    com::ComPtr<db::Recordset> rows = connection->Execute(sql, params);
    if (rows && lockType != db::adLockReadOnly) {
      // An updatable copy of the rows, attached to the connection for UpdateBatch.
      std::vector<uint8_t> bytes;
      rows->Save(bytes);
      com::ComPtr<db::Recordset> copy = db::Recordset::Create();
      copy->Open(bytes);
      copy->ActiveConnection(connection);
      rows = copy;
    }
    *rs = rows.detach();
    return S_OK;
  });
}

// ---- FindInRs

namespace {

// Looks for the first visible row matching; the recordset is left on it, or at EOF.
bool find_row(db::Recordset* rs, db::Field* field, varimo::detail::ValueMatcher& matcher) {
  // An empty recordset is answered without a move. The field is looked up once and reads whichever
  // row the cursor is on.
  if (rs->RecordCount() == 0) return false;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
    if (matcher.matches(field->Value())) return true;
  return false;
}

db::Field* field_of(db::Recordset* rs, const wchar_t* name) {
  if (!name) com::throw_error(E_POINTER, L"No field name.");
  return rs->Fields()->Item(name);
}

}  // namespace

HRESULT FindInRs(db::Recordset* rs, const wchar_t* field, const VARIANT& value) {
  return run([&] {
    require(rs);
    db::Field* f = field_of(rs, field);
    varimo::detail::ValueMatcher matcher(value);
    if (find_row(rs, f, matcher)) return S_OK;
    com::set_error_info(varimo::BRO_E_DB_NORECORD,
                        L"No row has the value sought in the field '" + std::wstring(field) + L"'.");
    return varimo::BRO_E_DB_NORECORD;
  });
}

// ---- Positions

namespace varimo {

// A failure leaves rs_ null instead of throwing; Saved() and Restore() take that to mean that
// nothing was kept.
RsPosition::RsPosition(db::Recordset* rs, bool withFilter) {
  if (!rs) return;
  HRESULT hr = run([&] {
    if (rs->State() != db::adStateOpen) return S_FALSE;
    if (withFilter) filter_ = rs->Filter();
    with_filter_ = withFilter;
    // An empty recordset is at BOF and EOF at once and is filed as Eof; Bof means standing before
    // an existing first row.
    if (rs->BOF() && !rs->EndOfFile()) {
      where_ = Where::Bof;
    } else if (rs->EndOfFile()) {
      where_ = Where::Eof;
    } else if (rs->Status() == db::adRecDeleted) {
      // A deleted row has no bookmark: nothing is kept, as when reading it fails.
      com::set_error_info(db::DB_E_DELETEDROW, L"The current record has been deleted.");
      // The keeper's tests compare the text set above with the one a failed Bookmark read leaves,
      // so the two must stay identical.
      return db::DB_E_DELETEDROW;
    } else {
      where_ = Where::Row;
      bookmark_ = rs->Bookmark();
      ordinal_ = rs->AbsolutePosition();
    }
    return S_OK;
  });
  // S_FALSE is a success code, so the test is for S_OK exactly; SUCCEEDED would make a closed
  // recordset look saved.
  if (hr == S_OK) rs_ = rs;
}

HRESULT RsPosition::Restore() {
  if (!rs_) return S_FALSE;
  return run([&] {
    db::Recordset* rs = rs_.get();
    if (rs->State() != db::adStateOpen) return S_FALSE;
    // The filter goes first because it decides which rows are visible: the present one may hide
    // the bookmarked row, and count has to be taken from the restored view.
    if (with_filter_ && !(rs->Filter() == filter_)) rs->Filter(filter_);
    const LONG count = rs->RecordCount();
    switch (where_) {
      case Where::Bof:
        if (count > 0) {
          rs->MoveFirst();
          rs->MovePrevious();
        }
        return S_OK;
      case Where::Eof:
        if (count > 0) {
          rs->MoveLast();
          rs->MoveNext();
        }
        return S_OK;
      case Where::Row:
        break;
    }
    // The inner guard turns a failed bookmark into a code, so that the fallback below can run.
    // With row 2 of 4 deleted, ordinal 2 lies within the 3 rows left and selects the former third
    // row; with the last of 3 deleted, 3 exceeds 2 and the cursor goes to EOF. The result is S_OK
    // either way, so callers cannot tell a fallback from an exact return.
    HRESULT hr = com::guard([&] {
      rs->Bookmark(bookmark_);
      return S_OK;
    });
    if (SUCCEEDED(hr)) return S_OK;
    // The row is gone or hidden: the same ordinal position, else EOF.
    if (ordinal_ >= 1 && ordinal_ <= count) {
      rs->AbsolutePosition(ordinal_);
    } else if (count > 0) {
      rs->MoveLast();
      rs->MoveNext();
    }
    return S_OK;
  });
}

}  // namespace varimo

CBroRsPosKeeper::CBroRsPosKeeper(db::Recordset* rs, int mode) : saved_(rs, mode != 0) {}

CBroRsPosKeeper::~CBroRsPosKeeper() {
  if (!restored_) saved_.Restore();
}

HRESULT CBroRsPosKeeper::Restore() {
  // Set before the attempt, so even a failed explicit restore is not repeated by the destructor.
  restored_ = true;
  return saved_.Restore();
}

CRecordsetBookmark::CRecordsetBookmark(db::Recordset* rs) : saved_(rs, false) {}

CRecordsetBookmark::~CRecordsetBookmark() {
  if (!restored_) saved_.Restore();
}

HRESULT CRecordsetBookmark::Restore() {
  restored_ = true;
  return saved_.Restore();
}

// ---- Copies

HRESULT ExCopyRsStructure(db::Recordset* source, db::Recordset* target) {
  return run([&] {
    require(source);
    require(target);
    if (source == target) com::throw_error(E_INVALIDARG, L"A recordset cannot take its own structure.");
    com::ComPtr<db::Fields> from = source->Fields();
    const LONG n = from->Count();
    if (target->State() == db::adStateOpen) target->Close();
    com::ComPtr<db::Fields> to = target->Fields();
    for (LONG i = 0; i < n; ++i) {
      db::Field* f = from->Item(i);
      // adFldUpdatable is added so that the copy can be edited even when the source was opened
      // read-only. Fields are appended while target is still closed, hence Open comes last.
      to->Append(f->Name(), f->Type(), f->DefinedSize(), f->Attributes() | db::adFldUpdatable);
    }
    target->Open();
    return S_OK;
  });
}

namespace {

// Copies the visible rows of source for which keep(row) holds.
template <class Keep>
HRESULT copy_rows(db::Recordset* source, db::Recordset* target, bool replace, Keep&& keep) {
  // keep takes no argument: it is called while source stands on the row in question and may read
  // that row through a Field.
  return run([&] {
    require(source);
    require(target);
    if (com::same_object(source, target)) com::throw_error(E_INVALIDARG, L"A recordset cannot be copied into itself.");
    if (replace) {
      // The filter is lifted so that hidden rows are deleted too, and put back before any row is
      // appended.
      const com::Variant filter = target->Filter();
      target->Filter(com::Variant(static_cast<int32_t>(db::adFilterNone)));
      if (target->RecordCount() > 0)
        for (target->MoveFirst(); !target->EndOfFile(); target->MoveNext()) target->Delete();
      target->Filter(filter);
    }
    // For each field of target, the first field of source with its name (or none).
    com::ComPtr<db::Fields> to = target->Fields();
    com::ComPtr<db::Fields> from = source->Fields();
    std::unordered_map<std::wstring, db::Field*> by_name;  // names in upper case, as iequals compares
    const auto upper = [](std::wstring name) {
      for (wchar_t& ch : name) ch = com::to_upper(ch);
      return name;
    };
    for (LONG j = 0, n = from->Count(); j < n; ++j) {
      db::Field* s = from->Item(j);
      // emplace leaves an existing entry alone, so of two source fields whose names differ only in
      // case the first is used.
      by_name.emplace(upper(s->Name()), s);
    }
    std::vector<std::pair<db::Field*, db::Field*>> pairs;
    for (LONG i = 0, n = to->Count(); i < n; ++i) {
      db::Field* t = to->Item(i);
      // A target field without a namesake gets no pair and is never assigned. The row loop then
      // needs no name lookups.
      if (auto it = by_name.find(upper(t->Name())); it != by_name.end()) pairs.emplace_back(t, it->second);
    }
    {
      // The block puts source back on its row before target is moved, and also when copying a row
      // throws.
      CBroRsPosKeeper keep_source(source, 0);
      if (source->RecordCount() > 0) {
        for (source->MoveFirst(); !source->EndOfFile(); source->MoveNext()) {
          if (!keep()) continue;
          target->AddNew();
          for (auto& [t, s] : pairs) t->Value(s->Value());
          target->Update();
        }
      }
    }
    // The count covers what target's own filter shows, so target may have received rows and still
    // not be moved.
    if (target->RecordCount() > 0) target->MoveFirst();
    return S_OK;
  });
}

}  // namespace

HRESULT ExCopyRsRecords(db::Recordset* source, db::Recordset* target, bool replace) {
  return copy_rows(source, target, replace, [] { return true; });
}

HRESULT ExCopyRsExactRecords(db::Recordset* source, db::Recordset* target, const wchar_t* field,
                             const VARIANT& value) {
  db::Field* f = nullptr;
  HRESULT hr = run([&] {
    require(source);
    // Resolved ahead of copy_rows, so a missing field is reported before target is touched.
    f = field_of(source, field);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  varimo::detail::ValueMatcher matcher(value);
  return copy_rows(source, target, false, [&] { return matcher.matches(f->Value()); });
}

// ---- VariantToStr

namespace {

std::wstring to_text(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: case VT_UNKNOWN: case VT_DISPATCH: case VT_RECORD:
      return {};
    case VT_BSTR:
      return std::wstring(varimo::detail::text_of(v));
    case VT_BOOL:
      return v.boolVal ? L"1" : L"0";
    case VT_ARRAY | VT_UI1: {
      if (!v.parray) return {};
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(v.parray, 1, &lo);
      SafeArrayGetUBound(v.parray, 1, &hi);
      void* data = nullptr;
      if (hi < lo || FAILED(SafeArrayAccessData(v.parray, &data))) return {};
      static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
      std::wstring out;
      const auto* bytes = static_cast<const uint8_t*>(data);
      // The data pointer stands at the lower bound's element, so the index counts from 0 whatever
      // lo is. The byte 0xAB gives digits 10 and 11, "AB".
      for (LONG i = 0; i <= hi - lo; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
      }
      SafeArrayUnaccessData(v.parray);
      return out;
    }
    default: {
      if (v.vt & VT_ARRAY) return {};
      com::Variant text;
      if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return {};
      return std::wstring(varimo::detail::text_of(text));
    }
  }
}

}  // namespace

std::wstring VariantToStr(const VARIANT& value, int /*flags*/, int maxLength) {
  com::Variant v;
  if (FAILED(VariantCopyInd(&v, &value))) return {};
  std::wstring text = to_text(v);
  // The limit applies to the finished text: at 1024 characters a byte array is cut after 512
  // bytes.
  if (maxLength > 0 && text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
  return text;
}

// ---- Cash denominations

HRESULT RozbicieNaNominaly(db::Recordset* rs, const wchar_t* column, std::span<LONG, 14> counts) {
  // Amounts are gathered first and passed on only when every row has converted, so an error in
  // this part leaves counts unwritten.
  std::vector<CY> amounts;
  HRESULT hr = run([&] {
    require(rs);
    db::Field* f = field_of(rs, column);
    CBroRsPosKeeper keep(rs, 0);
    if (rs->RecordCount() == 0) return S_OK;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      com::Variant v = f->Value();
      if (v.is_empty_or_null()) continue;
      com::Variant cy;
      if (FAILED(VariantChangeType(&cy, &v, 0, VT_CY)))
        com::throw_error(DISP_E_TYPEMISMATCH, L"The column '" + std::wstring(column) + L"' holds a value that is not an amount.");
      amounts.push_back(cy.cyVal);
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return RozbicieNaNominaly(std::span<const CY>(amounts), counts);
}
