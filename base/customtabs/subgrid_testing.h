// For the sub-row grid tests: a sub-row business object over a one-row
// recordset of its own whose window answers as told, a sub-type handler
// over such objects, and a record's row object whose extension events are
// recorded (a slot can refuse) and whose data notices can call back.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/itf/customtabs.h"
#include "host/itf/item.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace customtabs::testing {

class FakeSubRow final : public com::Object<IPtxItemView, IPtxData, IFactoryObjectData, IPtxPolaWlasne> {
 public:
  // A row of the columns (name, ADO type) with the values given.
  FakeSubRow(const std::vector<std::pair<std::wstring, LONG>>& columns, const std::vector<com::Variant>& values) {
    row = db::Recordset::Create();
    // Only adVarWChar columns get a size, 50 characters; other types pass 0. Fields must be
    // appended before Open, because ADO fixes the field list once the recordset is open.
    for (const auto& [name, type] : columns) row->Fields()->Append(name, type, type == db::adVarWChar ? 50 : 0);
    row->Open();
    row->AddNew();
    // Values are matched to columns by position, so there may be fewer values than columns but not
    // more. With three columns and two values, the third field is left unassigned.
    for (size_t i = 0; i < values.size(); ++i) row->Fields()->Item(static_cast<LONG>(i))->Value(values[i]);
    row->Update();
  }
  com::ComPtr<db::Recordset> row;
  HRESULT window_answer = S_OK;
  std::function<void(FakeSubRow&)> in_window;   // what the user does in the window
  std::vector<VARIANT_BOOL> window_closed;      // position 18, in order
  std::vector<VARIANT_BOOL> flag_while_open;    // the last position-18 value when the window opened
  // A plain pointer that holds no reference: the test must keep the parent alive as long as this
  // object may be asked for it.
  IFactoryObjectData* parent = nullptr;
  // Shared by CreateChildAutomation and FieldChanged, so the order between the two kinds of call
  // can be checked too.
  std::vector<std::wstring> log;
  std::map<std::wstring, com::Variant> custom;
  com::ComPtr<IUnknown> child;

  void Set(const wchar_t* column, const com::Variant& v) { row->Fields()->Item(column)->Value(v); }
  com::Variant Get(const wchar_t* column) { return row->Fields()->Item(column)->Value(); }

