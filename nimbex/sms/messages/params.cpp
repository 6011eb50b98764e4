/*
 * Moves the SMS account state from service answers into the database and on to the host's timers.
 * Each way in ends in SaveAccountInfo, which writes sms_Params and then hands its own copy to
 * SaveTariffInfo for the history. Send and status answers carry part of an account, so
 * update_account first fills the gaps from the stored row. The timers are decided from what is
 * stored, so they are switched after a successful save. Database work runs in lambdas under
 * unexpected_on_error, which keeps exceptions from leaving the HRESULT functions.
 */
#include "nimbex/sms/messages/params.h"

#include <algorithm>
#include <cstdint>

#include "host/itf/wnd.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/account/connection.h"
#include "nimbex/sms/messages/service.h"
#include "nimbex/sms/messages/smsparams.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

// A null connection stands for the running host's own.
com::ComPtr<db::Connection> or_host(com::ComPtr<db::Connection> c) { return c ? c : CRtInstance::GetConnection(); }

// A copy of a table's rows that can be changed and written back.
com::ComPtr<db::Recordset> open_batch(db::Connection* c, const wchar_t* sql) {
  // The recordset stands on the first row on return, so callers may read fields at once; an empty
  // result raises instead. Changes stay in the batch until UpdateBatch, so an exception halfway
  // through the fields leaves the table as it was.
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(c, rs.put(), sql, {}, db::adLockBatchOptimistic));
  if (!rs || rs->EndOfFile()) com::throw_error(E_UNEXPECTED, std::wstring(L"Brak wiersza: ") + sql);
  return rs;
}

// A null BSTR is stored as an empty string, not as NULL; SysStringLen gives 0 for null.
com::Variant text(BSTR b) { return com::Variant(std::wstring_view(b ? b : L"", SysStringLen(b))); }
com::Variant flag(VARIANT_BOOL b) { return com::Variant(b == VARIANT_TRUE); }
// Keeps null as null; the new string belongs to the caller.
BSTR copy(BSTR b) { return b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr; }
// The match is exact, so "standard" differs from "STANDARD". A stored NULL is not VT_BSTR and so
// counts as different from every name.
bool same_text(BSTR b, const com::Variant& stored) {
  return stored.vt == VT_BSTR &&
         std::wstring_view(b, SysStringLen(b)) == std::wstring_view(stored.bstrVal, SysStringLen(stored.bstrVal));
}

// Every failure inside is E_UNEXPECTED, as the description tells.
template <class F>
HRESULT unexpected_on_error(F&& f) {
  // Exceptions alone are converted. An HRESULT that f returns passes through unchanged, as the
  // result of SwitchTimers does below.
  try {
    return f();
  } catch (const com::com_error& e) {
    return com::set_error_info(E_UNEXPECTED,
                               e.description().empty() ? L"Błąd zapisu stanu konta SMS." : e.description());
  } catch (const std::exception& e) {
    return com::set_error_info(E_UNEXPECTED, com::from_utf8(e.what()));
  }
}

// Stores the account built from an answer, the rest from the stored row.
HRESULT update_account(const sms::SMSAccountBalance& balance, const sms::TariffInfo& tariff, BSTR usedSender,
                       bool fromSend, LONG* tariffId) {
  auto info = sms::record_info(sms::GUID_AccountInfo);
  // Zeroed first, so that RecordClear below can free the record even when filling it stopped
  // halfway.
  sms::AccountInfo a{};
  HRESULT hr = unexpected_on_error([&]() -> HRESULT {
    auto f = SmsParamsRecord()->Fields();
    auto stored_text = [&](const wchar_t* column) {
      com::Variant v = f->Item(column)->Value();
      return v.vt == VT_BSTR ? copy(v.bstrVal) : SysAllocString(L"");
    };
    com::Variant active = f->Item(L"sms_Active")->Value();
    com::Variant status = f->Item(L"sms_ActivationStatus")->Value();
    // A NULL in the row reads as inactive, and a status that is not VT_I4 as 0.
    a.IsActive = active.vt == VT_BOOL ? active.boolVal : VARIANT_FALSE;
    a.ActivationDenialReason = stored_text(L"sms_ActivationDenialReason");
    a.MostRecentCustomSenderName = stored_text(L"sms_MostRecentCustomSenderName");
    a.ActivationStatus = sms::EnumCustomSenderNameActivationStatus(status.vt == VT_I4 ? status.lVal : 0);
    // After a send the active name is the one the answer says was used. It is copied because a
    // frees its strings at the end while the answer keeps its own.
    a.ActiveCustomSenderName = fromSend ? copy(usedSender) : stored_text(L"sms_ActiveCustomSenderName");
    a.CurrentBalance = balance.CurrentBalance;
    a.ExpirationDate = balance.ExpirationDate;
    auto tariffInfo = sms::record_info(sms::GUID_TariffInfo);
    // RecordCopy duplicates the strings inside the tariff as well; a plain assignment would have
    // RecordClear free the answer's strings.
    com::throw_if_failed(tariffInfo->RecordCopy(const_cast<sms::TariffInfo*>(&tariff), &a.Tariff));
    return S_OK;
  });
  if (SUCCEEDED(hr)) {
    // The save gets a local id because SaveTariffInfo sets its output before it has finished. The
    // caller's value changes on success alone.
    LONG id = 0;
    hr = SaveAccountInfo(a, &id);
    if (SUCCEEDED(hr)) *tariffId = id;
  }
  info->RecordClear(&a);
  // Other success codes become S_OK, so S_FALSE from the callers keeps its one meaning, nothing
  // done.
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

com::ComPtr<db::Recordset> SmsParamsRecord() {
  auto instance = CRtInstance::GetInstance();
  if (!instance) com::throw_error(E_POINTER, L"Brak uruchomionej instancji programu.");
  com::ComPtr<IUnknown> record;
  com::throw_if_failed(instance->GetParameterRecord(kSmsParamsType, record.put()));
  // The host hands the record over as a plain IUnknown, so the recordset interface has to be asked
  // for.
  auto rs = record.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE);
  return rs;
}

