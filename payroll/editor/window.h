// The payout edit window CWyplata2Dlg and its pages.
//
// The window shows one payout (CCoWyplataPQV): a header (employment, list
// number, pay date, month with "(główna)" for the contract's main payout of
// the month), the pages in tab order and a summary column of the payout's
// totals. Every page edit writes the payout at once (it recalculates
// itself); the page then follows the refresh contract (CWyplata2PP_Base::
// Refresh): the modified mark, the page's LoadData, the window's LoadData.
// OK and Cancel, the error display (an error entry reaches its page, which
// is made and selected first, and its control) and the tab handling are the
// tabbed object window's (base/service/propsheet.h).
//
// The pages: "Brutto" (the gross components with add, change, delete and
// "Dodaj specjalnie", the gross totals and "Opis obliczeń"), "Netto" (the
// tax), "Do wypłaty" (the net components, the net amounts, the
// transfer/cash split and "Przelicz kwotę do wypłaty"), "Parametry" (the
// parametric components), "ZUS" (the contributions), "PPK", "Inne" and
// "Własne" (the custom fields).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <span>

#include "base/object/custom.h"
#include "payroll/editor/explain.h"
#include "base/service/propsheet.h"
#include "platform/ui/menu.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace payout {
class CCoWyplataPQV;
struct PayoutHooks;
}  // namespace payout

namespace payroll::editor {

// An amount of the payout row typed by hand: its column and the stage the
// payout recalculates from; keepHealth holds the typed non-deducted health
// contribution through it.
struct AmountEdit {
  UINT control;
  const wchar_t* column;
  LONG stage;
  bool keepHealth = false;
  // A changed value recomputes the declared annual costs afterwards.
  bool declaredCosts = false;
};

// The page base: the payout, the host's skin, reloading whenever the page
// becomes the current tab, and the refresh contract.
class CWyplata2PP_Base : public CPtxObjectPropertyPage {
 public:
  CWyplata2PP_Base(payout::CCoWyplataPQV& payout, UINT templateId);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

  payout::CCoWyplataPQV& Payout() const { return payout_; }
  // After the page changed the payout: modified, the page and its window reloaded.
  void Refresh();
  // Whether the payout may be changed (new or in edit).
  bool Editable() const;
  // The amount left by the user into the payout; a stored change reloads.
  void EditAmount(const AmountEdit& edit);
  // Each edit of the table handled when the user leaves it.
  void MapAmountEdits(std::span<const AmountEdit> edits);

 private:
  payout::CCoWyplataPQV& payout_;
};

// What a page of component rows works on: the payout's data set, the
// lookup's filter of the components it offers and the grid's name.
struct ComponentRows {
  LONG set;
  std::wstring filter;
  const wchar_t* name;
  bool parametric;
};
const ComponentRows& GrossRows();
const ComponentRows& NetRows();
const ComponentRows& ParametricRows();

// A page of component rows over its grid with the add, change and delete
// commands of its data set.
class CWyplata2PP_Skladniki : public CWyplata2PP_Base {
 public:
  static constexpr UINT kGrid = 2027;
  static constexpr UINT kAdd = 13312, kChange = 13328, kDelete = 13344;

  BOOL OnInitDialog() override;
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }
  CListCnt& Container() { return cnt_; }
  const ComponentRows& Rows() const { return rows_; }

  void AddComponent();
  void ChangeComponent();
  void DeleteComponent();
  // The grid's context menu, shown on a right click on the grid: the
  // component commands with their keys (and "D&odaj specjalnie" on the gross
  // page); the chosen one runs.
  ::ui::CMenu ContextMenu() const;
  void ShowContextMenu();

 protected:
  CWyplata2PP_Skladniki(payout::CCoWyplataPQV& payout, UINT templateId, const ComponentRows& rows);
  void ShowError(const wchar_t* caption, HRESULT hr);

 private:
  const ComponentRows& rows_;
  CListCnt cnt_;
};

class CWyplata2PP_Brutto : public CWyplata2PP_Skladniki {
 public:
  static constexpr UINT kDialog = 16643, kDescription = 2415, kExemptIncome = 2020, kBigGross = 2019,
                        kContributions = 2210, kSmallGross = 2235;
  static constexpr UINT kAddSpecial = 16834;

