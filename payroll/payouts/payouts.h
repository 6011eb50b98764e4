// The payouts window ("Wypłaty"): its list service and automation module,
// one two-object component the host creates by its ProgID.
//
// The window shows one row per payout (the view vwPavWyplaty with the user
// flags of group 2 and the custom fields of object type -22) under a filter
// panel of period, payroll list, category and flag. It stands on the base it
// shares with the bills window: the ids of the chosen rows for SQL and the
// entry into the bank-operations dialog (cash documents, bank operations,
// transfer printouts).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/automation/module.h"
#include "base/service/component.h"
#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/ox2impl.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "host/itf/dictionaries.h"
#include "host/itf/payroll.h"
#include "payroll/payouts/bankdialog.h"
#include "varimo/dates.h"
#include "varimo/grid_preview.h"

namespace payroll::print {
struct SeriesOutcome;
}  // namespace payroll::print

namespace payroll::payouts {

inline constexpr CLSID CLSID_CoWyplatyPQVSvc = make_guid("{B40C7B5F-6F5A-4AF2-AF5B-218FC5DE307E}");
inline constexpr CLSID CLSID_QVAModulWyplaty = make_guid("{9BF34A0F-73CC-4BD7-904E-FF413BE0AFB2}");
// The host's general notification class, whose notifications refresh the list;
// the host gives it the id of its context switch.
inline constexpr CLSID CLSID_HostGeneralNotification = iid_of<IHostContextSwitch>();

namespace ids {
// Bank entry.
inline constexpr UINT kAddCashDocuments = 16802, kAddBankOperations = 16777, kPrintTransfer = 16707;
inline constexpr UINT kTransferForEmployee = 16820, kTransferForInstitution = 16821;
inline constexpr UINT kEditEarlier = 16793, kEditSickHolidayAmounts = 16794;
inline constexpr UINT kDeletePayout = 13344;
// The payroll-list commands; the five generation commands give the wizard's
// mode as their distance from the first.
inline constexpr UINT kNewListFromContracts = 13312, kNewPayoutsFromContracts = 13313, kNewFreeList = 13314,
                      kNewFreePayouts = 13315, kNewListsInBulk = 13321;
inline constexpr UINT kEditPayrollList = 16513, kShowPayrollList = 16704, kDeletePayrollList = 16705,
                      kApprovePayrollList = 16697, kCancelApproval = 16698, kPayrollListRegister = 16699;
// Employee commands.
inline constexpr UINT kShowEmployee = 16710, kShowContract = 16711, kEmployeeInformer = 16709,
                      kOtherIncomes = 16823, kAuthorCosts = 16839, kSwitchContext = 13440, kOpeningData = 16822,
                      kHolidayData = 16824, kHolidayEquivalents = 16825;
// Filter panel and title window.
inline constexpr UINT kFilter = 2010, kPeriodColumn = 1122, kPeriodKind = 2016, kList = 2015, kCategory = 2247,
                      kFlag = 2248;
inline constexpr UINT kTitleWnd = 2011, kTitle = 2014;
}  // namespace ids

// Print, transfer, e-mail, comment and cash-payout commands.
namespace ids {
inline constexpr UINT kPrintPayslip = 16708, kPrintSummaryPayslips = 16853, kPrintPayrollList = 16712,
                      kPrintCashPayrollList = 16700, kPrintListPayslips = 16701, kPrintListTransfers = 16702,
                      kPrintListsSummary = 16713, kEmailPayslips = 16860, kPrintCashPayoutOfList = 16803,
                      kPrintCashPayoutOfSelection = 16801, kSetPayoutComment = 16773, kRemovePayoutComment = 16774;
}  // namespace ids
// Their rights: operations and standard functions.
inline constexpr LONG kOpPrintPayslip = 4137, kFnPrintSeries = 48, kOpPrintTransfer = 4133, kFnSummaryPayslips = 132,
                      kOpPrintList = 4125, kOpPrintListTransfers = 4128, kOpPreview = 4136, kFnEditEarlier = 28,
                      kOpEditEarlier = 4138, kOpEditSickHoliday = 4139;
// The rights the deletion of a payroll list asks, in order.
inline constexpr LONG kListDeleteRights[] = {4131, 4130, 4124, 4123};

// Rights of the employee commands: operations, and the standard function of the registers.
inline constexpr LONG kOpShowEmployee = 4112, kOpShowContract = 4148, kOpInformerFirst = 1, kOpInformer = 4110,
                      kOpRegisters = 4111, kFnRegisters = 51;
// Rights of the opening data, the holiday data and the holiday equivalents.
inline constexpr LONG kOpOpeningData = 6111, kOpHolidayData = 6112, kOpHolidayEquivalents = 6431;
// Operations that guard the cash-document and bank-operation entries.
inline constexpr LONG kOpCashDocuments = 1209, kOpBankOperations = 1238;
// The id list of no chosen row: an id no row has, so that SQL after IN stays valid.
inline constexpr wchar_t kNoIds[] = L"(-98765)";

// Payroll-list and category choices of the filter.
inline constexpr LONG kNotSet = -2;
inline constexpr LONG kNone = static_cast<LONG>(0x80000000u);
inline constexpr LONG kListsApproved = -101, kListsNotApproved = -102;
// Period kinds.
inline constexpr LONG kPeriodMonth = 13, kPeriodQuarter = 14, kPeriodYear = 15, kPeriodAnyPeriod = 18,
                      kPeriodAnyMonth = 20;

// The base of the payouts and bills windows.
class CWyplatyRachunkiBase : public CPtxGridView {
 public:
  // rowKind 0: the rows are payouts; 1: bills.
  CWyplatyRachunkiBase(CComPtxService* service, IUnknown* site, IUnknown* instance, LONG rowKind);

