/*
 * Lets extension code work on one sub-row by field name. Names are looked up in the grid field's
 * sub-type definition, and values are read and written in data set 0 of the held sub-row object;
 * custom fields, the window and child objects are reached through that object's other interfaces.
 * The sub-row and the grid field must both be set before the members that use them are called, as
 * MakeSubRowPreview does. The lookup helpers raise their errors, and com::guard around the members
 * turns these into result codes.
 */
#include "base/customtabs/preview.h"

#include "platform/com/object.h"
#include "varimo/rtinstance.h"

namespace {

// A null BSTR reads as empty text. The view does not own the characters, so it must not outlive
// the BSTR.
std::wstring_view text_of(BSTR b) { return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view(); }

}  // namespace

CQVAObiektDefiniowalnyPozycja::CQVAObiektDefiniowalnyPozycja() { ++com::lock_count(); }

CQVAObiektDefiniowalnyPozycja::~CQVAObiektDefiniowalnyPozycja() {
  // The base part is torn down while this object still counts as a lock on the module; with the
  // count dropped first, the module could be let go during the teardown.
  IObjectImpl::DestroyBase();
  --com::lock_count();
}

const CFactoryObjectDefinition& CQVAObiektDefiniowalnyPozycja::Definition() const {
  // Every name lookup passes here, so a missing grid field ends a member with E_POINTER before any
  // data is touched.
  if (!field_) com::throw_error(E_POINTER, L"The sub-row has no grid field.");
  return field_->GetItemDefinition();
}

std::shared_ptr<IFactoryObjectField> CQVAObiektDefiniowalnyPozycja::FindField(BSTR name) const {
  return Definition().FindFieldByName(text_of(name));
}

// Each failure has its own code: E_POINTER without a sub-row, the object's own code when it gives
// no IPtxData or data set, and E_NOINTERFACE when the data set is not a recordset.
com::ComPtr<db::Recordset> CQVAObiektDefiniowalnyPozycja::GetItemRecordset() {
  if (!sub_row_) com::throw_error(E_POINTER, L"The preview has no sub-row.");
  com::ComPtr<IPtxData> data;
  com::throw_if_failed(sub_row_->QueryInterface(IID_IPtxData, data.put_void()));
  com::ComPtr<IUnknown> rs;
  com::throw_if_failed(data->GetRecordset(0, rs.put()));
  auto out = rs.query<db::Recordset>();
  if (!out) com::throw_error(E_NOINTERFACE, L"The sub-row's data is no recordset.");
  return out;
}

