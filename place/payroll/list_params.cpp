/*
 * Keeps a payroll list's month and main flag, lets a modal window change them and derives the
 * contribution transfer date. Show copies both values into the window and takes them back only
 * after IDOK, so cancelling leaves them as they were. The transfer date is worked out anew at each
 * request from the stored month and a day code read from the database, so it follows a later
 * change of either.
 */
#include "place/payroll/list_params.h"

#include "host/itf/wnd.h"
#include "place/payroll/newlist_dlg.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"
#include "varimo/fillers.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace vedor::payroll {

using com::ComPtr;

namespace {

constexpr wchar_t kDayCodeQuery[] = L"SELECT gp_DzienPrzekazaniaSkladek FROM plb_Parametr";

}  // namespace

CCoListaPlacNowaParam::CCoListaPlacNowaParam() : month_(CBroOleDateTime::GetCurrentTime()) {}

HRESULT CCoListaPlacNowaParam::get_Miesiac(DATE* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = month_;
  return S_OK;
}

HRESULT CCoListaPlacNowaParam::put_Miesiac(DATE newVal) {
  month_ = CBroOleDateTime(newVal);
  // Marks whatever DATE came in as valid, because the window falls back on this month only if
  // IsValid holds.
  month_.SetStatus(CBroOleDateTime::valid);
  return S_OK;
}

HRESULT CCoListaPlacNowaParam::get_Glowna(VARIANT_BOOL* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = main_ ? 1 : 0;
  return S_OK;
}

HRESULT CCoListaPlacNowaParam::put_Glowna(VARIANT_BOOL newVal) {
  main_ = newVal != 0;
  return S_OK;
}

HRESULT CCoListaPlacNowaParam::Show(IUnknown* pInstance, IUnknown* pParentWnd) {
  return com::guard([&]() -> HRESULT {
    ui::CWnd* parent = nullptr;
    if (pParentWnd) {
      ComPtr<IPtxWnd> wnd;
      HRESULT hr = pParentWnd->QueryInterface(IID_IPtxWnd, wnd.put_void());
      // A parent without IPtxWnd is no error: wnd stays empty and the window opens without a
      // parent. Other failures go back to the caller.
      if (FAILED(hr) && hr != E_NOINTERFACE) return hr;
      HWND handle = nullptr;
      if (wnd && SUCCEEDED(wnd->GetWindow(&handle)) && handle) parent = ui::CWnd::FromHandle(handle);
    }
    ComPtr<IPtxInstance> instance;
    if (!pInstance || FAILED(pInstance->QueryInterface(IID_IPtxInstance, instance.put_void()))) return E_POINTER;
    CListaPlacNowa_ParamDlg dlg(instance.get(), parent);
    dlg.m_bGlowna = main_ ? TRUE : FALSE;
    dlg.m_dtMiesiac = month_;
    if (dlg.DoModal() != IDOK) return S_FALSE;
    month_ = dlg.m_dtMiesiac;
    main_ = dlg.m_bGlowna != FALSE;
    return S_OK;
  });
}

LONG CCoListaPlacNowaParam::ReadContributionDayCode() {
  // Set before the guard, so a missing connection, a failed query, an empty table or a value that
  // does not convert to VT_I4, such as NULL, leaves 110.
  LONG code = kDefaultContributionDayCode;
  com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = CRtInstance::GetConnectionSelect();
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    HRESULT hr = OpenRS(c.get(), rs.get(), kDayCodeQuery);
    if (FAILED(hr) || rs->EndOfFile()) return E_FAIL;
    com::Variant v = rs->Fields()->Item(LONG{0})->Value(), l;
    if (FAILED(VariantChangeType(&l, &v, 0, VT_I4))) return E_FAIL;
    code = l.to_long();
    return S_OK;
  });
  return code;
}

HRESULT CCoListaPlacNowaParam::get_DataPrzekazaniaSkladek(DATE* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = DayCodeDate(month_, ReadContributionDayCode());
  return S_OK;
}

HRESULT CreateListaPlacNowaParam(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoListaPlacNowaParam>(outer, riid, ppv);
}

}  // namespace vedor::payroll
