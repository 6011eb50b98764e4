/*
 * Shows the SMS parameters in a window with two pages, one for the service and tariff, one for the
 * sender name and message defaults. Both pages load from the same recordset and share flags in the
 * dialog: the service page sets serviceActive and diacriticsAllowed, the basic page
 * customSenderAllowed. A refresh fetches the account once and gives it to both pages, which write
 * their own columns and reload at once or when next shown. A new sender name goes to the service
 * straight from the basic page. OnSaveData writes the user's choices, and the sender columns only
 * after a refresh or a sent name.
 */
#include "nimbex/sms/params/paramsdlg.h"

#include <cwctype>
#include <mutex>

#include "base/object/sqlhelpers.h"
#include "base/service/service.h"
#include "nimbex/account/connection.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/messages/service.h"
#include "nimbex/sms/messages/smsparams.h"
#include "nimbex/sms/templates/choices.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/dlg_tips.h"
#include "varimo/errors.h"

namespace nimbex {

namespace ids = sms_params_ids;
using com::Variant;
using ::ui::DialogItem;
using ::ui::Kind;

namespace {

DialogItem label(UINT id, std::wstring text) { return {Kind::Static, id, std::move(text)}; }
DialogItem group(UINT id, std::wstring text) { return {Kind::Button, id, std::move(text), BS_GROUPBOX}; }
// Read-only fields still take the focus, so their text can be selected and copied.
DialogItem field(UINT id) { return {Kind::Edit, id, L"", ES_READONLY | WS_TABSTOP}; }
DialogItem check(UINT id, std::wstring text, DWORD more = 0) {
  return {Kind::Button, id, std::move(text), BS_AUTOCHECKBOX | WS_TABSTOP | more};
}
DialogItem link(UINT id, std::wstring text) { return {Kind::Hyperlink, id, std::move(text), WS_TABSTOP}; }

// The templates are registered on the first call only; later calls pass through call_once without
// effect.
void register_templates() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::ui::DialogTemplate w;
    w.caption = L"Wiadomości SMS";
    w.controls = {{Kind::Static, ids::kPanel, L""},
                  {Kind::Tab, AFX_IDC_TAB_CONTROL},
                  {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
                  {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP},
                  {Kind::Button, static_cast<UINT>(IDHELP), L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP}};
    ::ui::RegisterDialogTemplate(ids::kDialog, std::move(w));

    ::ui::DialogTemplate s;
    s.caption = L"Stan usługi";
    s.controls = {group(ids::kServiceGroup, L"Usługa"),
                  label(ids::kStatusLabel, L"Status usługi:"), field(ids::kStatus),
                  label(ids::kBalanceLabel, L"Pozostało SMS-ów:"), field(ids::kBalance),
                  label(ids::kExpiryLabel, L"Ważność pakietu:"), field(ids::kExpiry),
                  group(ids::kTariffGroup, L"Taryfa"),
                  label(ids::kTariffLabel, L"Nazwa aktualnej taryfy:"), field(ids::kTariff),
                  // Shows the tariff; the user does not change it.
                  check(ids::kDiacriticsAllowed, L"Polskie znaki dozwolone", WS_DISABLED),
                  label(ids::kPartLimitLabel, L"Limit części w wiadomości:"), field(ids::kPartLimit),
                  label(ids::kPartLimitPlLabel, L"z polskimi znakami:"), field(ids::kPartLimitPl),
                  label(ids::kPartCharsLabel, L"Znaków w części:"), field(ids::kPartChars),
                  label(ids::kPartCharsPlLabel, L"z polskimi znakami:"), field(ids::kPartCharsPl),
                  label(ids::kRefreshLabel, L"Ostatnie odświeżenie:"),
                  label(ids::kLastRefresh, L"dd-mm-YYYY HH:MM:SS"),
                  link(ids::kRefresh, L"Odśwież")};
    ::ui::RegisterDialogTemplate(ids::kServicePage, std::move(s));

    ::ui::DialogTemplate b;
    b.caption = L"Podstawowe";
    b.controls = {group(ids::kSenderGroup, L"Nazwa nadawcy"),
                  label(ids::kSenderLabel, L"Aktualna nazwa:"), field(ids::kSender),
                  link(ids::kSenderLink, kOpenSenderLink),
                  label(ids::kNewSenderLabel, L"Nowa nazwa:"),
                  {Kind::Edit, ids::kNewSender, L"", WS_TABSTOP | WS_DISABLED},
                  label(ids::kSenderStatusLabel, L"Status zmiany nazwy:"), field(ids::kSenderStatus),
                  group(ids::kDefaultsGroup, L"Parametry dla nowo dodawanej wiadomości SMS"),
                  check(ids::kFlash, L"Wiadomość typu Flash"),
                  check(ids::kDiacritics, L"Używaj polskich znaków"),
                  label(ids::kCategoryLabel, L"Kategoria:"),
                  {Kind::ComboBox, ids::kCategory, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                  check(ids::kIntervalOn, L"Wysyłaj wiadomości co"),
                  {Kind::Edit, ids::kInterval, L"", WS_TABSTOP},
                  {Kind::Spin, ids::kIntervalSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                  label(ids::kMinutesLabel, L"minut")};
    ::ui::RegisterDialogTemplate(ids::kBasicPage, std::move(b));
  });
}

// Used in the constructors' base initialisers, so that the template exists before the base class
// is given its id.
UINT registered(UINT id) {
  register_templates();
  return id;
}

// The parameter object's row (data set 0).
com::ComPtr<db::Recordset> record_of(IUnknown* object) {
  return DataSetRecordset(object, 0, L"the SMS parameters have no row");
}

// An empty or null column counts as false here, as 0 in to_long and as an empty text in to_text.
bool is_true(const Variant& v) { return !v.is_empty_or_null() && v.to_bool(); }
LONG to_long(const Variant& v) { return v.is_empty_or_null() ? 0 : v.to_long(); }
std::wstring to_text(const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }
// A null BSTR has length 0 and gives an empty text. Taking the length from the BSTR keeps
// characters after an embedded null.
Variant text(BSTR b) { return Variant(std::wstring_view(b ? b : L"", SysStringLen(b))); }

// A date column's value; 0 when it holds no date.
DATE date_of(const Variant& v) {
  if (v.is_empty_or_null()) return 0;
  const CBroOleDateTime d(v);
  return d.IsValid() ? DATE(d) : 0;
}

void enable(::ui::CWnd& page, UINT id, bool on) {
  // An id without a control on the page is passed over.
  if (::ui::CWnd* c = page.GetDlgItem(id)) c->EnableWindow(on ? TRUE : FALSE);
}
bool checked(const ::ui::CWnd& page, UINT id) { return page.IsDlgButtonChecked(id) == BST_CHECKED; }

// The description of a failed service call: its error information, else the code's text.
std::wstring failure_description(HRESULT hr) {
  // Taking the description also removes it, so it can be read only once for a failure.
  std::wstring d = com::take_error_description();
  return d.empty() ? CGetErrorInfo(hr).Description() : d;
}

// A record of the service, cleared when it goes.
template <class R>
struct ServiceRecord : R {
  // R starts zeroed, so the destructor can clear the record even when the service call failed
  // before filling it.
  explicit ServiceRecord(const GUID& type) : R{}, type_(type) {}
  ~ServiceRecord() {
    if (auto info = sms::record_info(type_)) info->RecordClear(static_cast<R*>(this));
  }
  // A copy would hold the same string pointers, and both destructors would free them.
  ServiceRecord(const ServiceRecord&) = delete;
  ServiceRecord& operator=(const ServiceRecord&) = delete;

