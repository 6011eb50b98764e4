// "Dane składnika płacowego": one pay component of an employment contract
// (name shown, value, parameter and validity days) edited in the dialog's
// own members; the date edits keep to the contract's period. A negative
// value or parameter, or a last day before the first, keeps it open.
#pragma once

#include "base/service/objectdlg.h"
#include "platform/com/variant.h"
#include "varimo/date_range.h"

namespace vedor::payroll {

constexpr UINT IDD_DANE_SKLADNIKA = 16793;
constexpr UINT IDC_SKL_NAME = 16796, IDC_SKL_VALUE = 16735, IDC_SKL_PARAM = 16736, IDC_SKL_FROM = 16770,
               IDC_SKL_TO = 16771, IDC_SKL_PANEL = 16740;

inline constexpr wchar_t kComponentValueNegative[] = L"Należy podać dodatnią wartość składnika.";
inline constexpr wchar_t kComponentParamNegative[] = L"Należy podać dodatnią wartość parametru składnika.";
inline constexpr wchar_t kComponentDates[] = L"Należy podać prawidłowe daty obowiązywania składników płacowych.";

class CDaneSkladnikaPlacDlg : public CPtxObjectDlg {
 public:
  // contract: the employment contract object whose period bounds the days.
  CDaneSkladnikaPlacDlg(IUnknown* contract, ui::CWnd* parent);
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The contract is checked when it is saved, not by this dialog.
  HRESULT Validate() override { return S_OK; }
  static constexpr const wchar_t* kHelpTopic = L"Dane_skladnika_placowego";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }

  std::wstring m_strNazwa;
  CY m_cyWartosc{};
  CY m_cyParametr{};
  com::Variant m_vDataOd;  // VT_DATE
  com::Variant m_vDataDo;  // VT_DATE or NULL

 private:
  varimo::CRangeDateEdit from_, to_;
};

// The contract's period: its start, and its end (the termination when it
// has no end date); each VT_DATE or NULL.
void ContractPeriod(IUnknown* contract, com::Variant* from, com::Variant* to);

}  // namespace vedor::payroll
