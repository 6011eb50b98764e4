#include "base/automation/grid.h"

#include <vector>

#include "varimo/grid_cnt.h"

namespace qva {

CBaseCnt& CQVAGrid::container() const {
  CBaseCnt* cnt = link_->helper->GetGridContainer(link_->index);
  if (!cnt) com::throw_error(CO_E_OBJNOTCONNECTED, L"Siatka nie jest już dostępna.");
  return *cnt;
}

HRESULT CQVAGrid::get_RowCount(LONG* out) {
  if (!out) return E_POINTER;
  *out = 0;
  return entry(*this, [&] {
    CBaseGrid* grid = container().GetGrid();
    *out = grid ? grid->GetDataRowCount() : 0;
    return S_OK;
  });
}

HRESULT CQVAGrid::get_CurrentId(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  return entry(*this, [&] {
    com::Variant id;
    if (CBaseGrid* grid = container().GetGrid()) grid->GetID(&id);
    *out = id.detach();
    return S_OK;
  });
}

HRESULT CQVAGrid::get_SelectedIds(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  return entry(*this, [&] {
    std::vector<LONG> ids;
    com::throw_if_failed(container().GetSelectedRowIDs(ids));
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
    if (!a) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
      com::Variant v(ids[i]);
      HRESULT hr = SafeArrayPutElement(a, &i, &v);
      if (FAILED(hr)) {
        SafeArrayDestroy(a);
        return hr;
      }
    }
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = a;
    return S_OK;
  });
}

HRESULT CQVAGrid::Refresh() {
  return entry(*this, [&] {
    container();
    return link_->helper->RefreshGrid(link_->index);
  });
}

HRESULT CQVAGrid::Disconnect() {
  HRESULT hr = IObjectImpl::Disconnect();
  disconnected_ = true;
  return hr;
}

const Table<CQVAGrid>& CQVAGrid::dispatch_table(std::type_identity<QVA::Grid>) {
  using I = QVA::Grid;
  static const Table<CQVAGrid> table{
      QVAMembers<CQVAGrid>(),
      {member<CQVAGrid>(L"LiczbaWierszy", 12, get, &I::get_RowCount),
       member<CQVAGrid>(L"IdBiezacego", 13, get, &I::get_CurrentId),
       member<CQVAGrid>(L"ZaznaczoneId", 14, get, &I::get_SelectedIds),
       member<CQVAGrid>(L"Odswiez", 15, method, &I::Refresh)}};
  return table;
}

namespace {
HRESULT make_grid(std::shared_ptr<GridLink> link, IDispatch** out) {
  auto grid = com::make<CQVAGrid>(std::move(link));
  return grid->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}
}  // namespace

void EnableGridObjects() { SetGridObjectFactory(&make_grid); }

}  // namespace qva
