/*
 * Turns raw column and table records into definitions that own their text, and builds SELECT
 * statements from them. The constructor of GridQuery settles the main table; SelectList, From and
 * Where then each build one part, which Text and RowText put together. A configuration that cannot
 * give a statement is reported through bad_config as a com_error with E_INVALIDARG.
 */
#include "varimo/grid_config.h"

#include <cwctype>

#include "platform/com/error.h"
#include "varimo/grid_format.h"

namespace varimo {
namespace {

// The records may hold null pointers, from which a std::wstring must not be built; null becomes
// empty text.
std::wstring text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

std::wstring trim(std::wstring_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return std::wstring(s.substr(b, e - b));
}

[[noreturn]] void bad_config(const std::wstring& what) { throw com::com_error(E_INVALIDARG, what); }

// "alias.column" for a plain column name, else the text as it stands.
std::wstring qualify(const std::wstring& alias, const std::wstring& column) {
  // A dot, space or bracket makes the text not plain, so "B.x" or "f(x)" passes through without a
  // second alias.
  if (alias.empty() || !IsPlainIdentifier(column)) return column;
  return alias + L"." + column;
}

// The key text qualified on its first term: "flw_IdObiektu AND x = 1" gives
// "A.flw_IdObiektu AND x = 1".
std::wstring qualify_key(const std::wstring& alias, const std::wstring& key) {
  std::wstring k = trim(key);
  size_t end = 0;
  while (end < k.size() && !std::iswspace(k[end])) ++end;
  return qualify(alias, k.substr(0, end)) + k.substr(end);
}

// A table of sort keys ("E" and value-tab-key lines) as the ORDER BY term
// "CASE field WHEN value THEN 'key' ... END"; values that are not whole
// numbers are left out.
std::wstring sort_key_case(const std::wstring& field, const std::wstring& table) {
  std::wstring out = L"CASE " + field;
  // Starts past the "E". For "E", newline, "1", tab, "b", the first line found is empty and is
  // skipped for want of a tab; the next adds " WHEN 1 THEN 'b'".
  size_t at = 1;
  while (at < table.size()) {
    size_t end = table.find(L'\n', at);
    // The last line may lack a newline; at then becomes size + 1, which ends the loop.
    if (end == std::wstring::npos) end = table.size();
    const std::wstring line = table.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos || tab == 0) continue;
    const std::wstring value = line.substr(0, tab);
    // The value goes into the SQL without quotes, so other characters are kept out.
    if (value.find_first_not_of(L"-0123456789") != std::wstring::npos) continue;
    std::wstring key;
    // Quotes are doubled because the key stands in a quoted literal: O'K becomes O''K.
    for (wchar_t ch : line.substr(tab + 1)) key += ch == L'\'' ? std::wstring(L"''") : std::wstring(1, ch);
    out += L" WHEN " + value + L" THEN '" + key + L"'";
  }
  return out + L" END";
}

}  // namespace

bool IsPlainIdentifier(std::wstring_view s) {
  if (s.empty() || std::iswdigit(s[0])) return false;
  for (wchar_t c : s)
    if (!(std::iswalnum(c) || c == L'_' || c == L'@' || c == L'#' || c == L'$')) return false;
  return true;
}

GridColumnDef GridColumnDef::From(const CBroColInfo& r) {
  GridColumnDef c;
  c.columnId = r.nColumnId;
  c.tableId = r.nTableId;
  c.kind = r.nKind;
  c.role = r.nRole;
  c.width = r.nWidth;
  c.align = r.nAlign;
  c.controlId = r.nControlId;
  // A custom field is offered whatever its record says: its definition
  // names it and says whether it is in use.
  c.available = r.bAvailable != 0 || r.nRole == 1;
  c.readOnly = r.bReadOnly != 0;
  c.sum = r.bSum != 0;
  c.shownByDefault = r.bShown != 0;
  c.expression = text(r.lpszExpression);
  c.caption = text(r.lpszCaption);
  c.header = text(r.lpszHeader);
  c.orderAsc = text(r.lpszOrderAsc);
  c.orderDesc = text(r.lpszOrderDesc);
  if (r.bHasAlias) c.alias = text(r.lpszAlias);
  // Expression and alias are filled in by now, as FieldName is called on the half-built
  // definition. The tab tells a key table from an ordinary order text that happens to start with
  // E, such as "EAN".
  if (c.orderAsc.size() > 1 && c.orderAsc[0] == L'E' && c.orderAsc.find(L'\t') != std::wstring::npos)
    c.orderAsc = sort_key_case(c.FieldName(), c.orderAsc);
  c.format = text(r.lpszFormat);
  c.control = text(r.lpszControl);
  c.printTable = text(r.lpszPrintTable);
  return c;
}

