// The parameters of a new payroll list: its month and whether it is the
// month's main list, with the contribution transfer date they give and the
// small window that asks for them.
#pragma once

#include "platform/com/com.h"
#include "platform/com/object.h"
#include "varimo/dates.h"
#include "varimo/dialog.h"

struct IListaPlacNowaParam : IUnknown {
  virtual HRESULT get_Miesiac(DATE* pVal) = 0;          // 3: E_INVALIDARG for a null pointer
  virtual HRESULT put_Miesiac(DATE newVal) = 0;         // 4
  virtual HRESULT get_Glowna(VARIANT_BOOL* pVal) = 0;   // 5: 1 or 0 (not -1)
  virtual HRESULT put_Glowna(VARIANT_BOOL newVal) = 0;  // 6: any non-zero value sets it
  // 7: the window, modally: S_OK when confirmed (month and flag taken), S_FALSE otherwise.
  virtual HRESULT Show(IUnknown* pInstance, IUnknown* pParentWnd) = 0;
  // 8: the month's contribution transfer date by the company's day code
  // (plb_Parametr.gp_DzienPrzekazaniaSkladek; 110 when it cannot be read).
  virtual HRESULT get_DataPrzekazaniaSkladek(DATE* pVal) = 0;

 protected:
  ~IListaPlacNowaParam() = default;
};
PAVENTO_IID(IListaPlacNowaParam, "{992F8F34-CA0A-4412-8620-3DB662C3990C}");

namespace vedor::payroll {

// The code when the company's is not readable: the 10th of the next month.
inline constexpr LONG kDefaultContributionDayCode = 110;

class CCoListaPlacNowaParam final : public com::Object<IListaPlacNowaParam> {
 public:
  CCoListaPlacNowaParam();
  HRESULT get_Miesiac(DATE* pVal) override;
  HRESULT put_Miesiac(DATE newVal) override;
  HRESULT get_Glowna(VARIANT_BOOL* pVal) override;
  HRESULT put_Glowna(VARIANT_BOOL newVal) override;
  HRESULT Show(IUnknown* pInstance, IUnknown* pParentWnd) override;
  HRESULT get_DataPrzekazaniaSkladek(DATE* pVal) override;

  // The company's day code on the running instance's read connection; any
  // failure gives kDefaultContributionDayCode.
  static LONG ReadContributionDayCode();

 private:
  CBroOleDateTime month_;
  bool main_ = true;
};
HRESULT CreateListaPlacNowaParam(IUnknown* outer, REFIID riid, void** ppv);

// "Generuj listę płac": the main-list box 16554 and the month box 16666
// (months of the year around the month, item data year × 65536 + month).
class CListaPlacNowa_ParamDlg : public CPtxDialog {
 public:
  CListaPlacNowa_ParamDlg(IUnknown* instance, ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  BOOL m_bGlowna = TRUE;
  CBroOleDateTime m_dtMiesiac = CBroOleDateTime::GetCurrentTime();

 private:
  com::ComPtr<IUnknown> instance_;
};

constexpr UINT IDC_LPN_MAIN = 16554;
constexpr UINT IDC_LPN_MONTH = 16666;
constexpr UINT IDC_LPN_INFO = 16767;

}  // namespace vedor::payroll