// The new string replaces the old one inside the record, which goes on owning it. Freeing a null
// name does nothing.
void ApplyDefaultSenderName(sms::AccountInfo* info) {
  if (!info || SysStringLen(info->ActiveCustomSenderName) > 0) return;
  SysFreeString(info->ActiveCustomSenderName);
  info->ActiveCustomSenderName = SysAllocString(L"INFO");
}

LONG GetCurrentTariffId(com::ComPtr<db::Connection> connection) {
  connection = or_host(std::move(connection));
  com::ComPtr<db::Recordset> rs;
  // MAX over an empty table still yields one row, holding NULL. It is the null check below, not
  // EndOfFile, that turns an empty history into 0.
  com::throw_if_failed(
      OpenRS(connection.get(), rs.put(), L"SELECT MAX(smst_Id) AS CurrentTariff FROM sms_TariffHist", {}));
  if (!rs || rs->EndOfFile()) return 0;
  com::Variant v = rs->Fields()->Item(L"CurrentTariff")->Value();
  return v.is_empty_or_null() ? 0 : v.to_long();
}

HRESULT SaveAccountInfo(const sms::AccountInfo& given, LONG* tariffId, com::ComPtr<db::Connection> connection) {
  if (!tariffId) return E_POINTER;
  auto info = sms::record_info(sms::GUID_AccountInfo);
  if (!info) return E_UNEXPECTED;
  sms::AccountInfo a{};
  // Works on a deep copy, since the default sender name may be written into the record and the
  // caller's must not change.
  HRESULT hr = info->RecordCopy(const_cast<sms::AccountInfo*>(&given), &a);
  if (SUCCEEDED(hr)) {
    hr = unexpected_on_error([&]() -> HRESULT {
      // The lambda holds connection by reference, so the one resolved here also serves
      // SaveTariffInfo below.
      connection = or_host(std::move(connection));
      auto rs = open_batch(connection.get(), L"SELECT * FROM sms_Params");
      auto f = rs->Fields();
      const sms::TariffInfo& t = a.Tariff;
      f->Item(L"sms_Active")->Value(flag(a.IsActive));
      f->Item(L"sms_LastRefresh")->Value(com::Variant::from_date(SmsNow()));
      f->Item(L"sms_TariffName")->Value(text(t.TariffName));
      f->Item(L"sms_CurrentBalance")->Value(com::Variant(int32_t(a.CurrentBalance)));
      f->Item(L"sms_ExpirationDate")->Value(com::Variant::from_date(a.ExpirationDate));
      f->Item(L"sms_DiacriticsAllowed")->Value(flag(t.DiacriticsAllowed));
      f->Item(L"sms_CharactersInMessagePart")->Value(com::Variant(int32_t(t.CharactersInMessagePart)));
      // Fields are found by name, so the spelling must match the column: sms_Params has
      // "Diactricts" where sms_TariffHist has "Diacritics".
      f->Item(L"sms_CharactersInMessagePartWithDiactricts")
          ->Value(com::Variant(int32_t(t.CharactersInMessagePartWithDiactricts)));
      f->Item(L"sms_MessagePartLimit")->Value(com::Variant(int32_t(t.MessagePartLimit)));
      f->Item(L"sms_MessagePartLimitWithDiactricts")->Value(com::Variant(int32_t(t.MessagePartLimitWithDiactricts)));
      f->Item(L"sms_CustomSenderAllowed")->Value(flag(t.CustomSenderAllowed));
      if (t.CustomSenderAllowed == VARIANT_TRUE) {
        // Must come before the name is written and before SaveTariffInfo, so that the row and the
        // history both get "INFO".
        ApplyDefaultSenderName(&a);
        f->Item(L"sms_ActivationDenialReason")->Value(text(a.ActivationDenialReason));
        f->Item(L"sms_ActivationStatus")->Value(com::Variant(int32_t(a.ActivationStatus)));
        f->Item(L"sms_ActiveCustomSenderName")->Value(text(a.ActiveCustomSenderName));
        f->Item(L"sms_MostRecentCustomSenderName")->Value(text(a.MostRecentCustomSenderName));
      } else {
        // Clears what an earlier tariff with a custom sender may have left in the row.
        for (const wchar_t* c : {L"sms_ActivationDenialReason", L"sms_ActivationStatus", L"sms_ActiveCustomSenderName",
                                 L"sms_MostRecentCustomSenderName"})
          f->Item(c)->Value(com::Variant::null());
      }
      // Sends the row to the database. It stays written even if the history step below then fails.
      rs->UpdateBatch();
      return S_OK;
    });
  }
  // Passes the copy a, not given, so the history compares the name after the default was applied.
  if (SUCCEEDED(hr)) hr = SaveTariffInfo(a, tariffId, connection);
  info->RecordClear(&a);
  return hr;
}

