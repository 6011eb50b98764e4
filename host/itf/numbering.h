// The host's document-numbering component as the modules call it, and the
// numbering data a document gives it. A module creates the component by its
// class id (CoCreateInstance, OleRun) each time it needs a number or a name
// and queries IPtxNumbering; the document (a payroll list, a bill, a record
// of a custom tab) is handed over as its IUnknown and is asked, while the
// text is built, for IDaneNumeracjiPQV and, to write a column, IPtxDataSet.
#pragma once

#include "host/itf/itf.h"

inline constexpr CLSID CLSID_PtxNumbering = make_guid("{2D807F5F-93BC-42D5-B2F8-E3A63732956E}");

// A value kind the document does not give; the component passes it back.
constexpr HRESULT NUM_E_NOVALUE = PAVENTO_HR(0x80041246);
// The text built is longer than the column takes.
constexpr HRESULT NUM_E_TOOLONG = PAVENTO_HR(0x800412BC);

// What a document gives the numbering component.
struct IDaneNumeracjiPQV : IUnknown {
  // 3: the value of a kind: 2 and 3 the document's month or date (VT_DATE),
  // 7 a text of the document's template, 5 a text of its contract;
  // NUM_E_NOVALUE for a kind the document does not give; E_INVALIDARG for
  // a null value.
  virtual HRESULT GetNumberingValue(LONG kind, VARIANT* value) = 0;

 protected:
  ~IDaneNumeracjiPQV() = default;
};
PAVENTO_IID(IDaneNumeracjiPQV, "{0EC3D0E7-2955-4156-9ABE-04AB19DDC644}");

// The numbering component. A format is a row of host_FormatNumeracji: its
// pattern is filled from the document's numbering data and the format's
// counter, one counter per format and month (the month of value kind 2; one
// counter for all months when the pattern names no date). provider is the
// document's host data provider (its connection keeps the counters).
struct IPtxNumbering : IUnknown {
  // 3: the format's text for the document with the counter's next number,
  // which is taken (the counter moves on).
  virtual HRESULT TakeNumber(IUnknown* provider, IUnknown* document, LONG format, BSTR* text) = 0;
  // 4: the text the format would give the document now; nothing is taken.
  virtual HRESULT PreviewNumber(IUnknown* provider, IUnknown* document, LONG format, BSTR* text) = 0;
  // 5: builds the format's text for the document and writes it into the
  // column of the document's data set 0; the number is taken when slot 6
  // last said so. NUM_E_TOOLONG when the text is longer than maxLength
  // (0: no limit); nothing is written on a failure. flags: 0.
  virtual HRESULT AssignNumber(IUnknown* provider, IUnknown* document, BSTR column, LONG format, LONG maxLength,
                               LONG flags) = 0;
  // 6: whether the following slot 5 takes the counter's number (non-zero)
  // or only shows it (0); 0 at first.
  virtual HRESULT SetTakesNumber(LONG takes) = 0;

 protected:
  ~IPtxNumbering() = default;
};
PAVENTO_IID(IPtxNumbering, "{62F2B7D3-FDF8-4CC8-9531-84B57938CBD6}");