  LONG GetRowKind() const { return m_nRowKind; }
  // "(12,7,30)": the chosen rows' ids in grid order; kNoIds when none is chosen.
  std::wstring GetSelectedIdsList() const;
  // Mode 1 cash documents (operation 1209), 2 bank operations (1238), 4
  // transfer printouts (no right). An empty ids takes the chosen rows; with
  // none chosen nothing opens (S_FALSE). A refused right is S_FALSE. A
  // failure of the dialog is shown to the user and returned.
  HRESULT RunBankOperationsDialog(LONG mode, const std::wstring& ids, bool forEmployeeOnly, bool forInstitutionOnly);
  void OnAddCashDocuments() { RunBankOperationsDialog(1, L"", false, false); }
  void OnAddBankOperations() { RunBankOperationsDialog(2, L"", false, false); }
  void OnPrintTransfers() { RunBankOperationsDialog(4, L"", false, false); }
  // The state of a row command: enabled with a current row.
  void OnUpdateRowCommand(ui::CCmdUI& state);

  // The employee commands of both windows on the current row's employee
  // (pr_Id). S_FALSE when there is no row or id or a right is refused; a
  // host object's failure is shown and returned.
  // 13440: switches the host's context to the employee and reads the row
  // again; errors end it silently.
  HRESULT OnSwitchContextToEmployee();
  // 16823, 16839: the registers of other incomes (kind 24) and of
  // author-rights costs (kind 26).
  HRESULT OnOtherIncomesRegister() { return OpenRegister(24); }
  HRESULT OnAuthorCostsRegister() { return OpenRegister(26); }
  // 16822: the employee's opening data in its window, then the edit ends.
  HRESULT OnEmployeeOpeningData();
  // 16824, 16825: the holiday data and the holiday equivalents.
  HRESULT OnHolidayData();
  HRESULT OnHolidayEquivalents();
  // The value of the current row's column; VT_EMPTY without a row.
  com::Variant RowValue(const wchar_t* column) const;

 protected:
  bool HasChosenRows() const;
  HRESULT OpenRegister(LONG kind);

 private:
  const LONG m_nRowKind;
};

// The filter state, apart from the panel's window: what the filter text,
// the period bounds and the saved state are made of.
struct PayoutFilterState {
  LONG periodColumn = 0;  // 0 lp_Miesiac, 1 lp_DataWyplaty
  LONG periodKind = kNotSet;
  LONG list = kNotSet;
  LONG category = kNotSet;
  CBroOleDateTime periodFrom, periodTo;  // kinds 13, 14, 15 and 20
  CBroOleDateTime anyFrom, anyTo;        // kind 18
};

class CWyplatyQvSvcFilter : public CPtxFilterDlg {
 public:
  explicit CWyplatyQvSvcFilter(ui::CWnd* parent);

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  // Period column, kind, list, category (4 bytes each), the any-period start
  // and end (an 8-byte date and a 4-byte status each), then the flag part.
  // A stream that ends early or holds values out of range changes nothing.
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  // The database connection the lists are read on.
  void SetConnection(com::ComPtr<db::Connection> connection) { connection_ = std::move(connection); }
  CFilterFlagaImpl& Flag() { return flag_; }
  PayoutFilterState& State() { return state_; }

