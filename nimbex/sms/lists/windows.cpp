// The lists' services, filter panels, title windows and windows.
#include "base/object/rights.h"
#include "nimbex/sms/ui/listparts.h"
#include "base/service/stateguard.h"
#include "host/itf/constants.h"
#include "host/itf/item.h"
#include "nimbex/account/session.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/smsparams.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/params.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/fillers.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using namespace sms_list;
using com::ComPtr;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

// Makes the four SMS lists (templates, drafts, outbox, sent) from one service class and one view
// class, with the SmsList value choosing the grid, menus, filter panel and commands. A service
// creates its view, the view creates the title and filter panes, and the panel's fields become the
// SQL condition the view returns from GetFilterCondition. Commands are enabled by CanRun and
// carried out by OnListCommand, which does its rights checks before the work starts. UseSmsLists
// ties the service classes to their class ids.
HRESULT RequireInstanceOperationRight(IUnknown* instance, LONG operation, HWND parent) {
  return CheckPrintRight(instance, operation, parent);
}

namespace {

// Returns the item data of the selected entry, not its position. When the control is missing or
// nothing is selected the fallback comes back, and since callers pass the field's present value,
// the filter then stays as it was.
LONG chosen(const ::ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<::ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(list->GetItemData(sel));
}

// Only the sent list has the status and the submitted and sent periods. The control ids placed
// here must match those used by the panel's constructor, OnLoadData and OnSaveData for the same
// list.
DialogTemplate messages_panel(SmsList list) {
  if (list == SmsList::kSent)
    return LinkPanelTemplate({{L"Wiadomości z okresu:", kPeriodCreated},
                           {L", o statusie:", kStatus},
                           {L", z datą przekazania do wysłania:", kPeriodSubmitted},
                           {L"z datą wysłania:", kPeriodSent},
                           {L", o kategorii:", kCategory}});
  return LinkPanelTemplate({{L"Wiadomości z okresu:", kPeriodCreated}, {L", o kategorii:", kCategory}});
}

// Cuts the time off in SQL by counting whole days from day 0 and adding them back. 2024-05-03
// 14:20 becomes 2024-05-03 00:00, so a message created late on the last day of a period still
// compares equal to that day.
std::wstring day_of(const wchar_t* column) { return L"DATEADD(dd, DATEDIFF(dd, 0, " + std::wstring(column) + L"), 0)"; }

// kAny gives no condition at all. Otherwise the number is written straight into the SQL: category
// 7 gives "smsm_CategoryId=7", and as a LONG it needs no quoting.
std::wstring equals(const wchar_t* column, LONG value) {
  return value == kAny ? std::wstring() : std::wstring(column) + L"=" + std::to_wstring(value);
}

// Reads the values before keeping any: a state that ends early changes nothing.
bool read_longs(IStream* stream, std::initializer_list<LONG*> out) {
  std::vector<LONG> values;
  // The guard turns a throwing read into a failed HRESULT, so a short stream ends in false and not
  // in an exception.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    for (size_t i = 0; i < out.size(); ++i) values.push_back(ReadStateLong(stream));
    return S_OK;
  });
  // Callers learn only true or false, so the error text is taken here and dropped.
  com::take_error_description();
  if (FAILED(hr)) return false;
  size_t i = 0;
  // Values are handed out in the order they were read, so the caller must list its fields in the
  // order they were saved.
  for (LONG* p : out) *p = values[i++];
  return true;
}

void register_menus() {
  // A local static is initialised once, even with several threads, so each view's constructor can
  // call this and the menus are still registered a single time.
  static const bool done = [] {
    for (SmsList l : {SmsList::kDrafts, SmsList::kOutbox, SmsList::kSent, SmsList::kTemplates})
      ::ui::RegisterMenuTemplate(GetSmsListInfo(l).contextMenu, SmsListMenu(l, false));
    return true;
  }();
  (void)done;
}

}  // namespace

// ---- the templates' panel

CSMSTemplatesFilterDlg::CSMSTemplatesFilterDlg(::ui::CWnd* parent)
    : CPtxFilterDlg(LinkPanelTemplate({{L"Szablony dla obiektów typu:", kTemplateType}, {L", o kategorii:", kCategory}}),
                    parent) {
  SetCtrlIdsForModified({{kTemplateType, CBN_SELCHANGE}, {kCategory, CBN_SELCHANGE}});
}

