#include "nimbex/service/service.h"

#include <algorithm>

#include "nimbex/packages/kinds.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/types.h"
#include "nimbex/ui/errorsdlg.h"
#include "platform/com/error.h"
#include "varimo/rs_stream.h"
#include "varimo/rtinstance.h"

namespace nimbex {

CCoSyncService::CCoSyncService() {
  if (!CRtInstance::IsERP()) return;
  com::guard([&]() -> HRESULT {
    auto rs = SyncConnection()->Execute(L"SELECT TOP 1 * FROM sy_SyncParams");
    if (!rs || rs->EndOfFile()) return E_FAIL;
    auto f = rs->Fields();
    auto flag = [&](const wchar_t* c) {
      com::Variant v = f->Item(c)->Value();
      return !v.is_empty_or_null() && v.to_bool();
    };
    enabled_ = flag(L"syp_Enabled");
    logging_ = flag(L"syp_Logowanie");
    com::Variant tasks = f->Item(L"syp_StartTasks")->Value();
    startTasks_ = tasks.is_empty_or_null() ? 0 : tasks.to_long();
    com::Variant mode = f->Item(L"syp_PdmType")->Value();
    mode_ = mode.is_empty_or_null() ? 0 : mode.to_long();
    return S_OK;
  });
  com::take_error_description();
}

bool CCoSyncService::Active() const { return CRtInstance::IsERP() && mode_ != 0 && enabled_; }

HRESULT CCoSyncService::StartServiceTask(CloudSyncServiceTask task, SyncServiceStartup startup) {
  try {
    if (!Active()) return S_FALSE;
    if (task < cssTaskDataProcess || task > cssTaskCommand || !(startTasks_ & (1 << task))) return S_FALSE;
    const std::wstring stop = startup.bstrStopEventName ? std::wstring(startup.bstrStopEventName) : L"";
    const std::wstring log = logging_ && startup.bstrLogFile ? std::wstring(startup.bstrLogFile) : L"";
    auto t = CreateServiceTask(task, stop, log, ReadTaskSchedule(task), mode_);
    if (!t) return S_FALSE;
    return t->Run();
  } catch (...) {
    return NIMBEX_E_SERVICEEXCEPTION;
  }
}

HRESULT CCoSyncService::LoggingEnabled(VARIANT_BOOL* enabled) {
  if (!enabled) return E_POINTER;
  *enabled = logging_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoSyncService::SendCommand(LONG divisionId, BSTR command, IDispatch** result) {
  if (!result) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const LONG mode = ReadSyncCmdTaskMode();
    if (mode != 2 && mode != 3) return S_FALSE;
    const LONG wait = ReadSyncSettings(*SyncConnection()).cmdRequestTimeout;
    SyncPackagePtr request = CreateCmdRequestPackage(0, command ? std::wstring_view(command) : std::wstring_view());
    if (!request) return S_FALSE;
    std::vector<SyncDivision> list;
    com::throw_if_failed(ListSyncDivisions(list));
    auto division = FindPartnerDivision(list, true, divisionId);
    if (division == list.end()) return com::set_error_info(E_FAIL, L"Oddział nie jest partnerem synchronizacji.");
    {
      CloudStorageClientHolder holder(L"", L"");
      com::throw_if_failed(holder.SendData(sdtCommand, division->accountId,
                                           reinterpret_cast<const uint8_t*>(request->GetText()),
                                           request->GetTextSize()));
    }
    auto response = WaitForCommandResponse(*SyncConnection(), request->GetId(), wait);
    if (!response) return S_FALSE;
    if (std::wstring why; IsCommandErrorResponse(*response, &why)) return com::set_error_info(NIMBEX_E_COMMANDREFUSED, why);
    return response->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(result));
  }, iid_of<ICloudSyncCommand>());
}

namespace {

constexpr wchar_t kErrorsTitle[] = L"Błąd synchronizacji";

std::vector<uint8_t> stream_bytes(IStream* stream) {
  std::vector<uint8_t> bytes;
  uint8_t buf[256];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0) bytes.insert(bytes.end(), buf, buf + got);
  return bytes;
}

