#include "nimbex/service/service.h"

#include "nimbex/packages/kinds.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/context.h"
#include "platform/com/error.h"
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

void InstallSyncService() {
  ServeClass(CLSID_CoCloudSyncService, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoSyncService>(outer, riid, ppv);
  });
}

}  // namespace nimbex
