// The bill window CRachunekDlg (template 16663) and its seven pages.
//
// The window edits one bill: the header (employment, number with its
// numbering choice, issue date, flat-rate and author-rights boxes), the
// summary of its amounts and the pages "Brutto", "Netto", "Do wypłaty",
// "ZUS", "PPK", "Inne" and "Własne". An amount typed into a page is written
// into the bill when its field loses the focus and the bill recalculates
// from the stage the amount belongs to; the bill's reload registry then
// reloads exactly the parts of the window that show that stage. OK runs the
// window's and the pages' save passes (with the flat-rate sums before 2011
// and the minimum-wage question from 2016), then validates and saves.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/object/custom.h"
#include "base/service/propsheet.h"
#include "varimo/dlg_addbutton.h"

namespace payroll::bills {

class CCoRachunekDoUmowyCPPQV;

// What a registry entry reloads: the window or a page.
class CReloadSupport {
 public:
  virtual ~CReloadSupport() = default;
  // Loads again when flagged (a page only once its window exists).
  virtual void Reload() = 0;
  bool reloadPending = false;
  // The loads Reload performed.
  int Reloads() const { return reloads_; }

 protected:
  int reloads_ = 0;
};

// The reload registry of one bill: its entries in registration order and
// the fixed table of the templates each calculation stage reloads.
class CRachDependences {
 public:
  struct CReloadEntry {
    CReloadSupport* target;
    LONG templateId;
  };
  void Add(CReloadSupport* target, LONG templateId) { entries_.push_back({target, templateId}); }
  // The entries of a target that goes away.
  void Remove(const CReloadSupport* target);
  // Flags and reloads every entry whose template depends on the stage.
  void ReloadDependents(LONG stage);
  static bool DependsOnStage(LONG stage, LONG templateId);
  const std::vector<CReloadEntry>& Entries() const { return entries_; }

 private:
  std::vector<CReloadEntry> entries_;
};

// Control changes of a page queued until its window exists.
class CActualizeControlsHelper {
 public:
  struct CEnableElem {
    UINT id;
    bool enable;
  };
  struct CMsgElem {
    UINT id, message;
    WPARAM wParam;
    LPARAM lParam;
  };
  struct CCBIdentElem {
    UINT id;
    LONG ident;
  };
  void Clear();
  void AddEnable(UINT id, bool enable) { enables_.push_back({id, enable}); }
  void AddMessage(UINT id, UINT message, WPARAM wParam, LPARAM lParam) {
    messages_.push_back({id, message, wParam, lParam});
  }
  void AddComboIdent(UINT id, LONG ident) { idents_.push_back({id, ident}); }
  // Applies and empties the lists when the page's window exists.
  void Apply(CPtxDialog& page);
  bool Empty() const { return enables_.empty() && messages_.empty() && idents_.empty(); }

 private:
  std::vector<CEnableElem> enables_;
  std::vector<CMsgElem> messages_;
  std::vector<CCBIdentElem> idents_;
};

// The edit protocol of an amount field: for a bill new or in edit, the
// typed amount (negative as 0 unless allowNegative) is written when it
// differs from the stored one (or force), the bill recalculates from the
// stage, the registry reloads the stage's dependents and the window is
// marked modified; a failed recalculation is shown under "Rachunek.".
void ApplyBillPageAmountEdit(CCoRachunekDoUmowyCPPQV& bill, CPtxDialog& page, UINT control, const wchar_t* column,
                             LONG stage, bool allowNegative, bool force);

// An editable amount of a page: its control, column and stage.
struct BillAmountField {
  UINT control;
  const wchar_t* column;
  LONG stage;
};

// The page base: the bill, the host's skin, reloading on activation and the
// first command that made the page modified.
class CRachunekPP_Base : public CPtxObjectPropertyPage, public CReloadSupport {
 public:
  CRachunekPP_Base(CCoRachunekDoUmowyCPPQV& bill, UINT templateId);
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(::ui::CmdMsg& msg) override;
  BOOL OnSetActive() override;
  void Reload() override;

  CCoRachunekDoUmowyCPPQV& Bill() const { return bill_; }
  UINT FirstModifyingControl() const { return firstControl_; }
  int FirstModifyingCode() const { return firstCode_; }