  explicit CWyplata2PP_Brutto(payout::CCoWyplataPQV& payout, bool calculator = false);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The tax page whose "Opis obliczeń" link follows this page's.
  void SetTaxPage(CPtxDialog* page) { taxPage_ = page; }

  void AddSpecially();
  void ShowDescription();

  // Whether the payout holds an exempt gross component of a value other than 0.
  static bool HasExemptComponent(payout::CCoWyplataPQV& payout);

 private:
  void ScriptWarning();
  bool calculator_;
  CPtxDialog* taxPage_ = nullptr;
};

// "Do wypłaty": the net components and the amounts from the net pay to what
// the employee is paid, with the transfer and cash parts.
class CWyplata2PP_Netto : public CWyplata2PP_Skladniki {
 public:
  static constexpr UINT kDialog = 16644, kNet = 2016, kHealthBase = 2290, kHealth2 = 2017, kHealth2Label = 2396,
                        kReceives = 2018, kTransfer = 2279, kCash = 2020, kRecalculate = 2363;
  static constexpr LONG kRecalculateRight = 28;
  static std::span<const AmountEdit> AmountEdits();
  static std::span<const Explanation> Explanations();

  explicit CWyplata2PP_Netto(payout::CCoWyplataPQV& payout);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  // "Przelicz kwotę do wypłaty".
  void RecalculateToAmount();
  // The tool-tip request of a control; only while tool tips are on.
  void OnExplainAmount(::ui::CWnd* tool);
  bool ToolTipsEnabled() const { return explanations_.Enabled(); }
  LONG EarlierPayoutsState() const { return explanations_.EarlierState(); }
  const ExplanationBalloon& Balloon() const { return explanations_.Balloon(); }

 private:
  PageExplanations explanations_;
};

// "Netto": from the small gross pay to the net pay; the costs, the relief,
// the deducted health contribution and the tax advance typed by hand.
class CWyplata2PP_Podatek : public CWyplata2PP_Base {
 public:
  static constexpr UINT kDialog = 16645, kSmallGross = 2235, kMonthlyCosts = 2024, kComponentCosts = 2023,
                        kCosts = 2021, kEmployerPpk = 2412, kTaxBase = 2288, kHealthBase = 2290, kTax = 2022,
                        kRelief = 2281, kHealth = 2001, kAdvanceComputed = 2047, kAdvance = 2046, kEmployeePpk = 2017,
                        kNet = 2016, kDescription = 2415;
  static constexpr UINT kMonthlyCostsLabel = 2397, kTaxLabel = 2398, kReliefLabel = 2399, kHealthLabel = 2400,
                        kAdvanceComputedLabel = 2401, kAdvanceLabel = 2402;
  static std::span<const AmountEdit> AmountEdits();
  static std::span<const Explanation> Explanations();

  explicit CWyplata2PP_Podatek(payout::CCoWyplataPQV& payout);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  void ShowDescription();
  void OnExplainAmount(::ui::CWnd* tool);
  bool ToolTipsEnabled() const { return explanations_.Enabled(); }
  const ExplanationBalloon& Balloon() const { return explanations_.Balloon(); }

 private:
  PageExplanations explanations_;
};

// "ZUS": the contribution bases and the ten contributions typed by hand;
// the FEP contribution only with function 62.
class CWyplata2PP_Zus : public CWyplata2PP_Base {
 public:
  static constexpr UINT kDialog = 16646, kPensionBase = 2216, kSicknessBase = 2217, kHealthBase = 2290,
                        kFundsBase = 2221, kFepBase = 2225, kEmployeeTotal = 2234, kEmployerTotal = 2207,
                        kHealth = 2220, kHealth2 = 2017, kHealthTotal = 2001;
  static constexpr UINT kPension1Employee = 2218, kPension1Employer = 2219, kPension2Employee = 2222,
                        kDisabilityEmployee = 2223, kDisabilityEmployer = 2224, kSicknessEmployee = 2283,
                        kAccidentEmployer = 2284, kFep = 2285, kFp = 2286, kFgsp = 2287;
  static constexpr UINT kPension1Label = 2403, kPension2Label = 2404, kDisabilityLabel = 2405, kSicknessLabel = 2354,
                        kAccidentLabel = 2406, kFepLabel = 2407, kFpLabel = 2408, kFgspLabel = 2409;
  static constexpr LONG kFepRight = 62;
  static std::span<const AmountEdit> AmountEdits();
  static std::span<const Explanation> Explanations();

