// CDataZusRaDlg: "Data przekazania składek ZUS" of the bills list: the
// months of the bills' issue dates (as the list's period code narrows
// them, the latest first), the grid of the chosen month's bills and the two
// ways of setting their ru_DataZus: a date asked for ("Ustaw datę") or each
// bill's issue date ("Ustaw datę wg daty wystawienia").
//
// Both take the edit locks of the selected bills (object type 104) for
// their update: a bill held elsewhere refuses the whole update with the
// lock's message and nothing is written. The SQL holds only row ids of
// the grid and the SQL date of the dialog's date.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"

class CObjectLockSet;

namespace vedor::payroll {

inline constexpr LONG kBillLockType = 104;

class CDataZusRaDlg : public CPtxDialog {
 public:
  static constexpr UINT kTemplate = 16795, kMonths = 16666, kGrid = 16738, kSetDate = 16581, kSetIssueDate = 16583;

  CDataZusRaDlg(IUnknown* instance, LONG period, ui::CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  // The month list's entries as the period gives them: year * 65536 + month,
  // the latest first.
  std::vector<LONG> MonthsOfPeriod() const;
  // The chosen month's first day; 0 without one.
  DATE ChosenMonth() const;
  // Shows the chosen month's bills.
  HRESULT RefreshGrid();
  CListCnt& Grid() { return cnt_; }

  HRESULT OnSetDate();
  HRESULT OnSetIssueDate();

  // The date dialog of "Ustaw datę": given the offered date (none) and the
  // earliest, the chosen one; false when cancelled. CDataPZEditDlg by default.
  void SetDateDialog(std::function<bool(std::optional<DATE>*, DATE)> dialog) { dateDialog_ = std::move(dialog); }

 private:
  // The selected bills locked for an update (false: refused, told).
  bool LockSelected(const std::vector<LONG>& ids, ::CObjectLockSet& locks);
  void Error(const std::wstring& text);

  com::ComPtr<IUnknown> instance_;
  LONG period_;
  CListCnt cnt_;
  bool gridMade_ = false;
  std::function<bool(std::optional<DATE>*, DATE)> dateDialog_;
};

// The sign of the id list of the bills: "ru_Id IN (1,2)".
std::wstring BillIdList(const std::vector<LONG>& ids);

}  // namespace vedor::payroll
