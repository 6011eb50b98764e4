#include "base/object/object.h"

#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

#include "base/object/audit.h"
#include "base/object/connection.h"
#include "base/object/flags.h"
#include "base/object/rights.h"
#include "base/object/sync.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"
#include "varimo/errors.h"

using com::ComPtr;
using com::Variant;

// ---- CRtBase ----

ComPtr<IPtxInstance> CRtBase::GetInstance() const { return instance_.query<IPtxInstance>(); }

HRESULT CRtBase::GetObjectSetting(LONG, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT CRtBase::PutObjectSetting(LONG, BSTR, VARIANT) { return E_NOTIMPL; }

// ---- construction ----

CComPtxObject::CComPtxObject() = default;

CComPtxObject::~CComPtxObject() {
  lock_.Unlock();
  observers_.clear();
  recordsets_.clear();
}

HRESULT CComPtxObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) *ppv = GetUnknown();
  else if (riid == IID_IPtxItem) *ppv = static_cast<IPtxItem*>(&item_);
  else if (riid == IID_IPtxItemView) *ppv = static_cast<IPtxItemView*>(this);
  else if (riid == IID_IPtxData) *ppv = static_cast<IPtxData*>(this);
  else if (riid == IID_IPtxDataSet) *ppv = static_cast<IPtxDataSet*>(this);
  else if (riid == IID_IPtxDataSetup) *ppv = static_cast<IPtxDataSetup*>(this);
  else if (riid == IID_IPtxDataCallback) *ppv = static_cast<IPtxDataCallback*>(this);
  else if (riid == IID_IPtxText) *ppv = static_cast<IPtxText*>(this);
  else if (riid == IID_IPtxObjProperties) *ppv = static_cast<IPtxObjProperties*>(this);
  else if (riid == IID_IPtxOx2Events) *ppv = static_cast<IPtxOx2Events*>(this);
  else if (riid == IID_IPtxItemSerializer) *ppv = static_cast<IPtxItemSerializer*>(this);
  else if (riid == IID_IBroSpyObj) *ppv = static_cast<IBroSpyObj*>(this);
  else if (riid == IID_IBroSpyObjTables) *ppv = static_cast<IBroSpyObjTables*>(this);
  else if (riid == IID_ISupportErrorInfo) *ppv = static_cast<ISupportErrorInfo*>(this);
  else if (riid == IID_IPersist) *ppv = static_cast<IPersist*>(this);
  else if (riid == iid_of<IStateChangeObservable>()) *ppv = static_cast<IStateChangeObservable*>(this);
  else if (riid == IID_IPtxObjectErrors) *ppv = static_cast<IPtxObjectErrors*>(this);
  else if (riid == IID_IPtxObjectWindow) *ppv = static_cast<IPtxObjectWindow*>(this);
  else return QueryExtraInterface(riid, ppv);
  AddRef();
  return S_OK;
}

ULONG CComPtxObject::AddRef() { return refs_.fetch_add(1) + 1; }

ULONG CComPtxObject::Release() {
  ULONG n = refs_.fetch_sub(1) - 1;
  if (n == 0) delete this;
  return n;
}

void CComPtxObject::SetTableDescriptors(const PTX_TABLE_DESCRIPTOR* descriptors, LONG count) {
  descriptors_.assign(descriptors, descriptors + (count > 0 ? count : 0));
  recordsets_.clear();
  for (size_t i = 0; i < descriptors_.size(); ++i) {
    descriptors_[i].index = static_cast<LONG>(i);
    recordsets_.push_back(db::Recordset::Create());
  }
}

void CComPtxObject::SetImageIds(LONG a, LONG b, LONG c, LONG d, LONG e) {
  LONG v[5] = {a, b, c, d, e};
  for (int i = 0; i < 5; ++i) images_[i] = v[i];
}

void CComPtxObject::SetOperationRightIds(LONG a, LONG b, LONG c, LONG d, LONG e) {
  LONG v[5] = {a, b, c, d, e};
  for (int i = 0; i < 5; ++i) rights_[i] = v[i];
}

void CComPtxObject::SetPropertyTable(const PTX_PROPERTY_ENTRY* entries, size_t count, LONG mask) {
  properties_ = entries;
  property_count_ = count;
  property_mask_ = mask;
}

HRESULT CComPtxObject::SetSyncContext(LONG branch, const wchar_t* syncId, LONG update) {
  sync_branch_ = branch;
  sync_id_ = syncId ? syncId : L"";
  sync_update_ = update;
  return S_OK;
}

HRESULT CComPtxObject::GetPresetId(LONG* id) {
  if (!id) return E_POINTER;
  *id = preset_id_;
  return S_OK;
}

// ---- provider and connections ----

HRESULT CComPtxObject::TakeProvider(IUnknown* provider) {
  if (!provider) return E_INVALIDARG;
  ComPtr<IHostDataSets> sets;
  HRESULT hr = provider->QueryInterface(IID_IHostDataSets, sets.put_void());
  if (FAILED(hr))
    return com::set_error_info(hr, L"Dostawca danych hosta nie obsługuje zbiorów danych obiektu.", IID_IPtxItem);
  provider_ = provider;
  sets_ = sets;
  if (auto instance = ComPtr<IUnknown>(provider).query<IPtxInstance>()) instance_ = provider;
  return S_OK;
}

ComPtr<db::Connection> CComPtxObject::GetDataConnection() const {
  return pavento::FactoryConnection(provider_.query<IPtxDataFactory>().get());
}

ComPtr<db::Connection> CComPtxObject::GetReadConnection() const {
  return pavento::FactoryConnection(provider_.query<IPtxDataFactory>().get(), pavento::ConnectionKind::kQuery);
}

LONG CComPtxObject::GetUserId() const {
  LONG id = 0;
  auto info = GetProvider<IHostUserInfo>();
  if (info && SUCCEEDED(info->GetUserId(&id))) return id;
  if (auto i = instance_.query<IHostUserInfo>(); i && SUCCEEDED(i->GetUserId(&id))) return id;
  return 0;
}

ComPtr<IUnknown> CComPtxObject::GetProviderObject() const {
  auto info = GetProvider<IHostUserInfo>();
  if (!info) com::throw_error(E_POINTER, L"Dostawca danych hosta nie podaje obiektu użytkownika.");
  return ComPtr<IUnknown>(info.get());
}

LONG CComPtxObject::GetObjectIdLong() const { return id_.vt == VT_I4 ? id_.lVal : -1; }

// ---- errors ----

HRESULT CComPtxObject::Fail(HRESULT hr, const wchar_t* text, REFIID iid) {
  std::wstring detail = com::take_error_description();
  std::wstring d = text ? text : L"";
  if (!d.empty() && detail.rfind(d, 0) == 0) d = detail;  // an inner object said it already
  else if (!detail.empty()) d += (d.empty() ? L"" : L"\n") + detail;
  if (d.empty()) d = varimo::message_text(hr);
  com::set_error_info(hr, d, iid);
  return hr;
}

void CComPtxObject::AddError(LONG dialog, LONG control, std::wstring_view message, HRESULT hr) {
  errors_.Add(dialog, control, message, hr);
}

void CComPtxObject::AddErrorEx(LONG page, LONG control1, LONG control2, std::wstring_view message, HRESULT hr) {
  PTX_OBJECT_ERROR_INFO e;
  e.nTemplateId = control1;
  e.nCtrlId = control2;
  e.strMessage = std::wstring(message);
  e.hr = hr;
  e.vData = Variant(int32_t{page});
  errors_.Add(e);
}

