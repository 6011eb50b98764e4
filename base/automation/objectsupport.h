// IQVAObjectSupport over a CComPtxObject: the members an automation face
// asks of its business object, answered from the object's public members.
//
// A business class that has an automation face derives from
// CQVASupported<Base> in place of Base (CComPtxObject or a class derived
// from it); the object then answers IQVAObjectSupport through its
// QueryInterface:
//
//   class CCoFoo : public qva::CQVASupported<CComPtxObject> { ... };
//
// An object with a window of its own that scripts may reach overrides
// GetAutomationWindow and GetAutomationTabHandler.
#pragma once

#include <type_traits>

#include "base/automation/support.h"
#include "base/object/object.h"

namespace qva {

// The support as a part of the object: counted on the object, its
// QueryInterface is the object's.
class CQVAObjectSupport final : public IQVAObjectSupport {
 public:
  // Where the object's open window and its tab handler come from.
  struct WindowSource {
    virtual HWND GetAutomationWindow() = 0;
    virtual com::ComPtr<IUnknown> GetAutomationTabHandler() = 0;

   protected:
    ~WindowSource() = default;
  };

  explicit CQVAObjectSupport(CComPtxObject& object, WindowSource* window = nullptr) : o_(object), window_(window) {}
  CQVAObjectSupport(const CQVAObjectSupport&) = delete;
  CQVAObjectSupport& operator=(const CQVAObjectSupport&) = delete;

  // Answers IQVAObjectSupport (a reference for the caller), else E_NOINTERFACE.
  HRESULT Query(REFIID riid, void** ppv);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return o_.QueryInterface(riid, ppv); }
  ULONG AddRef() override { return o_.AddRef(); }
  ULONG Release() override { return o_.Release(); }

  HRESULT CheckProductRight() override;
  HRESULT SetAutomationCall(BOOL on) override;
  HRESULT GetLockHolderText(BSTR* text) override;
  HRESULT GetOwnTransaction(LONG* on) override;
  HRESULT GetEditOperation(LONG* operation) override;
  HRESULT StoreFlag() override;
  HRESULT GetTag(BSTR* text) override;
  HRESULT PutTag(BSTR text) override;
  HRESULT GetTagValue(VARIANT* value) override;
  HRESULT PutTagValue(const VARIANT* value) override;
  HRESULT GetDataProvider(IUnknown** provider) override;
  HRESULT GetSetting(LONG kind, BSTR name, VARIANT* value) override;
  HRESULT SetSetting(LONG kind, BSTR name, VARIANT value) override;
  HRESULT AttachObject(IDispatch* object) override;
  HRESULT GetTabHandler(IUnknown** handler) override;
  HRESULT IsFieldLocked(BSTR column, LONG* flags, LONG* locked) override;
  HRESULT GetFlagName(BSTR* name) override;
  HRESULT SetFlagByName(BSTR name) override;
  HRESULT GetFlagComment(BSTR* comment) override;
  HRESULT SetFlagComment(BSTR comment) override;
  HRESULT GetWindow(HWND* window) override;
  HRESULT GetOwnId(LONG* id) override;
  HRESULT ClearExtensionHandlers() override;

 private:
  CComPtxObject& o_;
  WindowSource* window_;
};

template <class Base>
class CQVASupported : public Base, private CQVAObjectSupport::WindowSource {
  static_assert(std::is_base_of_v<CComPtxObject, Base>);

 public:
  using Base::Base;

  // The object's window while it is open and visible (null: none), and the
  // tab handler (IQVATabHandler) of that window.
  HWND GetAutomationWindow() override { return nullptr; }
  com::ComPtr<IUnknown> GetAutomationTabHandler() override { return {}; }

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
    HRESULT hr = support_.Query(riid, ppv);
    return hr == E_NOINTERFACE ? Base::QueryExtraInterface(riid, ppv) : hr;
  }

 private:
  CQVAObjectSupport support_{*this, this};
};

}  // namespace qva
