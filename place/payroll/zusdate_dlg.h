// CDataZusRaDlg: "Data przekazania składek ZUS" of the bills list: the
// months of the bills' issue dates (as the list's period code narrows
// them, the latest first), the grid of the chosen month's bills and the two
// ways of setting their ru_DataZus: a date asked for ("Ustaw datę", also a
// double click on the grid) or each bill's issue date ("Ustaw datę wg daty
// wystawienia"), after which the grid is refreshed whatever the end.
//
// It is the transfer-dates window of datelists_dlg.h over the bills: both
// updates take the edit locks of the selected bills (object type 104).
#pragma once

#include "place/payroll/datelists_dlg.h"

namespace vedor::payroll {

inline constexpr LONG kBillLockType = 104;

class CDataZusRaDlg : public CTransferDatesDlg {
 public:
  static constexpr UINT kTemplate = 16795, kSetIssueDate = kReset;

  CDataZusRaDlg(IUnknown* instance, LONG period, ui::CWnd* parent = nullptr);

  // "Ustaw datę wg daty wystawienia".
  HRESULT OnSetIssueDate() { return OnReset(); }
};

}  // namespace vedor::payroll
