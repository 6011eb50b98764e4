// The small modal dialogs of the payout editor.
//
// CWyplata2Dlg_DodajSkladnikSpecjalnie ("Dodaj specjalnie"): adds a taxable
// component the payout does not hold yet, worth a percentage of the sum of
// the ticked components it holds. The last choice (component, percentage,
// ticked ids) is remembered per user in the dialog configuration store
// under "CWyplata2Dlg_DodajSkladnikSpecjalnie"; ids the payout no longer
// holds are forgotten; a short or corrupt stream is ignored.
//
// CWyplata2Dlg_WartoscSkladnika ("Wartość składnika"): the final value of
// one component row of data set 1, 2 or 3, and whether the row's sick-pay
// amount and ZUS bases follow it (gross rows only, when the component counts
// into them). A negative value of data sets 1 and 2 needs host switch 58.
//
// CWyplataOkraglaParamDlg ("Przelicz kwotę do wypłaty"): the amount the
// employee is to receive and the gross component (not exempt from tax) to
// adjust; data set 1 keeps its filter and position.
//
// CWyplataOpisDlg ("Komentarz"): the payout's comment as wide text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace payout {
class CCoWyplataPQV;
}

namespace payroll::editor {

inline constexpr LONG kNoId = INT32_MIN;

class CWyplata2Dlg_DodajSkladnikSpecjalnie : public CPtxDialog, private IChoiceGridEvents {
 public:
  static constexpr UINT kDialog = 30124, kComponent = 2416, kPercent = 2419, kGrid = 2027, kSum = 2048,
                        kValue = 2418, kBand = 2023;
  static constexpr const wchar_t* kCfgKey = L"CWyplata2Dlg_DodajSkladnikSpecjalnie";

  CWyplata2Dlg_DodajSkladnikSpecjalnie(payout::CCoWyplataPQV& payout, ::ui::CWnd* owner);
  void AddFlexConstraints() override;
  ~CWyplata2Dlg_DodajSkladnikSpecjalnie() override;

  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  void LoadDlgCfg(CDlgCfgStream& stream) override;
  void SaveDlgCfg(CDlgCfgStream& stream) override;
  // The remembered choice as LoadDlgCfg reads it: false (out untouched) for
  // a stream that is short, long or otherwise not one.
  struct Choice {
    LONG component = kNoId;
    CY percent{};
    LONG percentStatus = 0;
    std::vector<LONG> ticked;
  };
  static bool ReadChoice(CDlgCfgStream& stream, Choice& out);

  // The new row's wyps_Id after OK; kNoId before.
  LONG NewRowId() const { return newRow_; }
  LONG ChosenComponent() const { return component_; }
  CY Percent() const { return percent_; }
  const std::vector<LONG>& TickedIds() const { return ticked_; }
  CChoiceGrid* Grid() const { return cnt_.GetChoiceGrid(); }
  // S × percentage / 100 to 2 decimals.
  static CY PercentOf(CY sum, CY percent);

 private:
  ::ui::FlexLayout flex_;
  void OnRowChecked(const VARIANT&) override { TicksChanged(); }
  void OnRowUnchecked(const VARIANT&) override { TicksChanged(); }
  void TicksChanged();
  void PercentLeft();
  void ComponentChanged();
  // The sums of the ticked rows into 2048 and 2418; V.
  CY Recompute();

  payout::CCoWyplataPQV& payout_;
  LONG newRow_ = kNoId;
  LONG component_ = kNoId;
  CY percent_{0};
  LONG percentStatus_ = 0;
  std::vector<LONG> ticked_;
  com::ComPtr<db::Recordset> rows_;
  CChoiceCnt cnt_;
};

class CWyplata2Dlg_WartoscSkladnika : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30098, kValue = 2136, kSick = 2003, kZus = 2004, kSickLabel = 2349,
                        kZusLabel = 2348;
  static constexpr LONG kKeep = 0, kFollow = 2;

  CWyplata2Dlg_WartoscSkladnika(payout::CCoWyplataPQV& payout, LONG dataSet, LONG rowId, ::ui::CWnd* owner);
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_popraw_wyplate"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  LONG SickChoice() const { return sick_; }
  LONG ZusChoice() const { return zus_; }
  // Whether OK wrote a new value into the payout.
  bool Written() const { return written_; }

 private:
  payout::CCoWyplataPQV& payout_;
  LONG set_, row_;
  LONG sick_ = kFollow, zus_ = kFollow;
  CY before_{0}, value_{0};
  bool written_ = false;
};

class CWyplataOkraglaParamDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30110, kAmount = 2011, kComponent = 2003, kBand = 2023;

  CWyplataOkraglaParamDlg(payout::CCoWyplataPQV& payout, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_popraw_wyplate"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  CY Amount() const { return amount_; }
  LONG ComponentRow() const { return row_; }

 private:
  payout::CCoWyplataPQV& payout_;
  CY amount_{1000 * 10000};
  LONG row_ = 0;
};

class CWyplataOpisDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 30107, kText = 2006, kBand = 2023;
  static constexpr int kCaretAt = 1000;

  CWyplataOpisDlg(IUnknown* host, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  const wchar_t* GetHelpTopic() const override { return L"G_Okno_Komentarz"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  std::wstring text;
  // Where the caret was put when the dialog opened (character position).
  int Caret() const { return caret_; }

 private:
  ::ui::FlexLayout flex_;
  com::ComPtr<IUnknown> host_;
  int caret_ = 0;
};

// The comment dialog as the payout-comment editor: true when OK.
bool EditCommentText(IUnknown* owner, std::wstring& text);

}  // namespace payroll::editor
