#include "nimbex/sync/params.h"

#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

const PTX_TABLE_DESCRIPTOR kSyncParamsTables[] = {
    {.index = 0, .kind = PTX_DATASET_MAIN, .alias = L"SyncParams", .table = L"sy_SyncParams", .key = L"syp_Id",
     .columns = L"*"},
};
const PTX_TABLE_DESCRIPTOR kClientAccountTables[] = {
    {.index = 0, .kind = PTX_DATASET_MAIN, .alias = L"ClientAccountParams", .table = L"ca_ClientAccountParams",
     .key = L"cap_Id", .columns = L"*"},
};

// The field of the current record 716; the host's failure is returned.
HRESULT read_field(const wchar_t* column, LONG* value) {
  *value = 0;
  auto instance = CRtInstance::GetInstance();
  if (!instance) com::throw_error(E_POINTER, L"Brak uruchomionej instancji programu.");
  com::ComPtr<IUnknown> record;
  HRESULT hr = instance->GetParameterRecord(kSyncParamsType, record.put());
  if (FAILED(hr)) return hr;
  auto rs = record.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE);
  com::Variant v = rs->Fields()->Item(column)->Value();
  *value = v.is_empty_or_null() ? 0 : v.to_long();
  return S_OK;
}

}  // namespace

HRESULT ReadSyncPdmType(LONG* mode) {
  if (!mode) return E_POINTER;
  *mode = 0;
  if (!CRtInstance::GetInstance() || !CRtInstance::IsERP()) return S_OK;
  return read_field(L"syp_PdmType", mode);
}

LONG ReadSyncCmdTaskMode() {
  LONG mode = 0;
  com::throw_if_failed(read_field(L"syp_CmdTaskMode", &mode));
  return mode;
}

namespace {

LONG long_or(db::Fields* f, const wchar_t* column, LONG fallback) {
  com::Variant v = f->Item(column)->Value();
  if (v.is_empty_or_null()) return fallback;
  com::Variant l;
  return SUCCEEDED(v.change_type(VT_I4, &l)) ? l.lVal : fallback;
}
bool bool_of(db::Fields* f, const wchar_t* column) {
  com::Variant v = f->Item(column)->Value();
  return !v.is_empty_or_null() && v.to_bool();
}
DATE date_of(db::Fields* f, const wchar_t* column) {
  com::Variant v = f->Item(column)->Value();
  return v.is_empty_or_null() ? 0 : v.to_date();
}
std::vector<uint8_t> bytes_of(db::Fields* f, const wchar_t* column) {
  com::Variant v = f->Item(column)->Value();
  std::vector<uint8_t> out;
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return out;
  void* data = nullptr;
  com::throw_if_failed(SafeArrayAccessData(v.parray, &data));
  out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + v.parray->rgsabound[0].cElements);
  SafeArrayUnaccessData(v.parray);
  return out;
}

}  // namespace

std::vector<uint8_t> WriteErrorInfoUsers(const std::vector<LONG>& users) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(users.size()));
  for (LONG u : users) put(static_cast<uint32_t>(u));
  return out;
}

std::vector<LONG> ReadErrorInfoUsers(const std::vector<uint8_t>& bytes) {
  std::vector<LONG> users;
  if (bytes.empty()) return users;
  auto get = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  if (bytes.size() < 4) com::throw_error(E_INVALIDARG, L"Niepoprawna lista użytkowników.");
  const uint32_t n = get(0);
  if (static_cast<int32_t>(n) <= 0) return users;
  if (bytes.size() != 4 + 4 * static_cast<size_t>(n)) com::throw_error(E_INVALIDARG, L"Niepoprawna lista użytkowników.");
  for (uint32_t i = 0; i < n; ++i) users.push_back(static_cast<LONG>(get(4 + 4 * static_cast<size_t>(i))));
  return users;
}

