// The bills window ("Rachunki"): its list service CCoRachunkiPQVSvc
// ("Dazirizedaror.Rachunki.1") and automation module CQVAModulRachunkiPQV
// ("Dazirizedaror.QVAModulRachunkiPQV.1"), one two-object component the host
// creates by its ProgID, and the window CRachunkiQvSvcView.
//
// The window shows one row per bill (the view vwPavRachunkiDoUmowCP with the
// user flags of group 3 and the custom fields of object type -23) under the
// bills filter panel and title window. It stands on the base it shares with
// the payouts window (row kind 1): the chosen rows' ids and the entry into
// the bank-operations dialog. Its commands:
//   - new and edit run the bill's own window; a bill saved there is capped
//     at its contract's amount (CCoRachunekKorekta), and a cap that fails is
//     told with its text, the bill staying as saved. A cancelled creation or
//     an edit closed without saving caps nothing;
//   - delete, print, approve and cancel approval act on one chosen bill
//     directly, on several after a question, inside HostStateGuard, telling
//     how many of how many succeeded; a bulk delete asks each bill's own
//     questions (handed over to accounting, the Labour Fund of its month)
//     and skips a bill answered No;
//   - the bills-list report over the current month, the bills of the due
//     schedule rows, the employee's and the contract's windows, the
//     employee informer, labels (each employee once), working hours (one
//     chosen row only) and the commands of the base.
// A command that needs chosen rows does nothing without one.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/automation/module.h"
#include "base/service/component.h"
#include "base/service/ox2impl.h"
#include "base/service/service.h"
#include "payroll/bills/schedulegen.h"
#include "payroll/payouts/payouts.h"

namespace payroll::bills {

inline constexpr CLSID CLSID_CoRachunkiPQVSvc = make_guid("{01EB80D7-6BA3-4856-8EC5-A6CB7EA83421}");
inline constexpr CLSID CLSID_QVAModulRachunkiPQV = make_guid("{07F611B1-4BEC-4043-A70F-D4784BD12B3F}");
// The service's number (the list-service base's descriptor).
inline constexpr LONG kBillsServiceNumber = 4161;

namespace list_ids {
inline constexpr UINT kNew = 13312, kEdit = 13328, kDelete = 13344, kPrint = 13360, kShow = 13376;
inline constexpr UINT kPrintTransfers = 16574, kListReport = 16579, kApprove = 16808, kCancelApproval = 16809,
                      kFromSchedules = 16575, kShowEmployee = 16576, kShowContract = 16577, kInformer = 16578,
                      kBankOperations = 16782, kFlagSet = 20160, kFlagRemove = 20161, kLabels = 16796,
                      kCashPayouts = 16802, kOpeningData = 16822, kOtherIncomes = 16823, kAuthorCosts = 16839,
                      kHolidayEquivalents = 16825, kHolidayData = 16824, kWorkingHours = 16581, kSwallowed = 16805,
                      kSwitchContext = 13440;
// Menus: the module menu, the context menu, the print drop-down; accelerators.
inline constexpr UINT kModuleMenu = 2003, kContextMenu = 2029, kPrintMenu = 2053, kAccelerators = 2058;
}  // namespace list_ids

// Rights: operations and host functions (print rights).
inline constexpr LONG kOpPrintTransfers = 4166, kOpListReport = 4169, kFnListReport = 38;
inline constexpr LONG kOpApproval = 4170, kFnApproval = 48;
// The report of the bills list.
inline constexpr LONG kListReportKind = 528;

inline constexpr wchar_t kBillsCaption[] = L"Rachunki";
// The key of the window's stored filter state (the grid's layout is kept
// under kBillsGridConfigName).
inline constexpr wchar_t kBillsViewConfigName[] = L"Pavento.Rachunki";
inline constexpr wchar_t kScheduleTitle[] = L"Generowanie rachunków na podstawie harmonogramów";

// The message of a successful run of the generator.
std::wstring ScheduleMessage(const ScheduleOutcome& outcome);
// "07.2024": the month and year of a date.
std::wstring MonthText(DATE month);

class CRachunkiQvSvcView : public payouts::CWyplatyRachunkiBase, public _Ox2ServiceViewImpl<CRachunkiQvSvcView> {
 public:
  CRachunkiQvSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  ~CRachunkiQvSvcView() override;