void CComPtxObject::AddErrorFromResource(LONG page, LONG control, UINT stringId, HRESULT hr) {
  std::wstring text = LoadStringResource(stringId);
  AddError(page, control, text.empty() ? varimo::message_text(hr) : text, hr);
}

HRESULT CComPtxObject::InterfaceSupportsErrorInfo(REFIID riid) {
  static const IID* own[] = {&IID_IPtxItem, &IID_IPtxItemView, &IID_IPtxData, &IID_IPtxDataSet,
                             &IID_IPtxDataSetup, &IID_IPtxDataCallback, &IID_IPtxText, &IID_IPtxObjProperties,
                             &IID_IPtxObjectWindow};
  for (const IID* i : own)
    if (riid == *i) return S_OK;
  return riid == extra_iid_ && !(riid == IID_NULL) ? S_OK : S_FALSE;
}

// ---- data sets ----

HRESULT CComPtxObject::CheckSetIndex(LONG n, bool child) const {
  if (descriptors_.empty()) return E_FAIL;
  if (n < 0 || n >= GetDataSetCount()) return E_INVALIDARG;
  if (child && descriptors_[static_cast<size_t>(n)].kind == PTX_DATASET_MAIN) return E_FAIL;
  return S_OK;
}

HRESULT CComPtxObject::GetDescriptor(LONG n, PTX_TABLE_DESCRIPTOR** d) {
  if (!d) return E_POINTER;
  *d = nullptr;
  if (n < 0 || n >= GetDataSetCount()) return E_INVALIDARG;
  *d = &descriptors_[static_cast<size_t>(n)];
  return S_OK;
}

HRESULT CComPtxObject::GetWriteRecordset(LONG n, IUnknown** rs) {
  if (!rs) return E_POINTER;
  *rs = nullptr;
  if (n < 0 || n >= GetDataSetCount()) return E_INVALIDARG;
  return recordsets_[static_cast<size_t>(n)]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(rs));
}

HRESULT CComPtxObject::GetRecordset(LONG n, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  HRESULT hr = CheckSetIndex(n, false);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    db::Recordset* rs = recordsets_[static_cast<size_t>(n)].get();
    if (rs->State() != db::adStateOpen) {
      if (!sets_ || !(state_ == PTX_STATE_LOADED || state_ == PTX_STATE_EDIT) || id_.vt != VT_I4)
        return com::set_error_info(E_FAIL, L"Zbiór danych obiektu nie jest otwarty.", IID_IPtxData);
      com::throw_if_failed(sets_->OpenData(GetUnknown(), id_));
    }
    return rs->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }, IID_IPtxData);
}

HRESULT CComPtxObject::TryGetRecordset(LONG n, ComPtr<db::Recordset>& out) {
  ComPtr<IUnknown> unk;
  HRESULT hr = GetRecordset(n, unk.put());
  if (FAILED(hr)) return hr;
  out = unk.query<db::Recordset>();
  return S_OK;
}

ComPtr<db::Recordset> CComPtxObject::GetRecordset(LONG n) {
  ComPtr<db::Recordset> rs;
  com::throw_if_failed(TryGetRecordset(n, rs));
  if (!rs) com::throw_error(E_NOINTERFACE);
  return rs;
}

db::Field* CComPtxObject::FieldOf(const wchar_t* column, LONG n) {
  if (!column) com::throw_error(E_INVALIDARG, L"Brak nazwy kolumny.");
  // An open data set as it stands; GetRecordset opens one that is not, or fails.
  db::Recordset* rs = CheckSetIndex(n, false) == S_OK ? recordsets_[static_cast<size_t>(n)].get() : nullptr;
  ComPtr<db::Recordset> opened;
  if (!rs || rs->State() != db::adStateOpen) {
    opened = GetRecordset(n);
    rs = opened.get();
  }
  if (rs->EndOfFile() || rs->BOF()) com::throw_error(db::ADO_E_BOFEOF, L"Zbiór danych nie ma bieżącego wiersza.");
  return rs->Fields()->Item(column);
}

HRESULT CComPtxObject::AddRowUnder(LONG n, const VARIANT* parentKey, VARIANT* key) {
  HRESULT hr = CheckSetIndex(n, true);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    const PTX_TABLE_DESCRIPTOR& d = descriptors_[static_cast<size_t>(n)];
    Variant parent;
    if (parentKey) {
      parent = *parentKey;
    } else {
      ComPtr<db::Recordset> p = GetRecordset(d.parent);
      if (p->EndOfFile() || p->BOF()) return com::set_error_info(E_FAIL, L"Zbiór nadrzędny nie ma bieżącego wiersza.");
      parent = p->Fields()->Item(descriptors_[static_cast<size_t>(d.parent)].key)->Value();
    }
    ComPtr<db::Recordset> rs = GetRecordset(n);
    const LONG id = NextProvisionalId();
    rs->AddNew();
    rs->Fields()->Item(d.key)->Value(Variant(int32_t{id}));
    rs->Fields()->Item(d.link)->Value(parent);
    rs->Update();
    if (key) {
      VariantClear(key);
      key->vt = VT_I4;
      key->lVal = id;
    }
    return S_OK;
  }, IID_IPtxDataSet);
}

HRESULT CComPtxObject::AddChildRowWithId(LONG n, VARIANT* id) { return AddRowUnder(n, nullptr, id); }
HRESULT CComPtxObject::AddRow(LONG n, VARIANT parentKey) { return AddRowUnder(n, &parentKey, nullptr); }
HRESULT CComPtxObject::AddRowWithKey(LONG n, VARIANT parentKey, VARIANT* key) {
  if (!key) return E_POINTER;
  return AddRowUnder(n, &parentKey, key);
}

HRESULT CComPtxObject::DeleteRow(LONG n, VARIANT key) {
  HRESULT hr = CheckSetIndex(n, false);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    // Deletes the rows of set n whose column holds the value, and the rows of
    // the sets below linked to them; the number of rows deleted in set n.
    std::function<int(LONG, const std::wstring&, const Variant&)> remove = [&](LONG set, const std::wstring& column,
                                                                             const Variant& value) {
      ComPtr<db::Recordset> rs = GetRecordset(set)->Clone();
      const PTX_TABLE_DESCRIPTOR& d = descriptors_[static_cast<size_t>(set)];
      std::vector<Variant> keys;
      int removed = 0;
      if (rs->RecordCount() > 0) {
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
          if (!(rs->Fields()->Item(column)->Value() == value)) continue;
          keys.push_back(rs->Fields()->Item(d.key)->Value());
          rs->Delete();
          ++removed;
        }
      }
      for (const Variant& k : keys)
        for (LONG c = 0; c < GetDataSetCount(); ++c)
          if (c != set && descriptors_[static_cast<size_t>(c)].kind != PTX_DATASET_MAIN &&
              descriptors_[static_cast<size_t>(c)].parent == set)
            remove(c, descriptors_[static_cast<size_t>(c)].link, k);
      return removed;
    };
    Variant k(key);
    Variant n4;
    if (SUCCEEDED(k.change_type(VT_I4, &n4))) k = n4;
    if (remove(n, descriptors_[static_cast<size_t>(n)].key, k) == 0)
      return com::set_error_info(E_FAIL, L"Brak wiersza o podanym kluczu.", IID_IPtxDataSet);
    return S_OK;
  }, IID_IPtxDataSet);
}

