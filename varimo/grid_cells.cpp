/*
 * Translates between the raw ids stored in grid cells and the texts a user sees and types. A data
 * source loads its list once and hands out id and text pairs; the combo-box cells look up a text
 * by id for display and an id by text for input. Text that matches no item goes to the virtual
 * Unlisted, where the filtering combo box tries a second, cached query before it falls back to the
 * plain rule. The read-only cell works without a data source: it copies its rows into a map when
 * it is constructed. Recordsets that are kept are walked through clones, so their own position
 * does not move.
 */
#include "varimo/grid_cells.h"

#include <cstdint>

#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"

namespace {

std::wstring upper(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = com::to_upper(c);
  return out;
}

// A key by which two ids compare equal: integers by value, others by text.
std::wstring cell_key(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return {};
  com::Variant n;
  // Text is never turned into a number here, so the text \"12\" gets the key s12 and the integer
  // 12 gets i12, and the two do not match.
  if (v.vt != VT_BSTR && SUCCEEDED(v.change_type(VT_I4, &n))) return L"i" + std::to_wstring(n.lVal);
  return L"s" + v.to_wstring();
}

}  // namespace

CCBRecordsetDataSrc::~CCBRecordsetDataSrc() = default;

std::vector<CCBRecordsetDataSrc::Item> CCBRecordsetDataSrc::Items() {
  Init();
  std::vector<Item> out;
  db::Recordset* list = GetRecordset();
  if (!list) return out;
  auto rs = list->Clone();
  // BOF and EndOfFile together mean that there are no rows. MoveFirst needs at least one, hence
  // the test before it.
  if (rs->BOF() && rs->EndOfFile()) return out;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    com::Variant text = rs->Fields()->Item(LONG{1})->Value();
    out.push_back({rs->Fields()->Item(LONG{0})->Value(), text.is_empty_or_null() ? std::wstring() : text.to_wstring()});
  }
  return out;
}

// Returns no value both for an empty id and for an id the list lacks. The list is walked anew on
// each call and the first item with an equal key wins.
std::optional<std::wstring> CCBRecordsetDataSrc::TextOf(const VARIANT& id) {
  com::Variant v(id);
  if (v.is_empty_or_null()) return std::nullopt;
  const std::wstring key = cell_key(v);
  for (const Item& i : Items())
    if (cell_key(i.id) == key) return i.text;
  return std::nullopt;
}

std::optional<com::Variant> CCBRecordsetDataSrc::IdOf(std::wstring_view text) {
  for (const Item& i : Items())
    if (com::iequals(i.text, text)) return i.id;
  return std::nullopt;
}

CGridCellControl::~CGridCellControl() = default;

CDataSrcBroGridComboBox::CDataSrcBroGridComboBox(CCBRecordsetDataSrc* source, DWORD style)
    : source_(source), style_(style) {
  // The other methods use source_ without a test, so a null pointer has to be stopped here.
  if (!source_) com::throw_error(E_POINTER, L"The combo-box cell has no data source.");
}

// TextOf returns an optional so that an item with an empty text can be told from a missing one:
// the first shows as \"\", the second as the value itself.
std::wstring CDataSrcBroGridComboBox::DisplayText(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return {};
  if (auto text = source_->TextOf(v)) return *text;
  return v.to_wstring();
}

// An exact text match, apart from case, is tried before Unlisted, so a derived class decides just
// about texts that no item has. An empty return means the value was accepted.
std::wstring CDataSrcBroGridComboBox::UserValue(std::wstring_view text, com::Variant* value) {
  if (auto id = source_->IdOf(text)) {
    *value = *id;
    return {};
  }
  return Unlisted(text, value);
}

std::wstring CDataSrcBroGridComboBox::Unlisted(std::wstring_view text, com::Variant* value) {
  if (!IsEditable()) return L"\"" + std::wstring(text) + L"\" is not on the list";
  *value = com::Variant(std::wstring(text));
  return {};
}

CDataSrcBroGridComboBoxWithFilter::CDataSrcBroGridComboBoxWithFilter(CCBRecordsetDataSrc* source, DWORD style,
                                                                     std::wstring filterSource)
    : CDataSrcBroGridComboBox(source, style), filter_(std::move(filterSource)) {}

