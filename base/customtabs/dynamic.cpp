/*
 * Fills {tag} placeholders in SQL text with values from a record, and writes variant values as SQL
 * literals. Parse finds the tags and makes a parameter object for each distinct one, its class
 * chosen by the shape of the name; ApplyAll then runs these over the text in the order found, so
 * it has an effect only after Parse. A value comes from the record itself, its parent, a row of a
 * subtype grid or the main object. Failed calls on these objects are thrown as com errors, while a
 * missing parent, row or main object leaves the tag in place.
 */
#include "base/customtabs/dynamic.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/customtabs/definition.h"
#include "base/customtabs/grid.h"
#include "platform/com/com.h"
#include "platform/com/datetime.h"

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again; doubling an apostrophe would otherwise never end. An empty search text would
// match at every position, hence the early return.
void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::wstring Trimmed(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::iswspace(s[a])) ++a;
  while (b > a && std::iswspace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::wstring Without(std::wstring text, const std::wstring& what) {
  ReplaceAll(text, what, L"");
  return text;
}

void RequireContext(IFactoryObjectData* context) {
  if (!context) com::throw_error(E_POINTER, L"No record context.");
}

constexpr wchar_t kSelectedRow[] = L"ZAZNACZONA_POZYCJA";

}  // namespace

void CDynamicCalcParameterBase::ReplaceTag(IFactoryObjectData* context, const std::wstring& column,
                                           std::wstring& sql) const {
  if (sql.find(tag_) == std::wstring::npos) return;  // a tag the text does not hold needs no value
  RequireContext(context);
  com::Bstr value;
  // The value arrives as SQL and goes in unquoted, at every place where the tag stands.
  com::throw_if_failed(context->GetFieldValueAsSql(com::Bstr(column), value.put()));
  ReplaceAll(sql, tag_, value.str());
}

void CDynamicCalcParameterObjField::Apply(IFactoryObjectData* context, std::wstring& sql) const {
  ReplaceTag(context, GetExpression(), sql);
}

// The expression is read back through the base class, which is built first.
// OBIEKT_GLOWNY.pr_Nazwisko loses the marker, then its dot, and leaves pr_Nazwisko.
CDynamicCalcParameterParentField::CDynamicCalcParameterParentField(std::wstring tag, std::wstring expression)
    : CDynamicCalcParameterBase(std::move(tag), std::move(expression)),
      column_(Without(Without(GetExpression(), L"OBIEKT_GLOWNY"), L".")) {}

void CDynamicCalcParameterParentField::Apply(IFactoryObjectData* context, std::wstring& sql) const {
  if (sql.find(GetTag()) == std::wstring::npos) return;
  RequireContext(context);
  com::ComPtr<IFactoryObjectData> main;
  com::throw_if_failed(context->GetParentData(main.put()));
  if (main) ReplaceTag(main.get(), column_, sql);
}

// Splits a name such as Siatka[2].d_Kh into the grid Siatka, the column d_Kh and the row 2, which
// is stored as 1 because rows are counted from 0 from here on.
CDynamicCalcParameterSubtypeField::CDynamicCalcParameterSubtypeField(std::wstring tag, std::wstring expression,
                                                                     const IFactoryObjectField* owner)
    : CDynamicCalcParameterBase(std::move(tag), std::move(expression)) {
  const std::wstring& name = GetExpression();
  const size_t dot = name.find(L'.');
  const std::wstring first = name.substr(0, dot);
  if (dot != std::wstring::npos) {
    const size_t next = name.find(L'.', dot + 1);
    column_ = Trimmed(name.substr(dot + 1, next == std::wstring::npos ? std::wstring::npos : next - dot - 1));
  }
  const size_t open = first.find(L'[');
  grid_name_ = first.substr(0, open);
  std::wstring row;
  if (open != std::wstring::npos) {
    const size_t close = first.find(L']', open);
    row = Trimmed(Without(Without(first.substr(open, close == std::wstring::npos ? std::wstring::npos : close - open + 1),
                                  L"["),
                          L"]"));
  }
  if (row.empty()) return;
  if (row == kSelectedRow) {
    follows_selection_ = true;
    const CFactoryObjectDefinition* definition = owner ? owner->GetDefinition() : nullptr;
    // The grid is looked up once, here, so the definition must already have its fields. If it is
    // not found, CurrentRow uses the fixed row; otherwise it reads the selection anew at each
    // Apply.
    if (auto field = definition ? definition->FindFieldByName(grid_name_) : nullptr)
      grid_ = FieldAs<IFactoryObjectFieldSubtypeGrid>(field);
    return;
  }
  // The leading decimal number, counted from 1.
  size_t at = 0;
  bool negative = false;
  if (at < row.size() && (row[at] == L'+' || row[at] == L'-')) negative = row[at++] == L'-';
  if (at < row.size() && std::iswdigit(row[at])) {
    long long n = 0;
    for (; at < row.size() && std::iswdigit(row[at]) && n < 0x7FFFFFFFLL; ++at) n = n * 10 + (row[at] - L'0');
    fixed_row_ = static_cast<LONG>((negative ? -n : n) - 1);
  }
}

