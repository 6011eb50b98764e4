/*
 * Fetches the SMS account from the service and shows it in a read-only window, or shows a warning
 * when the call fails. Run finds the parent window, fills the record, and hands it to
 * CSMSStatusDlg, whose constructor turns it into texts through MakeSmsStatusTexts. OnLoadData
 * later copies these texts into the controls. The record belongs to Run, which clears it after
 * either outcome.
 */
#include "nimbex/sms/messages/statuscmd.h"

#include <cstdio>

#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/messages/service.h"
#include "nimbex/sync/classes.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/errors.h"
#include "varimo/messages.h"

namespace nimbex {

namespace sids = status_ids;

namespace {

ui::DialogTemplate status_template() {
  ui::DialogTemplate t;
  t.caption = kSmsStatusCaption;
  t.controls = {{ui::Kind::Static, sids::kBackground, L""},
                {ui::Kind::Static, 0, L"Taryfa:"},
                {ui::Kind::Edit, sids::kTariff, L"", ES_READONLY},
                {ui::Kind::Static, 0, L"Data wygaśnięcia:"},
                {ui::Kind::Edit, sids::kExpiry, L"", ES_READONLY},
                {ui::Kind::Static, 0, L"Stan pakietu SMS:"},
                {ui::Kind::Edit, sids::kBalance, L"", ES_READONLY},
                {ui::Kind::Static, sids::kSenderLabel, L"Nazwa nadawcy:"},
                {ui::Kind::Edit, sids::kSender, L"", ES_READONLY},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP}};
  return t;
}

// Gives day-month-year with leading zeros, such as 31-01-2027, which is ten characters and fits
// the buffer. A date that cannot be split into parts gives an empty text.
std::wstring day_text(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) return L"";
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%02d-%02d-%04d", p.day, p.month, p.year);
  return buf;
}

}  // namespace

SmsStatusTexts MakeSmsStatusTexts(const sms::AccountInfo& info) {
  SmsStatusTexts t;
  if (!info.IsActive) {
    t.tariff = L"(usługa nieaktywna)";
    // An inactive service leaves the other three texts empty and senderAvailable true, so the
    // sender field is not greyed.
    return t;
  }
  // The comparison is strict: at the very moment of expiry the tariff name is still shown. An
  // expired account still gets its date, balance and sender below.
  t.tariff = SmsNow() > info.ExpirationDate ? L"(usługa wygasła)"
                                            : std::wstring(info.Tariff.TariffName ? info.Tariff.TariffName : L"");
  t.expiry = day_text(info.ExpirationDate);
  // Zero and negative balances read the same: both 0 and -3 give "(wyczerpany)".
  t.balance = info.CurrentBalance > 0 ? std::to_wstring(info.CurrentBalance) : L"(wyczerpany)";
  if (info.Tariff.CustomSenderAllowed == VARIANT_TRUE) {
    t.sender = info.ActiveCustomSenderName ? info.ActiveCustomSenderName : L"";
  } else {
    t.sender = L"(niedostępne)";
    t.senderAvailable = false;
  }
  return t;
}

// The texts are the dialog's own strings, so the record need not outlive the constructor.
CSMSStatusDlg::CSMSStatusDlg(const sms::AccountInfo& info, ui::CWnd* parent)
    : CPtxDialog(status_template(), parent), texts_(MakeSmsStatusTexts(info)) {
  SetColorWindowBkgnd(sids::kBackground);
}

CSMSStatusDlg::~CSMSStatusDlg() = default;

void CSMSStatusDlg::OnLoadData(CPtxDataExchange&) {
  const std::pair<UINT, const std::wstring*> fields[] = {{sids::kTariff, &texts_.tariff},
                                                         {sids::kExpiry, &texts_.expiry},
                                                         {sids::kBalance, &texts_.balance},
                                                         {sids::kSender, &texts_.sender}};
  for (const auto& [id, text] : fields)
    if (ui::CWnd* w = GetDlgItem(id)) w->SetWindowText(*text);
  if (!texts_.senderAvailable)
    for (UINT id : {sids::kSender, sids::kSenderLabel})
      if (ui::CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
}

CCoSMSStatusCmd::CCoSMSStatusCmd() { ++com::lock_count(); }
CCoSMSStatusCmd::~CCoSMSStatusCmd() { --com::lock_count(); }

HRESULT CCoSMSStatusCmd::Run(LONG, IUnknown* window, VARIANT) {
  ui::CWnd* parent = nullptr;
  if (window) {
    com::ComPtr<IOleWindow> ole;
    HWND hwnd = nullptr;
    if (SUCCEEDED(window->QueryInterface(IID_IOleWindow, ole.put_void())) && ole && SUCCEEDED(ole->GetWindow(&hwnd)))
      parent = ui::CWnd::FromHandle(hwnd);
  }
  // The service fills the record's texts; they are freed at the end.
  sms::AccountInfo info{};
  HRESULT hr = S_OK;
  std::wstring why;
  try {
    SmsServiceHandle service;
    hr = service->AccountInfo(VARIANT_TRUE, &info);
    // The description is read here because the service handle ends with the try block.
    if (FAILED(hr)) why = CGetErrorInfo(hr, service.get(), iid_of<ISMSService>()).Description();
  } catch (const com::com_error& e) {
    hr = e.hr();
    why = e.description().empty() ? varimo::message_text(hr) : e.description();
  }
  if (FAILED(hr)) {
    ui::ShowMessageBox(parent, why, kSmsStatusCaption, MB_OK | MB_ICONWARNING);
  } else {
    // The default name must be filled in before the dialog is built, since its constructor makes
    // the texts.
    if (info.Tariff.CustomSenderAllowed == VARIANT_TRUE) ApplyDefaultSenderName(&info);
    CSMSStatusDlg dlg(info, parent);
    dlg.DoModal();
  }
  // The record started zeroed, so it can be cleared even if the service filled in nothing.
  ClearAccountInfo(&info);
  return S_OK;
}

void UseSmsStatusCommand() {
  ServeClass(CLSID_CoSMSStatusCmd, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSMSStatusCmd>(outer, riid, ppv);
  });
}

}  // namespace nimbex
