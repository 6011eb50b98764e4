// What the host's reporting and accounting side reads of a payroll list:
// its sums and employees (IListaPlacKwota) and the figures it books a list
// with (ILP_DaneKastela). Both payroll modules' lists answer them.
//
// Recordsets are handed out as detached, read-only snapshots (db::Recordset)
// through an IUnknown pointer that holds one reference for the caller; they
// stay valid after the list object is released.
#pragma once

#include "platform/com/com.h"

struct IListaPlacKwota : IUnknown {
  // The list sums: one row for the whole list, or one per employee when
  // vbGrupuj is true. A null result pointer gives E_POINTER.
  virtual HRESULT PodajWartosc(VARIANT_BOOL vbGrupuj, IUnknown** ppRsWynik) = 0;
  // The employees with a payout on the list (column PRAC); the list must be
  // loaded or in edit (else E_FAIL).
  virtual HRESULT get_Pracownicy(IUnknown** pprsPrac) = 0;

 protected:
  ~IListaPlacKwota() = default;
};
PAVENTO_IID(IListaPlacKwota, "{B33A07AB-D79C-4493-BFD1-D828979B4E1C}");

// The booking figures of the list lId read through the data factory pDF:
// its month, category (VT_I4 or VT_NULL), payment date and amount, and for
// the contributions and tax advances their transfer date. Every output
// must be given (else E_INVALIDARG before anything is read); an unusable
// factory gives E_POINTER; a list without payouts (or no such list)
// DISP_E_TYPEMISMATCH with no output written. The last argument is the
// host's and is neither read nor written.
struct ILP_DaneKastela : IUnknown {
  virtual HRESULT GetBookingGross(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty, CY* pcyKwota,
                                  VARIANT* pvKategoria, void* pReserved) = 0;
  virtual HRESULT GetBookingEmployerZus(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty,
                                        DATE* pdtDataSkladek, CY* pcyKwota, VARIANT* pvKategoria,
                                        void* pReserved) = 0;
  virtual HRESULT GetBookingTaxAdvances(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty,
                                        DATE* pdtDataZaliczek, CY* pcyKwota, VARIANT* pvKategoria,
                                        void* pReserved) = 0;

 protected:
  ~ILP_DaneKastela() = default;
};
PAVENTO_IID(ILP_DaneKastela, "{0DB402C0-9986-4092-9216-00A8561821E7}");
