#include "nimbex/account/accountwnd.h"

#include <mutex>

#include "base/service/service.h"
#include "host/itf/service.h"
#include "nimbex/sync/classes.h"
#include "platform/com/aggregated.h"

namespace nimbex {

namespace ids = account_ids;

namespace {

using ui::Kind;

ui::DialogItem label(std::wstring text, UINT id = IDC_STATIC) { return {Kind::Static, id, std::move(text)}; }
ui::DialogItem field(UINT id, DWORD style = 0) { return {Kind::Edit, id, {}, ES_READONLY | WS_TABSTOP | style}; }

void register_templates() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::DialogTemplate w;
    w.caption = L" Konto Brontel";
    w.controls = {label(L"Status połączenia:", ids::kStatusLabel),
                  field(ids::kStatus),
                  label(L"Zalogowany jako:"),
                  field(ids::kLogin),
                  label(L"Nazwa podłączonej firmy:"),
                  field(ids::kCompany, ES_MULTILINE),
                  label(L"", ids::kPanel),
                  {Kind::Hyperlink, ids::kConnect, L"Podłącz", WS_TABSTOP},
                  {Kind::Hyperlink, ids::kDisconnect, L"Odłącz", WS_TABSTOP},
                  {Kind::Tab, AFX_IDC_TAB_CONTROL},
                  {Kind::Button, static_cast<UINT>(IDCANCEL), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
                  {Kind::Button, static_cast<UINT>(IDHELP), L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP}};
    ui::RegisterDialogTemplate(ids::kDialog, std::move(w));

    ui::DialogTemplate sms;
    sms.caption = L"SMS";
    sms.controls = {label(L"Status usługi SMS:"), field(ids::kSmsStatus),
                    label(L"Data wygaśnięcia usługi:"), field(ids::kSmsExpiry),
                    label(L"Pozostało SMS-ów:"), field(ids::kSmsRemaining)};
    ui::RegisterDialogTemplate(ids::kSmsPage, std::move(sms));

    ui::DialogTemplate sync;
    sync.caption = L"Synchronizacja";
    sync.controls = {label(L"Identyfikator kanału komunikacji:"), field(ids::kSyncChannel),
                     label(L"Rola konta dla synchronizacji:"), field(ids::kSyncRole)};
    ui::RegisterDialogTemplate(ids::kSyncPage, std::move(sync));
  });
}

UINT registered(UINT id) {
  register_templates();
  return id;
}

// The host command of account creation; its arguments are not used.
class CCoCreateClientAccount : public com::Object<ICreateClientAccount, IErpAppCmd> {
 public:
  HRESULT Run(LONG, IUnknown*, VARIANT) override { return ExecuteCreateClientAccount(nullptr); }
};

}  // namespace

CClientAccountParamsPage::CClientAccountParamsPage(IUnknown* object, UINT templateId, CClientAccountParamsDlg& dlg)
    : CPtxObjectPropertyPage(object, registered(templateId)), dlg_(dlg) {}

BOOL CClientAccountParamsPage::OnInitDialog() {
  CPtxObjectPropertyPage::OnInitDialog();
  Show();
  return TRUE;
}

void CClientAccountParamsPage::Refresh() {
  if (IsCreated()) Show();
}

CClientAccountParamsSMSPage::CClientAccountParamsSMSPage(IUnknown* object, CClientAccountParamsDlg& dlg)
    : CClientAccountParamsPage(object, ids::kSmsPage, dlg) {}

void CClientAccountParamsSMSPage::Show() {
  const SmsPageTexts& t = dlg_.State().smsPage();
  SetDlgItemText(ids::kSmsStatus, t.status);
  SetDlgItemText(ids::kSmsExpiry, t.expiry);
  SetDlgItemText(ids::kSmsRemaining, t.remaining);
}

CClientAccountParamsSyncPage::CClientAccountParamsSyncPage(IUnknown* object, CClientAccountParamsDlg& dlg)
    : CClientAccountParamsPage(object, ids::kSyncPage, dlg) {}

void CClientAccountParamsSyncPage::Show() {
  SetDlgItemText(ids::kSyncChannel, dlg_.State().channelText());
  SetDlgItemText(ids::kSyncRole, dlg_.State().roleText());
}

CClientAccountParamsDlg::CClientAccountParamsDlg(IUnknown* object, ui::CWnd* parent)
    : CPtxObjectPropertyDlg(object, registered(ids::kDialog), parent),
      state_(nullptr),
      sms_(object, *this),
      sync_(object, *this) {
  SetDefID(static_cast<UINT>(IDCANCEL));
  SetColorWindowBkgnd(ids::kPanel);
  AttachPage(&sms_);
  if (state_.syncPageShown()) AttachPage(&sync_);
  MapNotify(ids::kConnect, HLN_CLICKED, [this] {
    OnConnect();
    return LRESULT{0};
  });
  MapNotify(ids::kDisconnect, HLN_CLICKED, [this] {
    OnDisconnect();
    return LRESULT{0};
  });
}

BOOL CClientAccountParamsDlg::OnInitDialog() {
  CPtxObjectPropertyDlg::OnInitDialog();
  state_.SetOwner(GetDlgItem(ids::kStatusLabel));
  {
    CWaitCursor wait;
    state_.LoadData();
  }
  ShowStatus();
  return TRUE;
}

void CClientAccountParamsDlg::ShowStatus() {
  SetDlgItemText(ids::kStatus, state_.statusText());
  SetDlgItemText(ids::kLogin, state_.loginText());
  SetDlgItemText(ids::kCompany, state_.companyText());
  if (ui::CWnd* c = GetDlgItem(ids::kConnect)) c->EnableWindow(state_.connectEnabled());
  if (ui::CWnd* d = GetDlgItem(ids::kDisconnect)) d->EnableWindow(state_.disconnectEnabled());
  sms_.Refresh();
  if (state_.syncPageShown()) sync_.Refresh();
}

void CClientAccountParamsDlg::OnConnect() {
  state_.OnConnect();
  ShowStatus();
}

void CClientAccountParamsDlg::OnDisconnect() {
  state_.OnDisconnect();
  ShowStatus();
}

LONG RunClientAccountParamsDlg(IUnknown* params, HWND parent) {
  CClientAccountParamsDlg dlg(params, parent ? ui::CWnd::FromHandle(parent) : nullptr);
  return static_cast<LONG>(dlg.DoModal());
}

HRESULT CreateClientAccountCommand(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_aggregatable<CCoCreateClientAccount>(outer, riid, ppv);
}

void UseAccountClasses() {
  SetAccountClasses({.showParamsWindow = &RunClientAccountParamsDlg, .createAccountCommand = &CreateClientAccountCommand});
}

}  // namespace nimbex