// Each combo is filled before its value is exchanged, as a stored id can only be matched against
// entries already in the list.
void CSMSTemplatesFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  FillSmsTemplateTypeFilterList(dx, kTemplateType);
  DLX_CBIdent(dx, kTemplateType, type);
  DdxSmsCategoryFilterCombo(dx, kCategory);
  DLX_CBIdent(dx, kCategory, category);
}

void CSMSTemplatesFilterDlg::OnSaveData(CPtxDataExchange&) {
  type = chosen(*this, kTemplateType, type);
  category = chosen(*this, kCategory, category);
}

// Two values of kAny leave the text empty, which means no restriction from the panel. Type 2 with
// any category leaves just "smstt_Type=2" to combine.
std::wstring CSMSTemplatesFilterDlg::BuildFilterSql() {
  std::wstring sql;
  sql = CombineSqlFilters(sql, equals(L"smstt_Type", type));
  sql = CombineSqlFilters(sql, equals(L"smstt_CategoryId", category));
  return sql;
}

void CSMSTemplatesFilterDlg::ResetFilter() { type = category = kAny; }

// The stream holds type and then category with no tag or version, so LoadFilterState has to read
// the same two numbers in the same order.
void CSMSTemplatesFilterDlg::SaveFilterState(IStream* stream) {
  WriteStateLong(stream, type);
  WriteStateLong(stream, category);
}

// If either number can't be read, both fields keep their earlier values.
void CSMSTemplatesFilterDlg::LoadFilterState(IStream* stream, LONG) { read_longs(stream, {&type, &category}); }

void CSMSTemplatesFilterDlg::RefillCategories() { LoadData(); }

// ---- the messages' panel

CSmsMessagesFilterDlg::CSmsMessagesFilterDlg(SmsList list, ::ui::CWnd* parent)
    : CPtxFilterDlg(messages_panel(list), parent),
      list_(list),
      created_(kPeriodCreated),
      submitted_(kPeriodSubmitted),
      sent_(kPeriodSent) {
  // The order of this table matters. Its first two entries are the controls found in every
  // messages panel, and the last three exist only in the sent list's template.
  static const CTRL_ID_TO_CMD ids[] = {{kPeriodCreated, CBN_SELCHANGE},
                                       {kCategory, CBN_SELCHANGE},
                                       {kStatus, CBN_SELCHANGE},
                                       {kPeriodSubmitted, CBN_SELCHANGE},
                                       {kPeriodSent, CBN_SELCHANGE}};
  // Drafts and outbox pass a count of 2, which stops after the created period and the category. A
  // new shared control would have to go among the first entries and raise this count.
  SetCtrlIdsForModified(ids, list == SmsList::kSent ? std::size(ids) : 2);
}

// All three period objects exist for every list, but the submitted and sent ones are shown only
// where the template has their controls.
void CSmsMessagesFilterDlg::OnLoadData(CPtxDataExchange& dx) {
  DdxSmsCategoryFilterCombo(dx, kCategory);
  DLX_CBIdent(dx, kCategory, category);
  created_.ShowInPanel(*this);
  if (list_ == SmsList::kSent) {
    FillSmsStatusFilterList(dx, kStatus);
    DLX_CBIdent(dx, kStatus, status);
    submitted_.ShowInPanel(*this);
    sent_.ShowInPanel(*this);
  }
}

// Must mirror OnLoadData: a control missing from the panel is not read, so the fields of the other
// lists keep their values.
void CSmsMessagesFilterDlg::OnSaveData(CPtxDataExchange&) {
  category = chosen(*this, kCategory, category);
  created_.TakeChoice(*this);
  if (list_ == SmsList::kSent) {
    status = chosen(*this, kStatus, status);
    submitted_.TakeChoice(*this);
    sent_.TakeChoice(*this);
  }
}

// Parts are joined one at a time, and a part left at kAny adds an empty text. Status, submitted
// and sent conditions are built only for the sent list, so a value left in those fields can't
// narrow drafts or outbox.
std::wstring CSmsMessagesFilterDlg::BuildFilterSql() {
  const bool sent = list_ == SmsList::kSent;
  std::wstring sql;
  if (sent) sql = CombineSqlFilters(sql, equals(L"smsm_CurrentStatus", status));
  sql = CombineSqlFilters(sql, equals(L"smsm_CategoryId", category));
  sql = CombineSqlFilters(sql, created_.Apply(day_of(L"smsm_Created")));
  if (sent) {
    sql = CombineSqlFilters(sql, submitted_.Apply(day_of(L"smsm_Submitted")));
    sql = CombineSqlFilters(sql, sent_.Apply(day_of(L"smsm_Sent")));
  }
  return sql;
}