 protected:
  // Each field applied when it loses the focus (before: the page's switches).
  void MapAmountFields(std::span<const BillAmountField> fields);
  virtual void BeforeAmountEdit(UINT /*control*/) {}
  virtual void ApplyField(const BillAmountField& field);
  // The save pass: the field that first made the page modified by an edit change, once more.
  void ReapplyFirstField(std::span<const BillAmountField> fields);
  CY Amount(const wchar_t* column) const;
  bool Editable() const;

 private:
  CCoRachunekDoUmowyCPPQV& bill_;
  UINT firstControl_ = 0;
  int firstCode_ = 0;
};

class CRachunekPP_Brutto : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 30099, kAmount = 2236, kBenefitsLabel = 2414, kBenefitsLine = 2238,
                        kBigGross = 2019, kExempt = 2239, kContributions = 2331, kSmallGross = 2235,
                        kBenefitsTotal = 2237;
  static std::span<const BillAmountField> Fields();
  explicit CRachunekPP_Brutto(CCoRachunekDoUmowyCPPQV& bill);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void OnAmountFocus();
};

class CRachunekPP_Netto : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 16664, kCostsPercent = 2023, kCosts = 2021, kCostsPercentLabel = 2377,
                        kCostsLabel = 2378, kTaxPercent = 2289, kTax = 2022;
  static std::span<const BillAmountField> Fields();
  explicit CRachunekPP_Netto(CCoRachunekDoUmowyCPPQV& bill);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  CActualizeControlsHelper& Queue() { return queue_; }

 protected:
  void BeforeAmountEdit(UINT control) override;

 private:
  CActualizeControlsHelper queue_;
  bool costsFromPercent_;
};

class CRachunekPP_DoWyplaty : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 16665, kHealth2 = 2017, kBenefitsLabel = 2414, kBenefits = 2019,
                        kReceives = 2018, kTransfer = 2279, kCash = 2020, kGrossUp = 2363;
  static constexpr LONG kGrossUpRight = 28;
  static std::span<const BillAmountField> Fields();
  explicit CRachunekPP_DoWyplaty(CCoRachunekDoUmowyCPPQV& bill);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void OnGrossUpLink();
  // Typing in the transfer field gives the transfer (splitMode 2), in the
  // cash field the cash (1).
  void OnSplitTyped(UINT control);

 protected:
  void BeforeAmountEdit(UINT control) override;
  // The transfer only while splitMode is 2, the cash only while it is 1;
  // the mode back to 0 after either.
  void ApplyField(const BillAmountField& field) override;
};

class CRachunekPP_Zus : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 16666, kLabourFundLabel = 2408, kHealthTotal = 2001;
  static std::span<const BillAmountField> Fields();
  explicit CRachunekPP_Zus(CCoRachunekDoUmowyCPPQV& bill);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The tool-tip request of a control: the labour-fund balloon at 2408.
  void OnToolTipNeedText(::ui::CWnd* tool);
  bool ToolTipsEnabled() const { return tips_; }
  ::ui::CWnd* BalloonControl() const { return balloon_; }

 private:
  bool tips_ = false;
  ::ui::CWnd* balloon_ = nullptr;
};

class CRachunekPP_PPK : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 30130, kBase = 2476, kSum = 2490, kEmployeeTotal = 2486, kEmployerTotal = 2488;
  static std::span<const BillAmountField> Fields();
  explicit CRachunekPP_PPK(CCoRachunekDoUmowyCPPQV& bill);
  void OnLoadData(CPtxDataExchange& dx) override;
};

class CRachunekPP_Inne : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 16670, kPiecework = 2134, kCommission = 2135, kAbsence = 2136, kHours = 2140,
                        kHoursMonth = 2328, kKindLabel = 2379, kKind = 2003, kDoubleTax = 2002, kText = 2006,
                        kAddText = 5195, kPreview = 2327, kCategory = 2247, kTaxDate = 2138, kContributionsDate = 2137,
                        kYearLabel = 2132, kYear = 2471, kYearSpin = 2472, kStateBudget = 2351,
                        kCommentLabel = 2473, kComment = 2474;
  static constexpr LONG kDoubleTaxRight = 158, kHoursMonthRight = 181;
  explicit CRachunekPP_Inne(CCoRachunekDoUmowyCPPQV& bill);
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void OnKindChosen();
  void OnPreviewText();
  void OnStateBudgetLink();
  void OnHoursMonthLink();
  // The add button of the bill texts (bound to list 2006 and the host's
  // document-text dictionary).
  CBroAddButton& AddTextButton() { return addText_; }
  CActualizeControlsHelper& Queue() { return queue_; }
  // "%s %ld" of the Polish month name and the year; empty for an invalid date.
  static std::wstring FormatMonthYear(const VARIANT& date);
  // The income year typed on the page, when it was typed (not as loaded).
  bool YearTyped() const;
  // The year shown as loaded follows the bill's new year.
  void FollowYear(LONG year);

 private:
  CActualizeControlsHelper queue_;
  CBroAddButton addText_;
  bool fillLists_ = true;
  bool tickedForKind_ = false;
  com::Variant hoursMonth_;
  std::wstring loadedYear_;
};

