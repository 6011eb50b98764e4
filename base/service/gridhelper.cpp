/*
 * Answers for a window's grids by index: looks the user's saved filters up in the host, puts them
 * on the containers, writes them to the view state and reads them back, and makes the automation
 * objects. Applying and restoring go through the same lookup, so both end with the host's current
 * condition. Saving and restoring must walk the grids in the same order, since the stream carries
 * no grid numbers.
 */
#include "base/service/gridhelper.h"

#include <optional>
#include <string>
#include <utility>

#include "base/service/filterpanel.h"
#include "host/itf/savedfilters.h"
#include "platform/com/error.h"
#include "platform/com/ptr.h"
#include "varimo/grid_cnt.h"

namespace {

// Null until the automation model sets it; GetGridAutomation then answers E_NOTIMPL.
GridObjectFactory g_factory = nullptr;

com::ComPtr<IHostSavedFilters> saved_filters(IUnknown* instance) {
  com::ComPtr<IHostSavedFilters> f;
  if (instance && FAILED(instance->QueryInterface(IID_IHostSavedFilters, f.put_void()))) f.reset();
  return f;
}

// The host's condition of the user's filter; nothing when it has none.
std::optional<std::wstring> host_condition(IHostSavedFilters* filters, const CBaseCnt& cnt, std::wstring_view name) {
  com::Bstr sql;
  HRESULT hr = filters->GetSavedFilter(com::Bstr(cnt.GetConfigName()).get(), com::Bstr(name).get(), sql.put());
  // A failure is thrown, so it is not taken for a missing filter; a success code other than S_OK,
  // such as S_FALSE, means there is none.
  com::throw_if_failed(hr);
  if (hr != S_OK) return std::nullopt;
  return sql.str();
}

}  // namespace

void SetGridObjectFactory(GridObjectFactory factory) { g_factory = factory; }

CErpGridHelper::~CErpGridHelper() {
  // The automation objects share the links and may outlive the helper.
  for (auto& l : links_) l->helper = nullptr;
}

HRESULT CErpGridHelper::RefreshGrid(LONG index) {
  CBaseCnt* cnt = GetGridContainer(index);
  return cnt ? cnt->Refresh() : E_INVALIDARG;
}

HRESULT CErpGridHelper::GetGridCount(LONG* count) const {
  if (!count) return E_POINTER;
  *count = GetGridCount();
  return S_OK;
}

HRESULT CErpGridHelper::GetGridAutomation(LONG index, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index < 1 || index > GetGridCount() || !GetGridContainer(index)) return E_INVALIDARG;
  if (!g_factory) return E_NOTIMPL;
  return com::guard([&]() -> HRESULT {
    std::shared_ptr<GridLink> link;
    for (auto& l : links_)
      if (l->index == index) link = l;
    // The link made for an index is kept and serves later requests for that grid too.
    if (!link) {
      link = std::make_shared<GridLink>(GridLink{this, index});
      links_.push_back(link);
    }
    return g_factory(link, out);
  });
}

HRESULT CErpGridHelper::ApplySavedFilter(LONG index, std::wstring_view name) {
  CBaseCnt* cnt = GetGridContainer(index);
  if (!cnt) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    if (!name.empty()) {
      auto filters = saved_filters(GetGridInstance());
      if (!filters) return E_NOTIMPL;
      // Looked up before the container is touched, so a refused name leaves the old filter and
      // rows.
      auto sql = host_condition(filters.get(), *cnt, name);
      if (!sql) return com::set_error_info(E_INVALIDARG, L"Nie ma zapisanego filtra o tej nazwie.");
      cnt->SetActiveFilter(name, *sql);
    } else {
      cnt->SetActiveFilter({}, {});
    }
    return RefreshGrid(index);
  });
}

HRESULT CErpGridHelper::RestoreActiveFilters(IStream* stream) {
  if (!stream) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    auto filters = saved_filters(GetGridInstance());
    if (!filters) return S_FALSE;
    for (LONG i = 1; i <= GetGridCount(); ++i) {
      std::wstring name;
      try {
        name = ReadStateText(stream);
        ReadStateText(stream);  // the condition as it was; the host's is used
      } catch (const com::com_error&) {
        break;  // stored without (further) filters
      }
      // Checked after both texts are read: a missing container must still use up its pair, or the
      // next grid would take the wrong texts.
      CBaseCnt* cnt = GetGridContainer(i);
      if (!cnt) continue;
      std::optional<std::wstring> sql;
      if (!name.empty()) sql = host_condition(filters.get(), *cnt, name);
      if (sql) cnt->SetActiveFilter(name, *sql);
      else cnt->SetActiveFilter({}, {});
    }
    return S_OK;
  });
}

HRESULT CErpGridHelper::SaveActiveFilters(IStream* stream) {
  if (!stream) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    if (!saved_filters(GetGridInstance())) return S_FALSE;
    for (LONG i = 1; i <= GetGridCount(); ++i) {
      const CBaseCnt* cnt = GetGridContainer(i);
      // A missing container writes two empty texts, which keeps the pairs in step with
      // RestoreActiveFilters.
      WriteStateText(stream, cnt ? cnt->GetActiveFilterName() : std::wstring());
      WriteStateText(stream, cnt ? cnt->GetActiveFilterSql() : std::wstring());
    }
    return S_OK;
  });
}
