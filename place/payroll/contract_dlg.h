// CUmowaPracDlg: the tabbed edit window of one employment contract (template
// 16620, "Umowa o pracę") with the pages "Podstawowe" (16627: employee,
// number, kind, dates, working time, termination), "Składniki" (16628: the
// contract's pay components, its data set 1 itself) and "Inne" (16626:
// insurance title, ZUS report, costs, tax and relief, FP and FGŚP, the
// transfer and the contract's text). Each control is bound to one up_
// column of data set 0; the checks are the contract's validation.
//
// Rules: the termination date and reason (with their labels) are enabled
// exactly while "Umowa rozwiązana" is checked; kind 1 disables the end date
// (a typed date stays for the validation to clear); the relief box is
// enabled only while "Naliczaj podatek" is checked, and unchecking the tax
// unchecks it; the transfer amount is enabled only with "przelewaj podaną
// kwotę" and always saved. "Pokaż treść umowy" opens the contract text
// editor (kind 0) for up_Tresc and the employee (0x80000000 when none).
//
// "Składniki": "Dodaj" opens the pay-component template list with the page
// as its owner and call-back; a chosen template is proposed in the
// component dialog (value 0, parameter 1, the contract's period) and added
// on OK. "Popraw" edits the current row's name, value, parameter and days;
// "Usuń" removes the current row without a question. Nothing is changed
// while the contract is only shown (state 3).
#pragma once

#include "base/service/propsheet.h"
#include "payroll/bank/flex.h"
#include "place/payroll/contract_pages.h"
#include "platform/com/ptr.h"
#include "varimo/grid_cnt.h"

namespace vedor::payroll {

namespace up_dlg {
using namespace contract_page;
inline constexpr UINT kWindow = 16620, kBasicPage = 16627, kComponentsPage = 16628, kOtherPage = 16626;
// "Podstawowe"
inline constexpr UINT kNumerator = 16797, kDenominator = 16798, kTimeLabel = 16799;
// "Składniki"
inline constexpr UINT kGrid = 16738, kAdd = 16580, kEdit = 16582, kDelete = 16584;
inline constexpr int kGridAdd = 0x3400, kGridDelete = 0x3420;
// "Inne"
inline constexpr UINT kCosts = 16664, kRelief = 16569, kTax = 16571;
// The employee's statements of the law of 2022 and 2023: the part of the
// reducing amount (with the relief switch), the middle-class relief and the
// request not to limit the advance to the rules of 2021.
inline constexpr UINT kReliefPart = 16591, kMiddleClass = 16592, kNoAdvanceLimit = 16593;
inline constexpr LONG kEditorKindEmployment = 0;
inline constexpr wchar_t kHelpTopic[] = L"Okno_UMOWA_O_PRACE";
inline constexpr wchar_t kProfileSection[] = L"CUmowaPracDlg";
}  // namespace up_dlg

class CUmowaPracPP_Podstawowe : public CPtxObjectPropertyPage {
 public:
  explicit CUmowaPracPP_Podstawowe(IUnknown* contract);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void ApplyTerminationRule();
  void ApplyKindRule();
};

class CUmowaPracPP_Skladniki : public CPtxObjectPropertyPage {
 public:
  explicit CUmowaPracPP_Skladniki(IUnknown* contract);
  ~CUmowaPracPP_Skladniki() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  BOOL DestroyWindow() override;

  CListCnt& Container() { return cnt_; }
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }
  // The page as the template list's owner (IPtxWnd, IOleWindow, IPtxLookupCallback).
  IUnknown* Site() const { return site_.get(); }

  void OnAdd();
  void OnEdit();
  void OnDelete();
  // The template list's chosen row (column 0 the template id, 1 its name):
  // E_INVALIDARG for null.
  HRESULT OnTemplateChosen(IUnknown* row);

 private:
  bool Shown() const;
  bool CurrentId(LONG* id) const;
  CListCnt cnt_;
  bool attached_ = false;
  com::ComPtr<IUnknown> site_;
};

class CUmowaPracPP_Zus : public CPtxObjectPropertyPage {
 public:
  explicit CUmowaPracPP_Zus(IUnknown* contract);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void ApplyTaxRule();
  void ShowContractText();
};

class CUmowaPracDlg : public CPtxObjectPropertyDlg {
 public:
  CUmowaPracDlg(IUnknown* contract, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return up_dlg::kHelpTopic; }
  // The tabs grow with the window; the buttons keep to its lower right corner.
  void AddFlexConstraints() override;
  void Resize(int width, int height) { flex_.Resize(*this, width, height); }
  CUmowaPracPP_Podstawowe& Basic() { return basic_; }
  CUmowaPracPP_Skladniki& Components() { return components_; }
  CUmowaPracPP_Zus& Other() { return other_; }

 private:
  CUmowaPracPP_Podstawowe basic_;
  CUmowaPracPP_Skladniki components_;
  CUmowaPracPP_Zus other_;
  ::payroll::bank::FlexLayout flex_;
};

INT_PTR RunUmowaPracDlg(IUnknown* contract, ui::CWnd* parent);

}  // namespace vedor::payroll
