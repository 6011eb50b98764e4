#include "payroll/ui/timegrid.h"

#include "platform/com/error.h"
#include "varimo/grid_timecells.h"

namespace payroll::ui {

void CTimeDGMListGrid::RegisterUserControls() {
  for (UINT id : {varimo::kTimeStaticControl, varimo::kTimeDGMStaticControl, varimo::kTimeGMStaticControl})
    RegisterControl(id, varimo::MakeTimeCellControl(id));
  CListGrid::RegisterUserControls();
}

std::vector<varimo::GridCellChoice> CTimeDGMListGrid::CellControlChoices() const {
  return {{L"CBroGXTimeStatic", L"Czas (gg:mm)"},
          {L"CBroGXTimeDGMStatic", L"Czas (dni, godziny, minuty)"},
          {L"CBroGXTimeGMStatic", L"Czas (godziny, minuty)"}};
}

HRESULT CTimeDGMListGrid::CustomizeListColumn(const varimo::GridColumnDef& column, ::ui::CellStyle& style) {
  const HRESULT hr = CListGrid::CustomizeListColumn(column, style);
  if (FAILED(hr) || column.columnId == 0) return hr;
  const varimo::GridColumnEntry* entry = varimo::FindGridColumnEntry(Entries(), column.columnId);
  if (!entry || entry->override) return hr;
  if (const UINT id = varimo::TimeCellControlId(entry->className)) style.control = static_cast<int>(id);
  return hr;
}

const std::vector<varimo::GridColumnEntry>& CTimeDGMListGrid::Entries() {
  if (entries_) return *entries_;
  entries_.emplace();
  CBaseCnt* cnt = GetContainer();
  if (!cnt || !cnt->GetConnection() || cnt->GetConfigName().empty()) return *entries_;
  try {
    *entries_ = varimo::LoadGridColumnEntries(cnt->GetConnection(), cnt->GetConfigName(), cnt->GetUserId());
  } catch (const com::com_error&) {
    // The columns stay as the list grid shows them.
  }
  return *entries_;
}

}  // namespace payroll::ui
