#include "base/service/rowinfo.h"

#include "varimo/grid_cnt.h"

std::wstring FormatGridInfo(const PtxGridInfo& info) {
  std::wstring text = L"Liczba pozycji: " + std::to_wstring(info.rows);
  if (info.selected > 1) text += L", zaznaczonych: " + std::to_wstring(info.selected);
  return text;
}

PtxGridInfo GridInfoOf(const CBaseGrid* grid) {
  PtxGridInfo info;
  if (grid) {
    info.rows = grid->GetDataRowCount();
    info.selected = static_cast<int>(grid->GetSelectedRows().size());
    info.current = grid->GetCurrentRow();
  }
  return info;
}