  // IPtxItemView
  HRESULT ShowModalView(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT OpenView(IUnknown*, IUnknown*) override {
    // Copies the latest SetWindowClosed value, or VARIANT_TRUE if there was none. If the caller
    // sets VARIANT_FALSE, opens the window and then sets VARIANT_TRUE, this vector holds one
    // VARIANT_FALSE while window_closed holds both values.
    flag_while_open.push_back(window_closed.empty() ? VARIANT_TRUE : window_closed.back());
    // Runs before window_answer is read, so the callback can edit the row and also choose the
    // result of this very call.
    if (in_window) in_window(*this);
    return window_answer;
  }
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Print(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  // IPtxData
  HRESULT GetId(VARIANT* id) override {
    VariantInit(id);
    return S_OK;
  }
  HRESULT IsLocked(LONG* l) override {
    *l = 0;
    return S_OK;
  }
  HRESULT GetRecordset(LONG set, IUnknown** rs) override {
    *rs = nullptr;
    // The object has a single recordset, number 0. The out pointer is already null here, so a
    // refused call leaves nothing to release.
    if (set != 0) return E_INVALIDARG;
    *rs = row.get();
    // The caller receives a reference of its own and must release it; the row member keeps its
    // own.
    row->AddRef();
    return S_OK;
  }
  // IFactoryObjectData
  HRESULT CreateChildAutomation(VARIANT argument, IUnknown*, IUnknown** out) override {
    // Logged before the child is looked at, so a request that ends in E_FAIL still shows up in the
    // log.
    log.push_back(L"child " + com::Variant(argument).to_wstring());
    *out = child.get();
    if (child) child->AddRef();
    return child ? S_OK : E_FAIL;
  }
  HRESULT SetMainObject(LONG, LONG) override { return S_OK; }
  HRESULT GetErrorColumn(BSTR* c) override {
    *c = nullptr;
    return S_OK;
  }
  HRESULT SetOwner(IUnknown*) override { return S_OK; }
  HRESULT GetMainObject(IUnknown** o) override {
    *o = nullptr;
    return S_OK;
  }
  HRESULT IsUntouched(VARIANT_BOOL* u) override {
    *u = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetParentData(IFactoryObjectData** p) override {
    *p = parent;
    // The reference is for the caller; the parent member itself stays uncounted.
    if (parent) parent->AddRef();
    return S_OK;
  }
  HRESULT SetWindowClosed(VARIANT_BOOL closed) override {
    window_closed.push_back(closed);
    return S_OK;
  }
  HRESULT GetSubtypeRowData(BSTR, LONG, IFactoryObjectData** r) override {
    *r = nullptr;
    return S_OK;
  }
  HRESULT GetFieldValueAsSql(BSTR, BSTR* s) override {
    *s = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FieldChanged(BSTR name) override {
    log.push_back(L"FieldChanged " + std::wstring(name ? name : L""));
    return S_OK;
  }
  HRESULT MainObjectFieldChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT ComputedValueChanged(BSTR) override { return S_OK; }
  HRESULT IsSubtypeAffected(BSTR, VARIANT_BOOL* a) override {
    *a = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT PrepareFieldChange() override { return S_OK; }
  HRESULT Reset() override { return S_OK; }
  // IPtxPolaWlasne
  HRESULT GetCustomField(BSTR name, VARIANT* value) override {
    auto f = custom.find(name);
    if (f == custom.end()) return E_INVALIDARG;
    // VariantCopy clears the destination first, so the caller must pass an initialized VARIANT.
    // For an unknown name the function has already returned and the destination is untouched.
    return VariantCopy(value, &f->second);
  }
  HRESULT SetCustomField(BSTR name, VARIANT value) override {
    custom[name] = com::Variant(value);
    return S_OK;
  }
  HRESULT ExpandTags(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT AddSqlPrefix(BSTR*, IUnknown*) override { return E_NOTIMPL; }
};

// Keeps sub-row objects by key and logs each get, add and new in order. Objects passed to
// AddSubObject go to a separate list and do not become reachable through GetSubObject.
class FakeHandler final : public com::Object<IFactoryObjectSubtypeHandler> {
 public:
  std::map<LONG, com::ComPtr<FakeSubRow>> objects;
  std::vector<std::wstring> log;
  // What CreateSubObject makes next (none: it fails with E_FAIL).
  std::function<com::ComPtr<FakeSubRow>()> make_new;
  std::vector<com::ComPtr<FakeSubRow>> added;

  HRESULT GetSubObject(LONG key, IUnknown** out) override {
    log.push_back(L"get " + std::to_wstring(key));
    *out = nullptr;
    auto f = objects.find(key);
    if (f == objects.end()) return E_INVALIDARG;
    *out = static_cast<IPtxData*>(f->second.get());
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT AddSubObject(IUnknown* object) override {
    log.push_back(L"add");
    com::ComPtr<IPtxData> d;
    object->QueryInterface(IID_IPtxData, d.put_void());
    // The cast gets back from the interface to the concrete fake, so tests can inspect its fields.
    // An object of another class gives null: the call is logged and succeeds, but nothing is put
    // in added.
    auto* sub = dynamic_cast<FakeSubRow*>(d.get());
    if (sub) added.emplace_back(sub);
    return S_OK;
  }
  HRESULT CreateSubObject(IUnknown** out) override {
    log.push_back(L"new");
    *out = nullptr;
    if (!make_new) return E_FAIL;
    auto sub = make_new();
    // The object from make_new must be non-null and its row must have a p_Id column, since both
    // are used unchecked.
    const com::Variant key = sub->Get(L"p_Id");
    // An object that already has a key can be fetched at once: with p_Id 7, GetSubObject(7) finds
    // it, and any earlier object under 7 is replaced. Without a key it is returned but not
    // registered.
    if (!key.is_empty_or_null()) objects[key.to_long()] = sub;
    *out = static_cast<IPtxData*>(sub.get());
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT SetRows(IUnknown*) override { return S_OK; }
};

// The record's row object as the grids see it: its events and its data.
class FakeRow final : public com::Object<IFactoryObjectFieldEvents, IFactoryObjectData> {
 public:
  // One recorded event. The defaulted comparison lets a test compare whole calls with expected
  // ones; fields an event doesn't supply are 0, empty or false.
  struct Call {
    LONG slot;
    LONG row;
    std::wstring column, text;
    bool preview;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  // Slot numbers to refuse. This only affects events that pass an allow flag to Note; listing 7,
  // for example, changes nothing, because AfterNewRowCell passes none.
  std::set<LONG> veto;
  std::function<void(IDispatch*)> on_preview;
  std::function<void()> on_changed;   // inside FieldChanged
  std::vector<std::wstring> changed;

  // Reduces the calls to their slot numbers, keeping order and repeats, for tests that care only
  // about the sequence, such as 8 then 9 for an accepted cell change.
  std::vector<LONG> slots() const {
    std::vector<LONG> out;
    for (const auto& c : calls) out.push_back(c.slot);
    return out;
  }

  // These three events return E_NOTIMPL and are not recorded, so they never appear in calls.
  HRESULT BeforeFieldChange(BSTR, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AfterFieldChange(BSTR) override { return E_NOTIMPL; }
  HRESULT LinkClicked(BSTR) override { return E_NOTIMPL; }
  HRESULT BeforeNewRowCell(BSTR, VARIANT column, VARIANT text, VARIANT_BOOL* allow) override {
    return Note(6, 0, column, text, false, allow);
  }
  HRESULT AfterNewRowCell(BSTR, LONG row) override { return Note(7, row, {}, {}, false, nullptr); }
  HRESULT BeforeRowCell(BSTR, LONG row, VARIANT column, VARIANT text, VARIANT_BOOL* allow) override {
    return Note(8, row, column, text, false, allow);
  }
  HRESULT AfterRowCell(BSTR, LONG row) override { return Note(9, row, {}, {}, false, nullptr); }
  HRESULT BeforeGridDeleteRow(BSTR, LONG row, VARIANT_BOOL* allow) override { return Note(10, row, {}, {}, false, allow); }
  HRESULT AfterGridDeleteRow(BSTR, LONG row) override { return Note(11, row, {}, {}, false, nullptr); }
  HRESULT BeforeAddSubRow(BSTR, IDispatch* preview, VARIANT_BOOL* allow) override {
    // The callback runs before the event is recorded and before veto is read. It can therefore add
    // 12 to veto and refuse this same call, but won't yet find the call in calls.
    if (on_preview) on_preview(preview);
    return Note(12, 0, {}, {}, preview != nullptr, allow);
  }
  // For this slot the row field of the recorded call holds the count argument, not a row number.
  HRESULT AfterAddSubRow(BSTR, LONG count) override { return Note(13, count, {}, {}, false, nullptr); }
  HRESULT BeforeEditSubRow(BSTR, LONG row, IDispatch* preview, VARIANT_BOOL* allow) override {
    if (on_preview) on_preview(preview);
    return Note(14, row, {}, {}, preview != nullptr, allow);
  }
  HRESULT AfterEditSubRow(BSTR, LONG row) override { return Note(15, row, {}, {}, false, nullptr); }
  HRESULT BeforeDeleteSubRow(BSTR, LONG row, VARIANT_BOOL* allow) override { return Note(16, row, {}, {}, false, allow); }
  HRESULT AfterDeleteSubRow(BSTR, LONG row) override { return Note(17, row, {}, {}, false, nullptr); }
  // From here to AfterLinkAction the events succeed silently: nothing is recorded, and the allow
  // flag of BeforeLinkAction is left as the caller set it.
  HRESULT GridContextCommand(BSTR, BSTR) override { return S_OK; }
  HRESULT TabEntered(LONG) override { return S_OK; }
  HRESULT TabLeft(LONG) override { return S_OK; }
  HRESULT TabLoaded(LONG) override { return S_OK; }
  HRESULT BeforeLinkAction(BSTR, BSTR, VARIANT_BOOL*) override { return S_OK; }
  HRESULT AfterLinkAction(BSTR, BSTR, VARIANT_BOOL) override { return S_OK; }

  HRESULT SetMainObject(LONG, LONG) override { return S_OK; }
  HRESULT GetErrorColumn(BSTR* c) override {
    *c = nullptr;
    return S_OK;
  }
  HRESULT SetOwner(IUnknown*) override { return S_OK; }
  HRESULT GetMainObject(IUnknown** o) override {
    *o = nullptr;
    return S_OK;
  }
  HRESULT IsUntouched(VARIANT_BOOL* u) override {
    *u = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetParentData(IFactoryObjectData** p) override {
    *p = nullptr;
    return S_OK;
  }
  HRESULT GetSubtypeRowData(BSTR, LONG, IFactoryObjectData** r) override {
    *r = nullptr;
    return S_OK;
  }
  HRESULT GetFieldValueAsSql(BSTR, BSTR* s) override {
    *s = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FieldChanged(BSTR name) override {
    changed.push_back(name ? name : L"");
    // The name is stored first, so the callback already sees it in changed. A callback that causes
    // another FieldChanged on this object is entered again and must end that recursion itself.
    if (on_changed) on_changed();
    return S_OK;
  }
  HRESULT MainObjectFieldChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT ComputedValueChanged(BSTR) override { return S_OK; }
  HRESULT IsSubtypeAffected(BSTR, VARIANT_BOOL* a) override {
    *a = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT PrepareFieldChange() override { return S_OK; }
  HRESULT Reset() override { return S_OK; }

 private:
  // Common end of the recorded events. With 8 in veto, BeforeRowCell is still recorded and still
  // returns S_OK; the refusal travels only through the allow flag.
  HRESULT Note(LONG slot, LONG row, const VARIANT& column, const VARIANT& text, bool preview, VARIANT_BOOL* allow) {
    auto str = [](const VARIANT& v) {
      com::Variant x(v);
      // Events without a cell pass {} for column and text, which is a zeroed VARIANT and so
      // VT_EMPTY; it is stored as an empty string without being converted.
      return x.vt == VT_EMPTY ? std::wstring() : x.to_wstring();
    };
    calls.push_back({slot, row, str(column), str(text), preview});
    // The flag is written only to refuse. Otherwise the caller's value stands, so the caller must
    // set it to VARIANT_TRUE beforehand.
    if (allow && veto.count(slot)) *allow = VARIANT_FALSE;
    return S_OK;
  }
};

}  // namespace customtabs::testing
