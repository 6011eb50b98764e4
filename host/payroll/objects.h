// The host's read-only business objects: loaded by id through IPtxItem, with
// data sets as recordsets through IPtxData. New, copy, save and delete are
// not offered (E_NOTIMPL): the host's own windows make and change these
// records, here `pavento employee add` and the SQL of tests.
#pragma once

#include <map>
#include <string>

#include "host/itf/item.h"
#include "host/payroll/calls.h"
#include "host/payroll/sql.h"
#include "platform/com/object.h"

namespace host::payroll {

// The answers of IPtxItem slots 28 and 30 and IPtxData slot 3 that every
// host object gives alike.
inline HRESULT give_state(LONG* out, LONG state) {
  if (!out) return E_POINTER;
  *out = state;
  return S_OK;
}
// A null BSTR counts as an empty string in COM, so S_OK with null is a full answer.
inline HRESULT give_no_text(BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return S_OK;
}
// Without an id the answer is still S_OK and the variant stays VT_EMPTY, so callers must look at
// the type. VariantInit frees nothing: the variant passed in must not own a value.
inline HRESULT give_id(VARIANT* out, bool has, LONG id) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (has) {
    out->vt = VT_I4;
    out->lVal = id;
  }
  return S_OK;
}

template <class Derived, class... Extra>
class ReadOnlyObject
    : public com::Object<IPtxItem, IPtxData, Extra..., com::SupportErrorInfo<IPtxItem, IPtxData, Extra...>> {
 public:
  // IPtxItem
  HRESULT New(IUnknown*, VARIANT creation) override { return refused(IID_IPtxItem, 4, arg(creation)); }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    return call(IID_IPtxItem, 5, arg(id), [&](std::wstring& answer) -> HRESULT {
      // What can throw comes before the first member is set, so a refused Load (no id, no such
      // row) leaves the object loaded earlier, its state and its recordsets as they were.
      com::Variant v(id);
      if (v.is_empty_or_null()) com::throw_error(E_INVALIDARG, L"no id given");
      const LONG n = v.to_long();
      auto c = connection_of(provider);
      if (!Derived::exists(*c, n))
        com::throw_error(E_INVALIDARG, std::wstring(derived().what()) + L" " + std::to_wstring(n) + L" does not exist");
      provider_ = provider;
      connection_ = c;
      id_ = n;
      // The recordsets kept so far hold the rows of the previous id.
      sets_.clear();
      state_ = PTX_STATE_LOADED;
      answer = L"state 3";
      return S_OK;
    });
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT source) override { return refused(IID_IPtxItem, 6, arg(source)); }
  HRESULT Edit() override {
    return call(IID_IPtxItem, 7, L"", [&](std::wstring&) -> HRESULT {
      // Edit may be repeated while editing; it fails only when nothing is loaded.
      if (state_ != PTX_STATE_LOADED && state_ != PTX_STATE_EDIT)
        com::throw_error(E_UNEXPECTED, std::wstring(derived().what()) + L" is not loaded");
      state_ = PTX_STATE_EDIT;
      return S_OK;
    });
  }
  HRESULT CancelEdit() override {
    return call(IID_IPtxItem, 8, L"", [&](std::wstring&) -> HRESULT {
      // Outside an edit there is nothing to cancel, which is S_FALSE and not an error. The
      // recordsets stay, unlike after Save.
      if (state_ != PTX_STATE_EDIT) return S_FALSE;
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
  }
  // In edit: nothing of its own is written (a host editor wrote its rows);
  // the data sets are read anew afterwards.
  HRESULT Save() override {
    return call(IID_IPtxItem, 9, L"", [&](std::wstring&) -> HRESULT {
      // Save without a preceding Edit is refused, also on a loaded object; Edit, Save, Edit, Save
      // is the order that works.
      if (state_ != PTX_STATE_EDIT) com::throw_error(E_NOTIMPL, std::wstring(derived().what()) + L" is read-only here");
      sets_.clear();
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
  }
  HRESULT Validate() override { return call(IID_IPtxItem, 10, L"", [](std::wstring&) { return S_OK; }); }
  HRESULT Delete(IUnknown*, VARIANT id) override { return refused(IID_IPtxItem, 11, arg(id)); }
  HRESULT CanEdit() override {
    return call(IID_IPtxItem, 14, L"", [&](std::wstring&) { return state_ == PTX_STATE_NONE ? E_UNEXPECTED : S_OK; });
  }
  HRESULT CanDelete() override { return call(IID_IPtxItem, 15, L"", [](std::wstring&) { return S_FALSE; }); }
  HRESULT SetOwnTransaction(LONG on) override { return option(16, on, &own_transaction_); }
  HRESULT SetFollowUpUpdates(LONG on) override { return option(18, on, &follow_up_); }
  HRESULT SetLoadOption(LONG value) override { return option(20, value, &load_option_); }
  HRESULT GetState(LONG* state) override { return give_state(state, state_); }
  HRESULT GetKeptText(BSTR* text) override { return give_no_text(text); }

  // IPtxData
  HRESULT GetId(VARIANT* id) override { return give_id(id, state_ != PTX_STATE_NONE, id_); }
  HRESULT IsLocked(LONG* locked) override {
    if (!locked) return E_POINTER;
    *locked = state_ == PTX_STATE_EDIT ? 1 : 0;
    return S_OK;
  }
  // Opens a data set on first request and keeps it in sets_, so later requests for the same number
  // get the same recordset object, with its current position, until Load or Save empties the map.
  // QueryInterface adds the reference that the caller must release.
  HRESULT GetRecordset(LONG dataSet, IUnknown** recordset) override {
    return call(IID_IPtxData, 7, arg(dataSet), [&](std::wstring& answer) -> HRESULT {
      if (!recordset) return E_POINTER;
      *recordset = nullptr;
      if (state_ == PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, std::wstring(derived().what()) + L" is not loaded");
      auto it = sets_.find(dataSet);
      // open_set runs before emplace, so a set that fails to open leaves no entry and the next
      // request tries again.
      if (it == sets_.end()) it = sets_.emplace(dataSet, Derived::open_set(*connection_, dataSet, id_)).first;
      answer = std::to_wstring(it->second->RecordCount()) + L" rows";
      return it->second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(recordset));
    });
  }

  LONG id() const { return id_; }
  LONG state() const { return state_; }
  db::Connection& connection() const {
    if (!connection_) com::throw_error(E_UNEXPECTED, std::wstring(derived().what()) + L" is not loaded");
    return *connection_;
  }

 protected:
  // Load calls this, and GetRecordset calls open_set, through Derived, so a class can put its own
  // version in place of either by declaring the same name.
  static bool exists(db::Connection& c, LONG id) { return !open_rows(c, Derived::exists_sql(id))->EndOfFile(); }
  // The rows of a data set, read now; a class may serve some from rows it keeps.
  static com::ComPtr<db::Recordset> open_set(db::Connection& c, LONG set, LONG id) {
    const std::wstring sql = Derived::data_set_sql(set, id);
    // An empty SQL text is how data_set_sql says that the class has no set of this number.
    if (sql.empty()) com::throw_error(E_INVALIDARG, L"no data set " + std::to_wstring(set));
    return open_rows(c, sql);
  }
  // IPtxItemView slot 5 of the objects that show a window: the loaded
  // object's window, shown and closed at once; the others refused.
  HRESULT show_view(IUnknown* owner, IUnknown* instance) {
    // The pointers are only tested for the logged arguments; no window is made, and success
    // depends on an object being loaded.
    return call(IID_IPtxItemView, 5, std::wstring(owner ? L"owner" : L"no owner") + (instance ? L", instance" : L""),
                [&](std::wstring&) -> HRESULT {
                  if (state_ == PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, L"nothing loaded");
                  return S_OK;
                });
  }
  HRESULT refused_view(int slot) { return refused(IID_IPtxItemView, slot, L""); }
  // The way in for the logged methods. Bodies report failure by com::throw_error, so com::guard
  // has to stay outside run_call: it is the last layer before the COM caller.
  HRESULT call(REFIID itf, int slot, std::wstring args, FunctionRef<HRESULT(std::wstring&)> body) {
    return com::guard([&] { return run_call(Derived::clsid(), itf, slot, std::move(args), body); }, itf);
  }

 private:
  // Derived must be the class that inherits from this template, as in PayTemplate :
  // ReadOnlyObject<PayTemplate>, or the cast is invalid.
  Derived& derived() { return static_cast<Derived&>(*this); }
  const Derived& derived() const { return static_cast<const Derived&>(*this); }
  HRESULT refused(REFIID itf, int slot, std::wstring args) {
    return call(itf, slot, std::move(args), [&](std::wstring&) -> HRESULT {
      com::throw_error(E_NOTIMPL, std::wstring(derived().what()) + L" is read-only here");
    });
  }
  HRESULT option(int slot, LONG value, LONG* into) {
    return call(IID_IPtxItem, slot, arg(value), [&](std::wstring&) {
      *into = value;
      return S_OK;
    });
  }

  com::ComPtr<IUnknown> provider_;
  // Set by Load together with id_, so in any state but PTX_STATE_NONE it can be used without a
  // test.
  com::ComPtr<db::Connection> connection_;
  LONG id_ = 0;
  LONG state_ = PTX_STATE_NONE;
  LONG own_transaction_ = 1, follow_up_ = 1, load_option_ = 0;
  // By data set number, all for the object id_ names.
  std::map<LONG, com::ComPtr<db::Recordset>> sets_;
};

}  // namespace host::payroll