std::wstring GridColumnDef::OrderText(bool ascending) const {
  // A descending text of its own wins; otherwise one is derived from the ascending text below.
  if (!ascending && !orderDesc.empty()) return orderDesc;
  std::wstring asc = orderAsc.empty() ? FieldName() : orderAsc;
  if (ascending) return asc;
  std::wstring out;
  size_t start = 0;
  for (;;) {
    size_t comma = asc.find(L',', start);
    // Each term needs its own DESC, since in SQL the word covers just the term before it: "A.x,
    // A.y" becomes "A.x DESC,A.y DESC".
    std::wstring term = trim(std::wstring_view(asc).substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (!out.empty()) out += L",";
    out += term + L" DESC";
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return out;
}

GridTableDef GridTableDef::From(const CBroTableInfo& r) {
  GridTableDef t;
  t.id = r.nId;
  t.joinKind = r.nJoinKind;
  t.parentId = r.nParentId;
  t.outer = r.bOuter != 0;
  t.alias = text(r.lpszAlias);
  t.source = text(r.lpszSource);
  t.key = text(r.lpszKey);
  t.refColumn = text(r.lpszRefColumn);
  t.condition = text(r.lpszCondition);
  t.customCondition = text(r.lpszCustomCondition);
  return t;
}

GridQuery::GridQuery(std::span<const GridColumnDef> columns, std::span<const GridTableDef> tables)
    : columns_(columns), tables_(tables) {
  // The main table is the first with id 0, or the first of all when none has that id. The methods
  // below use main_ without a check, relying on the throw here.
  for (const auto& t : tables_)
    if (t.id == 0) { main_ = &t; break; }
  if (!main_ && !tables_.empty()) main_ = &tables_.front();
  if (!main_ || trim(main_->source).empty()) bad_config(L"The grid has no main source.");
  if (columns_.empty()) bad_config(L"The grid has no columns.");
}

std::wstring GridQuery::KeyExpression() const { return qualify_key(main_->alias, main_->key); }

std::wstring GridQuery::SelectList() const {
  std::wstring out;
  for (const auto& c : columns_) {
    // A blank expression throws instead of being skipped, so the result's columns keep the
    // positions of columns_.
    if (trim(c.expression).empty()) bad_config(L"A grid column has no expression.");
    if (!out.empty()) out += L", ";
    out += c.expression;
  }
  return out;
}

std::wstring GridQuery::From() const {
  auto source = [](const GridTableDef& t) {
    return t.alias.empty() || t.alias == t.source ? t.source : t.source + L" " + t.alias;
  };
  auto find = [&](LONG id) -> const GridTableDef* {
    for (const auto& t : tables_)
      if (t.id == id) return &t;
    return nullptr;
  };
  std::wstring out = source(*main_);
  // The main table counts as done from the start, so the loop over all tables does not join it to
  // itself.
  std::vector<const GridTableDef*> done{main_};
  auto is_done = [&](const GridTableDef* t) {
    for (auto* d : done)
      if (d == t) return true;
    return false;
  };
  // Adds a table after its parent; `depth` stops a loop of parents.
  auto add = [&](auto& self, const GridTableDef& t, size_t depth) -> void {
    if (is_done(&t)) return;
    // A table enters done only after its parent is added, so is_done cannot catch a loop. A chain
    // without one stays below depth tables_.size(); with three tables, 5 and 7 naming each other
    // as parent get to depth 4 and throw.
    if (depth > tables_.size())
      bad_config(L"The grid's table " + std::to_wstring(t.id) + L" is its own parent.");
    if (trim(t.source).empty())
      bad_config(L"The grid's table " + std::to_wstring(t.id) + L" has no source.");
    const GridTableDef* parent = main_;
    std::wstring on;
    if (t.joinKind == 2) {
      // Custom-field data: its column holding the main record's id equals the main key.
      if (trim(t.refColumn).empty())
        bad_config(L"The grid's table " + std::to_wstring(t.id) + L" has no column of the main id.");
      on = KeyExpression() + L" = " + qualify(t.alias, trim(t.refColumn));
      if (!trim(t.customCondition).empty()) on += L" AND " + trim(t.customCondition);
    } else {
      if (t.parentId != main_->id) {
        parent = find(t.parentId);
        if (!parent)
          bad_config(L"The grid's table " + std::to_wstring(t.id) + L" is joined to table " +
                     std::to_wstring(t.parentId) + L", which is not there.");
        // An ON clause can name only tables already joined, so the parent goes first. If table 5
        // has parent 7 and is listed before it, 7 is joined here, and its own turn later returns
        // at once.
        self(self, *parent, depth + 1);
      }
      if (trim(t.key).empty() || trim(t.refColumn).empty())
        bad_config(L"The grid's table " + std::to_wstring(t.id) + L" has no join columns.");
      // The key stands on the right so that conditions after its first term fall into the ON
      // clause: alias A with column "k" and alias B with key "id AND t = 1" give "A.k = B.id AND t
      // = 1".
      on = qualify(parent->alias, trim(t.refColumn)) + L" = " + qualify_key(t.alias, t.key);
    }
    // Placed in the ON clause, the condition limits which rows of an outer join match without
    // dropping rows of the tables before it.
    if (!trim(t.condition).empty()) on += L" AND " + trim(t.condition);
    // Custom-field data is joined as outer whatever its flag says, so a main record without such
    // data stays in the result.
    out += (t.outer || t.joinKind == 2) ? L" LEFT OUTER JOIN " : L" INNER JOIN ";
    out += source(t) + L" ON " + on;
    done.push_back(&t);
  };
  for (const auto& t : tables_) add(add, t, 0);
  return out;
}

std::wstring GridQuery::Where(std::span<const std::wstring> conditions) const {
  std::wstring out;
  auto append = [&](const std::wstring& c) {
    std::wstring t = trim(c);
    if (t.empty()) return;
    if (!out.empty()) out += L" AND ";
    // Brackets keep an OR inside its own condition: "a = 1 OR b = 2" and "c = 3" give "(a = 1 OR b
    // = 2) AND (c = 3)".
    out += L"(" + t + L")";
  };
  // The main table has no ON clause, so its condition goes here.
  append(main_->condition);
  for (const auto& c : conditions) append(c);
  return out;
}

std::wstring GridQuery::Text(std::span<const std::wstring> conditions, std::wstring_view orderBy) const {
  std::wstring out = L"SELECT " + SelectList() + L" FROM " + From();
  std::wstring where = Where(conditions);
  if (!where.empty()) out += L" WHERE " + where;
  std::wstring order = trim(orderBy);
  if (!order.empty()) out += L" ORDER BY " + order;
  return out;
}

std::wstring GridQuery::RowText(std::span<const std::wstring> conditions) const {
  std::wstring out = L"SELECT " + SelectList() + L" FROM " + From() + L" WHERE ";
  std::wstring where = Where(conditions);
  if (!where.empty()) out += where + L" AND ";
  // This marker comes after the conditions, so the key value is bound last, behind any parameters
  // they use.
  out += L"(" + KeyExpression() + L" = ?)";
  return out;
}

CBroColInfo FieldColumn(LONG id, const wchar_t* field, FieldCell cell, const wchar_t* caption, const wchar_t* header,
                        LONG width, const wchar_t* format, const wchar_t* control, LONG controlId) {
  // The record keeps the pointers it is given and copies no text, so the strings must live until
  // the record has been read. Fields not set below stay zero.
  CBroColInfo c{};
  c.bAvailable = c.bShown = cell != FieldCell::Hidden;
  c.bReadOnly = 1;
  c.nKind = bftText;
  c.lpszExpression = field;
  c.lpszCaption = caption ? caption : field;
  c.lpszHeader = header;
  // A hidden field is still a column of the record, with no width and neither available nor shown.
  c.nWidth = cell == FieldCell::Hidden ? 0 : width;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = 0xFF000000;
  // Format, control and controlId are used for Status alone; Currency brings its own format, and
  // other cells ignore all three.
  if (cell == FieldCell::Currency) {
    c.nKind = bftCurrency;
    c.lpszFormat = szFormatCy2Dec;
    c.nAlign = 2;
  } else if (cell == FieldCell::Status) {
    c.nKind = bftStatus;
    c.lpszFormat = format;
    c.lpszControl = control;
    c.nControlId = controlId;
    c.nAlign = 1;
  }
  return c;
}

}  // namespace varimo
