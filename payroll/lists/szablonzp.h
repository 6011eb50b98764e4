// The pay-set template CCoSzablonZP: one row of plb_SzablonZP (name,
// description, six settlement switches, the minimum-wage top-up, the
// payroll-list template and twelve pay months) and its component rows in
// plb_SzablonZPSkladnik, each with the not-stored column Skladnik holding the
// component's name.
//
// Life cycle (hooks of CComPtxObject):
//   - New gives no values of its own (the table's defaults hold).
//   - Load fills the component names from one read of plb_Skladnik (none
//     when there are no rows); a component that no longer exists leaves its
//     name empty, so the template still loads, prints and can be deleted.
//   - Validate requires the name and a name no other template has; it
//     answers the error list's result.
//   - A copy is named as the source with "(1)", the name cut to 46 first.
//   - Print (kind 507) hands the host's print component the template's two
//     report views; a template never saved prints nothing.
#pragma once

#include "base/object/object.h"
#include "payroll/lists/faces.h"

// The pay-set template for automation clients (slots 3 to 8).
struct ISzablonZP : IUnknown {
  // Appends a component; E_FAIL when it is in the list already,
  // E_INVALIDARG when the id is no pay component. Nothing is added then.
  virtual HRESULT DodajSkladnik(LONG lIdSkladnika) = 0;
  // Deletes the component row whose row id (szsk_Id) is the argument: the
  // argument is a row id, not a component id. E_FAIL when no row has it.
  virtual HRESULT UsunSkladnik(LONG lIdSkladnika) = 0;
  virtual HRESULT UstawNazwe(BSTR bstrNazwa, BSTR bstrOpis) = 0;
  // Overtime is stored only with bECP; bPKZP is accepted and not stored.
  virtual HRESULT UstawZnacznikiRozliczen(VARIANT_BOOL bECP, VARIANT_BOOL bNadgodziny, VARIANT_BOOL bAkordy,
                                          VARIANT_BOOL bProwizje, VARIANT_BOOL bNalPotr, VARIANT_BOOL bPKZP,
                                          VARIANT_BOOL bRozlPotKom) = 0;
  virtual HRESULT UstawListePlac(LONG lIdListyPlac) = 0;
  virtual HRESULT UstawMiesiaceObowiazywania(VARIANT_BOOL bStyczen, VARIANT_BOOL bLuty, VARIANT_BOOL bMarzec,
                                             VARIANT_BOOL bKwiecien, VARIANT_BOOL bMaj, VARIANT_BOOL bCzerwiec,
                                             VARIANT_BOOL bLipiec, VARIANT_BOOL bSierpien, VARIANT_BOOL bWrzesien,
                                             VARIANT_BOOL bPazdziernik, VARIANT_BOOL bListopad,
                                             VARIANT_BOOL bGrudzien) = 0;

 protected:
  ~ISzablonZP() = default;
};
PAVENTO_IID(ISzablonZP, "{BF707DA0-238F-467C-BB8E-38AB17B7DBD2}");

namespace payroll::lists {

inline constexpr CLSID CLSID_CoSzablonZP = make_guid("{145985E1-0F95-4F9E-83E6-C041EA93F3C9}");

constexpr LONG kSzablonZPLockType = 502;
constexpr LONG kSzablonZPFlagGroup = 41;
// The print kind of a pay-set template.
constexpr LONG kSzablonZPPrintKind = 507;
// The name field of the template window.
constexpr LONG kSzablonZPNameControl = 2028;


class CCoSzablonZP : public CComPtxObjectWith<CComPtxObject, ISzablonZP> {
 public:
  CCoSzablonZP();

  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT ReadData() override { return FillComponentNames(); }
  HRESULT CopyDataSetsFrom(IPtxDataSet* source) override;
  HRESULT Validate() override;
  // 1 printed, 2 nothing printed.
  LONG Print(HWND parent) override;
  using CComPtxObject::Print;
  // IPtxText: the name (empty for NULL).
  HRESULT GetText(LONG unused, BSTR* text) override;
  // The template's window (CSzablonZPDlg), run modally without a parent.
  LONG ShowDialog(HWND parent) override;

  // Every row's Skladnik from the pay components, read once.
  HRESULT FillComponentNames();

  // ISzablonZP
  HRESULT DodajSkladnik(LONG lIdSkladnika) override;
  HRESULT UsunSkladnik(LONG lIdSkladnika) override;
  HRESULT UstawNazwe(BSTR bstrNazwa, BSTR bstrOpis) override;
  HRESULT UstawZnacznikiRozliczen(VARIANT_BOOL bECP, VARIANT_BOOL bNadgodziny, VARIANT_BOOL bAkordy,
                                  VARIANT_BOOL bProwizje, VARIANT_BOOL bNalPotr, VARIANT_BOOL bPKZP,
                                  VARIANT_BOOL bRozlPotKom) override;
  HRESULT UstawListePlac(LONG lIdListyPlac) override;
  HRESULT UstawMiesiaceObowiazywania(VARIANT_BOOL bStyczen, VARIANT_BOOL bLuty, VARIANT_BOOL bMarzec,
                                     VARIANT_BOOL bKwiecien, VARIANT_BOOL bMaj, VARIANT_BOOL bCzerwiec,
                                     VARIANT_BOOL bLipiec, VARIANT_BOOL bSierpien, VARIANT_BOOL bWrzesien,
                                     VARIANT_BOOL bPazdziernik, VARIANT_BOOL bListopad, VARIANT_BOOL bGrudzien) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

}  // namespace payroll::lists
