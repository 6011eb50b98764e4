// The interfaces of a selection list.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/wnd.h"
#include "platform/com/slots.h"

// The chosen rows of a list.
struct IPtxList : IUnknown {
  // 3: the result recordset: column 0 the chosen id, column 1 its name.
  virtual HRESULT GetResult(IUnknown** recordset) = 0;
 protected:
  ~IPtxList() = default;
};
PAVENTO_IID(IPtxList, "{5A164ED1-4567-44AD-8860-F1A0C4F3ACE4}");
inline constexpr IID IID_IPtxList = iid_of<IPtxList>();

// A selection list.
struct IPtxLookup : IPtxList {
  PAVENTO_RESERVED_SLOTS(4, 4)
  // 5: initialises the list with the host instance or data factory and a
  // parameter; E_INVALIDARG without an instance.
  virtual HRESULT Init(IUnknown* instance, VARIANT parameter) = 0;
  PAVENTO_RESERVED_SLOTS(6, 6)
  // 7: an outside SQL condition added to the list's own query.
  virtual HRESULT SetFilter(BSTR condition) = 0;
 protected:
  ~IPtxLookup() = default;
};
PAVENTO_IID(IPtxLookup, "{59ACC534-D84E-4F4A-95F9-02A67673A970}");
inline constexpr IID IID_IPtxLookup = iid_of<IPtxLookup>();

// A window shown modally: a selection list, or the rates service's editor.
struct IPtxView : IPtxWnd {
  // 5: shows the window over the owner window object (or none): S_OK when
  // the user chose, S_FALSE otherwise.
  virtual HRESULT ShowModal(IUnknown* owner, IUnknown* instance) = 0;
 protected:
  ~IPtxView() = default;
};
PAVENTO_IID(IPtxView, "{0DFE86B8-E79B-4928-B766-955032A00450}");
inline constexpr IID IID_IPtxView = iid_of<IPtxView>();
PAVENTO_INTERFACE_PARENT(IPtxView, IPtxWnd);

// The owner of a selection list that takes each choice as it is made.
struct IPtxLookupCallback : IUnknown {
  // 3: a choice: a recordset positioned on the chosen row; E_INVALIDARG for
  // null, E_POINTER when it is no recordset.
  virtual HRESULT OnSelected(IUnknown* row) = 0;
 protected:
  ~IPtxLookupCallback() = default;
};
PAVENTO_IID(IPtxLookupCallback, "{BD66CD64-B09C-4155-AE04-D33424398EA1}");
inline constexpr IID IID_IPtxLookupCallback = iid_of<IPtxLookupCallback>();

// A host search class behind a selection edit: a search over one kind of
// record, prepared by the edit's two set-up calls.
struct IPtxSenseSearch : IUnknown {
  // 3: the data factory (or host instance) to read through, the kind of
  // search, a filter value and a search context (may be null).
  virtual HRESULT Init(IUnknown* factory, LONG kind, VARIANT filter, IUnknown* context) = 0;
  // 4: the class ids and values of the edit's list, add and edit buttons,
  // in the order the edit is given them.
  virtual HRESULT SetClassIds(REFCLSID c1, REFCLSID c2, VARIANT v3, REFCLSID c4, VARIANT v5, REFCLSID c6,
                              REFCLSID c7) = 0;
  // 5: the records whose text holds the typed text (case-insensitively), in
  // text order, at most max: a recordset of the id (column 0) and the text
  // (column 1). E_UNEXPECTED before Init.
  virtual HRESULT Search(BSTR typed, LONG max, IUnknown** recordset) = 0;
  // 6: the text of a record; S_FALSE (and an empty text) when there is none.
  virtual HRESULT TextOf(LONG id, BSTR* text) = 0;
 protected:
  ~IPtxSenseSearch() = default;
};
PAVENTO_IID(IPtxSenseSearch, "{917011B8-17F7-4760-93D1-83E3D30B9898}");
inline constexpr IID IID_IPtxSenseSearch = iid_of<IPtxSenseSearch>();