HRESULT CComPtxObject::DeleteDataSetRows(LONG n) {
  HRESULT hr = CheckSetIndex(n, false);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs = GetRecordset(n);
    if (rs->RecordCount() == 0) return S_OK;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) rs->Delete();
    return S_OK;
  });
}

HRESULT CComPtxObject::GetId(VARIANT* id) {
  if (!id) return E_INVALIDARG;
  VariantInit(id);
  return VariantCopy(id, &id_);
}

HRESULT CComPtxObject::IsLocked(LONG* locked) {
  if (!locked) return E_INVALIDARG;
  *locked = lock_.IsLocked() ? 1 : 0;
  return S_OK;
}

// ---- field helpers ----

HRESULT CComPtxObject::PutFieldTaken(const wchar_t* column, Variant&& value, LONG n) {
  return com::guard([&]() -> HRESULT {
    FieldOf(column, n)->Value(std::move(value));
    return S_OK;
  });
}
HRESULT CComPtxObject::PutFieldVariant(const wchar_t* column, const VARIANT& value, LONG n) {
  return PutFieldTaken(column, Variant(value), n);
}
HRESULT CComPtxObject::PutFieldLong(const wchar_t* c, LONG v, LONG n) { return PutFieldTaken(c, Variant(int32_t{v}), n); }
HRESULT CComPtxObject::PutFieldShort(const wchar_t* c, SHORT v, LONG n) { return PutFieldTaken(c, Variant(int16_t{v}), n); }
HRESULT CComPtxObject::PutFieldBool(const wchar_t* c, BOOL v, LONG n) { return PutFieldTaken(c, Variant(v != 0), n); }
HRESULT CComPtxObject::PutFieldDouble(const wchar_t* c, double v, LONG n) { return PutFieldTaken(c, Variant(v), n); }
HRESULT CComPtxObject::PutFieldCurrency(const wchar_t* c, CY v, LONG n) { return PutFieldTaken(c, Variant(v), n); }
HRESULT CComPtxObject::PutFieldString(const wchar_t* c, const wchar_t* v, LONG n) {
  return PutFieldTaken(c, Variant(v ? v : L""), n);
}

HRESULT CComPtxObject::GetFieldVariant(const wchar_t* column, VARIANT* value, LONG n) {
  if (!value) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    Variant v = FieldOf(column, n)->Value();
    VariantClear(value);
    *value = v.detach();
    return S_OK;
  });
}

template <class T, class Read>
HRESULT CComPtxObject::ReadField(const wchar_t* column, T* out, LONG n, T null_value, Read read) {
  if (!out) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    const Variant& v = FieldOf(column, n)->ValueRef();
    *out = v.is_empty_or_null() ? null_value : read(v);
    return S_OK;
  });
}

HRESULT CComPtxObject::GetFieldLong(const wchar_t* c, LONG* v, LONG n) {
  return ReadField<LONG>(c, v, n, 0, [](const Variant& x) { return x.to_long(); });
}
HRESULT CComPtxObject::GetFieldShort(const wchar_t* c, SHORT* v, LONG n) {
  return ReadField<SHORT>(c, v, n, 0, [](const Variant& x) { return x.to_short(); });
}
HRESULT CComPtxObject::GetFieldCurrency(const wchar_t* c, CY* v, LONG n) {
  return ReadField<CY>(c, v, n, CY{0}, [](const Variant& x) { return x.to_cy(); });
}
HRESULT CComPtxObject::GetFieldDouble(const wchar_t* c, double* v, LONG n) {
  return ReadField<double>(c, v, n, 0.0, [](const Variant& x) { return x.to_double(); });
}
HRESULT CComPtxObject::GetFieldBool(const wchar_t* c, bool* v, LONG n) {
  return ReadField<bool>(c, v, n, false, [](const Variant& x) { return x.to_bool(); });
}
HRESULT CComPtxObject::GetFieldBSTR(const wchar_t* c, BSTR* v, LONG n) {
  if (!v) return E_INVALIDARG;
  BSTR text = nullptr;
  HRESULT hr = ReadField<BSTR>(c, &text, n, nullptr, [](const Variant& x) {
    if (x.vt != VT_BSTR) return Variant(x.to_wstring()).detach().bstrVal;
    BSTR copy = SysAllocStringLen(x.bstrVal ? x.bstrVal : L"", SysStringLen(x.bstrVal));
    if (!copy) throw std::bad_alloc();
    return copy;
  });
  if (FAILED(hr)) return hr;
  *v = text ? text : SysAllocStringLen(L"", 0);
  return *v ? S_OK : E_OUTOFMEMORY;
}

// ---- validation helpers ----

HRESULT CComPtxObject::RequireField(const wchar_t* column, LONG dialog, LONG control, std::wstring_view message,
                                    LONG n, HRESULT hr) {
  Variant v;
  bool filled = SUCCEEDED(GetFieldVariant(column, &v, n)) && !v.is_empty_or_null() &&
                !(v.vt == VT_BSTR && SysStringLen(v.bstrVal) == 0);
  if (filled) return S_OK;
  AddError(dialog, control, message, hr);
  return hr;
}

HRESULT CComPtxObject::RequireFieldEx(const wchar_t* column, LONG page, LONG control1, LONG control2,
                                      std::wstring_view message, LONG n, HRESULT hr) {
  Variant v;
  bool filled = SUCCEEDED(GetFieldVariant(column, &v, n)) && !v.is_empty_or_null() &&
                !(v.vt == VT_BSTR && SysStringLen(v.bstrVal) == 0);
  if (filled) return S_OK;
  AddErrorEx(page, control1, control2, message, hr);
  return hr;
}

