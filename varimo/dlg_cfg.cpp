#include "varimo/dlg_cfg.h"

#include <cstring>

#include "host/itf/instance.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"

void CDlgCfgStream::WriteLong(LONG value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void CDlgCfgStream::WriteCy(CY value, LONG status) {
  const uint64_t v = static_cast<uint64_t>(value.int64);
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  WriteLong(status);
}

bool CDlgCfgStream::Take(void* out, size_t n) {
  if (failed_ || bytes_.size() - pos_ < n) {
    failed_ = true;
    return false;
  }
  std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool CDlgCfgStream::ReadLong(LONG& value) {
  uint8_t b[4];
  if (!Take(b, 4)) return false;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
  value = static_cast<LONG>(v);
  return true;
}

bool CDlgCfgStream::ReadCy(CY& value, LONG& status) {
  if (Remaining() < 12) {
    failed_ = true;
    return false;
  }
  uint8_t b[8];
  Take(b, 8);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  value.int64 = static_cast<int64_t>(v);
  return ReadLong(status);
}

void CDlgCfgStream::WriteDate(DATE value) {
  uint64_t v = 0;
  static_assert(sizeof v == sizeof value);
  std::memcpy(&v, &value, sizeof v);
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool CDlgCfgStream::ReadDate(DATE& value) {
  uint8_t b[8];
  if (!Take(b, 8)) return false;
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  std::memcpy(&value, &v, sizeof value);
  return true;
}

namespace varimo {

namespace {

struct Target {
  com::ComPtr<db::Connection> connection;
  LONG user = 0;
};

HRESULT TargetOf(IUnknown* instance, Target& t) {
  if (!instance) return E_POINTER;
  com::ComPtr<IHostUserInfo> info;
  if (FAILED(instance->QueryInterface(IID_IHostUserInfo, info.put_void())) || !info) return E_NOINTERFACE;
  HRESULT hr = info->GetUserId(&t.user);
  if (FAILED(hr)) return hr;
  com::ComPtr<IPtxDataFactory> factory;
  if (FAILED(instance->QueryInterface(IID_IPtxDataFactory, factory.put_void())) || !factory) return E_NOINTERFACE;
  com::ComPtr<IUnknown> unknown;
  hr = factory->GetConnection(unknown.put());
  if (FAILED(hr)) return hr;
  if (!unknown || FAILED(unknown->QueryInterface(iid_of<db::Connection>(), t.connection.put_void())) ||
      !t.connection)
    return E_NOINTERFACE;
  return S_OK;
}

}  // namespace

HRESULT ReadDlgCfg(IUnknown* instance, std::wstring_view key, std::vector<uint8_t>& bytes) {
  bytes.clear();
  Target t;
  HRESULT hr = TargetOf(instance, t);
  if (FAILED(hr)) return hr;
  try {
    com::ComPtr<db::Recordset> rs = t.connection->Execute(
        L"SELECT kd_Dane FROM host_KonfiguracjaDialogu WHERE kd_IdUzytkownika = ? AND kd_Klucz = ?",
        std::vector<com::Variant>{com::Variant(int32_t{t.user}), com::Variant(std::wstring(key))});
    if (!rs || rs->EndOfFile()) return S_FALSE;
    com::Variant v = rs->Fields()->Item(L"kd_Dane")->Value();
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return S_FALSE;
    LONG lb = 0, ub = -1;
    SafeArrayGetLBound(v.parray, 1, &lb);
    SafeArrayGetUBound(v.parray, 1, &ub);
    void* data = nullptr;
    if (ub >= lb && SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
      const auto* p = static_cast<const uint8_t*>(data);
      bytes.assign(p, p + (ub - lb + 1));
      SafeArrayUnaccessData(v.parray);
    }
    return bytes.empty() ? S_FALSE : S_OK;
  } catch (const com::com_error& e) {
    bytes.clear();
    return e.hr();
  }
}

HRESULT WriteDlgCfg(IUnknown* instance, std::wstring_view key, const std::vector<uint8_t>& bytes) {
  Target t;
  HRESULT hr = TargetOf(instance, t);
  if (FAILED(hr)) return hr;
  com::Variant data;
  data.vt = VT_ARRAY | VT_UI1;
  data.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!data.parray) return E_OUTOFMEMORY;
  void* raw = nullptr;
  if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(data.parray, &raw))) {
    std::memcpy(raw, bytes.data(), bytes.size());
    SafeArrayUnaccessData(data.parray);
  }
  const com::Variant user(int32_t{t.user});
  const com::Variant name{std::wstring(key)};
  try {
    t.connection->Execute(L"DELETE FROM host_KonfiguracjaDialogu WHERE kd_IdUzytkownika = ? AND kd_Klucz = ?",
                          std::vector<com::Variant>{user, name});
    t.connection->Execute(
        L"INSERT INTO host_KonfiguracjaDialogu (kd_IdUzytkownika, kd_Klucz, kd_Dane) VALUES (?, ?, ?)",
        std::vector<com::Variant>{user, name, data});
  } catch (const com::com_error& e) {
    return e.hr();
  }
  return S_OK;
}

}  // namespace varimo
