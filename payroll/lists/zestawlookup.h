// The pay-set template selection list: CCoZestawPlacowyLookup, a small
// automation object (IZestawPlacowyLookup, dual, Display at slot 7 and
// dispatch id 1) that may be aggregated and answers no ISupportErrorInfo,
// and its modal window CZestawyLookupDlg, "Zestawy płacowe" (template
// 16675), over the grid of pay-set templates, with links that add, edit and
// show a template in its own window (CoSzablonZP).
//
// Display needs a host instance: an object that offers no IPtxInstance is
// refused with E_INVALIDARG (the window's links and reports need it). OK
// hands back the current row's zpl_Id (VT_I4) and zpl_Nazwa; Cancel gives
// VT_NULL and leaves the name as it was. OK without a current row keeps the
// window open with "Nie wybrano zestawu płacowego" on the grid.
//
// "Popraw" reports a refused Edit (a template locked by another user) and
// opens no window. Failures of the template object are shown through the
// host instance titled "Błąd".
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

struct IZestawPlacowyLookup : IDispatch {
  // 7 (dispatch id 1).
  virtual HRESULT Display(IUnknown* pInstance, VARIANT* vIdZestawu, VARIANT* vNazwa) = 0;

 protected:
  ~IZestawPlacowyLookup() = default;
};
PAVENTO_IID(IZestawPlacowyLookup, "{F1ECD91F-0025-4E6B-9C79-045365FE5795}");

struct IPtxInstance;

namespace payroll::lists {

inline constexpr CLSID CLSID_CoZestawPlacowyLookup = make_guid("{FD1E96FD-3D95-4AF9-AEB9-28C8E1BDD2BB}");

namespace zplookup {
inline constexpr UINT kDialog = 16675;
inline constexpr UINT kStrip = 2282, kAdd = 2240, kEdit = 2320, kShow = 2319, kGrid = 2027;
inline constexpr DISPID kDisplayId = 1;
inline constexpr wchar_t kCaption[] = L"Zestawy płacowe";
inline constexpr wchar_t kErrorTitle[] = L"Błąd";
inline constexpr wchar_t kNoneChosen[] = L"Nie wybrano zestawu płacowego";
}  // namespace zplookup

class CZestawyLookupDlg : public CPtxDialog {
 public:
  explicit CZestawyLookupDlg(::ui::CWnd* parent = nullptr);
  const wchar_t* GetHelpTopic() const override { return L"Lista_szablonow_zestawow_placowych"; }
  void AddFlexConstraints() override;
  ~CZestawyLookupDlg() override;

  // The host instance (held); without one the links do nothing.
  void SetInstance(IPtxInstance* instance);

  BOOL OnInitDialog() override;
  void OnSaveData(CPtxDataExchange& dx) override;

  void OnAdd();
  void OnEdit();
  void OnShow();

  LONG ChosenId() const { return chosenId_; }
  const com::Variant& ChosenName() const { return chosenName_; }
  CListCnt& Container() { return cnt_; }
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }

 private:
  ::ui::FlexLayout flex_;
  // The current row's id; false when there is none.
  bool CurrentId(LONG* id) const;
  // A new template object, or null (nothing told).
  com::ComPtr<IPtxItem> NewObject() const;
  com::ComPtr<IUnknown> DataFactory() const;
  void Report(HRESULT hr, IUnknown* object, REFIID iid);

  com::ComPtr<IPtxInstance> instance_;
  LONG chosenId_ = 0;
  com::Variant chosenName_;
  CListCnt cnt_;
};

class CCoZestawPlacowyLookup : public com::Object<IZestawPlacowyLookup> {
 public:
  // IDispatch: the one member, "Display", by dispatch id 1; its two last
  // arguments must be passed by reference (VT_BYREF | VT_VARIANT).
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override;

  HRESULT Display(IUnknown* pInstance, VARIANT* vIdZestawu, VARIANT* vNazwa) override;
};

// The creator of the class table: plain or as a part of an outer object.
HRESULT CreateZestawPlacowyLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::lists
