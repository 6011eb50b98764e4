#include "base/automation/objectsupport.h"

#include "platform/com/error.h"

namespace qva {

namespace {

HRESULT copy_text(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

template <class T>
HRESULT null_out(T** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

}  // namespace

HRESULT CQVAObjectSupport::Query(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != iid_of<IQVAObjectSupport>()) return E_NOINTERFACE;
  *ppv = static_cast<IQVAObjectSupport*>(this);
  AddRef();
  return S_OK;
}

HRESULT CQVAObjectSupport::CheckProductRight() {
  return com::guard([&] { return o_.CheckProductRight(); });
}

HRESULT CQVAObjectSupport::SetAutomationCall(BOOL on) {
  o_.m_bAutomationCall = on != FALSE;
  return S_OK;
}

HRESULT CQVAObjectSupport::GetLockHolderText(BSTR* text) { return copy_text(o_.GetLockHolderText(), text); }

HRESULT CQVAObjectSupport::GetOwnTransaction(LONG* on) {
  if (!on) return E_POINTER;
  *on = o_.OwnTransaction() ? 1 : 0;
  return S_OK;
}

HRESULT CQVAObjectSupport::GetEditOperation(LONG* operation) {
  if (!operation) return E_POINTER;
  *operation = o_.RightsChecking() ? o_.GetOperationRightId(kActionEdit) : 0;
  return S_OK;
}

HRESULT CQVAObjectSupport::StoreFlag() { return o_.StoreFlag(); }

HRESULT CQVAObjectSupport::GetTag(BSTR* text) { return copy_text(o_.m_strAutomationText, text); }

HRESULT CQVAObjectSupport::PutTag(BSTR text) {
  return com::guard([&] {
    o_.m_strAutomationText = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    return S_OK;
  });
}

HRESULT CQVAObjectSupport::GetTagValue(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return VariantCopy(value, &o_.m_vAutomationValue);
}

HRESULT CQVAObjectSupport::PutTagValue(const VARIANT* value) {
  if (!value) return E_POINTER;
  return VariantCopy(&o_.m_vAutomationValue, value);
}

HRESULT CQVAObjectSupport::GetDataProvider(IUnknown** provider) {
  HRESULT hr = null_out(provider);
  if (FAILED(hr)) return hr;
  *provider = o_.GetProviderUnknown().detach();
  return S_OK;
}

HRESULT CQVAObjectSupport::GetSetting(LONG kind, BSTR name, VARIANT* value) {
  return com::guard([&] { return o_.GetObjectSetting(kind, name, value); });
}

HRESULT CQVAObjectSupport::SetSetting(LONG kind, BSTR name, VARIANT value) {
  return com::guard([&] { return o_.PutObjectSetting(kind, name, value); });
}

HRESULT CQVAObjectSupport::AttachObject(IDispatch* object) {
  return com::guard([&] { return o_.PrintWith(object); });
}

HRESULT CQVAObjectSupport::GetTabHandler(IUnknown** handler) {
  HRESULT hr = null_out(handler);
  if (FAILED(hr) || !window_) return hr;
  return com::guard([&] {
    *handler = window_->GetAutomationTabHandler().detach();
    return S_OK;
  });
}

HRESULT CQVAObjectSupport::GetWindow(HWND* window) {
  HRESULT hr = null_out(window);
  if (FAILED(hr) || !window_) return hr;
  return com::guard([&] {
    *window = window_->GetAutomationWindow();
    return S_OK;
  });
}

HRESULT CQVAObjectSupport::IsFieldLocked(BSTR column, LONG* flags, LONG* locked) {
  if (!flags || !locked) return E_POINTER;
  *flags = 0;
  *locked = 0;
  return com::guard([&] {
    std::wstring name = column ? std::wstring(column, SysStringLen(column)) : std::wstring();
    *locked = o_.IsFieldLocked(name.c_str(), flags);
    return S_OK;
  });
}

HRESULT CQVAObjectSupport::GetFlagName(BSTR* name) { return o_.GetFlagName(name); }
HRESULT CQVAObjectSupport::SetFlagByName(BSTR name) { return o_.SetFlagByName(name); }
HRESULT CQVAObjectSupport::GetFlagComment(BSTR* comment) { return o_.GetFlagComment(comment); }
HRESULT CQVAObjectSupport::SetFlagComment(BSTR comment) { return o_.SetFlagComment(comment); }

HRESULT CQVAObjectSupport::GetOwnId(LONG* id) {
  if (!id) return E_POINTER;
  *id = o_.GetObjectIdLong();
  return S_OK;
}

HRESULT CQVAObjectSupport::ClearExtensionHandlers() { return S_OK; }

}  // namespace qva
