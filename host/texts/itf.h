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
  // 19: the date the text is for (a bill's issue date)
  virtual HRESULT SetDate(DATE day) = 0;
  // 20: the period the text is for
  virtual HRESULT SetPeriod(DATE from, DATE to) = 0;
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

// Fills a given text for the object the component was given, as slot 4 fills
// the dictionary's text; the preview stand-in reaches the text component
// through it.
struct IHostTextFiller : IUnknown {
  virtual HRESULT FillText(BSTR pattern, BSTR* text) = 0;

 protected:
  ~IHostTextFiller() = default;
};
PAVENTO_IID(IHostTextFiller, "{3B0D6C52-7E41-4F0A-9C1D-5A8E2B7F4C13}");

// The host's text preview: shows a text filled by a text component.
inline constexpr CLSID CLSID_HostTextPreview = make_guid("{6AF23F7D-3B4E-4730-939C-CFE4F93D5B05}");

struct IHostTextPreview : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  // 4: the text filled by the text component, shown over the window
  virtual HRESULT Preview(HWND owner, IUnknown* instance, IUnknown* texts, BSTR text) = 0;

 protected:
  ~IHostTextPreview() = default;
};
PAVENTO_IID(IHostTextPreview, "{CC3EA02F-A932-4346-B9DF-E0C8F1E5EFC6}");
