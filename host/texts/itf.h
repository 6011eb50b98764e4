// The host's text component as the modules call it: it fills a document
// text of the dictionary (sl_PavTrescDok) for a printed object and hands the
// print object the text.
#pragma once

#include "host/itf/itf.h"

inline constexpr CLSID CLSID_HostTextComponent = make_guid("{FBC6AD10-F8D7-451B-A03C-053B17D2EFC7}");

struct IHostTextComponent : IUnknown {
  // 3: the employee the text names
  virtual HRESULT SetEmployeeId(LONG employee) = 0;
  // 4: the text filled for the object (a new BSTR); E_FAIL without a text id
  // or object
  virtual HRESULT GetFilledText(BSTR* text) = 0;
  virtual HRESULT Slot5Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot6Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot7Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot8Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot9Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot10Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot11Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot12Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot13Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot14Reserved() { return E_NOTIMPL; }
  // 15: the printed object (its IPtxItem)
  virtual HRESULT SetItem(IUnknown* item) = 0;
  virtual HRESULT Slot16Reserved() { return E_NOTIMPL; }
  // 17: the text (td_Id)
  virtual HRESULT SetTextId(LONG text) = 0;
  virtual HRESULT Slot18Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot19Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot20Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot21Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot22Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot23Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot24Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot25Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot26Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot27Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot28Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot29Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot30Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot31Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot32Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot33Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot34Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot35Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot36Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot37Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot38Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot39Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot40Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot41Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot42Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot43Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot44Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot45Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot46Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot47Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot48Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot49Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot50Reserved() { return E_NOTIMPL; }
  // 51: whether the component may show windows and messages
  virtual HRESULT SetShowUI(VARIANT_BOOL show) = 0;

 protected:
  ~IHostTextComponent() = default;
};
PAVENTO_IID(IHostTextComponent, "{967F029A-4DB6-4675-93FC-C789E87EEF60}");