  // The period bounds of the state's kind as of today.
  void ComputePeriod(DATE today);
  // "(1=1)" without bounds, else the column between the bounds.
  std::wstring PeriodCondition() const;
  // The text the period chooser shows.
  std::wstring PeriodText() const;
  // Chooses a period kind as the user does: kinds 20 and 18 ask their
  // dialog first; FALSE when it was cancelled (nothing changes).
  BOOL ChoosePeriodKind(LONG kind);
  // Shows one payroll list; FALSE when the period's lists lack it.
  BOOL SelectPayrollList(LONG id);
  // Reloads the payroll-list chooser for the period (a list no longer in it
  // falls back to all of the period).
  void ReloadLists();
  // The lists of the chooser (id, text), the five fixed entries first.
  std::vector<std::pair<LONG, std::wstring>> ListChoices() const;

 private:
  std::vector<std::pair<LONG, std::wstring>> PeriodLists() const;

  PayoutFilterState state_;
  CFilterFlagaImpl flag_;
  com::ComPtr<db::Connection> connection_;
};

class CWyplatyQvSvcTitle : public CPtxTitleWnd {
 public:
  // The hidden "Analizator" link; the menu of the links' drop-downs.
  static constexpr UINT kAnalyzerLink = 16726, kTitleMenu = 2002;
  explicit CWyplatyQvSvcTitle(ui::CWnd* parent);
  BOOL OnInitDialog() override;
};

class CWyplatyQvSvcView : public CWyplatyRachunkiBase, public _Ox2ServiceViewImpl<CWyplatyQvSvcView> {
 public:
  static constexpr LONG kFilterStateVersion = 6;
  CWyplatyQvSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  ~CWyplatyQvSvcView() override;

  std::wstring GetCaptionText() const override { return L"Wypłaty"; }
  const wchar_t* GetHelpTopic() const override { return L"G_Wyplaty"; }
  // The window's accelerators (table 2047) join the module definition's.
  BOOL CreateView(ui::CWnd* parent) override;
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;
  const varimo::GridFindParam* GetFindParameters() override;
  const varimo::GridFindParam* GetSelectParameters() override;
  CGridHtmlPreviewCallback* GetHtmlPreviewCallback() override { return &preview_; }
  HRESULT OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) override;

  // The template dialogs over this window: S_OK with the choice
  // (0x80000000 for "(brak)"), E_FAIL when cancelled.
  HRESULT ChooseListTemplate(LONG* templ);
  HRESULT ChooseListTemplateAndPaySet(LONG* templ, LONG* paySet);

  // The employee commands on the current row: its employee's or contract's
  // window, the employee informer, the registers of other incomes (kind 24)
  // and of author-rights costs (kind 26). S_FALSE when there is no row, no
  // id or a right is refused; a host object's failure is shown and returned.
  HRESULT OnShowEmployee() { return ShowRowObject(L"pr_Id", kOpShowEmployee, CLSID_HostEmployee); }
  HRESULT OnShowContract() { return ShowRowObject(L"up_Id", kOpShowContract, CLSID_HostEmploymentContract); }
  HRESULT OnEmployeeInformer();

  CWyplatyQvSvcFilter* Filter() const { return dynamic_cast<CWyplatyQvSvcFilter*>(GetFilterPane()); }

  // The payroll-list commands (listcmds.cpp). The current list: the filter's
  // chosen one, else the current row's (E_FAIL without a row). The picks give
  // E_FAIL when cancelled. The wizard gives 1 when a pick was cancelled and
  // tells every list window after Finish.
  HRESULT NewObject(UINT classIndex, VARIANT* newId) override;
  HRESULT GetCurrentListId(LONG* id);
  HRESULT PickPayrollList(const std::wstring& title, LONG* id);
  HRESULT PickPayrollListAndPaySet(LONG* list, LONG* paySet);
  HRESULT RunGenerationWizard(LONG mode);
  HRESULT OnPayrollListRegister();
  HRESULT OnEditPayrollList();
  HRESULT OnShowPayrollList();
  HRESULT OnDeletePayrollList();
  HRESULT OnApprovePayrollList() { return RunApproval(true); }
  HRESULT OnCancelApproval() { return RunApproval(false); }

