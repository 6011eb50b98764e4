#include "base/service/gridbase.h"

#include "base/object/connection.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "varimo/grid_layout.h"
#include "varimo/rs_stream.h"
#include "varimo/rtinstance.h"

namespace {

constexpr std::wstring_view kFilterTag = L"{filtr}";
constexpr std::wstring_view kNoFilter = L"(1 = 1 AND 0 = 0)";

std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

std::wstring without_filter_tag(std::wstring sql) {
  for (size_t at = sql.find(kFilterTag); at != std::wstring::npos; at = sql.find(kFilterTag, at + kNoFilter.size()))
    sql.replace(at, kFilterTag.size(), kNoFilter);
  return sql;
}

// The records of a one-dimensional VT_RECORD array of two BSTRs each.
std::vector<std::pair<std::wstring, std::wstring>> read_named_filters(SAFEARRAY* filters) {
  struct NamedFilter {
    BSTR name;
    BSTR value;
  };
  std::vector<std::pair<std::wstring, std::wstring>> out;
  VARTYPE vt = VT_EMPTY;
  if (!filters || SafeArrayGetDim(filters) != 1 || FAILED(SafeArrayGetVartype(filters, &vt)) || vt != VT_RECORD ||
      SafeArrayGetElemsize(filters) < sizeof(NamedFilter))
    return out;
  LONG lo = 0, hi = -1;
  if (FAILED(SafeArrayGetLBound(filters, 1, &lo)) || FAILED(SafeArrayGetUBound(filters, 1, &hi))) return out;
  for (LONG i = lo; i <= hi; ++i) {
    void* p = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(filters, &i, &p)) || !p) break;
    const auto* f = static_cast<const NamedFilter*>(p);
    out.emplace_back(text(f->name), text(f->value));
  }
  return out;
}

}  // namespace

CCustomGridBase::CCustomGridBase(BSTR caption, BSTR sql, SAFEARRAY* filters, BSTR key, IUnknown* instance)
    : caption_(text(caption)),
      sql_(without_filter_tag(text(sql))),
      key_(text(key)),
      section_(L"Zakladka." + key_),
      filters_(read_named_filters(filters)) {
  if (instance) instance_ = instance;
  else instance_ = CRtInstance::GetInstance().get();
  if (auto user = instance_.query<IHostUserInfo>()) {
    LONG id = 0;
    if (SUCCEEDED(user->GetUserId(&id))) userId_ = id;
  }
}

CCustomGridBase::~CCustomGridBase() = default;

com::ComPtr<db::Connection> CCustomGridBase::Connection() const {
  return pavento::FactoryConnection(instance_.get());
}

void CCustomGridBase::CreateGrid(ui::CWnd* parent) {
  auto c = Connection();
  if (!c) return;
  auto rs = db::Recordset::Create();
  try {
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql_, c.get(), db::adOpenStatic, db::adLockReadOnly, db::adCmdUnspecified);
  } catch (const com::com_error&) {
    return;  // no grid
  }
  if (FAILED(cfg_.SetSql(sql_, rs.get()))) return;
  const auto& columns = cfg_.Columns();
  CBroListInfo list{};
  list.lpszTitle = L"CustomGrid";
  CBroTableInfo table{};
  table.lpszAlias = L"CustomGrid";
  table.lpszSource = L"CustomGrid";
  table.lpszKey = columns.empty() ? L"" : columns.front().lpszExpression;
  if (FAILED(cnt_.SetConfig(&list, columns.data(), static_cast<int>(columns.size()), &table, 1, instance_.get(),
                            key_.c_str())))
    return;
  // Once the container has its configuration name, under which the user's
  // saved filters are found.
  LoadViewFilters();
  for (const auto& col : columns)
    if (col.nKind == bftCurrency) {
      cfg_.m_bSummary = TRUE;
      cnt_.SetSummaryGrid(TRUE);
      break;
    }
  // The container shows the rows of the recordset opened here.
  if (FAILED(cnt_.SetMainRecordset(rs.get()))) return;
  SyncHostDefinition();
  if (parent) cnt_.Init(parent);
}

void CCustomGridBase::LoadViewFilters() {
  com::ComPtr<IStream> stream;
  try {
    const std::wstring sql = MakeSQLForViewCfg(section_, userId_, 0);
    auto c = Connection();
    if (sql.empty() || !c) return;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, c.get(), db::adOpenForwardOnly, db::adLockReadOnly, db::adCmdText);
    if (!(rs->BOF() && rs->EndOfFile()) && FAILED(StreamFromRs(rs.get(), L"vwcg_FiltersData", stream.put())))
      stream = nullptr;
    rs->Close();
  } catch (const com::com_error&) {
    stream = nullptr;  // the grid starts with its defaults
  }
  try {
    LoadFilters(stream.get());
  } catch (const com::com_error&) {
    // A stored state that cannot be read is left alone.
  }
}