  explicit CWyplata2PP_Zus(payout::CCoWyplataPQV& payout);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  void OnExplainAmount(::ui::CWnd* tool);
  bool ToolTipsEnabled() const { return explanations_.Enabled(); }
  const ExplanationBalloon& Balloon() const { return explanations_.Balloon(); }

 private:
  PageExplanations explanations_;
};

// "Parametry": the parametric components.
class CWyplata2PP_Param : public CWyplata2PP_Skladniki {
 public:
  static constexpr UINT kDialog = 16647;
  explicit CWyplata2PP_Param(payout::CCoWyplataPQV& payout);
};

// "PPK": the capital-plan base and the four payments.
class CWyplata2PP_PPK : public CWyplata2PP_Base {
 public:
  static constexpr UINT kDialog = 2070, kBase = 2476, kSum = 2490, kEmployeeBasic = 2482, kEmployeeExtra = 2484,
                        kEmployerBasic = 2478, kEmployerExtra = 2480, kEmployeeTotal = 2486, kEmployerTotal = 2488;
  static std::span<const AmountEdit> AmountEdits();
  explicit CWyplata2PP_PPK(payout::CCoWyplataPQV& payout);
  void OnLoadData(CPtxDataExchange& dx) override;
};

// The amounts later sick and holiday pay are based on and the hours of the
// holiday pay, as the page "Inne" and the mode-2 dialog show them.
struct SickHolidayControls {
  static constexpr UINT kSick = 2283, kHolidayFixed = 2343, kHolidayVariable = 2003, kHours = 2334, kMinutes = 2335,
                        kHoursSpin = 2120, kMinutesSpin = 2121;
  static constexpr int kMaxHours = 9999;
};

// "Inne": the sick and holiday amounts, the holiday hours (not in the
// calculator), the declared annual costs and the notices of budget-paid
// contributions and ZUS-paid benefits. Leaving a field saves the page.
class CWyplata2PP_Inne : public CWyplata2PP_Base, public SickHolidayControls {
 public:
  static constexpr UINT kDialog = 30106, kHoursLabel = 2433, kDeclaredCosts = 2424, kBudgetNotice = 2347,
                        kBenefitsNotice = 2348;
  explicit CWyplata2PP_Inne(payout::CCoWyplataPQV& payout, bool calculator = false);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  bool calculator_;
};

// "Dane do chorobowego i urlopowego": the window of edit mode 2, the sick
// and holiday amounts and hours only; OK saves the payout, nothing is
// recalculated.
class CWyplata2_KwotyDoChorUrlDlg : public CPtxObjectDlg, public SickHolidayControls {
 public:
  static constexpr UINT kDialog = 30111, kBand = 2023;
  CWyplata2_KwotyDoChorUrlDlg(payout::CCoWyplataPQV& payout, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_Kwoty_do_chorobowego_urlopowego"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  payout::CCoWyplataPQV& payout_;
};

class CWyplata2PP_Wlasne : public CWyplata2PP_Base {
 public:
  static constexpr UINT kDialog = 30113, kList = 30115;
  explicit CWyplata2PP_Wlasne(payout::CCoWyplataPQV& payout);
  BOOL OnInitDialog() override;
  CPolaWlasneCnt& List() { return list_; }

 private:
  CPolaWlasneCnt list_;
};

// The seven pages of the payout window and the calculator, made in tab
// order and attached to the sheet; the tax page handed to the gross page.
class PayoutPages {
 public:
  PayoutPages(payout::CCoWyplataPQV& payout, bool calculator);
  ~PayoutPages();
  void AttachTo(CPtxObjectPropertyDlg& sheet);