namespace {
// Whether another row of the set's table holds the value; the value and the
// own key are bound as parameters. Names come from the object's descriptors.
bool taken_elsewhere(CComPtxObject& o, const wchar_t* column, LONG n) {
  const PTX_TABLE_DESCRIPTOR& d = o.GetTableDescriptor(n);
  Variant value, key;
  com::throw_if_failed(o.GetFieldVariant(column, &value, n));
  com::throw_if_failed(o.GetFieldVariant(d.key, &key, n));
  if (value.is_empty_or_null()) return false;
  ComPtr<db::Connection> c = o.GetReadConnection();
  if (!c) com::throw_error(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
  std::wstring sql = std::wstring(L"SELECT COUNT(*) FROM ") + d.table + L" WHERE " + column + L" = ?";
  std::vector<Variant> params{value};
  if (!key.is_empty_or_null()) {
    sql += std::wstring(L" AND ") + d.key + L" <> ?";
    params.push_back(key);
  }
  auto rs = c->Execute(sql, params);
  return rs && !rs->EndOfFile() && rs->Fields()->Item(LONG{0})->Value().to_long() > 0;
}
}  // namespace

HRESULT CComPtxObject::RequireUnique(const wchar_t* column, LONG dialog, LONG control, std::wstring_view message,
                                     LONG n, HRESULT hr) {
  HRESULT check = CheckSetIndex(n, false);
  if (FAILED(check)) return check;
  return com::guard([&]() -> HRESULT {
    if (!taken_elsewhere(*this, column, n)) return S_OK;
    AddError(dialog, control, message, hr);
    return hr;
  });
}

HRESULT CComPtxObject::RequireUniqueEx(const wchar_t* column, LONG page, LONG control1, LONG control2,
                                       std::wstring_view message, HRESULT hr) {
  HRESULT check = CheckSetIndex(0, false);
  if (FAILED(check)) return check;
  return com::guard([&]() -> HRESULT {
    if (!taken_elsewhere(*this, column, 0)) return S_OK;
    AddErrorEx(page, control1, control2, message, hr);
    return hr;
  });
}

HRESULT CComPtxObject::RequireRange(const wchar_t* column, LONG minimum, LONG maximum, LONG dialog, LONG control,
                                    std::wstring_view message, LONG n, HRESULT hr) {
  Variant v, i;
  bool ok = SUCCEEDED(GetFieldVariant(column, &v, n)) && !v.is_empty_or_null() &&
            SUCCEEDED(v.change_type(VT_I4, &i)) && i.lVal >= minimum && i.lVal <= maximum;
  if (ok) return S_OK;
  AddError(dialog, control, message, hr);
  return hr;
}

void CComPtxObject::CheckAmountNotNegative(const wchar_t* column, LONG page, LONG control, std::wstring_view message,
                                           HRESULT hr) {
  CY v{0};
  if (SUCCEEDED(GetFieldCurrency(column, &v, 0)) && v.int64 < 0) AddError(page, control, message, hr);
}

HRESULT CComPtxObject::Validate() { return errors_.Result(); }

HRESULT CComPtxObject::ValidateItem() {
  errors_.Clear();
  HRESULT hr = com::guard([&] { return Validate(); }, IID_IPtxItem);
  if (FAILED(hr) && errors_.Count() > 0) com::set_error_info(hr, errors_.Text(), IID_IPtxItem);
  return hr;
}

// ---- per-object settings ----

namespace {
constexpr wchar_t kSettingsTable[] = L"qv_Atrybut";

// The settings data set of the object; -1 when it has none.
LONG settings_set(const CComPtxObject& o) {
  for (LONG n = 0; n < o.GetDataSetCount(); ++n) {
    const PTX_TABLE_DESCRIPTOR& d = o.GetTableDescriptor(n);
    if (d.table && d.kind != PTX_DATASET_MAIN && com::iequals(d.table, kSettingsTable)) return n;
  }
  return -1;
}

// Moves a clone of the set onto the row of that name; false when none.
bool find_setting(db::Recordset* rs, const std::wstring& name) {
  if (rs->RecordCount() == 0) return false;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
    if (com::iequals(rs->Fields()->Item(L"qva_Nazwa")->Value().to_wstring(), name)) return true;
  return false;
}
}  // namespace

HRESULT CComPtxObject::GetObjectSetting(LONG, BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  const LONG n = settings_set(*this);
  if (n < 0) return E_NOTIMPL;
  return com::guard([&]() -> HRESULT {
    const std::wstring wanted = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    ComPtr<db::Recordset> rs = GetRecordset(n)->Clone();
    if (!find_setting(rs, wanted))
      return com::set_error_info(PTX_E_NOSETTING, L"Brak ustawienia \"" + wanted + L"\".");
    Variant v = rs->Fields()->Item(L"qva_Wartosc")->Value();
    VariantClear(value);
    *value = v.detach();
    return S_OK;
  });
}

HRESULT CComPtxObject::PutObjectSetting(LONG, BSTR name, VARIANT value) {
  const LONG n = settings_set(*this);
  if (n < 0) return E_NOTIMPL;
  return com::guard([&]() -> HRESULT {
    const std::wstring wanted = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    if (wanted.empty()) return com::set_error_info(E_INVALIDARG, L"Ustawienie bez nazwy.");
    Variant text = Variant::null();
    Variant given(value);
    if (!given.is_empty_or_null()) com::throw_if_failed(given.change_type(VT_BSTR, &text));
    ComPtr<db::Recordset> rs = GetRecordset(n);
    ComPtr<db::Recordset> walk = rs->Clone();
    if (find_setting(walk, wanted)) {
      walk->Fields()->Item(L"qva_Wartosc")->Value(text);
      walk->Update();
      return S_OK;
    }
    HRESULT hr = AddChildRow(n);
    if (FAILED(hr)) return hr;
    rs->Fields()->Item(L"qva_IdObiektuQv")->Value(Variant(int32_t{object_type_}));
    rs->Fields()->Item(L"qva_Nazwa")->Value(Variant(wanted));
    rs->Fields()->Item(L"qva_Wartosc")->Value(text);
    rs->Update();
    return S_OK;
  });
}

// ---- property locks ----

const PTX_PROPERTY_ENTRY& CComPtxObject::FindPropertyEntry(const wchar_t* name) const {
  for (size_t i = 0; name && i < property_count_; ++i)
    if (com::iequals(properties_[i].name, name)) return properties_[i];
  com::throw_error(E_UNEXPECTED, std::wstring(L"Kolumna nie ma opisu blokady: ") + (name ? name : L""));
}

LONG CComPtxObject::IsFieldLocked(const wchar_t* column, LONG* flags) {
  if (property_mask_ == 0) return 0;
  const PTX_PROPERTY_ENTRY& e = FindPropertyEntry(column);
  if (flags) *flags = e.flags;
  return e.flags & property_mask_;
}

// ---- rights ----

HRESULT CComPtxObject::CheckRight(LONG action) {
  if (!check_rights_ || action < 0 || action > 4 || rights_[action] == 0) return S_OK;
  ComPtr<IPtxInstance> host = GetProvider<IPtxInstance>();
  if (!host) host = instance_.query<IPtxInstance>();
  if (!host) return S_OK;
  std::wstring refusal;
  HRESULT hr = AskOperationRight(host.get(), rights_[action], &refusal);
  if (FAILED(hr)) com::set_error_info(hr, refusal.empty() ? varimo::message_text(hr) : refusal, IID_IPtxItem);
  return hr;
}

// ---- life cycle ----

HRESULT CComPtxObject::New(IUnknown* provider, VARIANT creation) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = TakeProvider(provider);
    if (FAILED(hr)) return hr;
    hr = CheckRight(kActionNew);
    if (FAILED(hr)) return hr;
    lock_.Unlock();
    errors_.Clear();
    id_.clear();
    next_new_id_ = -2;
    pending_flag_ = false;
    state_ = PTX_STATE_NONE;
    if (descriptors_.empty()) return Fail(E_FAIL, L"Obiekt nie opisuje swoich zbiorów danych.");
    hr = sets_->PrepareNew(GetUnknown());
    if (FAILED(hr)) return Fail(hr, kReadErrorText);
    state_ = PTX_STATE_NEW;
    hr = InitNew(creation);
    if (hr != S_OK) state_ = PTX_STATE_NONE;
    return hr;
  }, IID_IPtxItem);
}

