// The data the host's accounting module books from a payroll list (or a
// bill): the list's month, payment date, amount and category. The list
// answers for any list id; dataFactory gives the connection.
#pragma once

#include "platform/com/com.h"

struct ILP_DaneKastela : IUnknown {
  // 3: the gross to book; `reserved` is not written.
  virtual HRESULT GetBookingGross(IUnknown* dataFactory, LONG listId, DATE* month, DATE* paymentDate, CY* amount,
                                  VARIANT* categoryId, void* reserved) = 0;
  // 4: the employer's contributions to book, with the contributions' date.
  virtual HRESULT GetBookingEmployerZus(IUnknown* dataFactory, LONG listId, DATE* month, DATE* paymentDate,
                                        DATE* zusDate, CY* amount, VARIANT* categoryId, void* reserved) = 0;
  // 5: the tax advances to book (not given: E_NOTIMPL).
  virtual HRESULT GetBookingTaxAdvances(IUnknown* dataFactory, LONG listId, void* a3, void* a4, void* a5, void* a6,
                                        void* a7, void* a8) = 0;

 protected:
  ~ILP_DaneKastela() = default;
};
PAVENTO_IID(ILP_DaneKastela, "{0DB402C0-9986-4092-9216-00A8561821E7}");