 private:
  GUID type_;
};

// Whole minutes 1 to kMaxIntervalMinutes typed (blanks around allowed); 0 otherwise.
LONG parse_minutes(const std::wstring& typed) {
  size_t from = 0, to = typed.size();
  while (from < to && std::iswspace(typed[from])) ++from;
  while (to > from && std::iswspace(typed[to - 1])) --to;
  // At most nine characters are accepted. The largest value, 999999999, fits a 32-bit LONG, so the
  // loop below cannot overflow.
  if (from == to || to - from > 9) return 0;
  LONG n = 0;
  for (size_t i = from; i < to; ++i) {
    if (typed[i] < L'0' || typed[i] > L'9') return 0;
    n = n * 10 + (typed[i] - L'0');
  }
  // For example, " 15 " gives 15, while "0", "-5" and "1a" give 0. The caller can treat 0 as an
  // error because it is not a valid interval.
  return n >= 1 && n <= kMaxIntervalMinutes ? n : 0;
}

}  // namespace

// ---- Stan usługi

CSMSParamsServicePage::CSMSParamsServicePage(IUnknown* object, CSMSParamsDlg& dlg)
    : CPtxObjectPropertyPage(object, registered(ids::kServicePage)), dlg_(dlg) {
  // The refresh belongs to the dialog because its result goes to both pages.
  MapNotify(ids::kRefresh, HLN_CLICKED, [this] {
    dlg_.RefreshAccount();
    return LRESULT{0};
  });
}

// Besides filling the controls, this sets the dialog flags that the basic page uses for its own
// loading and enabling.
void CSMSParamsServicePage::OnLoadData(CPtxDataExchange& dx) {
  auto rs = record_of(GetObject());
  const CPtxFields f(rs.get());
  dlg_.serviceActive = is_true(f.Get(L"sms_Active"));
  const DATE expires = date_of(f.Get(L"sms_ExpirationDate"));
  // A missing expiry date is 0 and does not count as expired. In the status text below, inactive
  // takes precedence over expired.
  const bool expired = expires != 0 && SmsNow() > expires;
  DLX_Text(dx, ids::kStatus,
           !dlg_.serviceActive ? kServiceInactiveText : expired ? kServiceExpiredText : kServiceActiveText);
  const DATE refreshed = date_of(f.Get(L"sms_LastRefresh"));
  DLX_Text(dx, ids::kLastRefresh,
           refreshed != 0 ? CBroOleDateTime(refreshed).Format(L"%d-%m-%Y %H:%M:%S") : std::wstring(kNoRefreshText));
  if (dlg_.serviceActive) {
    dlg_.diacriticsAllowed = is_true(f.Get(L"sms_DiacriticsAllowed"));
    DLX_Check(dx, ids::kDiacriticsAllowed, dlg_.diacriticsAllowed);
    DLX_Text(dx, ids::kExpiry, expires != 0 ? CBroOleDateTime(expires).Format(L"%d-%m-%Y") : std::wstring());
    DLX_Text(dx, ids::kBalance, f, L"sms_CurrentBalance");
    DLX_Text(dx, ids::kTariff, f, L"sms_TariffName");
    DLX_Text(dx, ids::kPartLimit, f, L"sms_MessagePartLimit");
    DLX_Text(dx, ids::kPartLimitPl, f, L"sms_MessagePartLimitWithDiactricts");
    DLX_Text(dx, ids::kPartChars, f, L"sms_CharactersInMessagePart");
    DLX_Text(dx, ids::kPartCharsPl, f, L"sms_CharactersInMessagePartWithDiactricts");
  } else {
    // An inactive service shows no tariff data, even if the row still holds values from an earlier
    // refresh.
    dlg_.diacriticsAllowed = false;
    DLX_Check(dx, ids::kDiacriticsAllowed, false);
    for (UINT id : {ids::kExpiry, ids::kBalance, ids::kTariff, ids::kPartLimit, ids::kPartLimitPl, ids::kPartChars,
                    ids::kPartCharsPl})
      DLX_Text(dx, id, L"");
  }
  reload_ = false;
}

BOOL CSMSParamsServicePage::OnSetActive() {
  // Reloading comes first, as it may change the serviceActive flag used on the next line.
  if (reload_) LoadData();
  EnableControls(dlg_.serviceActive);
  shown_ = true;
  return TRUE;
}

BOOL CSMSParamsServicePage::OnKillActive() {
  // While the page is hidden, ApplyAccountInfo only marks it for reloading.
  shown_ = false;
  return TRUE;
}

// Greys the group boxes and captions only. The refresh link is left out, so an inactive service
// can still be refreshed.
void CSMSParamsServicePage::EnableControls(bool serviceActive) {
  for (UINT id : {ids::kServiceGroup, ids::kStatusLabel, ids::kBalanceLabel, ids::kExpiryLabel, ids::kTariffGroup,
                  ids::kTariffLabel, ids::kPartLimitLabel, ids::kPartLimitPlLabel, ids::kPartCharsLabel,
                  ids::kPartCharsPlLabel})
    enable(*this, id, serviceActive);
}

// Writes the service's half of the account into the recordset; the sender columns are left to the
// basic page. The controls are then filled from the recordset by LoadData, not from info.
void CSMSParamsServicePage::ApplyAccountInfo(const sms::AccountInfo& info) {
  auto rs = record_of(GetObject());
  const CPtxFields f(rs.get());
  const sms::TariffInfo& t = info.Tariff;
  dlg_.serviceActive = info.IsActive == VARIANT_TRUE;
  f.Put(L"sms_Active", Variant(dlg_.serviceActive));
  // The refresh time is taken from the SMS clock, not from the service's record.
  f.Put(L"sms_LastRefresh", Variant::from_date(SmsNow()));
  f.Put(L"sms_TariffName", text(t.TariffName));
  f.Put(L"sms_CurrentBalance", Variant(int32_t{info.CurrentBalance}));
  f.Put(L"sms_ExpirationDate", Variant::from_date(info.ExpirationDate));
  dlg_.diacriticsAllowed = t.DiacriticsAllowed == VARIANT_TRUE;
  f.Put(L"sms_DiacriticsAllowed", Variant(dlg_.diacriticsAllowed));
  f.Put(L"sms_CharactersInMessagePart", Variant(int32_t{t.CharactersInMessagePart}));
  f.Put(L"sms_CharactersInMessagePartWithDiactricts", Variant(int32_t{t.CharactersInMessagePartWithDiactricts}));
  f.Put(L"sms_MessagePartLimit", Variant(int32_t{t.MessagePartLimit}));
  f.Put(L"sms_MessagePartLimitWithDiactricts", Variant(int32_t{t.MessagePartLimitWithDiactricts}));
  // A hidden page is loaded later, by OnSetActive.
  if (shown_) LoadData();
  else reload_ = true;
}

// ---- Podstawowe

CSMSParamsBasicPage::CSMSParamsBasicPage(IUnknown* object, CSMSParamsDlg& dlg)
    : CPtxObjectPropertyPage(object, registered(ids::kBasicPage)), dlg_(dlg) {
  MapNotify(ids::kSenderLink, HLN_CLICKED, [this] {
    OnSenderNameLink();
    return LRESULT{0};
  });
  MapControl(ids::kIntervalOn, BN_CLICKED, [this] { OnIntervalClicked(); });
}

void CSMSParamsBasicPage::SubclassControls() {
  // Minutes whose seconds a 32-bit column holds.
  if (auto* spin = GetDlgItemAs<::ui::CSpinButtonCtrl>(ids::kIntervalSpin)) spin->SetRange32(1, kMaxIntervalMinutes);
}

void CSMSParamsBasicPage::OnLoadData(CPtxDataExchange& dx) {
  auto rs = record_of(GetObject());
  const CPtxFields f(rs.get());
  // LoadData runs again after a refresh or a sent name, but the category list is filled only the
  // first time. This must come before the selection by sms_CategoryId further down.
  if (!categoriesFilled_) {
    DdxSmsCategoryCombo(dx, ids::kCategory, rs.get(), L"sms_CategoryId");
    categoriesFilled_ = true;
  }
  dlg_.customSenderAllowed = is_true(f.Get(L"sms_CustomSenderAllowed"));
  if (dlg_.customSenderAllowed) {
    DLX_Text(dx, ids::kSender, f, L"sms_ActiveCustomSenderName");
    DLX_Text(dx, ids::kNewSender, f, L"sms_MostRecentCustomSenderName");
    const LONG status = to_long(f.Get(L"sms_ActivationStatus"));
    DLX_Text(dx, ids::kSenderStatus, GetSenderNameStatusText(status));
    // Once a name is accepted, the new-name field shows the active name in place of the most
    // recent one set above.
    if (status == sms::Accepted) DLX_Text(dx, ids::kNewSender, f, L"sms_ActiveCustomSenderName");
    // The reason has no control of its own. It is kept for the balloon tip and written back by
    // OnSaveData.
    if (status == sms::Denied) denial_ = to_text(f.Get(L"sms_ActivationDenialReason"));
  } else {
    for (UINT id : {ids::kSender, ids::kNewSender, ids::kSenderStatus}) DLX_Text(dx, id, L"");
    denial_.clear();
  }
  // Without diacritics in the tariff the box is shown unticked, whatever the row holds.
  if (dlg_.diacriticsAllowed) DLX_Check(dx, ids::kDiacritics, f, L"sms_Diacriticts");
  else DLX_Check(dx, ids::kDiacritics, false);
  // The column holds seconds and the field shows minutes, so 900 is shown as 15. OnSaveData stores
  // 0 when sending at intervals is switched off.
  const LONG interval = to_long(f.Get(L"sms_SendIntervalSec"));
  if (interval > 0) {
    DLX_Check(dx, ids::kIntervalOn, true);
    DLX_Text(dx, ids::kInterval, LONG{interval / 60});
  }
  DLX_Check(dx, ids::kFlash, f, L"sms_FlashMessages");
  DLX_CBIdent(dx, ids::kCategory, f, L"sms_CategoryId");
  reload_ = false;
}

void CSMSParamsBasicPage::OnSaveData(CPtxDataExchange& dx) {
  auto rs = record_of(GetObject());
  const CPtxFields f(rs.get());
  DSX_Check(dx, ids::kFlash, f, L"sms_FlashMessages");
  DSX_Check(dx, ids::kDiacritics, f, L"sms_Diacriticts");
  DSX_CBIdent(dx, ids::kCategory, f, L"sms_CategoryId");
  if (checked(*this, ids::kIntervalOn)) {
    // For example, 15 typed is stored as 900 seconds. Text that parse_minutes rejects is reported
    // on the field and leaves the column as it was.
    const LONG minutes = parse_minutes(GetDlgItemText(ids::kInterval));
    // Outside the range nothing is stored: 60 times more would not fit the column.
    if (minutes == 0) dx.AddError(ids::kInterval, kIntervalRangeText);
    else f.Put(L"sms_SendIntervalSec", Variant(int32_t{minutes * 60}));
  } else {
    f.Put(L"sms_SendIntervalSec", Variant(int32_t{0}));
  }
  // The sender columns below come from the service, not from the user's choices. If nothing was
  // fetched or sent while the window was open, they stay untouched.
  if (!dlg_.refreshedWhileOpen && !nameSent_) return;
  f.Put(L"sms_CustomSenderAllowed", Variant(dlg_.customSenderAllowed));
  if (dlg_.customSenderAllowed) {
    DSX_Text(dx, ids::kSender, f, L"sms_ActiveCustomSenderName");
    DSX_Text(dx, ids::kNewSender, f, L"sms_MostRecentCustomSenderName");
    // The status is read back from the text shown on the page, so SenderNameStatusFromText must
    // stay the inverse of GetSenderNameStatusText.
    f.Put(L"sms_ActivationStatus", Variant(int32_t{SenderNameStatusFromText(GetDlgItemText(ids::kSenderStatus))}));
    f.Put(L"sms_ActivationDenialReason", Variant(denial_));
  } else {
    // Under a tariff without custom names the columns become null, so no earlier name or status
    // remains.
    for (const wchar_t* c : {L"sms_ActiveCustomSenderName", L"sms_MostRecentCustomSenderName",
                             L"sms_ActivationStatus", L"sms_ActivationDenialReason"})
      f.Put(c, Variant::null());
  }
}

BOOL CSMSParamsBasicPage::OnSetActive() {
  if (dlg_.serviceActive) ShowTariffHint();
  if (reload_) LoadData();
  EnableControls(dlg_.serviceActive);
  // The tip comes up each time the page is shown while a denial reason is held.
  if (!denial_.empty())
    TipMsgBoxEx(GetDlgItem(ids::kNewSender), denial_, kDenialTitle, MB_ICONERROR, CBalloonHelp::unCLOSE_ON_DOWN_MBUTTONS);
  shown_ = true;
  return TRUE;
}

BOOL CSMSParamsBasicPage::OnKillActive() {
  shown_ = false;
  return TRUE;
}

void CSMSParamsBasicPage::ShowTariffHint() {
  // The hint appears only if the tariff allows neither diacritics nor a custom sender name.
  if (!dlg_.diacriticsAllowed && !dlg_.customSenderAllowed) TipMsgBox(this, kTariffHint, kHintTitle, MB_ICONINFORMATION);
}

// Closes the field without sending its text, and sets caption and flag together so that the link
// does what it says.
void CSMSParamsBasicPage::CloseNameField() {
  enable(*this, ids::kNewSender, false);
  SetDlgItemText(ids::kSenderLink, kOpenSenderLink);
  nextClickOpens_ = true;
}

void CSMSParamsBasicPage::EnableControls(bool serviceActive) {
  // A read-only window keeps what the user could change disabled.
  const bool edit = serviceActive && !GetReadOnly();
  // The captions depend on the tariff and the service only; the link also needs a window that is
  // not read-only.
  const bool sender = dlg_.customSenderAllowed && serviceActive;
  for (UINT id : {ids::kSenderGroup, ids::kSenderLabel, ids::kNewSenderLabel, ids::kSenderStatusLabel})
    enable(*this, id, sender);
  enable(*this, ids::kSenderLink, sender && edit);
  // A name field left open is closed whenever the page is activated again, so the link starts with
  // its opening step.
  if (::ui::CWnd* name = GetDlgItem(ids::kNewSender); name && name->IsWindowEnabled()) CloseNameField();
  enable(*this, ids::kDiacritics, dlg_.diacriticsAllowed && edit);
  for (UINT id : {ids::kMinutesLabel, ids::kDefaultsGroup, ids::kCategoryLabel}) enable(*this, id, serviceActive);
  for (UINT id : {ids::kIntervalOn, ids::kInterval, ids::kIntervalSpin, ids::kFlash, ids::kCategory})
    enable(*this, id, edit);
}

void CSMSParamsBasicPage::OnIntervalClicked() {
  const bool on = checked(*this, ids::kIntervalOn);
  enable(*this, ids::kInterval, on);
  enable(*this, ids::kIntervalSpin, on);
  BOOL number = FALSE;
  // GetDlgItemInt gives 0 for an empty or non-numeric field, so ticking the box replaces such text
  // with 1. A number such as 15 is kept.
  if (on && (GetDlgItemInt(ids::kInterval, &number) == 0 || !number)) SetDlgItemText(ids::kInterval, L"1");
}

// The link has two steps: the first click opens the field for typing, the second closes it and
// sends the name. nextClickOpens_ holds which step is due and must change together with the
// caption.
void CSMSParamsBasicPage::OnSenderNameLink() {
  auto* name = GetDlgItemAs<::ui::CEdit>(ids::kNewSender);
  if (!name) return;
  if (nextClickOpens_) {
    name->EnableWindow(TRUE);
    SetDlgItemText(ids::kSenderLink, kSaveSenderLink);
    name->SetLimitText(11);
    nextClickOpens_ = false;
    return;
  }
  // The field is closed before the service is called, and after a failure it stays closed with the
  // typed text still in it.
  name->EnableWindow(FALSE);
  nextClickOpens_ = true;
  const std::wstring typed = name->GetWindowText();
  ServiceRecord<sms::CustomSenderApplication> answer(sms::GUID_CustomSenderApplication);
  const HRESULT hr = com::guard([&] {
    // The handle lives only inside the lambda, so the service is released before any message box
    // opens.
    SmsServiceHandle handle;
    return handle->SendName(com::Bstr(typed), &answer);
  });
  if (FAILED(hr)) {
    // The link reads again what its next click does.
    SetDlgItemText(ids::kSenderLink, kOpenSenderLink);
    MessageBox(std::wstring(kSendNameFailed) + failure_description(hr), {}, MB_OK | MB_ICONERROR);
    return;
  }
  auto rs = record_of(GetObject());
  const CPtxFields f(rs.get());
  // The answer goes into the recordset first, and LoadData then fills the controls and denial_
  // from it. The tip below needs denial_ already set.
  f.Put(L"sms_ActivationDenialReason", text(answer.ApplicationDenialReason));
  f.Put(L"sms_ActivationStatus", Variant(int32_t{answer.ActivationStatus}));
  f.Put(L"sms_MostRecentCustomSenderName", Variant(typed));
  LoadData();
  if (answer.ActivationStatus == sms::Denied) TipMsgBox(name, denial_, kDenialTitle, MB_ICONERROR);
  SetDlgItemText(ids::kSenderLink, kOpenSenderLink);
  // Lets OnSaveData write the sender columns even if the account was not refreshed.
  nameSent_ = true;
}

// Takes the sender's half of the same account record. The dialog flag is set at once, even when
// the page is hidden and its controls are filled later.
void CSMSParamsBasicPage::ApplyAccountInfo(const sms::AccountInfo& info) {
  auto rs = record_of(GetObject());
  const CPtxFields f(rs.get());
  dlg_.customSenderAllowed = info.Tariff.CustomSenderAllowed == VARIANT_TRUE;
  f.Put(L"sms_CustomSenderAllowed", Variant(dlg_.customSenderAllowed));
  if (dlg_.customSenderAllowed) {
    f.Put(L"sms_ActivationDenialReason", text(info.ActivationDenialReason));
    f.Put(L"sms_ActivationStatus", Variant(int32_t{info.ActivationStatus}));
    f.Put(L"sms_ActiveCustomSenderName", text(info.ActiveCustomSenderName));
    f.Put(L"sms_MostRecentCustomSenderName", text(info.MostRecentCustomSenderName));
  } else {
    for (const wchar_t* c : {L"sms_ActivationDenialReason", L"sms_ActivationStatus", L"sms_ActiveCustomSenderName",
                             L"sms_MostRecentCustomSenderName"})
      f.Put(c, Variant::null());
  }
  if (shown_) LoadData();
  else reload_ = true;
}

// ---- the window

CSMSParamsDlg::CSMSParamsDlg(IUnknown* params, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(params, registered(ids::kDialog), parent, 0, ids::kPanel),
      service_(params, *this),
      basic_(params, *this) {
  // Both pages are members of the dialog, so they live as long as it does.
  AttachPage(&service_);
  AttachPage(&basic_);
  SetColorWindowBkgnd(ids::kPanel);
}

CSMSParamsDlg::~CSMSParamsDlg() = default;

BOOL CSMSParamsDlg::OnInitDialog() {
  // The base class runs first, since the hint depends on serviceActive and is placed on the
  // service page if that has a window.
  CPtxObjectPropertyDlg::OnInitDialog();
  ShowAccountHint(false);
  return TRUE;
}

void CSMSParamsDlg::ShowAccountHint(bool alsoWhenActive) {
  bool connected = false, loggedIn = false;
  try {
    ClientAccountConnection connection;
    connected = connection.IsConnected();
    // The sign-in is asked about only when there is a connection; an exception leaves loggedIn
    // false.
    loggedIn = connected && connection.IsLoggedIn();
  } catch (const com::com_error&) {
    // No connector, or it failed: not signed in.
  }
  // With an active service nothing is shown at opening. On a refresh (alsoWhenActive true) the
  // hint still appears if the user is not signed in.
  if (serviceActive && !(alsoWhenActive && !loggedIn)) return;
  // The first obstacle decides the text: no connection, then no sign-in, then an inactive service.
  const wchar_t* hint = !connected ? kHintNotConnected : loggedIn ? kHintInactive : kHintNoCompany;
  ::ui::CWnd* at = service_.IsWindow() ? service_.GetDlgItem(ids::kStatus) : this;
  TipMsgBox(at, hint, kHintTitle, MB_ICONINFORMATION);
}

void CSMSParamsDlg::RefreshAccount() {
  CWaitCursor wait;
  bool loggedIn = false;
  try {
    ClientAccountConnection connection;
    loggedIn = connection.IsLoggedIn();
  } catch (const com::com_error&) {
  }
  // A connection that threw also ends here, because loggedIn is still false.
  if (!loggedIn) {
    ShowAccountHint(true);
    return;
  }
  ServiceRecord<sms::AccountInfo> info(sms::GUID_AccountInfo);
  const HRESULT hr = com::guard([&] {
    SmsServiceHandle handle;
    return handle->AccountInfo(VARIANT_TRUE, &info);
  });
  // After a failure neither page is given the record, so the row and the controls keep their
  // earlier values.
  if (FAILED(hr)) {
    MessageBox(std::wstring(kRefreshFailed) + failure_description(hr), {}, MB_OK | MB_ICONERROR);
    return;
  }
  // An inactive account is a valid answer: the user gets the hint, and the data is still applied
  // below.
  if (info.IsActive == VARIANT_FALSE)
    TipMsgBox(service_.IsWindow() ? service_.GetDlgItem(ids::kStatus) : this, kHintInactive, kHintTitle,
              MB_ICONINFORMATION);
  // Done before both pages take the record, so the row and the controls get the default name too.
  if (info.Tariff.CustomSenderAllowed == VARIANT_TRUE) ApplyDefaultSenderName(&info);
  service_.ApplyAccountInfo(info);
  basic_.ApplyAccountInfo(info);
  // The history row is written now, whatever the window's end.
  com::ComPtr<IUnknown> object(GetObject());
  // An object without ISMSParams is passed over, and the refresh still counts.
  if (auto params = object.query<ISMSParams>()) {
    LONG tariff = 0;
    params->SaveTariffInfo(info, &tariff);
    // Removes an error text SaveTariffInfo may have left; otherwise failure_description could show
    // it for a later failure.
    com::take_error_description();
  }
  // From here on OnSaveData writes the sender columns too.
  refreshedWhileOpen = true;
}

LONG RunSMSParamsDlg(IUnknown* params, HWND parent) {
  // The parent may be null; the dialog then gets no parent window.
  CSMSParamsDlg dlg(params, parent ? ::ui::CWnd::FromHandle(parent) : nullptr);
  return static_cast<LONG>(dlg.DoModal());
}

namespace {
// Adds only the window to the parameter object; its interface calls, edit guard and save hook are
// inherited.
class CCoSMSParamsWnd : public CCoSMSParams {
 public:
  LONG ShowDialog(HWND parent) override { return RunSMSParamsDlg(GetUnknown(), parent); }
};
}  // namespace

// Serves the same class id as UseSmsParams, but creates the object that can show its window.
void UseSmsParamsWindow() { ServeClass(CLSID_CoSMSParams, &CPtxComObject<CCoSMSParamsWnd>::CreateInstance); }

}  // namespace nimbex
