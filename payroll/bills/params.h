// The creation parameters of a bill: CCoParamTworzeniaRach
// ("Dazirizedaror.ParamTworzeniaRach.1": the contract, the bill's date and
// what it settles, with the dialog "Parametry generowania rachunku do umowy
// cywilnoprawnej" behind Edit) and CCoParamTworzeniaRachHarmonogram
// ("Pavento.ParamTworzeniaRach_Harmo.1": a row of the contract's payment
// schedule and its dates). Both hold values only.
#pragma once

#include "host/itf/itf.h"

struct IParamTworzeniaRach : IUnknown {
  virtual HRESULT get_WymusEdycje(VARIANT_BOOL* pbRozliczaj) = 0;       // 3
  virtual HRESULT put_WymusEdycje(VARIANT_BOOL value) = 0;              // 4
  // 5: E_FAIL while no contract is set.
  virtual HRESULT get_Umowa(LONG* plIdUmowy) = 0;
  virtual HRESULT put_Umowa(LONG value) = 0;                            // 6
  virtual HRESULT get_UmowaDostepna(VARIANT_BOOL* pbUmowaDostepna) = 0; // 7
  virtual HRESULT get_RozliczanieAkordow(VARIANT_BOOL* pbRozliczaj) = 0;  // 8
  virtual HRESULT put_RozliczanieAkordow(VARIANT_BOOL value) = 0;         // 9
  virtual HRESULT get_RozliczanieProwizji(VARIANT_BOOL* pbRozliczaj) = 0; // 10
  virtual HRESULT put_RozliczanieProwizji(VARIANT_BOOL value) = 0;        // 11
  // 12, 13: the time records (absences) and the months back they lie.
  virtual HRESULT PodajRozliczanieECP(VARIANT_BOOL* pbRozliczaj, LONG* plMiesiacECP) = 0;
  virtual HRESULT UstawRozliczanieECP(VARIANT_BOOL bRozliczaj, LONG lMiesiacECP) = 0;
  virtual HRESULT get_DataRachunku(DATE* pdtData) = 0;                  // 14
  virtual HRESULT put_DataRachunku(DATE value) = 0;                     // 15
  // 16: the dialog; S_OK after OK, S_FALSE after Cancel.
  virtual HRESULT Edit(IUnknown* pInstance, LONG hParentWnd) = 0;
  // 17, 18: the working hours and the months back they lie.
  virtual HRESULT PodajRozliczanieEwidGodzPracy(VARIANT_BOOL* pbRozliczaj, LONG* plMiesiacEwidGodzPracy) = 0;
  virtual HRESULT UstawRozliczanieEwidGodzPracy(VARIANT_BOOL bRozliczaj, LONG lMiesiacEwidGodzPracy) = 0;

 protected:
  ~IParamTworzeniaRach() = default;
};
PAVENTO_IID(IParamTworzeniaRach, "{C4D879C4-752B-41AA-BA66-BC9DD2E992FF}");

struct IParamTworzeniaRachHarmonogram : IUnknown {
  virtual HRESULT get_Harmonogram(LONG* pVal) = 0;        // 3
  virtual HRESULT put_Harmonogram(LONG value) = 0;        // 4
  virtual HRESULT get_DataRachunku(DATE* pdtData) = 0;    // 5
  virtual HRESULT put_DataRachunku(DATE value) = 0;       // 6
  virtual HRESULT get_DataPlanowana(DATE* pdtData) = 0;   // 7
  virtual HRESULT put_DataPlanowana(DATE value) = 0;      // 8

 protected:
  ~IParamTworzeniaRachHarmonogram() = default;
};
PAVENTO_IID(IParamTworzeniaRachHarmonogram, "{723A2743-B847-465A-A931-0170E78987DC}");

namespace payroll::bills {

inline constexpr CLSID CLSID_CoParamTworzeniaRach = make_guid("{8AC2C147-5677-46C2-8D9A-8729D33D1566}");
inline constexpr CLSID CLSID_CoParamTworzeniaRachHarmonogram = make_guid("{C4C9C2DB-65F5-4D5F-AD7C-3D2B9B3F17C7}");

// What a creation-parameter object holds (also the dialog's data).
struct CreationParams {
  bool forceEdit = false;
  com::Variant contract;  // VT_I4 once set
  bool piecework = false, commission = false, timeRecords = false, hours = false;
  LONG timeRecordMonths = 1, hoursMonths = 0;
  DATE billDate = 0;
};

HRESULT CreateParamTworzeniaRach(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateParamTworzeniaRachHarmonogram(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::bills