HRESULT CComPtxObject::Load(IUnknown* provider, VARIANT id) {
  HRESULT hr = com::guard([&]() -> HRESULT {
    HRESULT r = TakeProvider(provider);
    if (FAILED(r)) return r;
    Variant v;
    if (FAILED(VariantChangeType(&v, &id, 0, VT_I4)) || id.vt == VT_EMPTY || id.vt == VT_NULL)
      return com::set_error_info(E_INVALIDARG, L"Identyfikator obiektu nie jest liczbą.", IID_IPtxItem);
    if (lock_.IsLocked() && lock_.ObjectId() != v.lVal) lock_.Unlock();
    errors_.Clear();
    pending_flag_ = false;
    next_new_id_ = -2;
    id_ = v;
    state_ = PTX_STATE_LOADED;
    if (descriptors_.empty()) return Fail(E_FAIL, L"Obiekt nie opisuje swoich zbiorów danych.");
    r = sets_->OpenData(GetUnknown(), id_);
    if (FAILED(r)) return r;
    return ReadData();
  }, IID_IPtxItem);
  if (FAILED(hr)) {
    state_ = PTX_STATE_NONE;
    return Fail(hr, kReadErrorText);
  }
  return hr;
}

namespace {

// The data sets of a stored object, opened through the provider as a source
// of copy-as-new; its id is the one it was opened with.
class SourceData final : public com::Object<IPtxDataSetup, IPtxDataSet> {
 public:
  SourceData(const std::vector<PTX_TABLE_DESCRIPTOR>& d, const VARIANT& id) : d_(d), id_(id) {
    for (size_t i = 0; i < d_.size(); ++i) rs_.push_back(db::Recordset::Create());
  }
  HRESULT GetDescriptor(LONG n, PTX_TABLE_DESCRIPTOR** d) override {
    if (n < 0 || n >= static_cast<LONG>(d_.size())) return E_INVALIDARG;
    *d = &d_[static_cast<size_t>(n)];
    return S_OK;
  }
  HRESULT GetWriteRecordset(LONG n, IUnknown** rs) override { return GetRecordset(n, rs); }
  HRESULT SetPresetId(LONG) override { return E_NOTIMPL; }
  HRESULT GetPresetId(LONG* id) override { *id = 0; return S_OK; }
  HRESULT GetId(VARIANT* id) override {
    if (!id) return E_POINTER;
    VariantInit(id);
    return VariantChangeType(id, &id_, 0, VT_I4);
  }
  HRESULT IsLocked(LONG*) override { return E_NOTIMPL; }
  HRESULT GetRecordset(LONG n, IUnknown** rs) override {
    if (!rs) return E_INVALIDARG;
    if (n < 0 || n >= static_cast<LONG>(d_.size())) return E_INVALIDARG;
    return rs_[static_cast<size_t>(n)]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(rs));
  }
  HRESULT AddChildRow(LONG) override { return E_NOTIMPL; }
  HRESULT AddChildRowWithId(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT AddRow(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT AddRowWithKey(LONG, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT DeleteRow(LONG, VARIANT) override { return E_NOTIMPL; }

 private:
  std::vector<PTX_TABLE_DESCRIPTOR> d_;
  Variant id_;
  std::vector<ComPtr<db::Recordset>> rs_;
};

}  // namespace

HRESULT CComPtxObject::CopyAsNew(IUnknown* provider, VARIANT source) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxDataSet> from;
    if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal)
      source.punkVal->QueryInterface(IID_IPtxDataSet, from.put_void());
    HRESULT hr = New(provider, Variant());
    if (FAILED(hr)) return hr;
    if (!from) {
      auto src = com::make<SourceData>(descriptors_, source);
      hr = sets_->OpenData(src->unknown(), source);
      if (FAILED(hr)) {
        state_ = PTX_STATE_NONE;
        return Fail(hr, kReadErrorText);
      }
      from = ComPtr<IPtxDataSet>(static_cast<IPtxDataSet*>(src.get()));
    }
    hr = CopyDataSetsFrom(from);
    if (SUCCEEDED(hr)) hr = CopyDataFrom(from);
    if (FAILED(hr)) state_ = PTX_STATE_NONE;
    return hr;
  }, IID_IPtxItem);
}

HRESULT CComPtxObject::CopyDataSetsFrom(IPtxDataSet* source) {
  if (!source) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    // The new provisional key of each source key, per data set.
    std::vector<std::map<std::wstring, Variant>> keys(descriptors_.size());
    auto text = [](const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); };
    for (LONG n = 0; n < GetDataSetCount(); ++n) {
      if (!CopiesDataSet(n)) continue;
      const PTX_TABLE_DESCRIPTOR& d = descriptors_[static_cast<size_t>(n)];
      ComPtr<IUnknown> unk;
      HRESULT hr = source->GetRecordset(n, unk.put());
      if (FAILED(hr)) return hr;
      ComPtr<db::Recordset> from = unk.query<db::Recordset>();
      if (!from) return E_NOINTERFACE;
      from = from->Clone();
      ComPtr<db::Recordset> to = GetRecordset(n);
      if (from->RecordCount() == 0) continue;
      ComPtr<db::Fields> ff = from->Fields(), tf = to->Fields();
      for (from->MoveFirst(); !from->EndOfFile(); from->MoveNext()) {
        Variant key;
        if (n == 0) {
          to->MoveFirst();
          key = to->Fields()->Item(d.key)->Value();
        } else {
          key = Variant(int32_t{NextProvisionalId()});
          to->AddNew();
          tf->Item(d.key)->Value(key);
        }
        keys[static_cast<size_t>(n)][text(ff->Item(d.key)->Value())] = key;
        for (LONG i = 0; i < ff->Count(); ++i) {
          db::Field* f = ff->Item(i);
          std::wstring name = f->Name();
          if (com::iequals(name, d.key)) continue;
          db::Field* t = nullptr;
          for (LONG j = 0; j < tf->Count(); ++j)
            if (com::iequals(tf->Item(j)->Name(), name)) t = tf->Item(j);
          if (!t) continue;
          if (n > 0 && d.link && com::iequals(name, d.link)) {
            auto& parents = keys[static_cast<size_t>(d.parent)];
            auto it = parents.find(text(f->Value()));
            t->Value(it != parents.end() ? it->second : f->Value());
          } else {
            t->Value(f->Value());
          }
        }
        if (n > 0) to->Update();
        if (n == 0) break;  // one main row
      }
    }
    return S_OK;
  });
}

HRESULT CComPtxObject::Edit() {
  return com::guard([&]() -> HRESULT {
    if (state_ == PTX_STATE_EDIT || state_ == PTX_STATE_NEW) return S_OK;
    if (state_ != PTX_STATE_LOADED)
      return com::set_error_info(E_UNEXPECTED, L"Obiekt nie jest wczytany.", IID_IPtxItem);
    HRESULT hr = CheckRight(kActionEdit);
    if (FAILED(hr)) return hr;
    if (locking_ && lock_type_ != -1) {
      hr = lock_.Lock(provider_, lock_type_, GetObjectIdForLock(), 0);
      if (FAILED(hr)) return com::set_error_info(hr, lock_.GetMessage().empty() ? varimo::message_text(hr)
                                                                                  : lock_.GetMessage(), IID_IPtxItem);
    }
    hr = OnBeginEdit();
    if (FAILED(hr)) {
      lock_.Unlock();
      return hr;
    }
    state_ = PTX_STATE_EDIT;
    return S_OK;
  }, IID_IPtxItem);
}

