// CUmowaCPDlg: the tabbed edit window of one civil-law contract (template
// 16619, "Umowa cywilnoprawna") with its pages "Podstawowe" (16624: the
// parties, amount, kind and dates) and "Inne" (16625: insurance title, ZUS
// report, contributions, the exemption for persons under 26, the transfer
// and the contract's text). Each control is bound to one ucp_ column of the
// contract's data set 0.
//
// Rules: the termination date and reason (with their labels) are enabled
// exactly while "Umowa rozwiązana" is checked; kind 1 disables the end date
// and clears ucp_DataDo at once; the transfer amount is enabled exactly
// while "prze&lewaj podaną kwotę" is chosen; the under-26 box needs the
// host's switch 237 (off: disabled, with "Uwaga!" and the host's text).
// Leaving "Podstawowe" stores its controls into the contract. OK stores
// every page whatever marked the window modified (the under-26 box marks
// nothing), then validates and saves the contract.
//
// "Pokaż treść umowy" hands the contract's ucp_Tresc field, kind 1 and the
// contract's employee (0x80000000 when it has none) to the contract text
// editor (CEdytorUmowyDlg).
#pragma once

#include <string>

#include "base/service/propsheet.h"
#include "place/payroll/contract_pages.h"
#include "platform/com/ptr.h"

namespace db {
class Field;
}

namespace vedor::payroll {

namespace ucp_dlg {
using namespace contract_page;
inline constexpr UINT kWindow = 16619, kBasicPage = 16624, kOtherPage = 16625;
inline constexpr UINT kDescription = 16768, kAmount = 16648;
inline constexpr UINT kUnder26 = 16570, kPension = 16656, kSickness = 16657, kHealth = 16658, kDisability = 16659,
                      kAccident = 16660;
inline constexpr LONG kUnder26Switch = 237;
inline constexpr LONG kEditorKindCivil = 1;
inline constexpr wchar_t kHelpTopic[] = L"Okno_UMOWA_CYWILNOPRAWNA";
}  // namespace ucp_dlg

class CUmowaCP_PP_Podstawowe : public CPtxObjectPropertyPage {
 public:
  explicit CUmowaCP_PP_Podstawowe(IUnknown* contract);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // Stores the page into the contract; the change of tab goes on.
  BOOL OnKillActive() override;

  void ApplyTerminationRule();
  void ApplyKindRule();
};

class CUmowaCP_PP_Zus : public CPtxObjectPropertyPage {
 public:
  explicit CUmowaCP_PP_Zus(IUnknown* contract);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void ShowContractText();
};

class CUmowaCPDlg : public CPtxObjectPropertyDlg {
 public:
  CUmowaCPDlg(IUnknown* contract, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const { return ucp_dlg::kHelpTopic; }
  CUmowaCP_PP_Podstawowe& Basic() { return basic_; }
  CUmowaCP_PP_Zus& Other() { return other_; }

 private:
  CUmowaCP_PP_Podstawowe basic_;
  CUmowaCP_PP_Zus other_;
};

INT_PTR RunUmowaCPDlg(IUnknown* contract, ui::CWnd* parent);

}  // namespace vedor::payroll