  // The print, transfer and e-mail commands (printcmds.cpp). Each ends
  // (S_FALSE) on a refused right, a cancelled dialog or nothing chosen; a
  // series that failed part-way tells how many of how many went and which
  // payouts failed.
  HRESULT OnPrintPayslip();
  HRESULT OnPrintPayoutTransfer();
  HRESULT OnPrintSummaryPayslips();
  HRESULT OnPrintPayrollList();
  HRESULT OnPrintCashPayrollList();
  HRESULT OnPrintListPayslips();
  HRESULT OnPrintListsSummary();
  HRESULT OnPrintListTransfers();
  HRESULT OnEmailPayslips();
  HRESULT OnPrintCashPayoutOfList();
  HRESULT OnPrintCashPayoutOfSelection();
  // One cash document (definition 132) per payout the condition selects,
  // for its wyp_DoReki, as one series; none selected, nothing printed.
  HRESULT PrintCashPayout(const std::wstring& condition);

  // The payout commands (rowcmds.cpp).
  HRESULT OnSetPayoutComment();
  HRESULT OnRemovePayoutComment();
  HRESULT OnEditEarlierPayout() { return EditEarlierPayout(1); }
  HRESULT OnEditSickHolidayAmounts() { return EditEarlierPayout(2); }
  HRESULT DeleteSelectedPayouts(UINT classIndex);
  HRESULT OnDeleteObject(UINT classIndex) override;
  // The HTML preview of the current row: its calculation trace as a DOM.
  BOOL GetRowPreview(VARIANT* document, VARIANT* kind);

 private:
  void MapPayoutCommands();
  HRESULT PrintPickedList(const wchar_t* title, LONG definition);
  HRESULT EditEarlierPayout(LONG mode);
  // Tells the user how a series went when part of it failed.
  void ReportSeries(const print::SeriesOutcome& outcome, bool mailed);

 private:
  void MapPayrollListCommands();
  HRESULT RunApproval(bool approve);
  HRESULT ShowRowObject(const wchar_t* column, LONG right, REFCLSID clsid);

  class Preview final : public CGridHtmlPreviewCallback {
   public:
    explicit Preview(CWyplatyQvSvcView* view) : view_(view) {}
    BOOL GetPreview(CBaseCnt* cnt, VARIANT* document, VARIANT* kind) override;

   private:
    CWyplatyQvSvcView* view_;
  };
  Preview preview_{this};
};

class CQVAModulWyplaty;

class CCoWyplatyPQVSvc : public _Ox2ServiceImpl<CComPtxService>, public ox2::Half<CQVAModulWyplaty> {
 public:
  CCoWyplatyPQVSvc();

  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoWyplatyPQVSvc; }
  bool GetModuleMenu(ui::CMenu* menu) override;
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* popupPosition) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override;
  // Runs a host operation by its ui_Operacja id through the host's operation
  // runner: 0x80041530 for an unknown id, 0x80041531 for an operation of
  // kind 1 or 11 that the module's template does not list; the failure
  // reported as the module's error.
  HRESULT RunModuleOperation(LONG operationId) override;
  // The module's title, then every command of the window that no named
  // operation reaches (its menu text with it). E_INVALIDARG without the
  // window information, the sink or an open window.
  HRESULT QueryNotImplemented(IUnknown* viewInfo, IUnknown* sink) override;
};

class CQVAModulWyplaty : public _Ox2QVAModul<CQVAModulWyplaty, CCoWyplatyPQVSvc> {
 public:
  static const qva::Table<CQVAModulWyplaty>& dispatch_table(std::type_identity<QVA::Modul>) {
    static const qva::Table<CQVAModulWyplaty> table{qva::ModulMembers<CQVAModulWyplaty>()};
    return table;
  }
};

using WyplatySvcFactory = _Ox2PtxClassFactory<CCoWyplatyPQVSvc, CQVAModulWyplaty>;
using WyplatyModulFactory = _Ox2QVAClassFactory<CCoWyplatyPQVSvc, CQVAModulWyplaty>;

// The class of the numbering-format entry of the parameters menu: opened not
// as an object, it goes to the host's dictionary window all the same.
inline constexpr CLSID CLSID_HostNumberingFormatDictionary = CLSID_HostNumberingFormats;

}  // namespace payroll::payouts
