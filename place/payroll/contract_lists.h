// The basic payroll's two contract lists: the civil-law contracts
// (CCoUmowyCPSvc, "Lomeo.UmowyCywilnoPrawne.1", window CUmowyCPSvcView) and
// the employment contracts (CCoUmowyPracSvc, "Lomeo.UmowyOPrace.1", window
// CUmowyPracSvcView).
//
// Each service gives the list-service base its opening right (4151, 4141),
// its module menu (16610, 16574), the four tool buttons and its
// "Parametr&y i słowniki" table under "&Operacje" (5 and 6 entries: the
// parameter objects, a separator and the host's dictionaries, which the base
// opens in the host's one dictionary window with their numbers). Each window
// is a grid list window over its contracts joined to their employees, with a
// title window of command links and a filter panel.
//
// The filter panel keeps its choices as 32-bit values, -2 meaning all: the
// status code, the contract kind and (civil-law) the employee; the dates of
// statuses 4 to 7 (one day, a period, the month of a start, the month of an
// end) start from today in each new panel and are not kept. Its condition
// is made of numbers the user chose in lists and of dates; no typed text
// enters it. Its state stream holds the status, the kind and (civil-law)
// the employee as 4-byte values; a value the stream does not hold keeps
// what it held.
//
// The civil-law window's command 13313 ("Wypisz rachunek") makes a bill for
// the selected row's contract, and only with a selected row; the host's
// notifications of the null class or of its employee class {4944BBE0-...}
// fill the panel's employee list again before the list is read again.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "host/itf/payroll.h"
#include "platform/com/ptr.h"

namespace db {
class Connection;
}

namespace vedor::payroll {

// The host's class under which it tells of changes of its employees.
inline constexpr CLSID CLSID_HostEmployeeChanges = make_guid("{4944BBE0-27E3-4376-8763-2D77F20B450E}");
// The host's dictionaries the parameter tables name (kept as the tables' data).
inline constexpr CLSID CLSID_HostCivilTextsDictionary = make_guid("{E4EE112D-DE31-4EF0-920B-9F03CDBE5400}");
inline constexpr CLSID CLSID_HostComponentTemplatesDictionary = ::CLSID_HostPayTemplate;
inline constexpr CLSID CLSID_HostEmploymentTextsDictionary = make_guid("{899C1A32-54F5-41A8-A404-6A97E0EDB1C8}");

namespace contract_lists {
inline constexpr LONG kRightCivilList = 4151, kRightEmploymentList = 4141;
inline constexpr UINT kCivilMenu = 16610, kEmploymentMenu = 16574;
inline constexpr UINT kCivilContextMenu = 16533, kEmploymentContextMenu = 16526;
inline constexpr UINT kCivilTitle = 16510, kEmploymentTitle = 16509;
inline constexpr UINT kCivilFilter = 16515, kEmploymentFilter = 16514;
inline constexpr UINT kTitleLink = 16508, kStatusLink = 16506, kKindLink = 16504, kEmployeeLink = 16539;
inline constexpr UINT kNew = 13312, kNewBill = 13313, kEdit = 13328, kDelete = 13344, kShow = 13376, kPrint = 13360;
inline constexpr LONG kAll = -2;
inline constexpr LONG kDictionaryCivilTexts = 1036, kDictionaryComponentTemplates = 1029,
                      kDictionaryEmploymentTexts = 1037;
}  // namespace contract_lists

// The day the panels take as today; the clock's date when none is set.
void SetContractListsToday(std::function<DATE()> today);
DATE ContractListsToday();

// The choices of a panel and the dates behind statuses 4 to 7.
struct ContractFilterState {
  LONG status = contract_lists::kAll;
  LONG kind = contract_lists::kAll;
  LONG employee = contract_lists::kAll;
  DATE day = 0;         // 4
  DATE from = 0, to = 0;  // 5
  DATE started = 0;     // 6: a day of the month
  DATE ended = 0;       // 7: a day of the month
};
// -2 everywhere; the day today, the period and both months today's month.
ContractFilterState DefaultContractFilter(DATE today);

// The status link's entries (code, text), in order.
struct ContractStatusChoice {
  LONG code;
  const wchar_t* text;
};
std::span<const ContractStatusChoice> ContractStatusChoices();
// The label of a status with its dates; empty for an unknown code.
std::wstring ContractStatusLabel(const ContractFilterState& state);
// The condition of the choices on the columns of the prefix ("ucp", "up"),
// with the employee part only when asked, as of the day given.
std::wstring ContractFilterCondition(const wchar_t* prefix, const ContractFilterState& state, bool withEmployee,
                                     DATE today);

// ---- filter panels ----

class CContractFilterDlg : public CPtxFilterDlg {
 public:
  // civil: the civil-law panel (ucp_ columns, the employee link).
  CContractFilterDlg(bool civil, ui::CWnd* parent);

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  // The user chose a status: stored at once; 4 to 7 open their chooser,
  // whose cancel keeps the dates and the label.
  void OnStatusChosen(LONG code);
  // The employee list filled again; a stored employee no longer in it
  // becomes the first entry's.
  void ReloadEmployees();
  void SetConnection(com::ComPtr<db::Connection> connection) { connection_ = std::move(connection); }