  CWyplata2PP_Brutto& GrossPage() { return *gross_; }
  CWyplata2PP_Podatek& TaxPage() { return *tax_; }
  CWyplata2PP_Netto& NetPage() { return *net_; }
  CWyplata2PP_Param& ParametricPage() { return *param_; }
  CWyplata2PP_Zus& ContributionsPage() { return *zus_; }
  CWyplata2PP_PPK& PpkPage() { return *ppk_; }
  CWyplata2PP_Inne& OtherPage() { return *other_; }

 private:
  std::unique_ptr<CWyplata2PP_Brutto> gross_;
  std::unique_ptr<CWyplata2PP_Podatek> tax_;
  std::unique_ptr<CWyplata2PP_Netto> net_;
  std::unique_ptr<CWyplata2PP_Param> param_;
  std::unique_ptr<CWyplata2PP_Zus> zus_;
  std::unique_ptr<CWyplata2PP_PPK> ppk_;
  std::unique_ptr<CWyplata2PP_Inne> other_;
};

class CWyplata2Dlg : public CPtxObjectPropertyDlg {
 public:
  static constexpr UINT kDialog = 16642, kPageArea = 2023, kBand = 2047, kEmployment = 2264, kListNumber = 2015,
                        kDate = 1122, kMonth = 2045;
  // The summary column: control and the payout columns it sums.
  struct SummaryField {
    UINT control;
    const wchar_t* label;
    std::vector<const wchar_t*> columns;
  };
  static const std::vector<SummaryField>& Summary();

  CWyplata2Dlg(payout::CCoWyplataPQV& payout, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  ~CWyplata2Dlg() override;
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_popraw_wyplate"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  CWyplata2PP_Brutto& GrossPage() { return pages_.GrossPage(); }
  CWyplata2PP_Podatek& TaxPage() { return pages_.TaxPage(); }
  CWyplata2PP_Netto& NetPage() { return pages_.NetPage(); }
  CWyplata2PP_Param& ParametricPage() { return pages_.ParametricPage(); }
  CWyplata2PP_Zus& ContributionsPage() { return pages_.ContributionsPage(); }
  CWyplata2PP_PPK& PpkPage() { return pages_.PpkPage(); }
  CWyplata2PP_Inne& OtherPage() { return pages_.OtherPage(); }
  CWyplata2PP_Wlasne& CustomPage() { return *custom_; }
  payout::CCoWyplataPQV& Payout() const { return payout_; }

 private:
  ::ui::FlexLayout flex_;
  void FillHeader();
  payout::CCoWyplataPQV& payout_;
  PayoutPages pages_;
  std::unique_ptr<CWyplata2PP_Wlasne> custom_;
};

// "Kalkulator płacowy", the window of edit mode 3: the payout's pages but
// the custom fields, the gross and "Inne" pages in their calculator mode, the
// summary column without the capital plan, no header; its only button "Ok"
// cancels, so the payout is never saved.
class CKalkulatorWyplatDlg : public CPtxObjectPropertyDlg {
 public:
  static constexpr UINT kDialog = 30128, kPageArea = 2023, kBand = 2047;
  static const std::vector<CWyplata2Dlg::SummaryField>& Summary();

  CKalkulatorWyplatDlg(payout::CCoWyplataPQV& payout, ::ui::CWnd* parent);
  ~CKalkulatorWyplatDlg() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  PayoutPages& Pages() { return pages_; }

 private:
  payout::CCoWyplataPQV& payout_;
  PayoutPages pages_;
};

// The calculation description balloon at a page's "Opis obliczeń" link.
void ShowDescriptionBalloon(payout::CCoWyplataPQV& payout, ::ui::CWnd* link);

// The payout header of the window and the mode-2 dialog: employment, list
// number, pay date and month; failures leave the rest empty.
void FillPayoutHeader(CPtxDialog& dialog, payout::CCoWyplataPQV& payout);
// The header's labels and read-only edits appended to a template.
void AddPayoutHeader(::ui::DialogTemplate& t);

// The payout's edit window of edit modes 0 and 1, the dialog of edit mode 2,
// the calculator of edit mode 3 and the payout-comment editor.
void Install(payout::PayoutHooks& hooks);

}  // namespace payroll::editor
