#include "varimo/grid_custcfg.h"

#include "platform/com/error.h"
#include "platform/db/ado.h"

namespace {

LONG KindOf(LONG adoType) {
  switch (adoType) {
    case db::adCurrency:
      return bftCurrency;
    case db::adDate:
    case db::adDBDate:
    case db::adDBTimeStamp:
      return bftDate;
    case db::adBoolean:
      return bftBool;
    default:
      return bftText;
  }
}

}  // namespace

HRESULT CMapCustGridCfg::SetSql(std::wstring_view sql, db::Recordset* rows) {
  if (!rows) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    auto fields = rows->Fields();
    std::vector<std::wstring> names;
    std::vector<LONG> kinds;
    for (LONG i = 0; i < fields->Count(); ++i) {
      auto f = fields->Item(i);
      names.push_back(f->Name());
      kinds.push_back(KindOf(f->Type()));
    }
    sql_ = std::wstring(sql);
    names_ = std::move(names);
    columns_.clear();
    for (size_t i = 0; i < names_.size(); ++i) {
      const bool key = i == 0;
      CBroColInfo col{};
      col.bAvailable = key ? 0 : 1;
      col.bReadOnly = 1;
      col.nKind = kinds[i];
      col.lpszExpression = names_[i].c_str();
      col.lpszCaption = names_[i].c_str();
      col.nWidth = key ? 0 : 100;
      col.bShown = key ? 0 : 1;
      col.bSum = !key && kinds[i] == bftCurrency;
      col.nAlign = kinds[i] == bftCurrency ? 2 : 0;
      col.nColumnId = static_cast<LONG>(i) + 1;
      for (auto& clr : col.clrColors) clr = 0xFF000000;
      columns_.push_back(col);
    }
    return S_OK;
  });
}