HRESULT CComPtxObject::CancelEdit() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    for (auto& rs : recordsets_)
      if (rs->State() == db::adStateOpen && rs->LockType() == db::adLockBatchOptimistic) rs->CancelBatch();
    if (state_ == PTX_STATE_NEW) {
      state_ = PTX_STATE_NONE;
      return AfterCancelEdit();
    }
    HRESULT r = lock_.Unlock();
    if (FAILED(r)) return r;
    if (state_ == PTX_STATE_EDIT || state_ == PTX_STATE_LOADED) state_ = PTX_STATE_LOADED;
    return AfterCancelEdit();
  }, IID_IPtxItem);
  if (FAILED(hr)) state_ = PTX_STATE_NONE;
  return hr;
}

HRESULT CComPtxObject::RaiseObservers(int which, HRESULT failure) {
  auto self = GetUnknown();
  auto list = observers_;  // an observer may change the list
  for (auto& o : list) {
    HRESULT hr = S_OK;
    switch (which) {
      case 0: hr = o->OnBeforeSave(self); break;
      case 1: hr = o->OnAfterWrite(self); break;
      case 2: hr = o->OnAfterSave(self); break;
      case 3: hr = o->OnSaveFailed(self, failure); break;
      case 4: hr = o->OnAfterDelete(self); break;
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CComPtxObject::GetErrorEntries(std::vector<PTX_OBJECT_ERROR_INFO>* entries, HRESULT* result) {
  if (!entries || !result) return E_POINTER;
  return com::guard([&] {
    *entries = errors_.Entries();
    *result = errors_.Result();
    return S_OK;
  });
}

HRESULT CComPtxObject::AddObserver(IStateChangeObserver* observer) {
  if (!observer) return E_POINTER;
  for (auto& o : observers_)
    if (com::same_object(o, observer)) return S_FALSE;
  observers_.emplace_back(observer);
  return S_OK;
}

HRESULT CComPtxObject::RemoveObserver(IStateChangeObserver* observer) {
  for (auto it = observers_.begin(); it != observers_.end(); ++it)
    if (com::same_object(*it, observer)) {
      observers_.erase(it);
      return S_OK;
    }
  return S_FALSE;
}

// What a save changes of the object, kept before it and put back when it
// fails, so that a retry writes everything again.
struct CComPtxObject::SaveState {
  db::RecordsetSnapshot recordsets;
  Variant id;
  LONG next_new_id;
  bool pending_flag, pending_comment;
  LONG pending_flag_id;
  std::wstring pending_flag_comment;

  explicit SaveState(const CComPtxObject& o)
      : recordsets(o.recordsets_), id(o.id_), next_new_id(o.next_new_id_), pending_flag(o.pending_flag_),
        pending_comment(o.pending_comment_), pending_flag_id(o.pending_flag_id_),
        pending_flag_comment(o.pending_flag_comment_) {}
  void Restore(CComPtxObject& o) {
    recordsets.Restore();
    o.id_ = id;
    o.next_new_id_ = next_new_id;
    o.pending_flag_ = pending_flag;
    o.pending_comment_ = pending_comment;
    o.pending_flag_id_ = pending_flag_id;
    o.pending_flag_comment_ = pending_flag_comment;
  }
};

void CComPtxObject::TellHost(LONG kind, const Variant& id) {
  ComPtr<IPtxInstance> host = GetProvider<IPtxInstance>();
  if (!host) host = GetInstance();
  if (!host) return;
  CLSID clsid = GUID_NULL;
  GetClassId(&clsid);
  host->NotifyObjectsChanged(clsid, kind, id);  // a failing notice does not undo the change
}

HRESULT CComPtxObject::GetDataSetFields(LONG n, com::ComPtr<db::Fields>& out) {
  com::ComPtr<db::Recordset> rs;
  HRESULT hr = TryGetRecordset(n, rs);
  if (FAILED(hr)) return hr;
  if (!rs) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    out = rs->Fields();
    return S_OK;
  });
}

HRESULT CComPtxObject::Save() {
  const bool added = state_ == PTX_STATE_NEW;
  std::optional<SaveState> before;
  HRESULT hr = com::guard([&]() -> HRESULT {
    if (state_ != PTX_STATE_NEW && state_ != PTX_STATE_EDIT)
      return com::set_error_info(E_UNEXPECTED, L"Obiekt nie jest nowy ani edytowany.", IID_IPtxItem);
    errors_.Clear();
    HRESULT r = Validate();
    if (FAILED(r)) {
      com::set_error_info(r, errors_.Count() ? errors_.Text() : varimo::message_text(r), IID_IPtxItem);
      return r;
    }
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return Fail(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
    before.emplace(*this);
    if (const wchar_t* column = GetCommentColumn(); column && !m_strComment.empty()) {
      Variant kept;
      com::throw_if_failed(GetFieldVariant(column, &kept));
      std::wstring text = kept.vt == VT_BSTR ? kept.to_wstring() : std::wstring();
      text += text.empty() && m_strComment.starts_with(L"\r\n") ? m_strComment.substr(2) : m_strComment;
      com::throw_if_failed(PutFieldString(column, text.c_str()));
    }
    // The save's one transaction: the object's own, else a savepoint in the
    // caller's; every write, the audit row, the flag and the observers' steps
    // are in it, and a failure takes all of them back.
    db::TransactionScope tx(*c);
    r = RaiseObservers(0);
    if (FAILED(r) && own_transaction_) return r;  // without the own transaction it is not looked at
    r = sets_->SaveData(GetUnknown(), PTX_SAVE_IN_OBJECT_TRANSACTION);
    if (FAILED(r)) return r;
    ComPtr<db::Recordset> main = GetRecordset(0);
    id_ = main->Fields()->Item(descriptors_[0].key)->Value();
    if (audit_) WriteAuditEntry(added ? pavento::audit::kAdded : pavento::audit::kChanged);
    com::throw_if_failed(StoreFlag());
    r = RaiseObservers(1);
    if (FAILED(r)) return r;
    tx.Commit();
    return S_OK;
  }, IID_IPtxItem);
  if (FAILED(hr)) {
    std::wstring keep = com::take_error_description();
    if (before) before->Restore(*this);
    RaiseObservers(3, hr);
    if (!keep.empty()) com::set_error_info(hr, keep, IID_IPtxItem);
    return Fail(hr, hr == errors_.Result() && errors_.Count() ? nullptr : kWriteErrorText);
  }
  state_ = PTX_STATE_LOADED;
  if (GetCommentColumn()) m_strComment.clear(), m_nCommentKind = 0;
  TellHost(added ? PTX_CHANGE_ADDED : PTX_CHANGE_CHANGED, id_);
  // The save's part is over: after the commit, or at once in the caller's transaction.
  HRESULT after = OnAfterCommit();
  HRESULT observed = RaiseObservers(2);
  return FAILED(after) ? after : observed;
}

HRESULT CComPtxObject::Delete(IUnknown* provider, VARIANT id) {
  bool started = false;
  HRESULT hr = com::guard([&]() -> HRESULT {
    HRESULT r = provider ? TakeProvider(provider) : (sets_ ? S_OK : E_INVALIDARG);
    if (FAILED(r)) return r;
    r = CheckRight(kActionDelete);
    if (FAILED(r)) return r;
    Variant want;
    if (id.vt != VT_EMPTY && id.vt != VT_NULL && SUCCEEDED(VariantChangeType(&want, &id, 0, VT_I4))) {
      if (!(id_.vt == VT_I4 && id_.lVal == want.lVal) || state_ == PTX_STATE_NONE || state_ == PTX_STATE_NEW) {
        r = Load(provider_, want);
        if (FAILED(r)) return r;
      }
    } else if (id_.vt != VT_I4) {
      return com::set_error_info(E_INVALIDARG, L"Identyfikator obiektu nie jest liczbą.", IID_IPtxItem);
    }
    if (state_ != PTX_STATE_EDIT) {
      r = Edit();
      if (FAILED(r)) return r;
      started = true;
    }
    r = CanDelete();
    if (r != S_OK) return r;
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return Fail(E_FAIL, L"Obiekt nie ma połączenia z bazą danych.");
    db::TransactionScope tx(*c);
    if (audit_) WriteAuditEntry(pavento::audit::kDeleted);
    DeleteFlagValues();
    r = sets_->DeleteData(GetUnknown(), id_, PTX_SAVE_IN_OBJECT_TRANSACTION);
    if (FAILED(r)) return r;
    r = RaiseObservers(4);
    if (FAILED(r)) return r;
    tx.Commit();
    return S_OK;
  }, IID_IPtxItem);
  if (hr != S_OK) {
    std::wstring keep = com::take_error_description();
    if (started) CancelEdit();
    if (!keep.empty()) com::set_error_info(hr, keep, IID_IPtxItem);
    return FAILED(hr) ? Fail(hr, kDeleteErrorText) : hr;
  }
  const Variant deleted = id_;
  lock_.Unlock();
  for (auto& rs : recordsets_)
    if (rs->State() == db::adStateOpen) rs->Close();
  state_ = PTX_STATE_NONE;
  id_.clear();
  TellHost(PTX_CHANGE_DELETED, deleted);
  return S_OK;
}

// ---- audit and flags ----

namespace {
// The users' names by id, read again once a row of their table changes.
db::StampedCache<LONG, std::wstring> userNames({L"host_Uzytkownik"});

std::shared_ptr<const std::wstring> AuditUserName(db::Connection& c, LONG user) {
  return userNames.get(c, user, [&] {
    std::wstring name;
    auto rs = c.Execute(L"SELECT hus_Nazwa FROM host_Uzytkownik WHERE hus_Id = ?", {Variant(int32_t{user})});
    if (rs && !rs->EndOfFile()) name = rs->Fields()->Item(LONG{0})->Value().to_wstring();
    return name;
  });
}
}  // namespace

void CComPtxObject::WriteAuditEntry(LONG operation) {
  ComPtr<db::Connection> c = GetDataConnection();
  if (!c) return;
  com::LendableText snapshot;
  if (operation != pavento::audit::kPrinted) {
    std::vector<std::pair<std::wstring, db::Recordset*>> tables;
    for (size_t i = 0; i < descriptors_.size(); ++i)
      tables.emplace_back(descriptors_[i].table ? descriptors_[i].table : L"", recordsets_[i].get());
    snapshot = pavento::audit::lendable_snapshot(object_type_, GetObjectIdLong(), tables);
  }
  const LONG user = GetUserId();
  std::shared_ptr<const std::wstring> name;
  try {
    name = AuditUserName(*c, user);
  } catch (const com::com_error&) {
  }
  pavento::audit::write_entry(*c, object_type_, GetObjectIdLong(), operation,
                              user ? Variant(int32_t{user}) : Variant::null(),
                              name && !name->empty() ? *name : L"#" + std::to_wstring(user), snapshot);
}

void CComPtxObject::DeleteFlagValues() {
  if (!flags_ || lock_type_ == -1 || id_.vt != VT_I4) return;
  pavento::flags::remove_flag(*GetDataConnection(), flag_group_, lock_type_, id_.lVal);
}

HRESULT CComPtxObject::GetFlagName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!flags_) return PTX_E_NOFLAGS;
  return com::guard([&]() -> HRESULT {
    std::wstring text;
    if (pending_flag_) {
      if (pending_flag_id_) text = pavento::flags::flag_text(*GetReadConnection(), pending_flag_id_);
    } else if (id_.vt == VT_I4) {
      text = pavento::flags::read_value(*GetReadConnection(), flag_group_, lock_type_, id_.lVal).text;
    }
    *name = SysAllocString(text.c_str());
    return S_OK;
  });
}