HRESULT SaveTariffInfo(const sms::AccountInfo& a, LONG* tariffId, com::ComPtr<db::Connection> connection) {
  if (!tariffId) return E_POINTER;
  return unexpected_on_error([&]() -> HRESULT {
    connection = or_host(std::move(connection));
    // Descending order puts the highest id on the first row, where the recordset stands after
    // opening.
    auto rs = open_batch(connection.get(), L"SELECT * FROM sms_TariffHist ORDER BY smst_Id DESC");
    auto f = rs->Fields();
    // Read before AddNew, which moves the current position, and f with it, to the new row.
    const LONG newest = com::Variant(f->Item(L"smst_Id")->Value()).to_long();
    *tariffId = newest;
    // An inactive account adds no row, but the caller still gets the newest id.
    if (a.IsActive != VARIANT_TRUE) return S_OK;
    // A null name means not given and counts as no change. With newest row STANDARD/FIRMA, a null
    // tariff and FIRMA add nothing, while a null tariff and INNA add a row.
    const bool nameChanged =
        a.Tariff.TariffName && !same_text(a.Tariff.TariffName, f->Item(L"smst_TariffName")->Value());
    const bool senderChanged =
        a.ActiveCustomSenderName && !same_text(a.ActiveCustomSenderName, f->Item(L"smst_SenderName")->Value());
    if (!nameChanged && !senderChanged) return S_OK;
    // With ids 1, 2 and 5 the new row gets 6; counting the rows would give 4.
    const LONG id = newest + 1;
    const sms::TariffInfo& t = a.Tariff;
    // The history keeps limits as 16-bit integers, so values are clamped rather than wrapped:
    // 70000 becomes 32767 and -1 becomes 0.
    auto limit = [](LONG v) { return com::Variant(int16_t(std::clamp<LONG>(v, 0, INT16_MAX))); };
    rs->AddNew();
    f->Item(L"smst_Id")->Value(com::Variant(int32_t(id)));
    f->Item(L"smst_TariffName")->Value(text(t.TariffName));
    f->Item(L"smst_DiacriticsAllowed")->Value(flag(t.DiacriticsAllowed));
    f->Item(L"smst_MaxCharacters")->Value(limit(t.CharactersInMessagePart));
    f->Item(L"smst_MaxCharactersWithDiacritics")->Value(limit(t.CharactersInMessagePartWithDiactricts));
    f->Item(L"smst_MaxParts")->Value(limit(t.MessagePartLimit));
    f->Item(L"smst_MaxPartsWithDiacritics")->Value(limit(t.MessagePartLimitWithDiactricts));
    f->Item(L"smst_SenderName")->Value(text(a.ActiveCustomSenderName));
    // The new id is handed out after this write, so a failed insert does not report an id without
    // a row.
    rs->UpdateBatch();
    *tariffId = id;
    return S_OK;
  });
}

