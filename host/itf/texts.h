// The host's text component as the modules call it: it fills a document
// text of the dictionary (sl_PavTrescDok) for a printed object and hands the
// print object the text.
#pragma once

#include "host/itf/itf.h"
#include "platform/com/slots.h"

inline constexpr CLSID CLSID_HostTextComponent = make_guid("{FBC6AD10-F8D7-451B-A03C-053B17D2EFC7}");

struct IHostTextComponent : IUnknown {
  // 3: the employee the text names
  virtual HRESULT SetEmployeeId(LONG employee) = 0;
  // 4: the text filled for the object (a new BSTR); E_FAIL without a text id
  // or object
  virtual HRESULT GetFilledText(BSTR* text) = 0;
  PAVENTO_RESERVED_SLOTS(5, 14)
  // 15: the printed object (its IPtxItem)
  virtual HRESULT SetItem(IUnknown* item) = 0;
  PAVENTO_RESERVED_SLOTS(16, 16)
  // 17: the text (td_Id)
  virtual HRESULT SetTextId(LONG text) = 0;
  PAVENTO_RESERVED_SLOTS(18, 18)
  // 19: the date the text is for (a bill's issue date)
  virtual HRESULT SetDate(DATE day) = 0;
  // 20: the period the text is for
  virtual HRESULT SetPeriod(DATE from, DATE to) = 0;
  PAVENTO_RESERVED_SLOTS(21, 50)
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
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the text filled by the text component, shown over the window
  virtual HRESULT Preview(HWND owner, IUnknown* instance, IUnknown* texts, BSTR text) = 0;

 protected:
  ~IHostTextPreview() = default;
};
PAVENTO_IID(IHostTextPreview, "{CC3EA02F-A932-4346-B9DF-E0C8F1E5EFC6}");
