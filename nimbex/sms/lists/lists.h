// The SMS list windows of Nimbex: the templates list and the drafts, outbox
// and sent messages lists.
//
// CSmsListService is what the four list services share: the list's module
// number, its module menu, the parameter menu of four items (the SMS
// parameters, the customer-account parameters, the SMS-category
// dictionary), the named commands and the opening right 235, asked as the
// host's function right (IPtxInstance slots 14 and 16).
//
// The filter panels give conditions of numbers the user chose in lists and
// of dates the period filters format; no typed text enters them. The
// search modes of the message lists bind what the user typed (grid_find.h).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "host/itf/dictionaries.h"
#include "nimbex/sms/manager/listcmd.h"
#include "nimbex/sms/ui/period.h"
#include "varimo/grid_find.h"

namespace nimbex {

inline constexpr CLSID CLSID_CoSMSTemplatesSvc = make_guid("{E8E3F7FA-87C1-4165-8580-E0CF6DD3D636}");
// The SMS-category dictionary's class: its changes refill the category lists.
inline constexpr CLSID CLSID_SmsCategoryDictionary = CLSID_HostSmsCategories;

namespace sms_list {
inline constexpr LONG kOpenRight = 235;
inline constexpr LONG kRightEdit = 9811, kRightDelete = 9813, kRightSubmit = 9814, kRightTemplateDelete = 9823;
inline constexpr LONG kSmsCategoryDictionary = 1094;
inline constexpr UINT kRefreshStatus = 16574, kSubmit = 16575, kSendNow = 16576, kWithdraw = 16577,
                      kResend = 16578, kDeleteSelected = 16579, kAccountState = 16580;
inline constexpr UINT kTitleLink = 6015, kPeriodCreated = 3055, kCategory = 3056, kPeriodSubmitted = 3057,
                      kPeriodSent = 3058, kStatus = 3060, kTemplateType = 3065;
inline constexpr LONG kAny = -2;
inline constexpr wchar_t kHelpTopic[] = L"Modul_Wiadomosci_SMS";
}  // namespace sms_list

// The opening check of the SMS lists: IPtxInstance slot 14 with the
// operation; when refused, slot 16 so that the host tells the user over the
// window. The first answer.
HRESULT RequireInstanceOperationRight(IUnknown* instance, LONG operation, HWND parent);

enum class SmsList { kDrafts, kOutbox, kSent, kTemplates };

// What one list is: its class, ProgID, module number, title and the rows
// its main table gives.
struct SmsListInfo {
  SmsList list;
  const wchar_t* name;  // "drafts", "outbox", "sent", "templates"
  CLSID clsid;
  const wchar_t* progId;
  LONG moduleNumber;
  UINT moduleMenu;
  UINT contextMenu;
  UINT defaultCommand;
  UINT titleTemplate;
  UINT filterTemplate;
  const wchar_t* title;
  const wchar_t* gridName;
  const wchar_t* rowCondition;  // empty for the templates
};
const SmsListInfo& GetSmsListInfo(SmsList list);
// The list of a name as above; null for another.
const SmsListInfo* FindSmsList(std::string_view name);

// The grid of a list: tables and columns, as the window configures them.
struct SmsGridConfig {
  CBroListInfo list;
  std::vector<CBroTableInfo> tables;
  std::vector<CBroColInfo> columns;
};
const SmsGridConfig& GetSmsGridConfig(SmsList list);
// The named commands of a list: names with their upper-case hashes.
std::span<const PTX_NAMED_COMMAND> GetSmsNamedCommands(SmsList list);
// The search modes of the message lists (finding or choosing); the table
// ends with an entry whose query is null.
const varimo::GridFindParam* GetSmsSearchParameters(bool select);

// What a list shows without its window: the rows of its query and of the
// filter panel's condition, each as the texts of the grid's columns that
// the user can show (the key and helper columns left out).
struct SmsListQuery {
  std::wstring search;         // found in the message text as the window finds it; empty: all
  LONG category = -2;          // -2 any
  DATE createdFrom = 0, createdTo = 0;  // days of creation; 0 open
};
struct SmsListRows {
  std::vector<std::wstring> headers;
  std::vector<std::vector<std::wstring>> rows;
};
// Raises a com_error on a database error.
SmsListRows ReadSmsListRows(db::Connection& connection, SmsList list, const SmsListQuery& query);

// ---- filter panels ----

// The templates' panel: object type (-2 any, 0 "Dowolny" only, 1 to 6) and
// category (-2 any). State: type, then category, 4 bytes each.
class CSMSTemplatesFilterDlg : public CPtxFilterDlg {
 public:
  explicit CSMSTemplatesFilterDlg(::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;
  // Fills the category list again, keeping the chosen category.
  void RefillCategories();

  LONG type = sms_list::kAny, category = sms_list::kAny;
};

// A period of the message lists: the kinds 7165, none chosen at start.
class CSmsListPeriod : public CFilterOkresImpl {
 public:
  explicit CSmsListPeriod(UINT controlId) : CFilterOkresImpl(controlId, period::kSyncKinds) {
    SetKind(period::kNone);
  }
};

// The message lists' panel: the sent list adds a status and two periods.
// Condition: status (sent), category, the day of creation, then (sent) of
// hand-over and of sending, each joined by CombineSqlFilters. State: status
// (sent only), category, then each period's own state.
class CSmsMessagesFilterDlg : public CPtxFilterDlg {
 public:
  CSmsMessagesFilterDlg(SmsList list, ::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;
  void RefillCategories();

  SmsList List() const { return list_; }
  CSmsListPeriod& Created() { return created_; }
  CSmsListPeriod& Submitted() { return submitted_; }
  CSmsListPeriod& Sent() { return sent_; }
  LONG status = sms_list::kAny, category = sms_list::kAny;

 private:
  SmsList list_;
  CSmsListPeriod created_;
  CSmsListPeriod submitted_;
  CSmsListPeriod sent_;
};

class CSmsListTitleWnd : public CPtxTitleWnd {
 public:
  CSmsListTitleWnd(SmsList list, ::ui::CWnd* parent);
};
// The command links a list's title window offers, in order.
std::vector<std::pair<UINT, const wchar_t*>> SmsTitleLinks(SmsList list);

// ---- windows ----

class CSmsListView : public CPtxGridView {
 public:
  CSmsListView(SmsList list, CComPtxService* service, IUnknown* site, IUnknown* instance);

