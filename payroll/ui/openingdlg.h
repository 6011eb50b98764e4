// The implementation-data windows.
//
// CDaneWdrozenioweDlg: the employees' opening balances with their start-year
// totals, the twelve-month period before the first payout month, "Zmień"
// (the period dialog) and "Popraw" (one employee's opening balances, edited
// under the employee's lock; the list is read again when that window saved).
// CDaneWdrozenioweDPWDlg: the period as start and end month; moving one end
// moves the other. OK stores the month after the chosen end as the company's
// first payout month (which re-bases every employee's opening data), refused
// with the parameters' reason while payouts exist.
#pragma once

#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"

namespace payroll::ui {

// The period's texts for a first payout month: "<nieokreślony>" for both
// without a month (0); else the month a year before and the month before
// it ("Marzec 2023", "Luty 2024").
struct PeriodTexts {
  std::wstring from, to;
};
PeriodTexts PeriodTextsFor(int year, int month);

class CDaneWdrozenioweDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 16657, kGroup = 2023, kFrom = 2031, kTo = 2032, kChange = 2257, kEdit = 2256,
                        kGrid = 2027, kPanel = 2177;
  CDaneWdrozenioweDlg(IUnknown* instance, ::ui::CWnd* parent);
  BOOL OnInitDialog() override;

  CBaseGrid* Grid() const { return cnt_.GetGrid(); }

 private:
  void ShowPeriod();
  void ChangePeriod();
  void EditSelected();

  com::ComPtr<IUnknown> instance_;
  CListCnt cnt_;
};

class CDaneWdrozenioweDPWDlg : public CPtxDialog {
 public:
  static constexpr UINT kDialog = 16658, kStartMonth = 2269, kStartYear = 2297, kEndMonth = 2273, kEndYear = 2298;
  CDaneWdrozenioweDPWDlg(IUnknown* instance, ::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  // The first payout month the selection stands for.
  int Year() const { return year_; }
  int Month() const { return month_; }

 private:
  int Selected(UINT id) const;  // the item data of the selection; 0 without one
  void Select();
  void StartChanged();
  void EndChanged();

  com::ComPtr<IUnknown> instance_;
  int year_ = 0, month_ = 0;
};

// Show of the implementation-data object opens CDaneWdrozenioweDlg.
void InstallOpeningDialogs();

}  // namespace payroll::ui
