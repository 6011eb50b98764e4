// The windows of a new payroll list.
//
// CListaPlacNowa_ParamDlg, "Generuj listę płac": main list or not, and the
// month. Each time it opens and each time the main-list box is clicked it
// asks ProposeNewListMonth for a month P and its reasons, and offers the
// months from the month before P's (P's itself when P lies in the first
// payout month of the implementation data) to P's; a main list cannot
// change the month, and a main list whose last month is complete but not
// approved cannot be made (OK disabled). The information text says why. OK
// gives the first day of the chosen month.
//
// CListaPlacNowaDlg, "Lista płac": the list's title, number, payment date,
// income year and category on "Podstawowe" and, for a new list only, its
// contract choice on "Pracownicy". The income year of a main list is fixed.
//
// The templates are made in code, not registered by id: the extended
// payroll's windows own the same ids.
#pragma once

#include <string>

#include "base/service/propsheet.h"
#include "place/payroll/queries.h"
#include "platform/com/ptr.h"
#include "varimo/dates.h"
#include "varimo/dialog.h"
#include "varimo/dlg_addbutton.h"
#include "varimo/grid_cnt.h"

namespace vedor::payroll {

constexpr UINT IDC_LPN_MAIN = 16554;
constexpr UINT IDC_LPN_MONTH = 16666;
constexpr UINT IDC_LPN_INFO = 16767;

class CListaPlacNowa_ParamDlg : public CPtxDialog {
 public:
  CListaPlacNowa_ParamDlg(IUnknown* instance, ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // The proposal for the box's main-list state: the months, the selection,
  // what is enabled and the information text.
  void Propose(CPtxDataExchange& dx);
  // The information text of a proposal P with its reasons; R is the last day
  // of the month before P's.
  static std::wstring InformationText(const CBroOleDateTime& proposed, const CBroOleDateTime& before,
                                      const ProposalReasons& why);

  static constexpr const wchar_t* kHelpTopic = L"Tworzenie_nowej_listy_plac";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }

  BOOL m_bGlowna = TRUE;
  CBroOleDateTime m_dtMiesiac = CBroOleDateTime::GetCurrentTime();

 private:
  com::ComPtr<IUnknown> instance_;
};

namespace lpn_dlg {
inline constexpr UINT kWindow = 16644, kBasicPage = 16645, kContractsPage = 16646, kHeader = 16768;
// "Podstawowe"
inline constexpr UINT kTitle = 16646, kNumber = 16645, kPaymentDate = 16553, kYear = 16554, kYearLabel = 16845,
                      kYearSpin = 2472, kCategory = 16541, kAddCategory = 16735, kNumberLabel = 16800,
                      kPaymentDateLabel = 16801;
inline constexpr LONG kFirstYear = 1900, kLastYear = 2100;
// "Pracownicy"
inline constexpr UINT kGrid = 16738, kSelectAll = 16735, kSelectNone = 16736;
inline constexpr wchar_t kHelpTopic[] = L"Okno_LISTA_PLAC";
inline constexpr wchar_t kYearRequired[] = L"Należy podać rok.";
inline constexpr wchar_t kYearIconTitle[] = L"Rok przychodu";
inline constexpr wchar_t kYearIconText[] = L"Nie można zmieniać roku przychodu dla głównej listy płac.";
}  // namespace lpn_dlg

class CListaPlacNowaPP_Podst : public CPtxObjectPropertyPage {
 public:
  explicit CListaPlacNowaPP_Podst(IUnknown* list);
  BOOL OnInitDialog() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  CBroAddButton& AddCategoryButton() { return addCategory_; }

 private:
  bool MainList() const;
  void ApplyYearRule();
  CBroAddButton addCategory_;
};

class CListaPlacNowaPP_Umowy : public CPtxObjectPropertyPage {
 public:
  explicit CListaPlacNowaPP_Umowy(IUnknown* list);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL DestroyWindow() override;

  CEditCnt& Container() { return cnt_; }
  CEditGrid* Grid() const { return cnt_.GetEditGrid(); }
  // "Zaznacz wszystko" / "Odznacz wszystko".
  void SelectAll(bool chosen);

 private:
  db::Recordset* Choice() const;
  CEditCnt cnt_;
  bool attached_ = false;
};

class CListaPlacNowaDlg : public CPtxObjectPropertyDlg {
 public:
  CListaPlacNowaDlg(IUnknown* list, ui::CWnd* parent);
  BOOL OnInitDialog() override;
  const wchar_t* GetHelpTopic() const override { return lpn_dlg::kHelpTopic; }
  // "Lista płac główna za miesiąc Marzec 2024".
  static std::wstring HeaderText(bool main, DATE month);
  CListaPlacNowaPP_Podst& Basic() { return basic_; }
  CListaPlacNowaPP_Umowy& Contracts() { return contracts_; }

 protected:
  // The list's entries name their pages by template id.
  void ShowObjectErrors(const PtxErrorList& errors) override;

 private:
  CListaPlacNowaPP_Podst basic_;
  CListaPlacNowaPP_Umowy contracts_;
};

INT_PTR RunListaPlacNowaDlg(IUnknown* list, ui::CWnd* parent);

}  // namespace vedor::payroll