HRESULT CComPtxObject::GetFlagComment(BSTR* comment) {
  if (!comment) return E_POINTER;
  *comment = nullptr;
  if (!flags_) return PTX_E_NOFLAGS;
  return com::guard([&]() -> HRESULT {
    std::wstring text;
    if (pending_comment_ || pending_flag_) text = pending_flag_comment_;
    else if (id_.vt == VT_I4) text = pavento::flags::read_value(*GetReadConnection(), flag_group_, lock_type_, id_.lVal).comment;
    *comment = SysAllocString(text.c_str());
    return S_OK;
  });
}

HRESULT CComPtxObject::SetFlagByName(BSTR name) {
  if (!flags_) return PTX_E_NOFLAGS;
  if (id_.vt != VT_I4) return PTX_E_NOTSAVED;
  HRESULT hr = com::guard([&]() -> HRESULT {
    std::wstring text = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
    LONG flag = 0;
    if (!text.empty()) {
      flag = pavento::flags::find_flag(*GetReadConnection(), flag_group_, text);
      if (flag == 0) return com::set_error_info(PTX_E_FLAGEXCHANGE, L"Brak flagi o nazwie \"" + text + L"\".");
    }
    if (!pending_comment_ && !pending_flag_)
      pending_flag_comment_ = pavento::flags::read_value(*GetReadConnection(), flag_group_, lock_type_, id_.lVal).comment;
    pending_flag_ = true;
    pending_flag_id_ = flag;
    return S_OK;
  });
  return FAILED(hr) && hr != PTX_E_FLAGEXCHANGE ? PTX_E_FLAGEXCHANGE : hr;
}

HRESULT CComPtxObject::SetFlagComment(BSTR comment) {
  if (!flags_) return PTX_E_NOFLAGS;
  if (id_.vt != VT_I4) return PTX_E_NOTSAVED;
  HRESULT hr = com::guard([&]() -> HRESULT {
    LONG flag = pending_flag_ ? pending_flag_id_
                              : pavento::flags::read_value(*GetReadConnection(), flag_group_, lock_type_, id_.lVal).flag;
    if (flag == 0) return PTX_E_NOFLAG;
    if (!pending_flag_) {
      pending_flag_ = true;
      pending_flag_id_ = flag;
    }
    pending_comment_ = true;
    pending_flag_comment_ = comment ? std::wstring(comment, SysStringLen(comment)) : std::wstring();
    return S_OK;
  });
  return FAILED(hr) && hr != PTX_E_NOFLAG ? PTX_E_FLAGEXCHANGE : hr;
}

HRESULT CComPtxObject::StoreFlag() {
  if (!pending_flag_) return S_OK;
  if (id_.vt != VT_I4) return PTX_E_NOTSAVED;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetDataConnection();
    if (pending_flag_id_ == 0) pavento::flags::remove_flag(*c, flag_group_, lock_type_, id_.lVal);
    else pavento::flags::set_flag(*c, flag_group_, lock_type_, id_.lVal, pending_flag_id_, GetUserId(),
                                  pending_flag_comment_);
    pending_flag_ = false;
    pending_comment_ = false;
    return S_OK;
  });
}

// ---- data callbacks: change notification ----

