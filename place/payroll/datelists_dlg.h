// The transfer-date windows of the payouts module: CDataPZDlg, the day each
// employee's tax advances of a payout month were transferred
// (pl_WyplataDataZaliczki.wdz_Data), and CDataZusLpDlg, the day each
// payroll list's ZUS contributions were (pl_ListaPlac.lp_DataZus). The bills'
// CDataZusRaDlg (zusdate_dlg.h) is a third kind of the same window.
//
// Both list the payout months (as the payouts window's period kind narrows
// them, the latest first), show the chosen month's rows and set the date of
// the selected rows at once through CDataPZEditDlg, which refuses a day
// before the month's first. The second link clears the tax-advance dates or
// sets each list's date to its payout date.
//
// The contributions window takes the edit locks of the selected lists
// (object type 106) for its updates: a list held elsewhere refuses the
// whole update with the lock's message and nothing is written. The tax
// advances belong to no object and take no lock. The SQL holds only row ids
// of the grid and the SQL date of the dialog's date.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "varimo/dates.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

class CObjectLockSet;

namespace vedor::payroll {

// What tells the two windows apart.
struct TransferDatesKind {
  const wchar_t* caption;
  const wchar_t* help;
  const wchar_t* profile;
  const wchar_t* monthLabel;
  const wchar_t* resetLink;
  const CBroListInfo* list;
  const CBroColInfo* columns;
  int columnCount;
  const CBroTableInfo* tables;
  int tableCount;
  const wchar_t* key;          // "wdz_Id"
  const wchar_t* table;        // "pl_WyplataDataZaliczki"
  const wchar_t* dateColumn;   // "wdz_Data"
  const wchar_t* yearColumn;   // "wdz_Rok" / "Year(lp_DataWyplaty)"
  const wchar_t* monthColumn;  // "wdz_Miesiac" / "Month(lp_DataWyplaty)"
  const wchar_t* resetValue;   // what the reset writes: "Null" / "lp_DataWyplaty"
  const wchar_t* readError;
  const wchar_t* fieldName;    // of the date dialog's message
  const wchar_t* writeError;
  const wchar_t* resetError;
  LONG lockType;               // 0: no lock
  // The first and last date of the rows the months come from.
  HRESULT (*dateRange)(IUnknown* host, CBroOleDateTime* first, CBroOleDateTime* last);
  // The grid is refreshed after the second link however it ended.
  bool resetAlwaysRefreshes = false;
};

class CTransferDatesDlg : public CPtxDialog {
 public:
  static constexpr UINT kMonths = 16666, kGrid = 16738, kSetDate = 16581, kReset = 16583;

  CTransferDatesDlg(const TransferDatesKind& kind, UINT templateId, IUnknown* instance, LONG period,
                    ui::CWnd* parent);

  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void AddFlexConstraints() override;

  // The month list's entries as the period kind gives them: year * 65536 +
  // month, the latest first.
  std::vector<LONG> MonthsOfPeriod() const;
  // The chosen month's first day; 0 without one.
  DATE ChosenMonth() const;
  // Shows the chosen month's rows.
  HRESULT RefreshGrid();
  CListCnt& Grid() { return cnt_; }
  UINT TemplateId() const { return templateId_; }
  LONG Period() const { return period_; }
  const std::wstring& HelpTopic() const override { return help_; }

  // "Ustaw datę": S_OK when written; S_FALSE when nothing was selected,
  // cancelled or refused (told).
  HRESULT OnSetDate();
  // The second link.
  HRESULT OnReset();

  // The date dialog of "Ustaw datę": given the offered date (none) and the
  // earliest, the chosen one; false when cancelled. CDataPZEditDlg by default.
  void SetDateDialog(std::function<bool(std::optional<DATE>*, DATE)> dialog) { dateDialog_ = std::move(dialog); }

 private:
  bool LockSelected(const std::vector<LONG>& ids, ::CObjectLockSet& locks);
  void Error(const std::wstring& text);
  std::wstring KeyList(const std::vector<LONG>& ids) const;

  const TransferDatesKind& kind_;
  UINT templateId_;
  com::ComPtr<IUnknown> instance_;
  LONG period_;
  std::wstring help_;
  CListCnt cnt_;
  bool gridMade_ = false;
  std::function<bool(std::optional<DATE>*, DATE)> dateDialog_;
  ui::FlexLayout flex_;
};

// "Data przekazania zaliczki" (16640).
class CDataPZDlg : public CTransferDatesDlg {
 public:
  static constexpr UINT kTemplate = 16640;
  CDataPZDlg(IUnknown* instance, LONG period, ui::CWnd* parent = nullptr);
};

// "Data przekazania składek ZUS" (16796).
class CDataZusLpDlg : public CTransferDatesDlg {
 public:
  static constexpr UINT kTemplate = 16796;
  static constexpr LONG kLockType = 106;
  CDataZusLpDlg(IUnknown* instance, LONG period, ui::CWnd* parent = nullptr);
};

}  // namespace vedor::payroll
