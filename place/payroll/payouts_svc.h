// CCoWyplatySvc: the "Wypłaty" module window of the basic payroll
// (Lomeo.Wyplaty.1): payroll lists above, the payouts of the current list
// below (CWyplatySvcView), the period and category filter of the lists
// (CWyplatyFilterDlg) and the title bar with its links (CWyplatyTitleDlg).
// Here stand the menus, the grids, the master-detail link, the filter with
// its stored state, the command table with the rule that enables each
// command, and what the list and payout commands do.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/service/filterpanel.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "place/splitview.h"
#include "varimo/dates.h"

namespace vedor::payroll {

namespace wyplaty_ids {
constexpr UINT kMenu = 16591, kContextMenu = 16528, kAccelerators = 16794;
constexpr int kListsPopup = 4, kPayoutsPopup = 5, kPrintPopup = 3;
constexpr UINT kFilterPanel = 16513, kPeriodLink = 16537, kCategoryLink = 16541;
constexpr UINT kTitleBar = 16511, kTitleLink = 16508;
// Commands.
constexpr UINT kNewList = 16778, kEditList = 16594, kDeleteList = 16597, kShowList = 16600, kPrintFull = 16602,
               kPrintCash = 16603, kListTransfers = 16500, kApprove = 16605, kCancelApproval = 16607,
               kAddPayout = 16774, kEditPayout = 16775, kDeletePayout = 16776, kShowPayout = 16777,
               kPayoutTransfer = 16501, kTaxDates = 16502, kZusDates = 16542, kPrint = 13360;
}  // namespace wyplaty_ids

// Which grid a command needs a current row of.
enum class WyplatyRule { Always, List, Payout };
struct WyplatyCommand {
  UINT id;
  const wchar_t* text;  // in menu 16591
  WyplatyRule rule;
};
std::span<const WyplatyCommand> WyplatyCommands();

ui::CMenu WyplatyMenu();         // 16591
ui::CMenu WyplatyContextMenu();  // 16528
const std::vector<PTX_PARAM_MENU_ENTRY>& WyplatyParameterMenu();
std::span<const PTX_TOOLBAR_BUTTON> WyplatyToolbar();
// The grids' records.
std::span<const CBroColInfo> ListColumns();
std::span<const CBroTableInfo> ListTables();
std::span<const CBroColInfo> PayoutColumns();
std::span<const CBroTableInfo> PayoutTables();

// The period kinds of the filter.
namespace wyplaty_period {
constexpr LONG kNone = 0, kMonth = 13, kQuarter = 14, kYear = 15, kAnyPeriod = 18, kAnyMonth = 20;
}
constexpr LONG kAnyCategory = -2;
constexpr LONG kNoCategory = static_cast<LONG>(0x80000000u);

class CWyplatyFilterDlg : public CPtxFilterDlg {
 public:
  explicit CWyplatyFilterDlg(ui::CWnd* parent);
  void SetConnection(db::Connection* connection) { connection_ = connection; }
  // Today without its time; the clock's by default.
  void SetToday(std::function<DATE()> today) { today_ = std::move(today); }

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  std::wstring GetFilterText() const override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;
  // The period link's text.
  std::wstring PeriodText() const;
  // The user chose a kind on the period link; the month and period kinds
  // ask for their dates (a cancelled dialog keeps the text as it was).
  void ChoosePeriod(LONG kind);

  LONG kind = wyplaty_period::kYear;
  LONG category = kAnyCategory;
  CBroOleDateTime month, from, to;

 private:
  DATE Today() const;
  db::Connection* connection_ = nullptr;
  std::function<DATE()> today_;
  std::wstring periodText_;
};

class CWyplatyTitleDlg : public CPtxTitleWnd {
 public:
  explicit CWyplatyTitleDlg(ui::CWnd* parent);
  BOOL OnInitDialog() override;
};

class CWyplatySvcView : public CPtxSplitGridView {
 public:
  CWyplatySvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  std::wstring GetCaptionText() const override { return L"Wypłaty"; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  HRESULT RefreshView() override;
  ui::CWnd* CreatePane1() override;
  ui::CWnd* CreatePane2() override;
  void OnListRowChanged(UINT listId, LONG id) override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // A right click on a grid: its popup of menu 16528 (lists 4, payouts 5).
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The popup of a grid (1 lists, 2 payouts) shown and its choice sent;
  // FALSE for another window.
  BOOL ShowGridMenu(int gridKind);

  // The lists' condition: the filter panel's.
  std::wstring GetMasterFilter();
  // "wyp_IdListyPlac=<id>" of the current list; "0=1" without one.
  std::wstring GetDetailFilter();
  // 1 the lists grid, 2 the payouts grid, 0 any other window.
  static int GridKind(UINT controlId);
  bool HasCurrentList() const;
  bool HasCurrentPayout() const;
  bool IsEnabled(UINT command) const;
  // The command a common operation (new, edit, show, delete of a class)
  // stands for: new of class 1 a new list, of any other a payout; edit,
  // show and delete those of the grid that has the focus. 0 for the others.
  UINT RouteCommonOperation(UINT id) const;
  CWyplatyFilterDlg* Filter() const { return filter_; }

  // The commands; each asks its right first (a refusal: S_FALSE, told by
  // the host) and needs the current row of its grid (S_FALSE without one).
  // A new list: its parameters' window, then the list's own.
  HRESULT OnNewList();
  // A payout of a contract chosen in the contracts' selection list.
  HRESULT OnAddPayout();
  HRESULT OnEditList();
  HRESULT OnShowList();
  HRESULT OnDeleteList();
  HRESULT OnEditPayout();
  HRESULT OnShowPayout();
  // The last payout of a list is not deleted: the list is.
  HRESULT OnDeletePayout();
  HRESULT OnApprove();
  HRESULT OnCancelApproval();
  HRESULT OnListTransfers();
  HRESULT OnPayoutTransfer();
  // The full (304) or cash (303) payroll list through the host's print.
  HRESULT OnPrintList(bool cash);
  // The common print of class n (0x3430 + n): the print right first; class
  // 0 prints the current payout (E_FAIL without one), the others go to the
  // row operations unchanged.
  HRESULT OnCommonPrint(UINT command);
  // The tax advances' transfer dates: their rows completed first (a failure
  // told, no window), then CDataPZDlg with the filter's period kind.
  HRESULT OnTaxDates();
  // The lists' ZUS transfer dates (CDataZusLpDlg); the lists are read again.
  HRESULT OnZusDates();
  static constexpr const wchar_t* kSettings = L"SerwisWyplaty";
  static constexpr const wchar_t* kHelpKey = L"Wyplaty";

 private:
  void RefreshPayouts();
  // The current row's integer id of list 1 or 2; 0 without one.
  LONG CurrentListId() const;
  LONG CurrentPayoutId() const;
  bool Allowed(LONG right);
  void ShowFailure(HRESULT hr);
  CWyplatyFilterDlg* filter_ = nullptr;
  std::function<DATE()> today_;
};

class CCoWyplatySvc : public CComPtxService {
 public:
  CCoWyplatySvc();
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override;
  bool GetModuleMenu(ui::CMenu* menu) override;
  // Four entries in the popup at position 2.
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* popupPosition) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
};
HRESULT CreateWyplatySvc(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