class CRachunekPP_Wlasne : public CRachunekPP_Base {
 public:
  static constexpr UINT kDialog = 30114, kList = 30115;
  explicit CRachunekPP_Wlasne(CCoRachunekDoUmowyCPPQV& bill);
  void OnLoadData(CPtxDataExchange& dx) override;
  CPolaWlasneCnt& List() { return list_; }

 private:
  CPolaWlasneCnt list_;
};

class CRachunekDlg : public CPtxObjectPropertyDlg, public CReloadSupport {
 public:
  static constexpr UINT kDialog = 16663, kPageArea = 2023, kBand = 2282, kEmployment = 2129, kNumberLabel = 2193,
                        kNumbering = 2328, kNumber = 2117, kDateLabel = 2130, kDate = 1122, kFlatRate = 30266,
                        kAuthorRights = 2002;
  static constexpr LONG kFlatRateRight = 51;
  struct SummaryField {
    UINT control;
    const wchar_t* label;
    std::vector<const wchar_t*> columns;
  };
  static const std::vector<SummaryField>& Summary();

  CRachunekDlg(CCoRachunekDoUmowyCPPQV& bill, ::ui::CWnd* parent);
  ~CRachunekDlg() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void Reload() override;

  void ShowAuthorCostLimitBalloon();
  void UpdateNumberControls(LONG method);
  void OnNumberingChosen();
  void OnDateFocus();
  void OnDateChange();
  void OnFlatRateClicked();
  void OnAuthorRightsClicked();
  HRESULT ApplyFlatRate(bool on);
  bool IsMinimumWageWarningDue();

  CCoRachunekDoUmowyCPPQV& Bill() const { return bill_; }
  CRachunekPP_Brutto& GrossPage() { return *gross_; }
  CRachunekPP_Netto& NetPage() { return *net_; }
  CRachunekPP_DoWyplaty& PayPage() { return *pay_; }
  CRachunekPP_Zus& ZusPage() { return *zus_; }
  CRachunekPP_PPK& PpkPage() { return *ppk_; }
  CRachunekPP_Inne& OtherPage() { return *other_; }
  CRachunekPP_Wlasne& CustomPage() { return *custom_; }

 private:
  void ShowFailure(HRESULT hr);
  void EnableAuthorRights(DATE date);
  void CheckFlatRateSums(CPtxDataExchange& dx);

  CCoRachunekDoUmowyCPPQV& bill_;
  std::unique_ptr<CRachunekPP_Brutto> gross_;
  std::unique_ptr<CRachunekPP_Netto> net_;
  std::unique_ptr<CRachunekPP_DoWyplaty> pay_;
  std::unique_ptr<CRachunekPP_Zus> zus_;
  std::unique_ptr<CRachunekPP_PPK> ppk_;
  std::unique_ptr<CRachunekPP_Inne> other_;
  std::unique_ptr<CRachunekPP_Wlasne> custom_;
  bool fillNumbering_ = true;
  bool loading_ = false;
  DATE loadedDate_ = 0;
  LONG loadedId_ = 0;
  bool costsFromPercentAtOpening_;
};

// "Budżet państwa" (template 30108): the contributions the state budget pays, read-only.
class CRachBudzetPanstwaDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30108, kBand = 2282, kBase = 2012, kPension = 2213, kDisability = 2215;
  explicit CRachBudzetPanstwaDlg(::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  CY base{0}, pension{0}, disability{0};
};

// The template registered under its id on first use.
UINT RegisteredBillWindowTemplate(UINT id, ::ui::DialogTemplate (*make)());

}  // namespace payroll::bills