// Clears the periods the panel doesn't show as well, so the result is the same for each message
// list.
void CSmsMessagesFilterDlg::ResetFilter() {
  status = category = kAny;
  for (CFilterOkresImpl* p : {&created_, &submitted_, &sent_}) p->SetKind(period::kNone);
}

// The layout depends on the list: status comes first for the sent list alone, then category and
// the created period, then the submitted and sent periods for the sent list. Any change here needs
// the same change in LoadFilterState, or saved states will be read out of step.
void CSmsMessagesFilterDlg::SaveFilterState(IStream* stream) {
  if (list_ == SmsList::kSent) WriteStateLong(stream, status);
  WriteStateLong(stream, category);
  bool ok = created_.SaveState(stream);
  // The && chain stops at the first failed write, so nothing is written after a gap, and the
  // failure is then raised as a storage write fault.
  if (list_ == SmsList::kSent) ok = ok && submitted_.SaveState(stream) && sent_.SaveState(stream);
  if (!ok) com::throw_error(STG_E_WRITEFAULT);
}

// Reads what SaveFilterState wrote for the same kind of list. The numbers are taken together or
// not at all.
void CSmsMessagesFilterDlg::LoadFilterState(IStream* stream, LONG) {
  const bool read = list_ == SmsList::kSent ? read_longs(stream, {&status, &category}) : read_longs(stream, {&category});
  if (!read) return;
  // A period is read only after the one before it succeeded, since the stream position can't be
  // relied on after a failed read. Numbers already taken stay in place even when a period fails.
  if (created_.LoadState(stream) && list_ == SmsList::kSent) submitted_.LoadState(stream) && sent_.LoadState(stream);
}

void CSmsMessagesFilterDlg::RefillCategories() { LoadData(); }

// ---- the title windows

namespace {
// The title link comes first and the extra links follow in the order SmsTitleLinks gives.
// kTitleLink must be among the controls, as the constructor names it as the title control.
DialogTemplate title_template(SmsList list) {
  DialogTemplate t;
  t.controls.emplace_back(Kind::Hyperlink, kTitleLink, GetSmsListInfo(list).title);
  for (const auto& [id, text] : SmsTitleLinks(list)) t.controls.emplace_back(Kind::Hyperlink, id, text);
  return t;
}
}  // namespace

CSmsListTitleWnd::CSmsListTitleWnd(SmsList list, ::ui::CWnd* parent) : CPtxTitleWnd(title_template(list), parent) {
  SetTitleControl(kTitleLink);
}

// ---- the window

