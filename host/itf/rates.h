// The statutory rates service: dated values of every rate, by its Polish
// display name.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/project_iids.h"
#include "platform/com/slots.h"

inline constexpr CLSID CLSID_StatutoryRates = make_guid("{E063E481-44A7-4E68-AE92-7AE0E8648AB3}");

// The rates interface. A reading puts the name (6), then asks the value at
// a date (23); the editor is shown through the service's IPtxView.
struct IStatutoryRates : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the company database connection; first call.
  virtual HRESULT PutConnection(IUnknown* connection) = 0;
  PAVENTO_RESERVED_SLOTS(5, 5)
  // 6: the rate's display name; later calls refer to that rate.
  virtual HRESULT PutName(BSTR name) = 0;
  PAVENTO_RESERVED_SLOTS(7, 7)
  // 8: the caption shown by the editor.
  virtual HRESULT PutCaption(BSTR caption) = 0;
  PAVENTO_RESERVED_SLOTS(9, 9)
  // 10: a yes/no flag.
  virtual HRESULT PutFlag(BYTE flag) = 0;
  PAVENTO_RESERVED_SLOTS(11, 11)
  // 12: the unit ("zł", "%", a label or empty).
  virtual HRESULT PutUnit(BSTR unit) = 0;
  PAVENTO_RESERVED_SLOTS(13, 13)
  // 14: the value type: 0 amount or percent (VT_CY), 1 yes/no (VT_BOOL),
  // 2 integer or choice (VT_I4), 4 text (VT_BSTR).
  virtual HRESULT PutValueType(LONG type) = 0;
  PAVENTO_RESERVED_SLOTS(15, 15)
  // 16: the choice list: a BSTR of lines "value TAB text LF", or empty.
  virtual HRESULT PutChoiceList(VARIANT list) = 0;
  PAVENTO_RESERVED_SLOTS(17, 20)
  // 21: stores the changes made through the editor or the value lists (1).
  virtual HRESULT Commit(LONG flag) = 0;
  PAVENTO_RESERVED_SLOTS(22, 22)
  // 23: the rate's value valid on the date, in the value type's VARIANT type.
  virtual HRESULT GetValueAt(DATE date, LONG unused, VARIANT* value) = 0;
  PAVENTO_RESERVED_SLOTS(24, 24)
  // 25: an object holding the rate's dated values.
  virtual HRESULT GetValueList(IUnknown** list) = 0;
  // 26: replaces the rate's dated values.
  virtual HRESULT PutValueList(IUnknown* list) = 0;
  PAVENTO_RESERVED_SLOTS(27, 27)
  // 28: the number of decimals shown.
  virtual HRESULT PutDecimals(LONG decimals) = 0;
  PAVENTO_RESERVED_SLOTS(29, 29)
  // 30: the period flag (an extra integer).
  virtual HRESULT PutPeriodFlag(LONG flag) = 0;
 protected:
  ~IStatutoryRates() = default;
};
PAVENTO_IID(IStatutoryRates, "{62301FEE-DC94-475F-8F32-FC0A844128A3}");
inline constexpr IID IID_IStatutoryRates = iid_of<IStatutoryRates>();

// The dated values of one rate, as slots 25 and 26 of the rates interface
// hand them out and take them; also an automation object. Values are kept in
// date order, one per day; each has the VARIANT type of the rate's value type.
struct IRateValueList : IDispatch {
  // 7: the number of values.
  virtual HRESULT GetCount(LONG* count) = 0;
  // 8: the value at an index (0 first, the earliest): its first day and value.
  virtual HRESULT GetItem(LONG index, DATE* from, VARIANT* value) = 0;
  // 9: adds a value from a day on, or replaces the value of that day.
  // DISP_E_TYPEMISMATCH for a value of another type than the list's.
  virtual HRESULT Add(DATE from, VARIANT value) = 0;
  // 10: removes the value at an index.
  virtual HRESULT Remove(LONG index) = 0;
  // 11: removes every value.
  virtual HRESULT Clear() = 0;
  // 12: the value type (0, 1, 2 or 4) of the list.
  virtual HRESULT GetValueType(LONG* type) = 0;
 protected:
  ~IRateValueList() = default;
};
inline constexpr IID IID_IRateValueList = iid_of<IRateValueList>();
