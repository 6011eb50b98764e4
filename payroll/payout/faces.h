// The extended payout's own interface IWyplataPQV and the class ids of the
// payout and its creation-parameter objects.
#pragma once

#include "payroll/components/scriptsctx.h"
#include "platform/com/com.h"

namespace payout {

inline constexpr CLSID CLSID_CoWyplataPQV = make_guid("{FDED0164-3FF5-4A46-A29A-761338AC7E02}");

// WyplataEditMode
enum WyplataEditMode : LONG {
  wemNormalnie = 0,
  wemKorektaStarej = 1,
  wemEdycjaKwotDoChorUrl = 2,
  wemKalkulatorPlacowy = 3,
};
// WyplataHint
enum WyplataHint : LONG { whNone = 0, whNieKontrolujZdr2 = 1 };

}  // namespace payout

// The payout, slots 3 to 18.
struct IWyplataPQV : IUnknown {
  virtual HRESULT Oscylator(LONG lIdSP, CY cyDoWyplaty) = 0;
  virtual HRESULT get_EditMode(payout::WyplataEditMode* pVal) = 0;
  virtual HRESULT put_EditMode(payout::WyplataEditMode value) = 0;
  virtual HRESULT SetHint(payout::WyplataHint eHint) = 0;
  virtual HRESULT ClearHint(payout::WyplataHint eHint) = 0;
  virtual HRESULT DopiszKomentarz(BSTR bstrKomentarz) = 0;
  virtual HRESULT put_Komentarz(BSTR text) = 0;
  virtual HRESULT UsunKomentarz() = 0;
  virtual HRESULT get_Komentarz(BSTR* bstrKomentarz) = 0;
  virtual HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL* pbIstnieje, LONG lRodzajPola,
                                                               LONG lData) = 0;
  virtual HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG lRodzajPola, LONG lData) = 0;
  virtual HRESULT get_NieZmieniajStatusuKsiegowego(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_NieZmieniajStatusuKsiegowego(VARIANT_BOOL value) = 0;
  virtual HRESULT get_WyplataZMiesiacaZamknietego(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_OstatniaWyplataPracownikaWMiesiacu(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT WyliczBruttoMaleZPrawAutorskich(CY* pCyBDSum, CY* pCyBMSum, CY* pCySkladkiSum) = 0;
 protected:
  ~IWyplataPQV() = default;
};
PAVENTO_IID(IWyplataPQV, "{66F1B65B-CC6B-48B4-B952-766AF3BABE01}");

namespace payout {
inline constexpr CLSID CLSID_CoWyplataPQVParam = make_guid("{395FB8E3-6F26-403D-9ACC-8633CF326473}");
inline constexpr CLSID CLSID_CoWyplataPQVParamSP = make_guid("{D3C924E2-DA6B-4199-B0D0-C07AF594EE2F}");
}  // namespace payout

// Creation data of a payout: list, contract, pay-set template and runner.
struct IWyplataPQVParam : IUnknown {
  virtual HRESULT get_IdLP(LONG* pVal) = 0;
  virtual HRESULT put_IdLP(LONG value) = 0;
  virtual HRESULT get_IdUmowy(LONG* pVal) = 0;
  virtual HRESULT put_IdUmowy(LONG value) = 0;
  virtual HRESULT get_IdZP(LONG* pVal) = 0;
  virtual HRESULT put_IdZP(LONG value) = 0;
  virtual HRESULT get_ScriptsRunner(IUnknown** pVal) = 0;
  virtual HRESULT put_ScriptsRunner(IUnknown* value) = 0;
 protected:
  ~IWyplataPQVParam() = default;
};
PAVENTO_IID(IWyplataPQVParam, "{2047495D-4036-4382-A5EB-6C2A422BAFA7}");

// Creation data of a payout with an explicit list of components.
struct IWyplataPQVParamSP : IUnknown {
  virtual HRESULT get_IdLP(LONG* pVal) = 0;
  virtual HRESULT put_IdLP(LONG value) = 0;
  virtual HRESULT get_IdUmowy(LONG* pVal) = 0;
  virtual HRESULT put_IdUmowy(LONG value) = 0;
  virtual HRESULT get_LiczbaSkladnikow(LONG* pVal) = 0;
  virtual HRESULT get_ScriptsRunner(IUnknown** pVal) = 0;
  virtual HRESULT put_ScriptsRunner(IUnknown* value) = 0;
  virtual HRESULT DodajSP(LONG lId, VARIANT_BOOL bDef, CY cyVal) = 0;
  virtual HRESULT DaneSP(LONG lIndex, LONG* pId, VARIANT_BOOL* pDef, CY* pVal) = 0;
 protected:
  ~IWyplataPQVParamSP() = default;
};
PAVENTO_IID(IWyplataPQVParamSP, "{7B56C46C-D796-4764-AFDC-80B841ED78DA}");

namespace payout {
// Failure codes of component evaluation.
inline constexpr HRESULT WYP_E_SCRIPTNORUNNER = PAVENTO_HR(0x800411F2);
inline constexpr HRESULT WYP_E_NODOTNET = PAVENTO_HR(0x800418E9);
inline constexpr HRESULT WYP_E_DEFINITION = PAVENTO_HR(0x800412DC);
inline constexpr HRESULT WYP_E_SCRIPT = PAVENTO_HR(0x800412DD);
inline constexpr HRESULT WYP_E_BLOCKS = PAVENTO_HR(0x800412DE);
inline constexpr HRESULT WYP_E_COMPONENTONPAYOUT = PAVENTO_HR(0x800412DF);
// The net-target search: no value hits the target exactly; the target lies
// out of reach between 0 and three times the target.
inline constexpr HRESULT WYP_E_TARGETNOTEXACT = PAVENTO_HR(0x8004130D);
inline constexpr HRESULT WYP_E_TARGETUNREACHABLE = PAVENTO_HR(0x8004130E);
}  // namespace payout