CSmsListView::CSmsListView(SmsList list, CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxGridView(service, site, instance), list_(list) {
  // Comes before SetContextMenu below, which refers to a menu by the id registered here.
  register_menus();
  const SmsListInfo& info = GetSmsListInfo(list);
  const SmsGridConfig& grid = GetSmsGridConfig(list);
  SetGridConfig(&grid.list, grid.columns.data(), static_cast<int>(grid.columns.size()), grid.tables.data(),
                static_cast<int>(grid.tables.size()), info.gridName);
  GetContainer().SetTitle(info.title);
  SetContextMenu(info.contextMenu, 0, info.defaultCommand);
  // The class given here is what the list's rows stand for: templates in one list, messages in the
  // other three.
  SetObjectClass(0, list == SmsList::kTemplates ? CLSID_CoSMSTemplate : CLSID_CoSMS, Variant::null());
  SetShortcuts({{'D', 2, ID_PTX_OBJECT_DUPLICATE}});
  // The context keeps plain pointers into this view, among them the container and the running
  // flag, so it must not be used after the view is gone.
  context_.grid = &GetContainer();
  context_.window = this;
  context_.running = &running_;
  context_.site = site;
  context_.service = static_cast<IPtxRefresh*>(service);
  // One handler and one enabling test serve all these commands. The command is captured by value
  // because the loop variable is gone when the lambdas run. A new command needs an entry here as
  // well as cases in CanRun and OnListCommand.
  for (UINT c : {kRefreshStatus, kSubmit, kSendNow, kWithdraw, kResend, kDeleteSelected, kAccountState}) {
    MapCommand(c, [this, c] { OnListCommand(c); });
    MapUpdateUI(c, [this, c](::ui::CCmdUI& s) { s.Enable(CanRun(c)); });
  }
}

std::wstring CSmsListView::GetCaptionText() const { return GetSmsListInfo(list_).title; }

std::unique_ptr<CPtxTitleWnd> CSmsListView::CreateTitlePane() {
  return std::make_unique<CSmsListTitleWnd>(list_, this);
}

std::unique_ptr<CPtxFilterDlg> CSmsListView::CreateFilterPane() {
  if (list_ == SmsList::kTemplates) return std::make_unique<CSMSTemplatesFilterDlg>(this);
  return std::make_unique<CSmsMessagesFilterDlg>(list_, this);
}

// Before the filter pane exists the condition is empty, so the list isn't narrowed.
std::wstring CSmsListView::GetFilterCondition() {
  CPtxFilterDlg* panel = GetFilterPane();
  return panel ? panel->BuildFilterSql() : std::wstring();
}

// A null result means the templates list has no search modes. For messages, false asks for the
// find parameters, and GetSelectParameters passes true for the other set.
const varimo::GridFindParam* CSmsListView::GetFindParameters() {
  return list_ == SmsList::kTemplates ? nullptr : GetSmsSearchParameters(false);
}
const varimo::GridFindParam* CSmsListView::GetSelectParameters() {
  return list_ == SmsList::kTemplates ? nullptr : GetSmsSearchParameters(true);
}

// A change in the category dictionary refills the combo of whichever panel is present, hence the
// two null checks. The notification then goes on to the base class in every case.
HRESULT CSmsListView::OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) {
  if (objectClass == CLSID_SmsCategoryDictionary) {
    if (auto* t = TemplatesFilter()) t->RefillCategories();
    if (auto* m = MessagesFilter()) m->RefillCategories();
  }
  return CPtxGridView::OnObjectNotify(objectClass, kind, id, queued);
}

// shown_ is set on the first activation and not cleared here, so later switches back to the window
// don't repeat the account check. The templates list sets it too but skips the check.
void CSmsListView::OnActivateView(bool active) {
  CPtxGridView::OnActivateView(active);
  if (active && !shown_) {
    shown_ = true;
    if (list_ != SmsList::kTemplates) OnFirstShow();
  }
}

// Loading the account state may fail without stopping the list from opening, because the guard
// catches the exception and its text is dropped. The notice about a missing account depends only
// on the check that follows.
void CSmsListView::OnFirstShow() {
  com::guard([&]() -> HRESULT {
    SmsLimits limits(GetConnection());
    limits.LoadAccountState();
    return S_OK;
  });
  com::take_error_description();
  if (HasClientAccountCompany()) return;
  if (auto inst = GetInstance())
    inst->ShowMessage(com::Bstr(L"Informacja").get(), com::Bstr(varimo::message_text(SMS_E_NOACCOUNT_SEND)).get(),
                      GetSafeHwnd());
}

// Apart from the account state, each command needs a current row and the list it belongs to.
// Submitting is for drafts, sending and withdrawing for the outbox, resending and status refresh
// for the sent list, and deleting for all four. An unknown command is disabled.
bool CSmsListView::CanRun(UINT command) const {
  CBaseGrid* grid = GetGrid();
  Variant current;
  const bool hasRow = grid && grid->GetID(&current);
  switch (command) {
    case kAccountState:
      return true;
    case kRefreshStatus: {
      if (!hasRow || list_ != SmsList::kSent) return false;
      std::vector<LONG> ids;
      if (FAILED(const_cast<CSmsListView*>(this)->GetContainer().GetSelectedRowIDs(ids))) return false;
      // One selected row with status 3 is enough to enable the refresh. With rows 4 and 9 selected
      // and only 9 at status 3, the answer is true. Rows whose id isn't a VT_I4 can't match a
      // selected id and are passed over.
      for (int r = 0; r < grid->GetDataRowCount(); ++r) {
        Variant id, status;
        grid->GetIdFromRow(r, &id);
        if (id.vt != VT_I4 || std::find(ids.begin(), ids.end(), id.lVal) == ids.end()) continue;
        if (grid->GetValueFromRow(r, L"smsm_CurrentStatus", &status) && status.to_long() == 3) return true;
      }
      return false;
    }
    case kSubmit: return hasRow && list_ == SmsList::kDrafts;
    case kSendNow:
    case kWithdraw: return hasRow && list_ == SmsList::kOutbox;
    case kResend: return hasRow && list_ == SmsList::kSent;
    case kDeleteSelected: return hasRow;
  }
  return false;
}

