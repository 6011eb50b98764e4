// The civil-law bill's class id, the interfaces it offers the host and the
// codes it answers.
#pragma once

#include "host/itf/itf.h"

namespace payroll::bills {

inline constexpr CLSID CLSID_CoRachunekDoUmowyCPPQV = make_guid("{D6E62B9C-E17E-4B02-823F-E2A5D731C62F}");

// Refusals of the bill: approving an approved bill, cancelling the approval
// of one that is not approved or of a posted one; deleting an approved, a
// posted or (without host operation 1027) a handed-over bill.
constexpr HRESULT RU_E_APPROVED = PAVENTO_HR(0x8004141D);
constexpr HRESULT RU_E_NOTAPPROVED = PAVENTO_HR(0x8004141E);
constexpr HRESULT RU_E_POSTEDCANCEL = PAVENTO_HR(0x80041424);
constexpr HRESULT RU_E_APPROVEDDELETE = PAVENTO_HR(0x8004141F);
constexpr HRESULT RU_E_POSTEDDELETE = PAVENTO_HR(0x800412F4);
constexpr HRESULT RU_E_HANDEDDELETE = PAVENTO_HR(0x80041337);
// Validation: the flat-rate limit refused; the number missing, not unique.
constexpr HRESULT RU_E_FLATRATELIMIT = PAVENTO_HR(0x8004145F);
constexpr HRESULT RU_E_NONUMBER = PAVENTO_HR(0x8004128D);
constexpr HRESULT RU_E_NUMBERNOTUNIQUE = PAVENTO_HR(0x8004128C);
// The numbering component found no unique number.
constexpr HRESULT RU_E_NUMBERINGUNIQUE = PAVENTO_HR(0x800412BB);
// The hand-over status: no row in a state it may leave; not readable.
constexpr HRESULT RU_E_STATUSNOTCHANGED = PAVENTO_HR(0x80040FF6);
constexpr HRESULT RU_E_STATUSNOTREAD = PAVENTO_HR(0x80040FF7);
// The user cancelled the creation.
constexpr HRESULT RU_E_CREATIONCANCELLED = PAVENTO_HR(0x80041488);

// Document kinds of the bill's accounting parts: the bill, its
// contributions, its tax advance.
constexpr LONG kDocBill = 104;
constexpr LONG kDocBillContributions = 112;
constexpr LONG kDocBillAdvance = 547;

// Marker bits of ru_BylKWPrzelewWydruk.
constexpr LONG kMarkCashDocument = 1;
constexpr LONG kMarkBankOperation = 2;
constexpr LONG kMarkTransferPrinted = 4;

}  // namespace payroll::bills

struct IRachunekDoUmowyCPPQV : IUnknown {
  // 3: ru_KwotaRachunku + ru_Akord + ru_Prowizja
  virtual HRESULT get_BruttoUmowa(CY* pcyKwota) = 0;
  // 4: the four taxable benefits
  virtual HRESULT get_BruttoZUS(CY* pcyKwota) = 0;
  // 5: ru_IdTresciRachunku; S_FALSE (untouched) when it is NULL
  virtual HRESULT get_TrescRachunku(LONG* plIdTresciRachunku) = 0;
  // 6: whether printing shows messages
  virtual HRESULT put_PokazUIDrukowania(VARIANT_BOOL show) = 0;
  // 7: appends a line to the pending comment
  virtual HRESULT DopiszKomentarz(BSTR bstrKomentarz) = 0;
  // 8, 9: the bill amount; the put recalculates
  virtual HRESULT get_KwotaRachunku(CY* pcyKwota) = 0;
  virtual HRESULT put_KwotaRachunku(CY cyKwota) = 0;
  // 10: ru_IdUmowy
  virtual HRESULT get_IdUmowy(LONG* plIdUmowy) = 0;
  // 11, 12: approves, or cancels the approval of, bill lId (on an object
  // of its own)
  virtual HRESULT Zatwierdz(IUnknown* pDF, LONG lId) = 0;
  virtual HRESULT AnulujZatwierdzenie(IUnknown* pDF, LONG lId) = 0;
  // 13, 14: a cash document (1), bank operation (2) or transfer printout
  // (4) exists; E_FAIL for another kind
  virtual HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL* pbIstnieje, LONG lRodzajPola) = 0;
  virtual HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG lRodzajPola) = 0;

 protected:
  ~IRachunekDoUmowyCPPQV() = default;
};
PAVENTO_IID(IRachunekDoUmowyCPPQV, "{3F79AF30-E946-4EBA-A9F7-6208BF644E06}");

// The bill's amounts for the host's reports.
struct IRachunekDoUmowyCPKwota : IUnknown {
  // 3: one row of the saved bill's amounts by alias, detached from the
  // connection; E_FAIL for a bill not saved
  virtual HRESULT PodajWartosc(IUnknown** ppRsWynik) = 0;
  // 4: the contractor's employee id (-1 on a failure)
  virtual HRESULT PodajIdPracownika(LONG* plIdPracownika) = 0;

 protected:
  ~IRachunekDoUmowyCPKwota() = default;
};
PAVENTO_IID(IRachunekDoUmowyCPKwota, "{5131F9EE-C379-4850-A42E-96747584A034}");

// Booking data of bill lId for the host's small-business books; the
// address-history id is the newest of the contractor's address (type 3).
struct IRachunek_DaneKastela : IUnknown {
  virtual HRESULT GetBookingGross(IUnknown* pDF, LONG lId, DATE* pdtData, CY* pcyKwota, VARIANT* pvKategoria,
                                  void* pReserved, VARIANT* pvIdAdresu) = 0;
  virtual HRESULT GetBookingEmployerZus(IUnknown* pDF, LONG lId, DATE* pdtData, DATE* pdtDataSkladek, CY* pcyKwota,
                                        VARIANT* pvKategoria, void* pReserved, VARIANT* pvIdAdresu) = 0;
  virtual HRESULT GetBookingTaxAdvances(IUnknown* pDF, LONG lId, DATE* pdtData, DATE* pdtDataZaliczek, CY* pcyKwota,
                                        VARIANT* pvKategoria, void* pReserved, VARIANT* pvIdAdresu) = 0;

 protected:
  ~IRachunek_DaneKastela() = default;
};
PAVENTO_IID(IRachunek_DaneKastela, "{D4429EA3-F08C-4EC8-B216-709D767C25EC}");
