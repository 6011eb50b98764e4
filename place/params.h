// The parameter objects of the Vedor module, each opened with the record
// id 1: employee capital plan (type 115, ppk_Parametry), income tax (110, no
// record), social-insurance contributions (107, plb_Parametr), payouts and
// bills (108, no record), civil-law contract defaults (114,
// pl_ParametrUmowyCP) and employment contract defaults (113,
// pl_ParametrUmowyOPrace). Dated statutory values are not in their records:
// the rates service keeps them.
#pragma once

#include "base/automation/objectsupport.h"
#include "base/object/custom.h"
#include "base/object/object.h"
#include "place/vedor_ids.h"

namespace vedor {

// An object without a record of its own: Load and Save take the provider and
// move the state, nothing is read or written.
template <class Base>
class CRecordless : public Base {
 public:
  HRESULT New(IUnknown* provider, VARIANT creation) override;
  HRESULT Load(IUnknown* provider, VARIANT id) override;
  HRESULT Save() override;
};

class CCoParametryPPK : public CComPtxObjectWith<CPtxParameterItemImpl, IParametryPPK> {
 public:
  CCoParametryPPK();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

  // IParametryPPK
  HRESULT get_Uczestnictwo(LONG* out) override;
  HRESULT get_Instytucja(VARIANT* out) override;
  HRESULT get_OdprowadzajSkladki(DATE dt, LONG* out) override;
  HRESULT get_WplataPodstawowaPracodawcy(DATE dt, CY* out) override;
  HRESULT get_WplataDodatkowaPracodawcy(DATE dt, CY* out) override;
  HRESULT get_WplataPodstawowaPracownika(DATE dt, CY* out) override;

  // The VARIANT type a rate of the value type is read with: 0 VT_CY,
  // 1 VT_BOOL; any other type raises E_INVALIDARG.
  static VARTYPE ValueTypeToVarType(LONG valueType);
  // A rate at a date on a service of its own: S_OK with the value, E_FAIL
  // when the reading fails or gives another type, the HRESULT of a COM error.
  HRESULT GetDatedCurrency(DATE dt, const wchar_t* name, CY* out);
  HRESULT GetDatedFlag(DATE dt, const wchar_t* name, LONG* out);

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  HRESULT GetDated(DATE dt, const wchar_t* name, LONG valueType, VARIANT* value);
};

class CCoParametryPodatekDochodowy
    : public CComPtxObjectWith<qva::CQVASupported<CRecordless<CPtxParameterItemImpl>>, IParametryPodatekDochodowy> {
 public:
  CCoParametryPodatekDochodowy();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

class CCoParametrySkladkiZus : public CComPtxObjectWith<qva::CQVASupported<CPtxParameterItemImpl>, IParametrySkladkiZus> {
 public:
  CCoParametrySkladkiZus();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

class CCoParametryWyplat : public CComPtxObjectWith<CRecordless<CComPtxObject>, IParametryWyplat> {
 public:
  CCoParametryWyplat();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

class CCoParametryUmowyCP : public CComPtxObjectWith<CComPtxObject, IParametryUmowyCP> {
 public:
  CCoParametryUmowyCP();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

class CCoParametryUmowyOPrace : public CComPtxObjectWith<CComPtxObject, IParametryUmowyOPrace> {
 public:
  CCoParametryUmowyOPrace();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// Rate names the objects read.
inline constexpr wchar_t kRateOdprowadzajPPK[] = L"Odprowadzaj składki na PPK";
inline constexpr wchar_t kRateWplataPodstPracodawcy[] = L"Wpłata podstawowa pracodawcy";
inline constexpr wchar_t kRateWplataDodatkPracodawcy[] = L"Wpłata dodatkowa pracodawcy";
inline constexpr wchar_t kRateWplataPodstPracownika[] = L"Wpłata podstawowa pracownika";

}  // namespace vedor