std::wstring text_or_empty(const com::Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

// The text of the failed received documents for a notice of that type (1:
// at most four lines); syp_ErrorInfoText follows. Empty when none failed.
std::wstring FailedDocumentsText(db::Connection& connection, LONG infoType, const std::wstring& extra) {
  auto rs = connection.Execute(
      L"select distinct syr_ChangeType, syr_InternalText, syr_SyncId, so_Nazwa from sy_SyncReceived left join "
      L"sl_Oddzialy on so_Id = syr_DivisionId where syr_Error is not null and syr_Type in (" +
      SyncTools::TypeListOfCategory(0) + L")");
  if (!rs || rs->EndOfFile()) return {};
  std::wstring text;
  for (int lines = 0; !rs->EndOfFile() && (infoType != 1 || lines < 4); rs->MoveNext(), ++lines) {
    auto f = rs->Fields();
    const com::Variant change = f->Item(LONG{0})->Value();
    const com::Variant internal = f->Item(LONG{1})->Value();
    text += L"Nieudan";
    text += !change.is_empty_or_null() && change.to_long() == 0 ? L"y zapis" : L"e usunięcie";
    text += L" dokumentu";
    if (!internal.is_empty_or_null()) text += L" " + internal.to_wstring();
    text += L" o identyfikatorze " + text_or_empty(f->Item(LONG{2})->Value()) + L" z oddziału " +
            text_or_empty(f->Item(LONG{3})->Value()) + L"\r\n";
  }
  return text + extra;
}

}  // namespace

HRESULT CCoSyncService::NotifyOnErrorsUI() {
  return com::guard([&]() -> HRESULT {
    auto instance = CRtInstance::GetInstance();
    if (!instance) return E_POINTER;
    com::ComPtr<IUnknown> record;
    HRESULT hr = instance->GetParameterRecord(716, record.put());
    if (FAILED(hr)) return hr;
    auto rs = record.query<db::Recordset>();
    if (!rs) return E_NOINTERFACE;
    auto f = rs->Fields();
    const com::Variant type = f->Item(L"syp_ErrorInfoType")->Value();
    const LONG infoType = type.is_empty_or_null() ? 0 : type.to_long();
    if (infoType == 0) return S_OK;

    // No stored list (NULL) or an empty one: everybody is told.
    com::ComPtr<IStream> stream;
    hr = StreamFromRs(rs.get(), L"syp_ErrorInfoUsers", stream.put());
    if (FAILED(hr)) return hr;
    if (hr == S_OK) {
      const std::vector<LONG> users = ReadErrorInfoUsers(stream_bytes(stream.get()));
      auto who = instance.query<IHostUserInfo>();
      if (!who) return E_NOINTERFACE;
      LONG me = 0;
      hr = who->GetUserId(&me);
      if (FAILED(hr)) return hr;
      if (!users.empty() && std::find(users.begin(), users.end(), me) == users.end()) return S_OK;
    }

    const std::wstring text = FailedDocumentsText(*CRtInstance::GetConnection(), infoType,
                                                  text_or_empty(f->Item(L"syp_ErrorInfoText")->Value()));
    if (text.empty()) return S_OK;
    auto notify = instance.query<IHostUserNotify>();
    VARIANT_BOOL attended = VARIANT_TRUE;
    if (notify) com::throw_if_failed(notify->HasUser(&attended));
    if (infoType == 1 || attended == VARIANT_FALSE) {
      if (!notify) return E_NOINTERFACE;
      return FAILED(hr = notify->NotifyUser(com::Bstr(kErrorsTitle), com::Bstr(text))) ? hr : S_OK;
    }
    CSyncErrorsDlg(text, nullptr).DoModal();
    return S_OK;
  }, iid_of<ICloudSyncService>());
}

void InstallSyncService() {
  ServeClass(CLSID_CoCloudSyncService, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSyncService>(outer, riid, ppv);
  });
}

}  // namespace nimbex
