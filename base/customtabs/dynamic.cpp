#include "base/customtabs/dynamic.h"

#include <cstdio>
#include <cwctype>

#include "platform/com/com.h"
#include "platform/com/datetime.h"

namespace {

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

// The data object's SQL text of a named field (position 21).
std::wstring FieldSql(IFactoryObjectData* data, const std::wstring& field) {
  if (!data) com::throw_error(E_POINTER, L"No custom-tab data object.");
  com::Bstr sql;
  com::throw_if_failed(data->GetFieldValueAsSql(com::Bstr(field), sql.put()));
  return sql.str();
}

class ObjField final : public IDynamicCalcParameter {
 public:
  ObjField(std::wstring tag, std::wstring field) : tag_(std::move(tag)), field_(std::move(field)) {}
  void Fill(IFactoryObjectData* data, std::wstring& sql) const override {
    ReplaceAll(sql, tag_, FieldSql(data, field_));
  }

 private:
  std::wstring tag_, field_;
};

class ParentField final : public IDynamicCalcParameter {
 public:
  ParentField(std::wstring tag, std::wstring field) : tag_(std::move(tag)), field_(std::move(field)) {}
  void Fill(IFactoryObjectData* data, std::wstring& sql) const override {
    if (!data) com::throw_error(E_POINTER, L"No custom-tab data object.");
    com::ComPtr<IFactoryObjectData> parent;
    com::throw_if_failed(data->GetParentData(parent.put()));
    if (parent) ReplaceAll(sql, tag_, FieldSql(parent.get(), field_));
  }

 private:
  std::wstring tag_, field_;
};

class MainObjField final : public IDynamicCalcParameter {
 public:
  void Fill(IFactoryObjectData* data, std::wstring& sql) const override {
    if (!data) com::throw_error(E_POINTER, L"No custom-tab data object.");
    com::ComPtr<IUnknown> main;
    com::throw_if_failed(data->GetMainObject(main.put()));
    auto custom = main.query<IPtxPolaWlasne>();
    if (!custom) return;
    com::Bstr filled;
    com::throw_if_failed(custom->ExpandTags(com::Bstr(sql), filled.put()));
    sql = filled.str();
  }
};

// A cell of a sub-type grid: a fixed 0-based row (-1 for none), or the
// grid's selected row, which needs the grid fields (none is known here, so
// the tag stays).
class SubtypeField final : public IDynamicCalcParameter {
 public:
  SubtypeField(std::wstring tag, std::wstring grid, LONG row, bool selected, std::wstring field)
      : tag_(std::move(tag)), grid_(std::move(grid)), field_(std::move(field)), row_(row), selected_(selected) {}
  void Fill(IFactoryObjectData* data, std::wstring& sql) const override {
    if (selected_) return;
    if (!data) com::throw_error(E_POINTER, L"No custom-tab data object.");
    com::ComPtr<IFactoryObjectData> row;
    com::throw_if_failed(data->GetSubtypeRowData(com::Bstr(grid_), row_, row.put()));
    if (row) ReplaceAll(sql, tag_, FieldSql(row.get(), field_));
  }

 private:
  std::wstring tag_, grid_, field_;
  LONG row_;
  bool selected_;
};

}  // namespace

void CDynamicCalcTagSet::AddTagsFrom(const std::wstring& text) {
  for (size_t open = text.find(L'{'); open != std::wstring::npos; open = text.find(L'{', open + 1)) {
    const size_t close = text.find(L'}', open);
    if (close == std::wstring::npos) return;
    std::wstring tag = text.substr(open, close - open + 1);
    const std::wstring name = Trimmed(tag.substr(1, tag.size() - 2));
    open = close;
    if (name.empty()) continue;
    bool known = false;
    for (const auto& t : tags_) known = known || t == tag;
    if (known) continue;
    std::shared_ptr<IDynamicCalcParameter> p;
    const size_t bracket = name.find(L'[');
    const size_t shut = name.find(L']');
    if (name.find(L'.') == std::wstring::npos) {
      p = std::make_shared<ObjField>(tag, name);
    } else if (name.find(L"OBIEKT_GLOWNY") != std::wstring::npos) {
      std::wstring field = name;
      ReplaceAll(field, L"OBIEKT_GLOWNY", L"");
      ReplaceAll(field, L".", L"");
      p = std::make_shared<ParentField>(tag, field);
    } else if (bracket == std::wstring::npos || shut == std::wstring::npos || shut < bracket) {
      p = std::make_shared<MainObjField>();
      main_object_ = true;
    } else {
      const std::wstring grid = Trimmed(name.substr(0, bracket));
      const std::wstring row = Trimmed(name.substr(bracket + 1, shut - bracket - 1));
      const size_t dot = name.find(L'.', shut);
      const std::wstring field = dot == std::wstring::npos ? std::wstring() : Trimmed(name.substr(dot + 1));
      const bool selected = row == L"ZAZNACZONA_POZYCJA";
      LONG number = -1;
      if (!selected && !row.empty()) {
        wchar_t* end = nullptr;
        const long n = std::wcstol(row.c_str(), &end, 10);
        number = end && *end == L'\0' ? static_cast<LONG>(n) - 1 : -1;
      }
      p = std::make_shared<SubtypeField>(tag, grid, number, selected, field);
    }
    tags_.push_back(std::move(tag));
    parameters_.push_back(std::move(p));
  }
}

void CDynamicCalcTagSet::FillParameters(IFactoryObjectData* dataObject, std::wstring& sql) const {
  for (const auto& p : parameters_) p->Fill(dataObject, sql);
}

std::vector<std::string> CDynamicCalcTagSet::GetKinds() const {
  std::vector<std::string> kinds;
  for (const auto& p : parameters_) {
    const IDynamicCalcParameter* q = p.get();
    kinds.push_back(dynamic_cast<const ObjField*>(q)      ? "field"
                    : dynamic_cast<const ParentField*>(q) ? "parent"
                    : dynamic_cast<const MainObjField*>(q) ? "main"
                                                           : "cell");
  }
  return kinds;
}

namespace {

std::wstring Number(double d) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"%.15g", d);  // the C locale: "." and no grouping
  return buf;
}

std::wstring Money(CY cy) {
  const bool negative = cy.int64 < 0;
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
  if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_I8))) return std::to_wstring(n.llVal);
  if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_R8))) return Number(n.dblVal);
  if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_BSTR))) return SqlLiteral(n, false);
  return L"NULL";
}