HRESULT SwitchSmsTimers(bool on) {
  return unexpected_on_error([on]() -> HRESULT {
    auto instance = CRtInstance::GetInstance();
    if (!instance) com::throw_error(E_POINTER, L"Brak uruchomionej instancji programu.");
    com::ComPtr<IUnknown> host;
    com::throw_if_failed(instance->GetHostObject(host.put()));
    auto timers = host ? host.query<IHostSmsTimers>() : nullptr;
    if (!timers) com::throw_error(E_NOINTERFACE, L"Program nie ma zegarów wiadomości SMS.");
    const VARIANT_BOOL v = on ? VARIANT_TRUE : VARIANT_FALSE;
    // Both timers get the same state, and the host's own result is returned as it is.
    return timers->SwitchTimers(v, v);
  });
}

HRESULT StartSMSTimers() {
  if (CRtInstance::IsPK()) return S_OK;
  bool on = false;
  HRESULT hr = unexpected_on_error([&]() -> HRESULT {
    // Reading the row may raise. The error is then returned and the timers are left as they were,
    // not switched off.
    SmsLimits limits;
    limits.LoadAccountState();
    on = limits.Active() && limits.NotExpired() && limits.HasBalance() && limits.SendIntervalSec() > 0;
    return S_OK;
  });
  return FAILED(hr) ? hr : SwitchSmsTimers(on);
}

namespace {

// The account as the service reports it, through a handle of its own; the
// record freed by its own destructor.
struct ServiceAccount : sms::AccountInfo {
  // The zeroed base lets the destructor clear the record even if Read failed or was not called.
  ServiceAccount() : sms::AccountInfo{} {}
  ~ServiceAccount() {
    if (auto info = sms::record_info(sms::GUID_AccountInfo)) info->RecordClear(static_cast<sms::AccountInfo*>(this));
  }
  // The handle lives inside the lambda, so the service is shut down before Read returns. Both
  // making the handle and its first use can raise, hence the guard.
  HRESULT Read() {
    return com::guard([&] {
      SmsServiceHandle handle;
      return handle->AccountInfo(VARIANT_TRUE, this);
    });
  }
};

}  // namespace

HRESULT OnConnectToSMSService() {
  ServiceAccount a;
  HRESULT hr = a.Read();
  if (FAILED(hr)) return hr;
  LONG id = 0;
  // The timers are left alone when the save fails, as the stored row would not reflect the
  // service's answer.
  if (SUCCEEDED(SaveAccountInfo(a, &id))) StartSMSTimers();
  return S_OK;
}

void UseSmsAccountHooks() {
  // Starts from the hooks now set and replaces three of them, so that the others stay in force.
  AccountHooks hooks = GetAccountHooks();
  hooks.onConnectToSmsService = [] {
    // Goes through the registered COM class instead of calling the function above; if the class
    // cannot be created, nothing happens.
    com::ComPtr<ISMSParams> params;
    if (SUCCEEDED(CoCreateInstance(CLSID_CoSMSParams, nullptr, CLSCTX_ALL, iid_of<ISMSParams>(), params.put_void())))
      params->OnConnectToSMSService();
  };
  hooks.readSmsAccount = [](SmsAccountInfo& out) {
    ServiceAccount a;
    HRESULT hr = a.Read();
    // out is filled on success alone; after a failure it holds what the caller put there.
    if (SUCCEEDED(hr)) {
      out.isActive = a.IsActive == VARIANT_TRUE;
      out.expirationDate = a.ExpirationDate;
      out.currentBalance = a.CurrentBalance;
    }
    return hr;
  };
  hooks.smsTimersOff = [] { SwitchSmsTimers(false); };
  SetAccountHooks(hooks);
}

HRESULT UpdateAccountFromSendResponse(const sms::TextMessagesResponse& r, LONG* tariffId) {
  if (!tariffId) return E_POINTER;
  // A refusal for an expired or used-up account reports the account as it is.
  const bool usedUp = r.ErrorCode == sms::LicExpired;
  // S_FALSE passes SUCCEEDED, so a caller that needs a tariff id must test for it; tariffId has
  // not been set.
  if (r.UpdateTariffInfo != VARIANT_TRUE && !usedUp) return S_FALSE;
  HRESULT hr = update_account(r.Balance, r.Tariff, r.UsedSenderName, true, tariffId);
  // The result of switching is dropped: the account is already stored, and hr tells about that.
  if (SUCCEEDED(hr)) StartSMSTimers();
  return hr;
}

HRESULT UpdateAccountFromStatusResponse(const sms::TextMessageStatusResponse& r, LONG* tariffId) {
  if (!tariffId) return E_POINTER;
  if (r.UpdateTariffInfo != VARIANT_TRUE) return S_FALSE;
  // A status answer names no sender, so the stored active name is kept.
  HRESULT hr = update_account(r.Balance, r.Tariff, nullptr, false, tariffId);
  if (SUCCEEDED(hr)) StartSMSTimers();
  return hr;
}

}  // namespace nimbex
