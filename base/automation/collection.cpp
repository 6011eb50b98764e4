#include "base/automation/collection.h"

using com::ComPtr;
using com::Variant;

namespace qva {
namespace {

class Enumerator final : public com::Object<IEnumVARIANT> {
 public:
  Enumerator(QVA::_Kolekcja* owner, db::Recordset* recordset) : owner_(owner) {
    clone_ = recordset->Clone(db::adLockReadOnly);
    clone_->Filter(recordset->Filter());
    if (clone_->RecordCount() > 0) clone_->MoveFirst();
  }

  HRESULT Next(ULONG celt, VARIANT* items, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (celt == 0) return S_OK;
    if (!items || (celt > 1 && !fetched)) return E_INVALIDARG;
    return com::guard([&]() -> HRESULT {
      ULONG n = 0;
      while (n < celt && !clone_->EndOfFile()) {
        LONG position = clone_->AbsolutePosition();
        if (step_ > 1) position = (position + step_ - 1) / step_;
        ComPtr<IDispatch> item;
        HRESULT hr = owner_->ItemAt(position, item.put());
        if (FAILED(hr)) {
          for (ULONG k = 0; k < n; ++k) VariantClear(&items[k]);
          return hr;
        }
        VariantInit(&items[n]);
        items[n].vt = VT_DISPATCH;
        items[n].pdispVal = item.detach();
        ++n;
        clone_->Move(step_);
      }
      if (fetched) *fetched = n;
      return n == celt ? S_OK : S_FALSE;
    });
  }
  HRESULT Skip(ULONG celt) override {
    return com::guard([&]() -> HRESULT {
      for (ULONG i = 0; i < celt; ++i) {
        if (clone_->EndOfFile()) return S_FALSE;
        clone_->MoveNext();
      }
      return S_OK;
    });
  }
  HRESULT Reset() override {
    return com::guard([&]() -> HRESULT {
      if (clone_->RecordCount() > 0) clone_->MoveFirst();
      return S_OK;
    });
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  ComPtr<QVA::_Kolekcja> owner_;
  ComPtr<db::Recordset> clone_;
  LONG step_ = 1;
};

bool is_integer(VARTYPE vt) { return vt == VT_I2 || vt == VT_I4 || vt == VT_I8; }

}  // namespace

ComPtr<IEnumVARIANT> MakeEnumerator(QVA::_Kolekcja* owner, db::Recordset* recordset) {
  if (!owner || !recordset) com::throw_error(E_POINTER);
  return com::make<Enumerator>(owner, recordset);
}

QVAKeyResolver::QVAKeyResolver(std::wstring lookup, db::Connection* connection, std::wstring table,
                               std::wstring key)
    : lookup_(std::move(lookup)), connection_(connection), table_(std::move(table)), key_(std::move(key)) {}

HRESULT QVAKeyResolver::ResolveKey(const VARIANT& key, VARIANT* id) const {
  if (!id) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Variant result;
    resolve(key, result);
    VariantClear(id);
    *id = result.detach();
    return S_OK;
  });
}

void QVAKeyResolver::resolve(const VARIANT& in, Variant& id) const {
  Variant key;
  com::throw_if_failed(VariantCopyInd(&key, &in));
  if (key.vt == VT_BSTR) {
    if (lookup_.empty() || !connection_)
      com::throw_error(E_UNEXPECTED, L"Keys of this class cannot be texts.");
    ComPtr<db::Command> command = db::Command::Create();
    command->ActiveConnection(connection_);
    command->CommandText(lookup_);
    command->CommandTimeout(connection_->CommandTimeout());
    command->Parameters()->Append(command->CreateParameter(L"Input", db::adVarWChar, db::adParamInput,
                                                           static_cast<LONG>(SysStringLen(key.bstrVal)), key));
    command->Parameters()->Append(command->CreateParameter(L"Output", db::adInteger, db::adParamOutput, 4));
    command->Execute(nullptr, db::adExecuteNoRecords);
    id = command->Parameters()->Item(L"Output")->Value();
  } else if (key.vt == VT_DISPATCH) {
    if (!key.pdispVal) return;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = key.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                      &value, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
      Variant v = Variant::attach(value);
      resolve(v, id);
      return;
    }
    ComPtr<QVE::IObject> engine;
    if (key.pdispVal->QueryInterface(iid_of<QVE::IObject>(), engine.put_void()) != S_OK)
      com::throw_error(E_NOINTERFACE);
    ComPtr<IUnknown> object;
    com::throw_if_failed(engine->GetObjectUnknown(object.put()));
    resolve(Variant(object.get()), id);
    return;
  } else if (key.vt == VT_UNKNOWN) {
    ComPtr<IPtxData> plain;
    if (key.punkVal) key.punkVal->QueryInterface(iid_of<IPtxData>(), plain.put_void());
    if (!plain) com::throw_error(E_NOINTERFACE, L"The key is no business object.");
    com::throw_if_failed(plain->GetId(&id));
  }
  if (!id.is_empty_or_null()) return;
  if (!table_.empty() && !key_.empty()) {
    if (!is_integer(key.vt)) return;
    LONG value = key.to_long();
    ComPtr<db::Command> command = db::Command::Create();
    command->ActiveConnection(connection_);
    command->CommandTimeout(connection_->CommandTimeout());
    // The table and column are the class's own names; the id is an integer.
    command->CommandText(L"SELECT ? = count( *) FROM " + table_ + L" WHERE " + key_ + L" = " +
                         std::to_wstring(value) + L" ");
    command->Parameters()->Append(command->CreateParameter(L"Output", db::adInteger, db::adParamOutput, 4));
    command->Execute(nullptr, db::adExecuteNoRecords);
    Variant count = command->Parameters()->Item(L"Output")->Value();
    if (!count.is_empty_or_null() && count.to_long() >= 1) id = Variant(value);
    return;
  }
  if (table_.empty() && is_integer(key.vt)) id = Variant(key.to_long());
}

ComPtr<QVE::IObject> CreateChild(QVE::IObject* owner, REFCLSID clsid) {
  ComPtr<QVE::IObject> child;
  com::throw_if_failed(
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<QVE::IObject>(), child.put_void()));
  if (!child) com::throw_error(E_POINTER);
  com::throw_if_failed(child->SetOwner(owner));
  return child;
}

}  // namespace qva