// S_FALSE means nothing was done, either because a right was refused or because the command
// doesn't belong to this list. The rights are tested here and not in CanRun, so an enabled command
// can still be turned down.
HRESULT CSmsListView::OnListCommand(UINT command) {
  IUnknown* instance = GetInstanceUnknown();
  const HWND owner = GetSafeHwnd();
  // Zero and positive results both count as permission, and only a negative one refuses. The
  // view's window is passed along as the owner.
  auto right = [&](LONG id) { return CheckOperationRight(instance, id, owner) >= 0; };
  if (list_ == SmsList::kTemplates) {
    if (command == kDeleteSelected) return DeleteSelectedTemplates();
    if (command == kAccountState) return ShowSmsAccountState();
    return S_FALSE;
  }
  HRESULT hr = S_FALSE;
  switch (command) {
    case kSubmit:
      if (!right(kRightSubmit)) return S_FALSE;
      // Each message command hands over a pair of methods, one for a single message and one on the
      // manager for a set of ids. The two must do the same operation.
      return RunSmsListCommand(context_, &ISMS::SubmitMessage, &ISMSManager::SubmitSpecificMessages);
    case kSendNow:
      if (!right(kRightSubmit)) return S_FALSE;
      hr = RunSmsListCommand(context_, &ISMS::SendMessage, &ISMSManager::SendSpecificMessages);
      // Just the missing account gets its own box here. Other results go back to the caller as
      // they are.
      if (hr == SMS_E_NOACCOUNT_SEND)
        ::ui::ShowMessageBox(this, L"Nie można wysłać wiadomości SMS.\n" + varimo::message_text(hr), L"",
                             MB_OK | MB_ICONERROR);
      return hr;
    case kWithdraw:
      if (!right(kRightEdit)) return S_FALSE;
      return RunSmsListCommand(context_, &ISMS::WithdrawMessage, &ISMSManager::WithdrawSpecificMessages);
    case kResend:
      if (!right(kRightSubmit)) return S_FALSE;
      return RunSmsListCommand(context_, &ISMS::ResubmitMessage, &ISMSManager::ResubmitSpecificMessages);
    case kRefreshStatus:
      hr = RunSmsListCommand(context_, &ISMS::SyncMessage, &ISMSManager::SyncSpecificMessages);
      if (hr == SMS_E_NOACCOUNT_STATUS)
        ::ui::ShowMessageBox(this, L"Nie można sprawdzić statusu wiadomości SMS.\n" + varimo::message_text(hr), L"",
                             MB_OK | MB_ICONERROR);
      return hr;
    case kDeleteSelected:
      // Both rights are needed, and || means the edit right isn't asked about once the delete
      // right has been refused.
      if (!right(kRightDelete) || !right(kRightEdit)) return S_FALSE;
      return DeleteSelectedSmsMessages(context_);
    case kAccountState:
      return ShowSmsAccountState();
  }
  return S_FALSE;
}

