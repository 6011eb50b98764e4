// A list's rows without its window, for the command line.
#include "nimbex/sms/lists/lists.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "nimbex/sms/messages/codes.h"
#include "varimo/grid_format.h"

namespace nimbex {

// Fills a grid container with a list's rows and returns them as formatted text, with no window on
// screen. The filter panels are created without a parent just for their BuildFilterSql, so the
// command line and the window share one way of building conditions. That condition, narrowed by
// the search text for message lists, goes to the container before Refresh, and the loaded grid is
// then read cell by cell. Failures leave as exceptions.
SmsListRows ReadSmsListRows(db::Connection& connection, SmsList list, const SmsListQuery& query) {
  const SmsGridConfig& grid = GetSmsGridConfig(list);
  std::wstring condition;
  if (list == SmsList::kTemplates) {
    CSMSTemplatesFilterDlg panel(nullptr);
    panel.category = query.category;
    condition = panel.BuildFilterSql();
  } else {
    CSmsMessagesFilterDlg panel(list, nullptr);
    panel.category = query.category;
    // One bound is enough, as the missing one is replaced by a far date. With only createdFrom set
    // to 2024-03-01, the range runs from that day to 9999-12-31. A zero date counts as not given.
    if (query.createdFrom || query.createdTo) {
      panel.Created().SetKind(period::kAnyPeriod);
      panel.Created().SetChosenDays(CBroOleDateTime(query.createdFrom ? query.createdFrom
                                                                      : CBroOleDateTime(1900, 1, 1).m_dt),
                                    CBroOleDateTime(query.createdTo ? query.createdTo
                                                                    : CBroOleDateTime(9999, 12, 31).m_dt));
    }
    condition = panel.BuildFilterSql();
    if (!query.search.empty()) {
      // The ids the window's first search mode finds, the typed text bound.
      const varimo::BoundQuery found = varimo::BuildFindQuery(GetSmsSearchParameters(false)[0], query.search);
      std::wstring ids;
      for (auto rs = connection.Execute(found.text, found.params); rs && !rs->EndOfFile(); rs->MoveNext())
        ids += (ids.empty() ? L"" : L",") + std::to_wstring(rs->Fields()->Item(LONG{0})->Value().to_long());
      // No hits must give no rows, and an empty "IN ()" is not valid SQL, so 1=0 stands in. Hits 4
      // and 9 give "smsm_Id IN (4,9)".
      condition = CombineSqlFilters(condition, ids.empty() ? L"1=0" : L"smsm_Id IN (" + ids + L")");
    }
  }
  CBaseCnt cnt;
  com::throw_if_failed(cnt.SetConfig(&grid.list, grid.columns.data(), static_cast<int>(grid.columns.size()),
                                     grid.tables.data(), static_cast<int>(grid.tables.size()), nullptr, nullptr));
  cnt.SetConnection(&connection, 0);
  cnt.SetUserWhere(condition);
  HRESULT hr = cnt.Refresh();
  if (FAILED(hr)) com::throw_error(hr, com::take_error_description());
  SmsListRows out;
  // Headers and cells pass the same bAvailable test in the same column order, which keeps cell n
  // of a row under header n.
  for (const CBroColInfo& c : grid.columns)
    if (c.bAvailable) out.headers.push_back(c.lpszCaption);
  CBaseGrid* g = cnt.GetGrid();
  for (int r = 0; g && r < g->GetDataRowCount(); ++r) {
    std::vector<std::wstring> row;
    for (const CBroColInfo& c : grid.columns) {
      if (!c.bAvailable) continue;
      com::Variant v;
      g->GetValueFromRow(r, c.bHasAlias ? c.lpszAlias : c.lpszExpression, &v);
      // An empty or null value becomes an empty string and keeps its place, so later cells don't
      // shift left.
      row.push_back(v.is_empty_or_null() ? std::wstring() : varimo::FormatGridValue(c.nKind, c.lpszFormat ? c.lpszFormat : L"", v));
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace nimbex