  std::wstring GetCaptionText() const override { return kBillsCaption; }
  LONG GetWindowNumber() const override { return 3; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;
  const varimo::GridFindParam* GetFindParameters() override;
  const varimo::GridFindParam* GetSelectParameters() override;
  // The window's accelerators join the module definition's.
  BOOL CreateView(ui::CWnd* parent) override;

  // New and edit with the cap at the contract amount.
  HRESULT NewObject(UINT classIndex, VARIANT* newId) override;
  using CPtxGridViewCommOpHelper::NewObject;
  HRESULT EditObject(const VARIANT& id, UINT command) override;
  // One chosen bill: the common operation; several: the bulk one.
  HRESULT OnDeleteObject(UINT classIndex) override;
  HRESULT OnPrintObject(UINT classIndex) override;

  HRESULT OnListReport();
  HRESULT OnBillsFromSchedules();
  HRESULT OnShowEmployee();
  HRESULT OnShowContract();
  HRESULT OnEmployeeInformer();
  HRESULT OnEmployeeLabels();
  HRESULT OnApprove() { return RunApproval(true); }
  HRESULT OnCancelApproval() { return RunApproval(false); }
  HRESULT OnWorkingHours();
  HRESULT OnPrintBillTransfers();
  // The row preview, kind 19: the current bill's number, dates, contractor,
  // amounts and comment as an HTML text.
  CGridHtmlPreviewCallback* GetHtmlPreviewCallback() override { return &preview_; }
  static constexpr LONG kPreviewKind = 19;
  BOOL GetRowPreview(VARIANT* document, VARIANT* kind);

 private:
  class Preview final : public CGridHtmlPreviewCallback {
   public:
    explicit Preview(CRachunkiQvSvcView* view) : view_(view) {}
    BOOL GetPreview(CBaseCnt*, VARIANT* document, VARIANT* kind) override {
      return view_->GetRowPreview(document, kind);
    }

   private:
    CRachunkiQvSvcView* view_;
  };
  Preview preview_{this};
  std::vector<LONG> ChosenBills() const;
  // The cap of a saved bill; a failure is shown.
  HRESULT CapBill(LONG id);
  HRESULT DeleteBills(const std::vector<LONG>& ids);
  HRESULT PrintBills(const std::vector<LONG>& ids);
  HRESULT RunApproval(bool approve);
  // ru_IdUmowy of the current row's bill (VT_NULL when none).
  com::Variant RowContract();
  void Inform(const std::wstring& text);
};

class CQVAModulRachunkiPQV;

class CCoRachunkiPQVSvc : public _Ox2ServiceImpl<CComPtxService>, public ox2::Half<CQVAModulRachunkiPQV> {
 public:
  CCoRachunkiPQVSvc();

  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoRachunkiPQVSvc; }
  bool GetModuleMenu(ui::CMenu* menu) override;
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* popupPosition) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override;
};

class CQVAModulRachunkiPQV : public _Ox2QVAModul<CQVAModulRachunkiPQV, CCoRachunkiPQVSvc> {
 public:
  static const qva::Table<CQVAModulRachunkiPQV>& dispatch_table(std::type_identity<QVA::Modul>) {
    static const qva::Table<CQVAModulRachunkiPQV> table{qva::ModulMembers<CQVAModulRachunkiPQV>()};
    return table;
  }
};

using RachunkiSvcFactory = _Ox2PtxClassFactory<CCoRachunkiPQVSvc, CQVAModulRachunkiPQV>;
using RachunkiModulFactory = _Ox2QVAClassFactory<CCoRachunkiPQVSvc, CQVAModulRachunkiPQV>;

}  // namespace payroll::bills
