#include "host/data/provider.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "schema/ids.h"

namespace host::data {

namespace {

using com::ComPtr;
using com::Variant;

std::wstring upper(std::wstring_view s) {
  std::wstring r(s);
  for (wchar_t& c : r) c = com::to_upper(c);
  return r;
}

std::wstring trim(std::wstring_view s) {
  size_t b = 0, e = s.size();
  while (b < e && iswspace(s[b])) ++b;
  while (e > b && iswspace(s[e - 1])) --e;
  return std::wstring(s.substr(b, e - b));
}

std::wstring text(LPCOLESTR s) { return s ? std::wstring(s) : std::wstring(); }

// One data set of an object while the provider works on it.
struct DataSet {
  LONG index = 0;
  PTX_TABLE_DESCRIPTOR* d = nullptr;
  ComPtr<db::Recordset> rs;
  std::wstring table, key, link, condition, order;
};

// The descriptors and recordsets of an object, with the events it answers.
struct ObjectData {
  ComPtr<IPtxDataSetup> setup;
  ComPtr<IPtxDataCallback> events;  // null when the object has none
  std::vector<DataSet> sets;

  explicit ObjectData(IUnknown* object) {
    if (!object) com::throw_error(E_POINTER, L"No business object was given to the data provider.");
    com::throw_if_failed(object->QueryInterface(iid_of<IPtxDataSetup>(), setup.put_void()),
                         L"The object gives no table descriptors (IPtxDataSetup).");
    object->QueryInterface(iid_of<IPtxDataCallback>(), events.put_void());
    for (LONG n = 0;; ++n) {
      PTX_TABLE_DESCRIPTOR* d = nullptr;
      HRESULT hr = setup->GetDescriptor(n, &d);
      if (hr == E_INVALIDARG || (SUCCEEDED(hr) && !d)) break;
      com::throw_if_failed(hr);
      DataSet s;
      s.index = n;
      s.d = d;
      s.table = text(d->table);
      s.key = text(d->key);
      s.link = text(d->link);
      if (s.table.empty() || s.key.empty())
        com::throw_error(E_INVALIDARG, L"Data set " + std::to_wstring(n) + L" names no table or key column.");
      if (n == 0 && d->kind != PTX_DATASET_MAIN)
        com::throw_error(E_INVALIDARG, L"Data set 0 must be the main row.");
      if (n > 0 && (d->kind == PTX_DATASET_MAIN || d->parent < 0 || d->parent >= n || s.link.empty()))
        com::throw_error(E_INVALIDARG, L"Data set " + std::to_wstring(n) +
                                           L" must be a child of an earlier data set with a link column.");
      std::wstring filter = trim(text(d->filter));
      if (upper(filter).starts_with(L"ORDER BY")) s.order = L" " + filter;
      else if (!filter.empty()) s.condition = L" AND (" + filter + L")";
      ComPtr<IUnknown> unk;
      com::throw_if_failed(setup->GetWriteRecordset(n, unk.put()));
      s.rs = unk.query<db::Recordset>();
      if (!s.rs) com::throw_error(E_NOINTERFACE, L"Data set " + std::to_wstring(n) + L" has no recordset.");
      sets.push_back(std::move(s));
    }
    if (sets.empty()) com::throw_error(E_FAIL, L"The object describes no data sets.");
  }

  // The condition that picks the rows of set n of the object with that id.
  std::wstring where(size_t n, LONG id) const {
    const DataSet& s = sets[n];
    if (n == 0) return s.key + L" = " + std::to_wstring(id) + s.condition;
    const DataSet& p = sets[static_cast<size_t>(s.d->parent)];
    if (s.d->parent == 0 && p.condition.empty()) return s.link + L" = " + std::to_wstring(id) + s.condition;
    return s.link + L" IN (SELECT " + p.key + L" FROM " + p.table + L" WHERE " +
           where(static_cast<size_t>(s.d->parent), id) + L")" + s.condition;
  }

