// The parameters of a new payroll list: its month and whether it is the
// month's main list, with the contribution transfer date they give; Show
// asks for them in "Generuj listę płac" (newlist_dlg.h).
#pragma once

#include "platform/com/com.h"
#include "platform/com/object.h"
#include "varimo/dates.h"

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

}  // namespace vedor::payroll
