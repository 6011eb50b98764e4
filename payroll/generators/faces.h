// The interfaces of the payout generators, as the payout reads them when a
// generator creates it: every generator answers IGeneratorWyplat_Base, a
// generator of contract pay sets also IGeneratorWyplat_FromZP, a generator
// of chosen components IGeneratorWyplat_FromSP. Slots count IUnknown's three.
#pragma once

#include "platform/com/com.h"

struct IGeneratorWyplat_Base : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  // 4: the running host instance the generator works for
  virtual HRESULT putref_Instance(IUnknown*) { return E_NOTIMPL; }
  virtual HRESULT Slot5Reserved() { return E_NOTIMPL; }
  // 6: the current object: the pay set (upz_Id) or the contract (up_Id)
  virtual HRESULT get_IdBiezacegoObiektu(LONG* id) = 0;
  // 7: the prepared script runner; S_OK and the pointer untouched without one
  virtual HRESULT get_ScriptsRunner(IUnknown** runner) = 0;
  // 8: the current payroll list
  virtual HRESULT get_IdListyPlac(LONG* id) = 0;
  // 9: the payroll list
  virtual HRESULT put_IdListyPlac(LONG) { return E_NOTIMPL; }
  virtual HRESULT Slot10Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot11Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot12Reserved() { return E_NOTIMPL; }
  // 13: whether a payout that settles time records is allowed (-1 or 0)
  virtual HRESULT get_PozwolRozliczacECP(VARIANT_BOOL* allowed) = 0;
 protected:
  ~IGeneratorWyplat_Base() = default;
};
PAVENTO_IID(IGeneratorWyplat_Base, "{F673D0EE-B229-4DB7-B42F-2DC9B14C64BD}");

// Only its presence is asked.
struct IGeneratorWyplat_FromZP : IUnknown {
 protected:
  ~IGeneratorWyplat_FromZP() = default;
};
PAVENTO_IID(IGeneratorWyplat_FromZP, "{AF35C7A1-5CF4-4F6C-882F-804ABEFB5496}");

struct IGeneratorWyplat_FromSP : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot4Reserved() { return E_NOTIMPL; }
  // 5: the chosen components (a db::Recordset with IdUmowy, IdSkladnika,
  // Skladnik, Status 0 own definitions / 1 the value given / 2 left out, Wartosc)
  virtual HRESULT get_WybraneSkladniki(IUnknown** recordset) = 0;
  virtual HRESULT Slot6Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot7Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot8Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot9Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot10Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot11Reserved() { return E_NOTIMPL; }
  // 12 to 17: settle time records, overtime, piece-work, commission, charges
  // and deductions, bailiff deductions
  virtual HRESULT get_RozliczacECP(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacNadgodziny(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacAkordy(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacProwizje(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacNalPotr(VARIANT_BOOL* on) = 0;
  virtual HRESULT get_RozliczacPotKom(VARIANT_BOOL* on) = 0;
  // 18 to 23: their setters
  virtual HRESULT put_RozliczacECP(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacNadgodziny(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacAkordy(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacProwizje(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacNalPotr(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RozliczacPotKom(VARIANT_BOOL on) = 0;
  virtual HRESULT Slot24Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot25Reserved() { return E_NOTIMPL; }
  // 26, 27: the minimum-wage top-up
  virtual HRESULT get_UzupelniacDoMinimalnej(VARIANT_BOOL* on) = 0;
  virtual HRESULT put_UzupelniacDoMinimalnej(VARIANT_BOOL on) = 0;
 protected:
  ~IGeneratorWyplat_FromSP() = default;
};
PAVENTO_IID(IGeneratorWyplat_FromSP, "{956FE578-5F40-4A2D-BE6F-275C4BF360B3}");

// The host's own addition, not one of the generators' faces: the day a
// calculator-mode payout takes as "now" (its month the calculator's month).
// A payout created without it takes the clock.
struct IHostCalculatorDay : IUnknown {
  virtual HRESULT get_Dzien(DATE* day) = 0;
 protected:
  ~IHostCalculatorDay() = default;
};
PAVENTO_IID(IHostCalculatorDay, "{3C0B52E4-7A1D-4E5B-9C2F-6D8E41A7B903}");

// The generator of chosen components by its class id: the contract (put and
// get) and the script runner it hands to the payouts it makes.
inline constexpr CLSID CLSID_CoGeneratorWyplat4 = make_guid("{051A5B26-5652-4211-9651-12E87BDD7929}");
struct IGeneratorWyplat4 : IUnknown {
  virtual HRESULT put_IdUmowy(LONG id) = 0;
  virtual HRESULT get_IdUmowy(LONG* id) = 0;
  virtual HRESULT put_Ekzo(IUnknown* runner) = 0;
 protected:
  ~IGeneratorWyplat4() = default;
};
PAVENTO_IID(IGeneratorWyplat4, "{3FC8188E-C290-4D59-9B2D-4E0A6B2D1F7F}");
