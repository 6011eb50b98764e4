// What the automation model asks of a business object or list service beyond
// the host interfaces (IPtxItem, IPtxItemView, IPtxData, IPtxDataSet,
// IErpService): the members of the object that an automation face reads or
// sets. The object answers these interfaces through QueryInterface; an
// object without them gets the defaults told below.
#pragma once

#include "host/itf/constants.h"
#include "platform/com/unknown.h"

struct IQVAObjectSupport : IUnknown {
  // 3: the user's product right for the object's class: S_OK, or the refusal.
  virtual HRESULT CheckProductRight() = 0;
  // 4: the automation-call mark, set around an automation request to edit.
  virtual HRESULT SetAutomationCall(BOOL on) = 0;
  // 5: the text of the lock holder, for the message of 0x80040F19.
  virtual HRESULT GetLockHolderText(BSTR* text) = 0;
  // 6: the own-transaction option (1 on, 0 off), as IPtxItem slot 16 set it.
  virtual HRESULT GetOwnTransaction(LONG* on) = 0;
  // 7: the host operation of the object's edit action (0: not checked).
  virtual HRESULT GetEditOperation(LONG* operation) = 0;
  // 8: stores the pending flag change; S_OK when none is pending.
  virtual HRESULT StoreFlag() = 0;
  // 9-12: the automation text and value, kept for scripts.
  virtual HRESULT GetTag(BSTR* text) = 0;
  virtual HRESULT PutTag(BSTR text) = 0;
  virtual HRESULT GetTagValue(VARIANT* value) = 0;
  virtual HRESULT PutTagValue(const VARIANT* value) = 0;
  // 13: the data provider given at New or Load; null before.
  virtual HRESULT GetDataProvider(IUnknown** provider) = 0;
  // 14, 15: a per-object setting (kind, name); 0x800411EC when there is
  // none, E_NOTIMPL for an object without settings.
  virtual HRESULT GetSetting(LONG kind, BSTR name, VARIANT* value) = 0;
  virtual HRESULT SetSetting(LONG kind, BSTR name, VARIANT value) = 0;
  // 16: hands an object (or null) to the business object; E_NOTIMPL unless
  // the class takes one.
  virtual HRESULT AttachObject(IDispatch* object) = 0;
  // 17: the tab-page handler (IQVATabHandler), null when none.
  virtual HRESULT GetTabHandler(IUnknown** handler) = 0;
  // 18: whether the column may not be written (non-zero), with the column's
  // flags; E_UNEXPECTED for a column the object does not describe.
  virtual HRESULT IsFieldLocked(BSTR column, LONG* flags, LONG* locked) = 0;
  // 19-22: the user flag.
  virtual HRESULT GetFlagName(BSTR* name) = 0;
  virtual HRESULT SetFlagByName(BSTR name) = 0;
  virtual HRESULT GetFlagComment(BSTR* comment) = 0;
  virtual HRESULT SetFlagComment(BSTR comment) = 0;
  // 23: the object's own window when it exists and is visible, else null.
  virtual HRESULT GetWindow(HWND* window) = 0;
  // 24: the object's own id (below 1 when it has none).
  virtual HRESULT GetOwnId(LONG* id) = 0;
  // 25: clears the handlers of the user-extension events.
  virtual HRESULT ClearExtensionHandlers() = 0;
 protected:
  ~IQVAObjectSupport() = default;
};
PAVENTO_IID(IQVAObjectSupport, "{5C2E7D1A-93F4-4B8E-A6D2-0F1B7C3E9A41}");

// The tab-page handler that QVA::Zakladki forwards to.
struct IQVATabHandler : IUnknown {
  virtual HRESULT Operation1(VARIANT a, VARIANT b, VARIANT c, VARIANT d, VARIANT e, VARIANT f) = 0;
  virtual HRESULT Operation2(VARIANT a, VARIANT b, VARIANT c, VARIANT d, VARIANT e) = 0;
  virtual HRESULT Operation3(VARIANT a) = 0;
  virtual HRESULT Operation4(VARIANT a) = 0;
  virtual HRESULT Operation5(VARIANT a) = 0;
  virtual HRESULT Operation6(VARIANT a) = 0;
 protected:
  ~IQVATabHandler() = default;
};
PAVENTO_IID(IQVATabHandler, "{8E4F2B6C-1D7A-4C39-B5E0-6A9D3F2C8B17}");

// What a module asks of its list service beyond IErpService and IPtxRefresh.
struct IQVAListSupport : IUnknown {
  // 3: the grid helper's answer: operation 1 the grid object (value unused),
  // operation 2 the automation object for the value.
  virtual HRESULT GetGridObject(LONG operation, VARIANT value, IDispatch** out) = 0;
  // 4: runs a host operation of the module's window by its id.
  virtual HRESULT RunModuleOperation(LONG operation) = 0;
  // 5: the list window, null when none is open.
  virtual HRESULT GetWindow(HWND* window) = 0;
 protected:
  ~IQVAListSupport() = default;
};
PAVENTO_IID(IQVAListSupport, "{2B9D6E14-7C3A-4F58-9E21-D4A6B08F3C75}");