  std::wstring GetCaptionText() const override;
  const wchar_t* GetHelpTopic() const override { return sms_list::kHelpTopic; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;
  HRESULT OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) override;
  void OnActivateView(bool active) override;
  const varimo::GridFindParam* GetFindParameters() override;
  const varimo::GridFindParam* GetSelectParameters() override;

  SmsList List() const { return list_; }
  CSMSTemplatesFilterDlg* TemplatesFilter() const { return dynamic_cast<CSMSTemplatesFilterDlg*>(GetFilterPane()); }
  CSmsMessagesFilterDlg* MessagesFilter() const { return dynamic_cast<CSmsMessagesFilterDlg*>(GetFilterPane()); }

  // The commands of the message lists (rights first; a refusal ends it).
  HRESULT OnListCommand(UINT command);
  // Whether a command of the list is enabled now.
  bool CanRun(UINT command) const;
  // The templates' collective delete.
  HRESULT DeleteSelectedTemplates();
  // The hint of the first show: the account state read; without a
  // customer-account company "Informacja" with the no-account text.
  void OnFirstShow();
  bool CommandRunning() const { return running_; }
  SmsListCommandContext& CommandContext() { return context_; }

 private:
  SmsList list_;
  SmsListCommandContext context_;
  bool running_ = false;
  bool shown_ = false;
};

// The list services: the module menu, the parameter menu, the named
// commands and the opening check.
class CSmsListService : public CComPtxService {
 public:
  explicit CSmsListService(SmsList list);
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return GetSmsListInfo(list_).clsid; }
  bool GetModuleMenu(::ui::CMenu* menu) override;
  std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* popupPosition) override;
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override { return GetSmsNamedCommands(list_); }
  HRESULT CheckAccess() override;
  SmsList List() const { return list_; }

 private:
  SmsList list_;
};

class CCoSMSTemplatesSvc final : public CSmsListService {
 public:
  CCoSMSTemplatesSvc() : CSmsListService(SmsList::kTemplates) {}
};
class CCoSMSDraftsSvc final : public CSmsListService {
 public:
  CCoSMSDraftsSvc() : CSmsListService(SmsList::kDrafts) {}
};
class CCoSMSOutboxSvc final : public CSmsListService {
 public:
  CCoSMSOutboxSvc() : CSmsListService(SmsList::kOutbox) {}
};
class CCoSMSSentSvc final : public CSmsListService {
 public:
  CCoSMSSentSvc() : CSmsListService(SmsList::kSent) {}
};

// The menu of a list: the module menu (popup "&SMS", a closing separator)
// or the context menu (popup "SMS").
::ui::CMenu SmsListMenu(SmsList list, bool module);

// Serves the four list services from the module's class map.
void UseSmsLists();

}  // namespace nimbex
