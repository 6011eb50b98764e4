#include "host/customtabs/subtype.h"

#include <utility>

#include "host/customtabs/record.h"
#include "host/itf/item.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "varimo/rtinstance.h"

namespace host::customtabs {

namespace {

class SubtypeHandler final : public com::Object<IFactoryObjectSubtypeHandler> {
 public:
  SubtypeHandler(LONG definitionId, IFactoryObjectData* parent) : parent_(parent) {
    state.definition_id = definitionId;
  }
  SubtypeState state;

  HRESULT GetSubObject(LONG key, IUnknown** subObject) override {
    if (!subObject) return E_POINTER;
    *subObject = nullptr;
    if (HRESULT hr = Enter(3); hr != S_OK) return hr;
    if (auto found = state.objects.find(key); found != state.objects.end()) return Give(found->second, subObject);
    return com::guard([&]() -> HRESULT {
      auto object = MakeRecord();
      com::ComPtr<IPtxItem> item;
      com::throw_if_failed(object->QueryInterface(IID_IPtxItem, item.put_void()));
      com::throw_if_failed(item->Load(CRtInstance::GetDataFactory().get(), com::Variant(int32_t{key})));
      state.objects[key] = object;
      return Give(object, subObject);
    });
  }
  HRESULT AddSubObject(IUnknown* subObject) override {
    if (HRESULT hr = Enter(4); hr != S_OK) return hr;
    if (!subObject) return E_POINTER;
    state.added.emplace_back(subObject);
    return S_OK;
  }
  HRESULT CreateSubObject(IUnknown** subObject) override {
    if (!subObject) return E_POINTER;
    *subObject = nullptr;
    if (HRESULT hr = Enter(5); hr != S_OK) return hr;
    return com::guard([&]() -> HRESULT {
      auto object = MakeRecord();
      com::ComPtr<IPtxItem> item;
      com::throw_if_failed(object->QueryInterface(IID_IPtxItem, item.put_void()));
      auto factory = CRtInstance::GetDataFactory();
      com::throw_if_failed(item->New(factory.get(), com::Variant::null()));
      com::ComPtr<IPtxData> data;
      com::throw_if_failed(object->QueryInterface(IID_IPtxData, data.put_void()));
      com::ComPtr<IUnknown> unk;
      com::throw_if_failed(data->GetRecordset(0, unk.put()));
      auto row = unk.query<db::Recordset>();
      if (!row) return E_NOINTERFACE;
      const auto [table, keyColumn] = TableOf(state.definition_id);
      LONG id = 0;
      com::throw_if_failed(factory->ReserveIds(com::Bstr(table).get(), 1, &id));
      row->Fields()->Item(keyColumn)->Value(com::Variant(int32_t{id}));
      state.objects[id] = object;
      return Give(object, subObject);
    });
  }
  HRESULT SetRows(IUnknown* rows) override {
    if (HRESULT hr = Enter(6); hr != S_OK) return hr;
    state.rows = rows;
    return S_OK;
  }

 private:
  HRESULT Enter(LONG slot) {
    state.calls.push_back(slot);
    auto f = state.fail.find(slot);
    return f == state.fail.end() ? S_OK : f->second;
  }
  static HRESULT Give(const com::ComPtr<IUnknown>& object, IUnknown** out) {
    *out = object.get();
    (*out)->AddRef();
    return S_OK;
  }
  com::ComPtr<IUnknown> MakeRecord() {
    com::ComPtr<IUnknown> object;
    com::throw_if_failed(create_record_object(IID_IUnknown, object.put_void()));
    com::ComPtr<IFactoryObjectDataDefinition> d;
    com::throw_if_failed(object->QueryInterface(IID_IFactoryObjectDataDefinition, d.put_void()));
    com::throw_if_failed(d->SetDefinitionId(state.definition_id));
    if (RecordState* s = record_state(object.get())) s->parent = parent_;
    return object;
  }
  // The data table and its key column.
  static std::pair<std::wstring, std::wstring> TableOf(LONG definitionId) {
    auto rs = CRtInstance::GetConnectionSelect()->Execute(
        L"SELECT fod_Tabela, fod_KolumnaId FROM fo_ObiektDefinicja WHERE fod_Id = ?",
        {com::Variant(int32_t{definitionId})});
    if (!rs || rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"No such sub-type definition.");
    return {rs->Fields()->Item(LONG{0})->Value().to_wstring(), rs->Fields()->Item(LONG{1})->Value().to_wstring()};
  }

  IFactoryObjectData* parent_;
};

}  // namespace

com::ComPtr<IFactoryObjectSubtypeHandler> create_subtype_handler(LONG definitionId, IFactoryObjectData* parent) {
  return com::ComPtr<IFactoryObjectSubtypeHandler>(new SubtypeHandler(definitionId, parent));
}

SubtypeState* subtype_state(IUnknown* handler) {
  if (!handler) return nullptr;
  com::ComPtr<IFactoryObjectSubtypeHandler> face;
  if (FAILED(handler->QueryInterface(IID_IFactoryObjectSubtypeHandler, face.put_void())) || !face) return nullptr;
  auto* h = dynamic_cast<SubtypeHandler*>(face.get());
  return h ? &h->state : nullptr;
}

}  // namespace host::customtabs
