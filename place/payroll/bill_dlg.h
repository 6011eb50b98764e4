// CRachunekDlg: the edit window of one civil-law bill. It shows the chain
// gross, tax advance, net, amount received; each accepted input is written
// into the bill at once and the bill recalculated from the stage the value
// feeds, so every control shows the calculation's result. Three pages
// opened from its links show one step each and let the user override
// single amounts: contributions, tax and net.
//
// A recalculation that fails is shown as the amount exchange shows it
// ("Rachunki.") and OK refuses to save the bill until a later one succeeds.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/dlg_addbutton.h"
#include "base/service/objectdlg.h"
#include "place/payroll/page_base.h"

namespace vedor::payroll {

class CCoRachunekDoUmowyCP;

namespace bill_ids {
inline constexpr UINT kEmployee = 16644, kContract = 16645, kIssueDate = 16553, kNumber = 16552, kFlatRate = 30266,
                      kAmount = 16648, kExempt = 16649, kLinkEmployeeZus = 16564, kLinkEmployerZus = 16563,
                      kLinkTax = 16565, kLinkNet = 16561, kTransfer = 16674, kCategory = 16541, kAddCategory = 16735,
                      kYear = 16554, kYearLabel = 16845, kYearSpin = 2472;
inline constexpr UINT kPageClose = 1;
}  // namespace bill_ids

inline constexpr LONG kRightFlatRate = 69;
inline constexpr const wchar_t* kBillCalcCaption = kBillCalcErrorCaption;
inline constexpr wchar_t kYearRequired[] = L"Należy podać rok.";
inline constexpr wchar_t kBadDateTitle[] = L"Niepoprawna data";
inline constexpr wchar_t kBadDateText[] = L"Wprowadzona data jest niepoprawna. Ustawiono wartość domyślną.";

// What the window and its pages share: the bill and its recalculation.
class CBillEditing {
 public:
  explicit CBillEditing(IUnknown* bill);
  CCoRachunekDoUmowyCP* Bill() const { return bill_; }
  // Whether the bill may be changed (new or in edit).
  bool Editable() const;
  // Recalculates from the stage; a failure is kept until a later
  // recalculation succeeds.
  HRESULT Calculate(LONG stage);
  // The same, a failure told over the owner as the amount exchange tells it.
  HRESULT Recalculate(LONG stage, ui::CWnd* owner);
  bool LastFailed() const { return failed_; }
  // The recalculation itself; the bill's Calculate by default (tests spy on it).
  void SetCalculate(std::function<HRESULT(LONG)> calculate) { calculate_ = std::move(calculate); }

  // The focus-lost exchange of an amount box of the window or a page
  // (ExchangeBillCurrencyField, negative amounts stored as 0) with this
  // recalculation.
  void ExchangeCurrency(CPtxDialog& dlg, UINT id, const wchar_t* column, LONG stage);

 private:
  com::ComPtr<IUnknown> keep_;
  CCoRachunekDoUmowyCP* bill_ = nullptr;
  std::function<HRESULT(LONG)> calculate_;
  bool failed_ = false;
};

// One page of the amounts (contributions 16637, tax 16638, net 16639) on the
// page base: a modal dialog over the window's bill, closed by "Zamknij" (1);
// read-only, with "Zamknij" shown, for a bill only shown.
class CRachunekPageDlg : public CPlaceUtDlg {
 public:
  struct Field {
    UINT id;
    const wchar_t* label;
    const wchar_t* column;
    LONG stage;  // -1: shown only
  };
  CRachunekPageDlg(CBillEditing& editing, UINT templateId, std::span<const Field> fields, ui::CWnd* owner);
  const wchar_t* GetHelpTopic() const override { return L"Rachunek_do_umowy_cywilnoprawnej"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  UINT TemplateId() const { return templateId_; }

 protected:
  CBillEditing& editing_;
  UINT templateId_;
  std::span<const Field> fields_;
};

class CRachunek_SkladkiDlg : public CRachunekPageDlg {
 public:
  static constexpr UINT kDialog = 16637;
  CRachunek_SkladkiDlg(CBillEditing& editing, ui::CWnd* owner);
};
class CRachunek_PodatekDlg : public CRachunekPageDlg {
 public:
  static constexpr UINT kDialog = 16638, kTaxableHealthBase = 16758, kCostPercent = 16737, kCosts = 16664,
                        kCostPercentLabel = 16810, kCostsLabel = 16811;
  CRachunek_PodatekDlg(CBillEditing& editing, ui::CWnd* owner);
  void OnLoadData(CPtxDataExchange& dx) override;
};
class CRachunek_NettoDlg : public CRachunekPageDlg {
 public:
  static constexpr UINT kDialog = 16639;
  CRachunek_NettoDlg(CBillEditing& editing, ui::CWnd* owner);
};

class CRachunekDlg : public CPtxObjectDlg {
 public:
  CRachunekDlg(IUnknown* bill, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Rachunek_do_umowy_cywilnoprawnej"; }

  BOOL OnInitDialog() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL BeforeUpdate() override;
  // The add button of the category list: a host category, offered selected.
  CBroAddButton& AddCategoryButton() { return addCategory_; }
  BOOL OnSetCtrlsReadOnly(ui::CWnd* ctrl, BOOL readOnly) override;

  CBillEditing& Editing() { return editing_; }
  // The handlers of the controls (what leaving or clicking them does).
  void OnIssueDateLeft();
  void OnNumberLeft();
  void OnFlatRateClicked();
  void OnCategoryChosen();
  // Opens a page by its link; the window reloads afterwards.
  INT_PTR OpenPage(UINT link);
  // Pages are modal dialogs; tests may look at them.
  void SetPageRunner(std::function<INT_PTR(CRachunekPageDlg&)> run) { runPage_ = std::move(run); }

 private:
  CBillEditing editing_;
  CBroAddButton addCategory_;
  std::function<INT_PTR(CRachunekPageDlg&)> runPage_;
};

// The bill's show-dialog hook: the window over the bill, modal; its result.
INT_PTR RunRachunekDlg(IUnknown* bill, ui::CWnd* parent);

}  // namespace vedor::payroll
