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
// The pages built so far: "Brutto" (the gross components with add, change,
// delete and "Dodaj specjalnie", the gross totals and "Opis obliczeń"),
// "Do wypłaty" (the net components, the net amounts, the transfer/cash
// split and "Przelicz kwotę do wypłaty"), "Parametry" (the parametric
// components) and "Własne" (the custom fields). The other pages attach at
// their places as they come.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <span>

#include "base/object/custom.h"
#include "payroll/editor/explain.h"
#include "base/service/propsheet.h"
#include "varimo/grid_cnt.h"

namespace payout {
class CCoWyplataPQV;
struct PayoutHooks;
}  // namespace payout

namespace payroll::editor {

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
  // An amount typed by hand: its column and the stage recalculated from;
  // keepHealth holds the typed non-deducted health contribution.
  struct AmountEdit {
    UINT control;
    const wchar_t* column;
    LONG stage;
    bool keepHealth;
  };
  static std::span<const AmountEdit> AmountEdits();
  static std::span<const Explanation> Explanations();

  explicit CWyplata2PP_Netto(payout::CCoWyplataPQV& payout);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  void EditAmount(const AmountEdit& edit);
  // "Przelicz kwotę do wypłaty".
  void RecalculateToAmount();
  // The tool-tip request of a control; only while tool tips are on.
  void OnExplainAmount(::ui::CWnd* tool);
  bool ToolTipsEnabled() const { return tips_; }
  LONG EarlierPayoutsState() const { return earlier_; }
  const ExplanationBalloon& Balloon() const { return balloon_; }

 private:
  LONG earlier_ = 0;
  bool tips_ = false;
  ExplanationBalloon balloon_;
};

// "Parametry": the parametric components.
class CWyplata2PP_Param : public CWyplata2PP_Skladniki {
 public:
  static constexpr UINT kDialog = 16647;
  explicit CWyplata2PP_Param(payout::CCoWyplataPQV& payout);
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
  ~CWyplata2Dlg() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  CWyplata2PP_Brutto& GrossPage() { return *gross_; }
  CWyplata2PP_Netto& NetPage() { return *net_; }
  CWyplata2PP_Param& ParametricPage() { return *param_; }
  CWyplata2PP_Wlasne& CustomPage() { return *custom_; }
  payout::CCoWyplataPQV& Payout() const { return payout_; }

 private:
  void FillHeader();
  payout::CCoWyplataPQV& payout_;
  std::unique_ptr<CWyplata2PP_Brutto> gross_;
  std::unique_ptr<CWyplata2PP_Netto> net_;
  std::unique_ptr<CWyplata2PP_Param> param_;
  std::unique_ptr<CWyplata2PP_Wlasne> custom_;
};

// The payout's edit window of edit modes 0 and 1 and the payout-comment
// editor; the other windows stay those the hooks had.
void Install(payout::PayoutHooks& hooks);

}  // namespace payroll::editor