SyncSettings ReadSyncSettings(db::Connection& connection) {
  auto rs = connection.Execute(L"SELECT TOP 1 * FROM sy_SyncParams");
  if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"Brak parametrów synchronizacji.");
  auto f = rs->Fields();
  SyncSettings s;
  s.pdmType = long_or(f, L"syp_PdmType", 0);
  s.enabled = bool_of(f, L"syp_Enabled");
  s.startTasks = long_or(f, L"syp_StartTasks", 0);
  s.cmdTaskMode = long_or(f, L"syp_CmdTaskMode", 0);
  s.receiveTimeoutType = long_or(f, L"syp_ReceiveTimeoutType", 0);
  const LONG receiveSec = long_or(f, L"syp_ReceiveIntervalSec", 0);
  s.receiveInterval = receiveSec != 0 ? receiveSec : long_or(f, L"syp_ReceiveInterval", 0);
  s.receiveHour = date_of(f, L"syp_ReceiveHour");
  s.sendTimeoutType = long_or(f, L"syp_SendTimeoutType", 0);
  const LONG sendSec = long_or(f, L"syp_SendIntervalSec", 0);
  s.sendInterval = sendSec != 0 ? sendSec : long_or(f, L"syp_SendInterval", 0);
  s.sendHour = date_of(f, L"syp_SendHour");
  s.cmdTaskTimeout = long_or(f, L"syp_CmdTaskTimeout", 0);
  s.cmdRequestTimeout = long_or(f, L"syp_CmdRequestTimeout", 60);
  s.cmdTaskUseThreads = bool_of(f, L"syp_CmdTaskUseThreads");
  s.cmdPackageLifetime = long_or(f, L"syp_CmdPackageLifetime", 60);
  s.cmdPackageReadLimit = long_or(f, L"syp_CmdPackageReadLimit", 500);
  s.dataPackageLifetime = long_or(f, L"syp_DataPackageLifetime", 0);
  s.dataPackageReadLimit = long_or(f, L"syp_DataPackageReadLimit", 500);
  const LONG sendLimit = long_or(f, L"syp_DataPackageSendLimit", 0);
  s.dataPackageSendLimit = sendLimit > 0 ? sendLimit : 500;
  s.storageReadTimeout = long_or(f, L"syp_StorageReadTimeout", 0);
  s.storageSizeLimit = long_or(f, L"syp_StorageSizeLimit", 0);
  s.twStanRefreshEnabled = bool_of(f, L"syp_TwStanRefreshEnabled");
  s.twStanRefreshTimeout = long_or(f, L"syp_TwStanRefreshTimeout", 0);
  s.errorInfoType = long_or(f, L"syp_ErrorInfoType", 0);
  s.errorInfoUsers = ReadErrorInfoUsers(bytes_of(f, L"syp_ErrorInfoUsers"));
  return s;
}

namespace {
void set_up(CComPtxObject& o, LONG type, const PTX_TABLE_DESCRIPTOR* tables) {
  o.SetObjectType(type);
  o.SetObjectTypeValue(type);
  o.SetTableDescriptors(tables, 1);
}
HRESULT class_id(CLSID* clsid, REFCLSID value) {
  if (!clsid) return E_POINTER;
  *clsid = value;
  return S_OK;
}
}  // namespace

CCoSyncParams::CCoSyncParams() { set_up(*this, kSyncParamsType, kSyncParamsTables); }
HRESULT CCoSyncParams::GetClassId(CLSID* clsid) { return class_id(clsid, CLSID_CoSyncParams); }

CCoClientAccountParams::CCoClientAccountParams() { set_up(*this, kClientAccountParamsType, kClientAccountTables); }
HRESULT CCoClientAccountParams::GetClassId(CLSID* clsid) { return class_id(clsid, CLSID_CoClientAccountParams); }
LONG CCoClientAccountParams::ShowDialog(HWND parent) {
  auto show = GetAccountClasses().showParamsWindow;
  return show ? show(GetUnknown(), parent) : CPtxParameterItemImpl::ShowDialog(parent);
}

}  // namespace nimbex