  void raise(HRESULT (IPtxDataCallback::*event)(), const wchar_t* what) const {
    if (!events) return;
    HRESULT hr = (events.get()->*event)();
    if (FAILED(hr)) {
      std::wstring d = com::take_error_description();
      com::throw_error(hr, d.empty() ? std::wstring(what) : d);
    }
  }
};

LONG id_of(const VARIANT& id) {
  Variant v;
  if (id.vt == VT_EMPTY || id.vt == VT_NULL || FAILED(VariantChangeType(&v, &id, 0, VT_I4)))
    com::throw_error(E_INVALIDARG, L"The object's id is not a number.");
  return v.lVal;
}

bool is_provisional(const Variant& key) {
  if (key.vt == VT_EMPTY || key.vt == VT_NULL) return true;
  Variant n;
  return SUCCEEDED(key.change_type(VT_I4, &n)) && n.lVal < 0;
}

void open(DataSet& s, db::Connection* c, const std::wstring& where) {
  std::wstring sql = L"SELECT " + select_list(text(s.d->columns)) + L" FROM " + s.table + L" WHERE " + where + s.order;
  if (s.rs->State() == db::adStateOpen) s.rs->Close();
  s.rs->CursorLocation(db::adUseClient);
  s.rs->Open(sql, c, db::adOpenStatic, db::adLockBatchOptimistic, db::adCmdText);
}

class DataProvider final : public IPtxDataFactory, public IHostDataSets {
 public:
  DataProvider(db::Connection* write, db::Connection* read, IUnknown* outer)
      : write_(write), read_(read ? read : write), outer_(outer ? outer : &inner_) {
    inner_.self = this;
  }

  IUnknown* inner() { return &inner_; }

  // IUnknown: delegated to the outer object.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  // IPtxDataFactory
  HRESULT GetConnection(IUnknown** connection) override { return give(write_.get(), connection); }
  HRESULT GetQueryConnection(IUnknown** connection) override { return give(read_.get(), connection); }
  HRESULT ReserveIds(BSTR table, LONG count, LONG* firstId) override {
    if (!firstId) return E_POINTER;
    HR_TRY
      *firstId = db::reserve_ids(*write_, table ? std::wstring_view(table) : std::wstring_view(), count);
      return S_OK;
    HR_CATCH
  }
  HRESULT GetHostObject(IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    ComPtr<IPtxInstance> instance;
    if (outer_ == &inner_ || FAILED(outer_->QueryInterface(IID_IPtxInstance, instance.put_void()))) return E_NOTIMPL;
    return instance->GetHostObject(object);
  }

  // IHostDataSets
  HRESULT PrepareNew(IUnknown* object) override {
    HR_TRY
      ObjectData o(object);
      for (DataSet& s : o.sets) open(s, write_.get(), L"1 = 0");
      db::Recordset* main = o.sets[0].rs.get();
      main->AddNew();
      main->Fields()->Item(o.sets[0].key)->Value(Variant(int32_t{-1}));
      main->Update();
      return S_OK;
    HR_CATCH
  }

  HRESULT OpenData(IUnknown* object, VARIANT idv) override {
    HR_TRY
      ObjectData o(object);
      LONG id = id_of(idv);
      for (size_t n = 0; n < o.sets.size(); ++n) open(o.sets[n], write_.get(), o.where(n, id));
      if (o.sets[0].rs->RecordCount() == 0)
        com::throw_error(db::ADO_E_BOFEOF, L"Brak rekordu " + o.sets[0].table + L" o identyfikatorze " +
                                               std::to_wstring(id) + L".");
      o.sets[0].rs->MoveFirst();
      for (size_t n = 1; n < o.sets.size(); ++n)
        if (o.sets[n].rs->RecordCount() > 0) o.sets[n].rs->MoveFirst();
      return S_OK;
    HR_CATCH
  }