HRESULT CQVAObiektDefiniowalnyPozycja::get_DefinitionId(LONG* out) {
  return com::guard([&]() -> HRESULT {
    *out = Definition().GetId();
    return S_OK;
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::get_DefinitionName(BSTR* out) {
  return com::guard([&]() -> HRESULT {
    const std::wstring name = Definition().GetText(1);
    // An empty name counts as a failure, and the caller's string is not written.
    if (name.empty()) return E_POINTER;
    return qva::copy_out(name, out);
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::get_TableName(BSTR* out) {
  return com::guard([&]() -> HRESULT { return qva::copy_out(Definition().GetDataTable(), out); });
}

HRESULT CQVAObiektDefiniowalnyPozycja::GetFieldValue(BSTR name, VARIANT* out) {
  return com::guard([&]() -> HRESULT {
    auto field = FindField(name);
    // The same code covers an unknown name and a known field that is bound to no column.
    if (!field || !field->GetColumn()) return FO_E_NO_FIELD;
    // The value is fetched before the caller's VARIANT is cleared, so an error while reading
    // leaves that VARIANT as it was. It must come in initialised, because its old content is
    // released.
    const com::Variant value = GetItemRecordset()->Fields()->Item(field->GetColumn())->Value();
    VariantClear(out);
    return VariantCopy(out, &value);
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::SetFieldValue(BSTR name, VARIANT value) {
  return com::guard([&]() -> HRESULT {
    auto field = FindField(name);
    if (!field || !field->GetColumn()) return FO_E_NO_FIELD;
    // The column is written before the recalculation and the refresh, which have to see the new
    // value. A failure code from the steps below therefore does not mean that the field kept its
    // old value.
    GetItemRecordset()->Fields()->Item(field->GetColumn())->Value(com::Variant(value));
    com::ComPtr<IFactoryObjectData> data;
    if (!sub_row_ || FAILED(sub_row_->QueryInterface(IID_IFactoryObjectData, data.put_void())) || !data)
      return E_POINTER;
    com::ComPtr<IFactoryObjectData> item;
    // The grid is refreshed for the parent record, not for the sub-row, so a sub-row without a
    // parent ends with E_FAIL.
    HRESULT hr = data->GetParentData(item.put());
    if (FAILED(hr)) return hr;
    if (!item) return E_FAIL;
    // The recalculation gets the sub-row's data and the changed field's name; a field without a
    // definition skips it, and the grid is refreshed all the same.
    if (CFactoryObjectDefinition* d = field->GetDefinition()) d->OnFieldValueChanged(data.get(), field->GetName());
    field_->RefreshSubtype(item.get());
    return S_OK;
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::GetCustomField(BSTR name, VARIANT* out) {
  return com::guard([&]() -> HRESULT {
    // S_FALSE is a success code and nothing is written to the result, so callers must compare with
    // S_OK. A sub-row that lacks the custom-field interface gives E_POINTER instead.
    if (!sub_row_) return S_FALSE;
    com::ComPtr<IPtxPolaWlasne> custom;
    if (FAILED(sub_row_->QueryInterface(IID_IPtxPolaWlasne, custom.put_void())) || !custom) return E_POINTER;
    return custom->GetCustomField(name, out);
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::SetCustomField(BSTR name, VARIANT value) {
  return com::guard([&]() -> HRESULT {
    if (!sub_row_) return S_FALSE;
    com::ComPtr<IPtxPolaWlasne> custom;
    if (FAILED(sub_row_->QueryInterface(IID_IPtxPolaWlasne, custom.put_void())) || !custom) return E_POINTER;
    return custom->SetCustomField(name, value);
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::ShowWindow() {
  return com::guard([&]() -> HRESULT {
    if (!sub_row_) return S_FALSE;
    com::ComPtr<IPtxItemView> view;
    if (FAILED(sub_row_->QueryInterface(IID_IPtxItemView, view.put_void())) || !view) return E_POINTER;
    BeforeShowWindow();
    // A failed opening raises here and AfterShowWindow is not called, so an override cannot count
    // on it to undo what BeforeShowWindow did.
    com::throw_if_failed(view->OpenView(nullptr, CRtInstance::GetInstance().get()));
    AfterShowWindow();
    return S_OK;
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::get_Id(LONG* out) {
  return com::guard([&]() -> HRESULT {
    const std::wstring& key = Definition().GetIdColumn();
    // Only a VT_I4 key counts: 7 held as VT_I4 gives 7, while the same number held as text or
    // VT_I2 gives 0, still with S_OK.
    const com::Variant v = GetItemRecordset()->Fields()->Item(key)->Value();
    *out = v.vt == VT_I4 ? v.lVal : 0;
    return S_OK;
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::get_OwnerId(LONG* out) {
  return com::guard([&]() -> HRESULT {
    com::ComPtr<QVE::IObject> owner;
    // A preview made for a sub-row command has no owner and so answers E_POINTER.
    if (FAILED(GetOwnerObject(owner.put())) || !owner) return E_POINTER;
    com::Variant id;
    HRESULT hr = owner->GetObjectId(&id);
    if (FAILED(hr)) return hr;
    *out = id.vt == VT_I4 ? id.lVal : 0;
    return S_OK;
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::GetChildObject(VARIANT argument, IDispatch** out) {
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IFactoryObjectData> data;
    if (!sub_row_ || FAILED(sub_row_->QueryInterface(IID_IFactoryObjectData, data.put_void())) || !data)
      return E_FAIL;
    com::ComPtr<IUnknown> child;
    // The child is made with this object passed along as an engine object; the cast picks that
    // base among several.
    HRESULT hr = data->CreateChildAutomation(argument, static_cast<QVE::IObject*>(this), child.put());
    if (FAILED(hr)) return hr;
    if (!child) return E_POINTER;
    // The child must answer this interface with a pointer usable as IDispatch, since it is handed
    // out as one.
    return child->QueryInterface(IID_QVAObiektDefiniowalnyChild, reinterpret_cast<void**>(out));
  });
}

HRESULT CQVAObiektDefiniowalnyPozycja::Reserved() { return S_FALSE; }

const qva::Table<CQVAObiektDefiniowalnyPozycjaPreview>& CQVAObiektDefiniowalnyPozycja::dispatch_table(
    std::type_identity<QVA::ObiektDefiniowalnyPozycja>) {
  using T = CQVAObiektDefiniowalnyPozycjaPreview;
  using I = QVA::ObiektDefiniowalnyPozycja;
  using qva::get;
  using qva::method;
  using qva::member;
  // Built once, on the first call, and then shared by all objects. The numbers must follow the
  // slots of the interface, and the names are what scripts call, so changing either breaks
  // existing callers.
  static const qva::Table<T> table{
      qva::QVAMembers<T>(),
      {member<T>(L"IdDefinicji", 12, get, &I::get_DefinitionId),
       member<T>(L"NazwaDefinicji", 13, get, &I::get_DefinitionName),
       member<T>(L"NazwaTabeli", 14, get, &I::get_TableName),
       member<T>(L"PobierzPole", 15, method, &I::GetFieldValue),
       member<T>(L"UstawPole", 16, method, &I::SetFieldValue),
       member<T>(L"PobierzPoleWlasne", 17, method, &I::GetCustomField),
       member<T>(L"UstawPoleWlasne", 18, method, &I::SetCustomField),
       member<T>(L"PokazOkno", 19, method, &I::ShowWindow),
       member<T>(L"Id", 20, get, &I::get_Id),
       member<T>(L"IdWlasciciela", 21, get, &I::get_OwnerId),
       member<T>(L"ObiektPodrzedny", 22, method, &I::GetChildObject),
       member<T>(L"Zarezerwowany2", 23, method, &I::Reserved)}};
  return table;
}

HRESULT CQVAObiektDefiniowalnyPozycjaPreview::QueryInterface(REFIID riid, void** ppv) {
  // Without the child flag, or with a null ppv, the request goes on to the base class. The pointer
  // given out here carries its own reference, as COM requires.
  if (child_ && ppv && riid == IID_QVAObiektDefiniowalnyChild) {
    *ppv = static_cast<QVA::ObiektDefiniowalnyPozycja*>(this);
    AddRef();
    return S_OK;
  }
  return CQVAObiektDefiniowalnyPozycja::QueryInterface(riid, ppv);
}

// Neither argument is tested here; a null one shows only when a member needs it.
com::ComPtr<CQVAObiektDefiniowalnyPozycjaPreview> MakeSubRowPreview(IUnknown* subRow,
                                                                     IFactoryObjectFieldSubtypeGrid* field) {
  com::ComPtr<CQVAObiektDefiniowalnyPozycjaPreview> p(new CQVAObiektDefiniowalnyPozycjaPreview);
  p->SetSubRow(subRow);
  p->SetGridField(field);
  return p;
}