std::vector<CCBRecordsetDataSrc::Item> CDataSrcBroGridComboBoxWithFilter::Filter(std::wstring_view typed) {
  std::vector<CCBRecordsetDataSrc::Item> out;
  const auto items = GetDataSource()->Items();
  // Leaves before the filter query runs. A list with items also proves that GetRecordset below is
  // not null.
  if (items.empty()) return out;
  if (!rows_) {
    auto c = GetDataSource()->GetConnection();
    if (!c || filter_.empty()) return out;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(filter_, c.get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    // Detaches the rows from the connection; the client cursor holds them. rows_ is assigned after
    // this step, so a failed open leaves it null and the next call tries again.
    rs->ActiveConnection(nullptr);
    rows_ = rs;
  }
  // The id column of the filter rows is the list's id column, by name.
  auto list = GetDataSource()->GetRecordset();
  const std::wstring idName = list->Fields()->Item(LONG{0})->Name();
  const std::wstring key = upper(typed);
  std::vector<std::wstring> hits;
  auto rs = rows_->Clone();
  if (!(rs->BOF() && rs->EndOfFile())) {
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      auto fields = rs->Fields();
      bool hit = false;
      for (LONG f = 0; f < fields->Count() && !hit; ++f) {
        com::Variant v = fields->Item(f)->Value();
        // Fields that hold no text, such as numbers and dates, are not searched. An empty search
        // key is found in any text, which is why Unlisted does not call Filter with an empty text.
        hit = v.vt == VT_BSTR && upper(v.to_wstring()).find(key) != std::wstring::npos;
      }
      if (hit) hits.push_back(cell_key(fields->Item(idName)->Value()));
    }
  }
  for (const auto& i : items)
    for (const auto& h : hits)
      if (cell_key(i.id) == h) {
        out.push_back(i);
        // One item can have several matching filter rows. Stopping at the first adds it once, so
        // Unlisted can rely on a size of 1 meaning one item.
        break;
      }
  return out;
}

// The choice must be unambiguous: with no hit, or with two or more, the base class keeps or
// refuses the text as it would without a filter.
std::wstring CDataSrcBroGridComboBoxWithFilter::Unlisted(std::wstring_view text, com::Variant* value) {
  if (!text.empty()) {
    auto found = Filter(text);
    if (found.size() == 1) {
      *value = found.front().id;
      return {};
    }
  }
  return CDataSrcBroGridComboBox::Unlisted(text, value);
}

CCBSqlDataSrc::CCBSqlDataSrc(std::wstring sql, LONG) : sql_(std::move(sql)) {}
CCBSqlDataSrc::~CCBSqlDataSrc() = default;

// Rows that are already loaded stay as they are. A new connection then matters just for what
// GetConnection hands out.
void CCBSqlDataSrc::SetConnection(db::Connection* connection) { connection_ = connection; }

void CCBSqlDataSrc::Init() {
  if (rows_) return;
  if (!connection_) com::throw_error(E_POINTER, L"The list has no connection.");
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(sql_, connection_.get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
  rows_ = std::move(rs);
}

CStaticFromSqlCtrl::CStaticFromSqlCtrl(db::Connection* connection, std::wstring_view sql) {
  try {
    if (!connection) return;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, connection, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    // A statement that returns no rows leaves the recordset closed, so the state is tested before
    // BOF is asked for.
    if (rs->State() == db::adStateClosed || (rs->BOF() && rs->EndOfFile())) return;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      const com::Variant id = rs->Fields()->Item(LONG{0})->Value();
      const com::Variant text = rs->Fields()->Item(LONG{1})->Value();
      if (id.is_empty_or_null()) continue;
      texts_.insert_or_assign(id.to_long(), text.is_empty_or_null() ? std::wstring() : text.to_wstring());
    }
  } catch (const com::com_error&) {
  }
}

std::wstring CStaticFromSqlCtrl::DisplayText(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return {};
  const auto found = texts_.find(CellLeadingNumber(v));
  return found == texts_.end() ? std::wstring() : found->second;
}

// Reads the number by hand so that text after it does no harm: \" -42abc\" gives -42 and \"7.9\"
// gives 7. A value outside the 32-bit range gives 0, the same as no number.
LONG CellLeadingNumber(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return 0;
  com::Variant text;
  if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)) || !text.bstrVal) return 0;
  const std::wstring s = text.to_wstring();
  size_t i = 0;
  while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
  long long n = 0;
  bool any = false;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    any = true;
    // Once n has reached 10,000,000,000, further digits are skipped over and not added. n
    // therefore stays below 100,000,000,000 and cannot overflow, yet is still large enough to fail
    // the range test below.
    if (n < 10000000000LL) n = n * 10 + (s[i] - L'0');
  }
  if (!any) return 0;
  // The sign is applied before the range test, so -2147483648 is accepted while 2147483648 gives
  // 0.
  if (negative) n = -n;
  if (n > INT32_MAX || n < INT32_MIN) return 0;
  return static_cast<LONG>(n);
}

std::wstring CStaticFromSqlCtrl::UserValue(std::wstring_view, com::Variant*) { return L"Pole jest tylko do odczytu."; }