  HRESULT SaveData(IUnknown* object, LONG flags) override {
    HR_TRY
      ObjectData o(object);
      const bool in_object = (flags & PTX_SAVE_IN_OBJECT_TRANSACTION) != 0;
      LONG preset = 0;
      o.setup->GetPresetId(&preset);
      bool added = false;
      db::RecordsetSnapshot before;
      if (!in_object) before = db::RecordsetSnapshot(recordsets(o));
      std::optional<db::TransactionScope> scope;
      if (!in_object) scope.emplace(*write_);
      try {
        o.raise(&IPtxDataCallback::OnBeforeWrite, L"The object refused to be written.");
        // Clones: the object's own position and filter stay as they are.
        std::vector<ComPtr<db::Recordset>> rows;
        for (DataSet& s : o.sets) rows.push_back(s.rs->Clone());
        std::vector<std::map<LONG, LONG>> remap(o.sets.size());
        for (size_t n = 0; n < o.sets.size(); ++n) {
          DataSet& s = o.sets[n];
          db::Recordset* rs = rows[n].get();
          if (n > 0) relink(rs, s.link, remap[static_cast<size_t>(s.d->parent)]);
          std::vector<Variant> marks;
          std::vector<LONG> old_keys;
          if (rs->RecordCount() > 0) {
            for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
              if (rs->Status() != db::adRecNew) continue;
              Variant key = rs->Fields()->Item(s.key)->Value();
              if (!is_provisional(key)) continue;
              marks.push_back(rs->Bookmark());
              old_keys.push_back(key.is_empty_or_null() ? 0 : key.to_long());
            }
          }
          if (n == 0 && !marks.empty()) added = true;
          if (marks.empty()) continue;
          LONG next = (n == 0 && preset != 0) ? preset
                                              : db::reserve_ids(*write_, s.table, static_cast<LONG>(marks.size()));
          for (size_t i = 0; i < marks.size(); ++i, ++next) {
            rs->Bookmark(marks[i]);
            if (old_keys[i] != 0) remap[n][old_keys[i]] = next;
            rs->Fields()->Item(s.key)->Value(Variant(int32_t{next}));
          }
        }
        for (auto& rs : rows) rs->UpdateBatch(db::adAffectAll);
        o.raise(&IPtxDataCallback::OnDataWritten, L"The object's after-write step failed.");
        o.raise(&IPtxDataCallback::OnAfterWrite, L"The object's after-write step failed.");
        if (scope) scope->Commit();
      } catch (...) {
        if (scope) scope->Rollback();
        if (!in_object) before.Restore();
        throw;
      }
      if (in_object) return S_OK;
      if (scope->Own()) o.raise(&IPtxDataCallback::OnAfterCommit, L"The object's after-commit step failed.");
      notify(object, o, added ? PTX_CHANGE_ADDED : PTX_CHANGE_CHANGED);
      return S_OK;
    HR_CATCH
  }

  HRESULT DeleteData(IUnknown* object, VARIANT idv, LONG flags) override {
    HR_TRY
      ObjectData o(object);
      LONG id = id_of(idv);
      const bool in_object = (flags & PTX_SAVE_IN_OBJECT_TRANSACTION) != 0;
      std::optional<db::TransactionScope> scope;
      if (!in_object) scope.emplace(*write_);
      // Raised before the rows go: what hangs on them (a list's payouts) is
      // deleted first, while the rows can still be read.
      o.raise(&IPtxDataCallback::OnDataDeleted, L"The object's deletion step failed.");
      // Deepest sets first, so that no row is left pointing at a deleted one.
      std::vector<size_t> order(o.sets.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return o.sets[a].d->kind > o.sets[b].d->kind; });
      for (size_t n : order)
        write_->Execute(L"DELETE FROM " + o.sets[n].table + L" WHERE " + o.where(n, id), nullptr,
                        db::adExecuteNoRecords);
      o.raise(&IPtxDataCallback::OnAfterDelete, L"The object's after-deletion step failed.");
      if (!scope) return S_OK;
      scope->Commit();
      notify_id(object, PTX_CHANGE_DELETED, Variant(int32_t{id}));
      return S_OK;
    HR_CATCH
  }