// One selected template goes through the item's own confirmation. Several get a single question
// here and are then deleted one by one under a progress display. A refused right, an empty
// selection or a "no" to that question returns S_FALSE with nothing deleted.
HRESULT CSmsListView::DeleteSelectedTemplates() {
  IUnknown* instance = GetInstanceUnknown();
  if (CheckOperationRight(instance, kRightTemplateDelete, GetSafeHwnd()) < 0) return S_FALSE;
  std::vector<LONG> ids;
  if (FAILED(GetContainer().GetSelectedRowIDs(ids)) || ids.empty()) return S_FALSE;
  ComPtr<IUnknown> factory = GetDataFactory();
  if (ids.size() == 1) {
    return com::guard([&]() -> HRESULT {
      ComPtr<IPtxItem> item;
      com::throw_if_failed(
          CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
      // The item is loaded first because the confirming delete runs on its view, which takes no
      // id.
      HRESULT hr = item->Load(factory.get(), Variant(int32_t{ids[0]}));
      if (SUCCEEDED(hr)) {
        auto view = item.query<IPtxItemView>();
        hr = view ? view->DeleteWithConfirmation(GetSite(), factory.get()) : E_NOINTERFACE;
      }
      if (FAILED(hr)) {
        // The description left by the failed call is preferred, and the general text for the code
        // is used only when there is none.
        std::wstring text = com::take_error_description();
        ShowHostMessage(text.empty() ? varimo::message_text(hr) : text, L"Informacja");
      }
      return hr;
    });
  }
  const std::wstring question = L"Czy chcesz usunąć wybrane pozycje (" + std::to_wstring(ids.size()) + L") ?";
  // "No" is the default button, so pressing Enter by habit deletes nothing.
  if (::ui::ShowMessageBox(this, question, ::ui::GetAppTitle(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) !=
      IDYES)
    return S_FALSE;
  LONG failed = 0;
  {
    // The guard lives only inside this block and has ended before the summary message is shown.
    HostStateGuard guard(context_.service);
    // The progress display is optional: when the factory doesn't offer the interface, the
    // deletions run without it.
    ComPtr<IPtxProgress> progress = factory.query<IPtxProgress>();
    if (progress) {
      progress->Open();
      progress->SetCaption(com::Bstr(L"Zbiorcze usuwanie szablonów wiadomości."), 1);
      progress->SetRange(com::Bstr(L""), 0, static_cast<LONG>(ids.size()));
    }
    LONG position = 0;
    for (LONG id : ids) {
      // Every deletion has its own guard, so a template that can't be deleted is counted and the
      // loop goes on. With 5 selected and 2 failing, the summary reports 3 of 5.
      const HRESULT hr = com::guard([&]() -> HRESULT {
        ComPtr<IPtxItem> item;
        com::throw_if_failed(
            CoCreateInstance(CLSID_CoSMSTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
        return item->Delete(factory.get(), Variant(int32_t{id}));
      });
      if (FAILED(hr)) {
        com::take_error_description();
        ++failed;
      }
      // Moves on after failures too, so the position ends at the full count set as the range.
      if (progress) progress->SetPosition(++position);
    }
    if (progress) {
      progress->EndFirst();
      progress->EndSecond();
      progress->EndLast();
    }
  }
  const LONG of = static_cast<LONG>(ids.size());
  ShowHostMessage(L"Usunięto " + std::to_wstring(of - failed) + L" z " + std::to_wstring(of) + L" wiadomości.",
                  L"Informacja");
  // A single failure makes the result S_FALSE even though the other templates are already gone, so
  // S_FALSE alone doesn't mean the list is unchanged.
  return failed ? S_FALSE : S_OK;
}

// ---- the services

CSmsListService::CSmsListService(SmsList list) : CComPtxService(GetSmsListInfo(list).moduleNumber), list_(list) {}

// The view gets a plain pointer to this service, and the caller owns the returned view.
std::unique_ptr<CPtxServiceView> CSmsListService::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CSmsListView>(list_, this, site, instance);
}

bool CSmsListService::GetModuleMenu(::ui::CMenu* menu) {
  *menu = SmsListMenu(list_, true);
  return true;
}

// popupPosition may be null. When given, it is set to 0.
std::vector<PTX_PARAM_MENU_ENTRY> CSmsListService::GetParameterMenu(int* popupPosition) {
  if (popupPosition) *popupPosition = 0;
  return {{L"Parametry &SMS", CLSID_CoSMSParams, Variant(int32_t{1}), true},
          {L"Parametry Konta &Brontel", CLSID_CoClientAccountParams, Variant(int32_t{1}), true},
          {nullptr, CLSID{}, Variant(int32_t{0}), true},
          {L"Słownik &kategorii SMS", CLSID_HostDictionaryWindow, Variant(int32_t{kSmsCategoryDictionary}), false}};
}

// Runs with no owner window. Any success code, S_FALSE included, is turned into S_OK, so callers
// may compare with S_OK directly.
HRESULT CSmsListService::CheckAccess() {
  const HRESULT hr = RequireInstanceOperationRight(GetInstance(), kOpenRight, nullptr);
  return FAILED(hr) ? hr : S_OK;
}

// Each class id gets a function that makes its service on request and passes the outer object and
// the wanted interface through unchanged. Nothing is created here, and a further list would need
// its own entry.
void UseSmsLists() {
  ServeClass(CLSID_CoSMSTemplatesSvc, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSMSTemplatesSvc>(outer, riid, ppv);
  });
  ServeClass(CLSID_CoSMSDraftsSvc, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSMSDraftsSvc>(outer, riid, ppv);
  });
  ServeClass(CLSID_CoSMSOutboxSvc, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSMSOutboxSvc>(outer, riid, ppv);
  });
  ServeClass(CLSID_CoSMSSentSvc, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSMSSentSvc>(outer, riid, ppv);
  });
}

}  // namespace nimbex