LONG CDynamicCalcParameterSubtypeField::CurrentRow() const {
  if (follows_selection_ && grid_) return grid_->GetSelectedRow() - 1;
  return fixed_row_;
}

void CDynamicCalcParameterSubtypeField::Apply(IFactoryObjectData* context, std::wstring& sql) const {
  if (sql.find(GetTag()) == std::wstring::npos) return;
  RequireContext(context);
  com::ComPtr<IFactoryObjectData> row;
  com::throw_if_failed(context->GetSubtypeRowData(com::Bstr(grid_name_), CurrentRow(), row.put()));
  if (row) ReplaceTag(row.get(), column_, sql);
}

void CDynamicCalcParameterMainObjField::Apply(IFactoryObjectData* context, std::wstring& sql) const {
  if (sql.find(GetTag()) == std::wstring::npos) return;
  RequireContext(context);
  com::ComPtr<IUnknown> object;
  com::throw_if_failed(context->GetMainObject(object.put()));
  auto custom = object ? object.query<IPtxPolaWlasne>() : nullptr;
  if (!custom) return;
  com::Bstr filled;
  // The main object gets the whole text, not just this tag, so one call may fill the tags of later
  // parameters, which then find nothing to do.
  com::throw_if_failed(custom->ExpandTags(com::Bstr(sql), filled.put()));
  sql = filled.str();
}

void CDynamicCalcParameterSet::Parse(const std::wstring& text) {
  for (size_t open = text.find(L'{'); open != std::wstring::npos; open = text.find(L'{', open)) {
    const size_t close = text.find(L'}', open);
    if (close == std::wstring::npos) return;
    std::wstring tag = text.substr(open, close - open + 1);
    const std::wstring name = Trimmed(Without(Without(tag, L"{"), L"}"));
    open = close;
    if (name.empty()) continue;
    // Tags are compared as written, with inner spaces, because Apply searches for that exact text.
    // The list outlasts the call, so several texts can be parsed into one set.
    if (std::find(seen_.begin(), seen_.end(), tag) != seen_.end()) continue;
    seen_.push_back(tag);
    std::shared_ptr<IDynamicCalcParameter> p;
    if (name.find(L'.') == std::wstring::npos) {
      p = std::make_shared<CDynamicCalcParameterObjField>(tag, name);
    } else if (name.find(L"OBIEKT_GLOWNY") != std::wstring::npos) {
      p = std::make_shared<CDynamicCalcParameterParentField>(tag, name);
    } else if (name.find(L'[') == std::wstring::npos || name.find(L']') == std::wstring::npos) {
      p = std::make_shared<CDynamicCalcParameterMainObjField>(tag, name);
      main_object_ = true;
    } else {
      p = std::make_shared<CDynamicCalcParameterSubtypeField>(tag, name, owner_);
    }
    parameters_.push_back(std::move(p));
  }
}

void CDynamicCalcParameterSet::ApplyAll(IFactoryObjectData* context, std::wstring& sql) const {
  for (const auto& p : parameters_) p->Apply(context, sql);
}

namespace {

std::wstring Number(double d) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"%.15g", d);  // the C locale: "." and no grouping
  return buf;
}

std::wstring Money(CY cy) {
  const bool negative = cy.int64 < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit value. CY counts
  // ten-thousandths: 125000 prints as 12.5000 and is cut to 12.50, as two decimals are kept.
  const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cy.int64)
                                        : static_cast<unsigned long long>(cy.int64);
  wchar_t buf[48];
  std::swprintf(buf, 48, L"%s%llu.%04llu", negative ? L"-" : L"", v / 10000, v % 10000);
  std::wstring s = buf;
  while (s.size() > 2 && s.back() == L'0' && s[s.size() - 3] != L'.') s.pop_back();
  return s;
}

std::wstring DateLiteral(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) return L"NULL";
  wchar_t buf[48];
  // The time of day is dropped. SQL Server reads the form yyyymmdd the same way under every date
  // format setting.
  std::swprintf(buf, 48, L"CAST('%04d%02d%02d' AS DATETIME)", p.year, p.month, p.day);
  return buf;
}

}  // namespace

std::wstring SqlLiteral(const VARIANT& value, bool asDate) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return L"NULL";
    case VT_BSTR: {
      std::wstring text = value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"";
      ReplaceAll(text, L"'", L"''");
      return L"'" + text + L"'";
    }
    case VT_BOOL:
      return value.boolVal ? L"1" : L"0";
    case VT_DATE:
      return DateLiteral(value.date);
    case VT_R8:
      return asDate ? DateLiteral(value.dblVal) : Number(value.dblVal);
    case VT_R4:
      return Number(value.fltVal);
    case VT_CY:
      return Money(value.cyVal);
    default:
      break;
  }
  com::Variant n;
  // Integers are tried first, because Number keeps fifteen digits and would round a longer one.
  if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_I8))) return std::to_wstring(n.llVal);
  if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_R8))) return Number(n.dblVal);
  if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_BSTR))) return SqlLiteral(n, false);
  return L"NULL";
}
