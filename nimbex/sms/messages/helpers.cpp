/*
 * Small helpers around the host's database and user objects, used by the SMS windows and objects.
 * The database ones share a pattern: take the running instance's connection, open a recordset,
 * test for a missing row, then read one field. Error handling differs between them: the tutorial
 * function turns raised errors into an HRESULT, while the others let them pass to the caller.
 */
#include "nimbex/sms/messages/helpers.h"

#include "host/itf/service.h"
#include "nimbex/sms/ui/tutorial.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace nimbex {

// The plus counts only at index 0 of the raw text: "+48 12-34" becomes "+481234", but with a space
// in front the plus is dropped too.
std::wstring NormalizePhoneNumber(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if ((i == 0 && c == L'+') || (c >= L'0' && c <= L'9')) out.push_back(c);
  }
  return out;
}

// Partly reverses GetSenderNameStatusText. Where that function gives one text for two states, this
// one picks a single number, so "Odrzucona" is always 5 and never 6.
LONG SenderNameStatusFromText(const std::wstring& text) {
  static const std::pair<const wchar_t*, LONG> kStates[] = {{L"Zaakceptowana", 4},
                                                            {L"Oczekiwanie na dodatkowe informacje", 3},
                                                            {L"Odrzucona", 5},
                                                            {L"Przesłana do akceptacji", 1}};
  for (const auto& [name, state] : kStates)
    if (text == name) return state;
  return 0;
}

bool OnSmsCategorySelected(LONG categoryId) {
  auto connection = CRtInstance::GetConnection();
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(connection.get(), rs.put(), L"SELECT TOP 1 slks_Active FROM sl_KategorieSMS WHERE slks_Id = ?",
                              {com::Variant(int32_t{categoryId})}));
  // The end-of-file test must come before the field access, since reading a field without a
  // current row raises an error in ADO.
  return rs && !rs->EndOfFile() && rs->Fields()->Item(L"slks_Active")->Value().to_bool();
}

bool IsCrmEnabled() {
  // Tested before a connection is asked for, so that a missing instance gives false.
  if (!CRtInstance::GetInstance()) return false;
  auto connection = CRtInstance::GetConnection();
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(connection.get(), rs.put(), L"SELECT pd_CRM FROM pd__Podmiot WHERE pd_Typ = 0", {}));
  if (!rs || rs->EndOfFile()) return false;
  return rs->Fields()->Item(L"pd_CRM")->Value().to_bool();
}

bool IsCrmAvailable() {
  if (!CRtInstance::IsERP()) return IsCrmEnabled();
  auto instance = CRtInstance::GetInstance();
  if (!instance) return false;
  auto user = instance.query<IHostUserInfo>();
  // Any success code counts as available; a host without the user interface counts as not
  // available.
  return user && SUCCEEDED(user->QueryFeature(16));
}

HRESULT ShowSmsTutorialIfEnabled() {
  // The guard turns errors raised inside the lambda into the returned HRESULT, so the throwing
  // calls below need no handling of their own.
  return com::guard([]() -> HRESULT {
    if (CRtInstance::IsERP()) return S_OK;
    auto instance = CRtInstance::GetInstance();
    if (!instance) com::throw_error(E_POINTER, L"Brak uruchomionej instancji programu.");
    // The lowest LONG serves as the id when the host supplies none; the query then runs with it,
    // and without a matching row the tutorial is skipped.
    LONG userId = static_cast<LONG>(0x80000000);
    if (auto user = instance.query<IHostUserInfo>()) user->GetUserId(&userId);
    auto connection = CRtInstance::GetConnection();
    com::ComPtr<db::Recordset> rs;
    // The batch lock is needed because the same recordset later writes the flag back with
    // UpdateBatch.
    com::throw_if_failed(OpenRS(connection.get(), rs.put(),
                                L"SELECT TOP 1 uz_Id, uz_ShowTutorialSMS FROM pd_Uzytkownik WHERE uz_Id=?",
                                {com::Variant(int32_t{userId})}, db::adLockBatchOptimistic));
    if (!rs || rs->EndOfFile()) return S_OK;
    if (!rs->Fields()->Item(L"uz_ShowTutorialSMS")->Value().to_bool()) return S_OK;
    CSMSTutorialDlg dlg;
    dlg.DoModal();
    if (dlg.DoNotShowAgain()) {
      // Assigning the value changes only the recordset; the database row changes with UpdateBatch.
      rs->Fields()->Item(L"uz_ShowTutorialSMS")->Value(com::Variant(false));
      rs->UpdateBatch();
    }
    return S_OK;
  });
}

HRESULT ShowSmsAccountState() {
  auto connection = CRtInstance::GetConnectionSelect();
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(connection.get(), rs.put(),
                              L"SELECT uio_ProgId FROM ui_Operacja WHERE uio_StrId = 'Stan_konta_SMS'", {}));
  // Exactly one row is required. ADO reports -1 when a cursor cannot count its rows, which would
  // also end here.
  if (!rs || rs->RecordCount() != 1) return E_NOTIMPL;
  const com::Variant progId = rs->Fields()->Item(L"uio_ProgId")->Value();
  CLSID clsid{};
  // bstrVal is read only when the variant holds a string, so a null column does not reach the
  // union's pointer.
  HRESULT hr = CLSIDFromProgID(progId.vt == VT_BSTR ? progId.bstrVal : L"", &clsid);
  if (FAILED(hr)) return hr;
  com::ComPtr<IErpAppCmd> command;
  com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpAppCmd, command.put_void()));
  return command->Run(0, nullptr, com::Variant());
}

}  // namespace nimbex