 private:
  // The provider's own IUnknown, for the aggregating instance.
  struct Inner final : IUnknown {
    DataProvider* self = nullptr;
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      if (riid == IID_IUnknown) *ppv = static_cast<IUnknown*>(this);
      else if (riid == IID_IPtxDataFactory) *ppv = static_cast<IPtxDataFactory*>(self);
      else if (riid == IID_IHostDataSets) *ppv = static_cast<IHostDataSets*>(self);
      else return E_NOINTERFACE;
      static_cast<IUnknown*>(*ppv)->AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
      ULONG n = --refs;
      if (n == 0) delete self;
      return n;
    }
  };

  static std::vector<ComPtr<db::Recordset>> recordsets(const ObjectData& o) {
    std::vector<ComPtr<db::Recordset>> r;
    for (const DataSet& s : o.sets) r.push_back(s.rs);
    return r;
  }

  static HRESULT give(db::Connection* c, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!c) return E_FAIL;
    return c->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }

  // New link values for the rows whose link holds a provisional id of the parent.
  static void relink(db::Recordset* rs, const std::wstring& link, const std::map<LONG, LONG>& ids) {
    if (ids.empty() || rs->RecordCount() == 0) return;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      Variant v = rs->Fields()->Item(link)->Value();
      Variant n;
      if (v.is_empty_or_null() || FAILED(v.change_type(VT_I4, &n))) continue;
      auto it = ids.find(n.lVal);
      if (it != ids.end()) rs->Fields()->Item(link)->Value(Variant(int32_t{it->second}));
    }
  }

  void notify(IUnknown* object, ObjectData& o, LONG kind) {
    try {
      db::Recordset* main = o.sets[0].rs.get();
      if (main->RecordCount() == 0 || main->EndOfFile() || main->BOF()) return;
      Variant id = main->Fields()->Item(o.sets[0].key)->Value();
      notify_id(object, kind, id);
    } catch (...) {
    }
  }

  // Tells the instance that an object of the object's class changed; a
  // failing notification does not undo the change.
  void notify_id(IUnknown* object, LONG kind, const Variant& id) {
    if (outer_ == &inner_) return;
    ComPtr<IPtxInstance> instance;
    if (FAILED(outer_->QueryInterface(IID_IPtxInstance, instance.put_void()))) return;
    CLSID clsid = GUID_NULL;
    ComPtr<IPersist> persist;
    if (SUCCEEDED(object->QueryInterface(IID_IPersist, persist.put_void()))) persist->GetClassID(&clsid);
    instance->NotifyObjectsChanged(clsid, kind, id);
  }

  ~DataProvider() = default;

  ComPtr<db::Connection> write_;
  ComPtr<db::Connection> read_;
  Inner inner_;
  IUnknown* outer_;
};

}  // namespace

HRESULT create_data_provider(db::Connection* write, db::Connection* read, IUnknown* outer, IUnknown** inner) {
  if (!inner) return E_POINTER;
  *inner = nullptr;
  if (!write) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    auto* p = new DataProvider(write, read, outer);
    *inner = p->inner();  // its first reference
    return S_OK;
  });
}

std::wstring select_list(std::wstring_view columns) {
  std::wstring list = trim(columns);
  if (list.empty()) return L"*";
  std::wstring out;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t brace = list.find(L'{', pos);
    if (brace == std::wstring::npos) {
      out += list.substr(pos);
      break;
    }
    size_t close = list.find(L'}', brace);
    if (close == std::wstring::npos) com::throw_error(E_INVALIDARG, L"Unclosed brace in the column list.");
    out += list.substr(pos, brace - pos);
    std::wstring part = list.substr(brace + 1, close - brace - 1);
    size_t h1 = part.find(L'#'), h2 = h1 == std::wstring::npos ? h1 : part.find(L'#', h1 + 1);
    if (h2 == std::wstring::npos) com::throw_error(E_INVALIDARG, L"A column part must be {name#adType#size}: " + part);
    std::wstring name = trim(part.substr(0, h1)), type = upper(trim(part.substr(h1 + 1, h2 - h1 - 1)));
    std::wstring size = trim(part.substr(h2 + 1));
    bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) { return iswalnum(c) || c == L'_'; });
    bool size_ok = std::all_of(size.begin(), size.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (!name_ok || !size_ok) com::throw_error(E_INVALIDARG, L"Bad column part: " + part);
    std::wstring sql;
    if (type == L"ADVARCHAR" || type == L"ADVARWCHAR" || type == L"ADCHAR" || type == L"ADWCHAR" || type == L"ADBSTR")
      sql = L"nvarchar(" + (size.empty() || size == L"0" ? std::wstring(L"255") : size) + L")";
    else if (type == L"ADINTEGER") sql = L"int";
    else if (type == L"ADSMALLINT") sql = L"smallint";
    else if (type == L"ADCURRENCY") sql = L"money";
    else if (type == L"ADDOUBLE" || type == L"ADSINGLE") sql = L"float";
    else if (type == L"ADBOOLEAN") sql = L"bit";
    else if (type == L"ADDATE" || type == L"ADDBTIMESTAMP" || type == L"ADDBDATE") sql = L"datetime";
    else com::throw_error(E_INVALIDARG, L"Unknown type in the column list: " + part);
    out += L"CAST(NULL AS " + sql + L") AS " + name;
    pos = close + 1;
  }
  return out;
}

}  // namespace host::data