  ContractFilterState& State() { return state_; }
  const ContractFilterState& State() const { return state_; }
  bool IsCivil() const { return civil_; }

 private:
  void ShowStatusLabel();
  void FillEmployees(CPtxDataExchange& dx);

  bool civil_;
  ContractFilterState state_;
  com::ComPtr<db::Connection> connection_;
  bool filled_ = false;
};

class CUmowyCPFilterDlg final : public CContractFilterDlg {
 public:
  explicit CUmowyCPFilterDlg(ui::CWnd* parent) : CContractFilterDlg(true, parent) {}
};
class CUmowyPracFilterDlg final : public CContractFilterDlg {
 public:
  explicit CUmowyPracFilterDlg(ui::CWnd* parent) : CContractFilterDlg(false, parent) {}
};

// ---- title windows ----

class CUmowyCPTitleDlg final : public CPtxTitleWnd {
 public:
  explicit CUmowyCPTitleDlg(ui::CWnd* parent);
};
class CUmowyPracTitleDlg final : public CPtxTitleWnd {
 public:
  explicit CUmowyPracTitleDlg(ui::CWnd* parent);
};

// ---- windows ----

class CContractListView : public CPtxGridView {
 public:
  CContractListView(bool civil, CComPtxService* service, IUnknown* site, IUnknown* instance);

  std::wstring GetCaptionText() const override;
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;
  HRESULT OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) override;
  // Class 1 (13313): a bill for the selected row's contract; nothing
  // without a selected row.
  HRESULT OnNewObject(UINT classIndex) override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;

  bool IsCivil() const { return civil_; }
  const wchar_t* GetHelpTopic() const override;
  CContractFilterDlg* Filter() const { return dynamic_cast<CContractFilterDlg*>(GetFilterPane()); }

 private:
  bool civil_;
};

class CUmowyCPSvcView final : public CContractListView {
 public:
  CUmowyCPSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
      : CContractListView(true, service, site, instance) {}
};
class CUmowyPracSvcView final : public CContractListView {
 public:
  CUmowyPracSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
      : CContractListView(false, service, site, instance) {}
};

// The grid of a list: tables and columns as the window configures them.
struct ContractGridConfig {
  CBroListInfo list;
  std::vector<CBroTableInfo> tables;
  std::vector<CBroColInfo> columns;
};
const ContractGridConfig& GetContractGridConfig(bool civil);

// The module menu (module true) or the context menu of a list.
ui::CMenu ContractListMenu(bool civil, bool module);

// ---- services ----

class CContractListService : public CComPtxService {
 public:
  explicit CContractListService(bool civil) : civil_(civil) {}
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override;
  bool GetModuleMenu(ui::CMenu* menu) override;
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* popupPosition) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
  LONG GetOpenOperation() const override;
  bool IsCivil() const { return civil_; }

 private:
  bool civil_;
};

class CCoUmowyCPSvc final : public CContractListService {
 public:
  CCoUmowyCPSvc() : CContractListService(true) {}
};
class CCoUmowyPracSvc final : public CContractListService {
 public:
  CCoUmowyPracSvc() : CContractListService(false) {}
};

// The parameter tables of the two services (built once).
const std::vector<PTX_PARAM_MENU_ENTRY>& ContractParameterMenu(bool civil);

HRESULT CreateUmowyCPSvc(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateUmowyPracSvc(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