HRESULT CComPtxObject::TellChangeManager(bool deleted) {
  if (access_mode_ == 2) return S_OK;
  return com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> instance = instance_ ? instance_ : provider_;
    auto manager = GetSyncChangeManager(instance, GetSyncObjectType(), GetSyncObjectTypeEx());
    if (!manager || !ShouldSynchronise()) return S_OK;
    LONG id = GetObjectIdLong();
    if (!deleted) {
      ComPtr<db::Recordset> main = GetRecordset(0);
      if (!main->EndOfFile() && !main->BOF()) id = main->Fields()->Item(descriptors_[0].key)->Value().to_long();
    }
    HRESULT hr = manager->PutLocalChange(GetSyncObjectType(), GetSyncObjectTypeEx(), id,
                                         deleted ? socDelete : socUpdate, block_sync_ ? VARIANT_TRUE : VARIANT_FALSE);
    return hr == varimo::BRO_E_LOCKED ? PTX_E_SYNCLOCKED : hr;
  }, IID_IPtxDataCallback);
}

HRESULT CComPtxObject::OnDataWritten() { return TellChangeManager(false); }
HRESULT CComPtxObject::OnDataDeleted() { return TellChangeManager(true); }

// ---- views ----

namespace {
HWND window_of(IUnknown* owner) {
  HWND h = nullptr;
  if (auto w = ComPtr<IUnknown>(owner).query<IOleWindow>()) w->GetWindow(&h);
  return h;
}
}  // namespace

void CComPtxObject::ShowFor(IUnknown* owner, bool readOnly, LONG* result) {
  m_bReadOnlyView = readOnly;
  com::throw_if_failed(OnBeforeShowDialog());
  struct Finished {
    CComPtxObject& o;
    ~Finished() { o.OnAfterShowDialog(); }
  } finished{*this};
  *result = ShowDialog(window_of(owner));
  m_bReadOnlyView = false;
}

HRESULT CComPtxObject::ShowModalView(IUnknown* owner, IUnknown* instance) {
  if (!instance) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    if (!instance_) instance_ = instance;
    HRESULT hr = CheckRight(kActionShow);
    if (FAILED(hr)) return hr;
    LONG r = 0;
    ShowFor(owner, state_ != PTX_STATE_NEW && state_ != PTX_STATE_EDIT, &r);
    return r == 1 ? S_OK : S_FALSE;
  }, IID_IPtxItemView);
}

HRESULT CComPtxObject::OpenView(IUnknown* owner, IUnknown* instance) {
  if (!instance) return E_INVALIDARG;
  bool started = false;
  HRESULT hr = S_OK;
  try {
    if (!instance_) instance_ = instance;
    hr = CheckProductRight();
    if (FAILED(hr)) {
      std::wstring why = com::take_error_description();
      return com::set_error_info(PTX_E_NOPRODUCTRIGHT, why.empty() ? varimo::message_text(PTX_E_NOPRODUCTRIGHT) : why,
                                 IID_IPtxItemView);
    }
    bool readOnly = false;
    if (state_ != PTX_STATE_NEW) {
      hr = CanEdit();
      if (FAILED(hr) && hr != PTX_E_CANEDITFAILED) return hr;
      if (hr == S_FALSE || hr == 1) readOnly = true;
      if (!readOnly && state_ == PTX_STATE_LOADED) {
        hr = Edit();
        if (FAILED(hr)) return hr;
        started = true;
      }
    }
    LONG r = 0;
    ShowFor(owner, readOnly, &r);
    hr = r == 1 ? S_OK : r == 4 ? PTX_E_WINDOWRESULT4 : S_FALSE;
  } catch (const com::com_error& e) {
    hr = com::set_error_info(e.hr(), e.description().empty() ? varimo::message_text(e.hr()) : e.description(),
                             IID_IPtxItemView);
  } catch (...) {
    hr = com::set_error_info(E_UNEXPECTED, kUndefinedErrorText, IID_IPtxItemView);
  }
  // The edit taken for the window ends with it, whatever its result.
  if (started) {
    std::wstring keep = com::take_error_description();
    if (state_ == PTX_STATE_EDIT) CancelEdit();
    else lock_.Unlock();
    com::take_error_description();
    if (!keep.empty()) com::set_error_info(hr, keep, IID_IPtxItemView);
  }
  return hr;
}

LONG CComPtxObject::ConfirmDelete(HWND parent) {
  std::wstring text = GetObjectText();
  std::wstring q = text.empty() ? L"Czy na pewno usunąć wybraną pozycję?" : L"Czy na pewno usunąć " + text + L"?";
  return ui::ShowMessageBox(ui::CWnd::FromHandle(parent), q, ui::GetAppTitle(), MB_YESNO | MB_ICONQUESTION);
}

HRESULT CComPtxObject::DeleteWithConfirmation(IUnknown* owner, IUnknown* provider) {
  if (!provider) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    if (ConfirmDelete(window_of(owner)) != IDYES) return S_FALSE;
    return Delete(provider, id_);
  }, IID_IPtxItemView);
}

HRESULT CComPtxObject::Print(IUnknown* owner, IUnknown* instance) {
  return com::guard([&]() -> HRESULT {
    if (instance && !instance_) instance_ = instance;
    LONG r = Print(window_of(owner));
    if (r != 1) return S_FALSE;
    if (audit_ && id_.vt == VT_I4 && provider_) WriteAuditEntry(pavento::audit::kPrinted);
    return S_OK;
  }, IID_IPtxItemView);
}

HRESULT CComPtxObject::GetText(LONG, BSTR* text) {
  if (!text) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::wstring t = GetObjectText();
    if (t.empty()) {
      *text = nullptr;
      return E_NOTIMPL;
    }
    *text = SysAllocString(t.c_str());
    return S_OK;
  }, IID_IPtxText);
}

HRESULT CComPtxObject::GetDataFactory(IUnknown** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (!provider_) return S_FALSE;
  return provider_->QueryInterface(IID_IPtxDataFactory, reinterpret_cast<void**>(factory));
}

// ---- the object in its window ----

HRESULT CComPtxObject::GetWindowMenu(ui::CMenu* menu) {
  if (!menu) return E_POINTER;
  return com::guard([&] { return OnGetWindowMenu(*menu) ? S_OK : S_FALSE; }, IID_IPtxObjectWindow);
}

HRESULT CComPtxObject::PreTranslateWindowMessage(HWND window, MSG* msg) {
  if (!msg) return E_POINTER;
  return com::guard([&] { return OnPreTranslateWindowMessage(window, *msg) ? S_OK : S_FALSE; }, IID_IPtxObjectWindow);
}

HRESULT CComPtxObject::WindowCommand(HWND window, ui::CmdMsg* msg) {
  if (!msg) return E_POINTER;
  return com::guard([&] { return OnWindowCommand(window, *msg) ? S_OK : S_FALSE; }, IID_IPtxObjectWindow);
}

HRESULT CComPtxObject::WindowEvent(LONG event, HWND window, LONG* answer) {
  if (!answer) return E_POINTER;
  *answer = 0;
  return com::guard([&] { return OnWindowEvent(event, window, answer); }, IID_IPtxObjectWindow);
}

HRESULT CComPtxObject::ItemFace::GetKeptText(BSTR* text) {
  if (!text) return E_POINTER;
  *text = o_.m_strKeptText.empty() ? nullptr : SysAllocString(o_.m_strKeptText.c_str());
  return S_OK;
}
