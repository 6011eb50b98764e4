// The list grid's cell controls and column customisation.
#include "varimo/grid_cnt.h"

CListGrid::CListGrid() = default;
CListGrid::~CListGrid() = default;

void CListGrid::RegisterControl(UINT id, std::unique_ptr<CGridCellControl> control) {
  controls_.Register(id, std::move(control));
}

CGridCellControl* CListGrid::GetRegisteredControl(UINT id) {
  if (controls_.FirstUse()) RegisterUserControls();
  return controls_.Find(id);
}

HRESULT CListGrid::CustomizeListColumn(const varimo::GridColumnDef& column, ui::CellStyle&) {
  CBaseCnt* cnt = GetContainer();
  if (!cnt) return E_UNEXPECTED;
  for (const auto& c : cnt->Columns())
    if (&c == &column) return S_OK;
  return E_INVALIDARG;
}

void CListGrid::CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) {
  const ui::CellStyle record = style;
  if (FAILED(CustomizeListColumn(column, style))) style = record;
}

std::wstring CListGrid::CellText(int column, const ui::CellStyle& style, const VARIANT& value) {
  if (style.control > 0)
    if (CGridCellControl* c = GetRegisteredControl(static_cast<UINT>(style.control))) return c->DisplayText(value);
  return CBaseGrid::CellText(column, style, value);
}
