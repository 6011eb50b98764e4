// The host's financial year and lock date, which the date-period filters
// kinds 2 ("niezablokowany") and 1024 ("bieżący rok obrotowy") read from the
// running host instance.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/types.h"

// The host's financial year: slot 6 (with 0 and 0) the end of the locked
// period as a date VARIANT; slot 10 the first and last day of the current
// financial year.
struct IHostFinancialYear : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot4Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot5Reserved() { return E_NOTIMPL; }
  virtual HRESULT GetLockedPeriodEnd(LONG a, LONG b, VARIANT* end) = 0;
  virtual HRESULT Slot7Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot8Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot9Reserved() { return E_NOTIMPL; }
  virtual HRESULT GetFinancialYear(DATE* first, DATE* last) = 0;

 protected:
  ~IHostFinancialYear() = default;
};
PAVENTO_IID(IHostFinancialYear, "{D92C144A-CCFC-44F6-84ED-A6705DDAAF88}");

// The host's lock date: slot 5, empty or NULL when there is none.
struct IHostLockDate : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot4Reserved() { return E_NOTIMPL; }
  virtual HRESULT GetLockDate(VARIANT* date) = 0;

 protected:
  ~IHostLockDate() = default;
};
PAVENTO_IID(IHostLockDate, "{B7F7EEAD-A12F-4736-91DF-6D5485C896B8}");