void CCustomGridBase::SaveViewFilters() {
  try {
    com::ComPtr<IStream> stream;
    com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
    SaveFilters(stream.get());
    const std::wstring sql = MakeSQLForViewCfg(section_, userId_, 0);
    auto c = Connection();
    if (sql.empty() || !c) return;
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, c.get(), db::adOpenKeyset, db::adLockOptimistic, db::adCmdText);
    if (rs->BOF() && rs->EndOfFile()) {
      rs->AddNew();
      auto f = rs->Fields();
      f->Item(L"vwcg_Section")->Value(com::Variant(section_));
      f->Item(L"vwcg_User")->Value(com::Variant(userId_));
    } else {
      rs->MoveFirst();
    }
    com::throw_if_failed(StreamToRs(rs.get(), L"vwcg_FiltersData", stream.get()));
    rs->Update();
    rs->Close();
  } catch (const com::com_error&) {
    // The state is not remembered.
  }
}

HRESULT CCustomGridBase::SyncHostDefinition() {
  return com::guard([&]() -> HRESULT {
    com::ComPtr<ICustomGridDefinition> definition;
    HRESULT hr = CoCreateInstance(CLSID_CustomGridDefinition, nullptr, CLSCTX_ALL, IID_ICustomGridDefinition,
                                  definition.put_void());
    if (FAILED(hr)) return hr;
    auto item = definition.query<IPtxItem>();
    if (!definition || !item) return E_NOINTERFACE;
    com::ComPtr<IPtxDataFactory> factory = instance_.query<IPtxDataFactory>();
    if (!factory) factory = CRtInstance::GetDataFactory();
    IUnknown* provider = factory.get();

    com::Bstr key(key_);
    CustomGridDefinitionKey block;
    block.key = key.get();
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_BYREF;
    id.byref = &block;
    if (FAILED(item->Load(provider, id))) {
      VARIANT none;
      VariantInit(&none);
      none.vt = VT_NULL;
      if (FAILED(hr = item->New(provider, none))) return hr;
      if (FAILED(hr = definition->SetKey(key.get()))) return hr;
      if (FAILED(hr = definition->SetProperty(0))) return hr;
      if (FAILED(hr = definition->SetCaption(com::Bstr(caption_).get()))) return hr;
      if (FAILED(hr = definition->SetGroupName(com::Bstr(L"Zakładka").get()))) return hr;
      if (FAILED(hr = item->Save())) return hr;
    }
    bool changed = false;
    if (FAILED(hr = SyncNamedFilters(definition.get(), &changed))) return hr;
    if (changed) {
      if (FAILED(hr = item->Edit())) return hr;
      if (FAILED(hr = item->Save())) return hr;
      item->CancelEdit();
    }
    return S_OK;
  });
}

HRESULT CCustomGridBase::SyncNamedFilters(ICustomGridDefinition* definition, bool* changed) {
  if (!definition || !changed) return E_POINTER;
  *changed = false;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> unk;
    HRESULT hr = definition->GetNamedFilters(unk.put());
    if (FAILED(hr)) return hr;
    auto rs = unk.query<db::Recordset>();
    std::vector<LONG> stale;
    if (rs && !(rs->BOF() && rs->EndOfFile())) {
      rs->MoveFirst();
      auto fields = rs->Fields();
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const LONG id = fields->Item(L"grf_Id")->Value().to_long();
        const std::wstring name = fields->Item(L"grf_Nazwa")->Value().to_wstring();
        bool kept = false;
        for (const auto& f : filters_) kept |= f.first == name;
        if (!kept) stale.push_back(id);
      }
    }
    for (LONG id : stale) {
      if (FAILED(hr = definition->DeleteNamedFilter(id))) return hr;
      *changed = true;
    }
    for (const auto& [name, value] : filters_) {
      com::Bstr n(name), v(value);
      LONG id = -1;
      com::Bstr stored;
      if (FAILED(hr = definition->FindNamedFilter(n.get(), &id, stored.put()))) return hr;
      if (id == -1) {
        if (FAILED(hr = definition->AddNamedFilter(n.get(), v.get()))) return hr;
        *changed = true;
      } else if (stored.str() != value) {
        if (FAILED(hr = definition->DeleteNamedFilter(id))) return hr;
        if (FAILED(hr = definition->AddNamedFilter(n.get(), v.get()))) return hr;
        *changed = true;
      }
    }
    return S_OK;
  });
}
