#include "payroll/scripts/host.h"

#include <mutex>
#include <vector>

#include "base/object/connection.h"
#include "payroll/components/probes.h"
#include "payroll/scripts/tempfiles.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rs_stream.h"
#include "varimo/system.h"

namespace payroll::scripts {

using com::ComPtr;

namespace {

template <class T>
HRESULT create_by_progid(const wchar_t* progid, IUnknown* registration, ComPtr<T>& out) {
  auto create = [&](HRESULT* found) {
    CLSID clsid{};
    *found = CLSIDFromProgID(progid, &clsid);
    if (*found != S_OK) return *found;
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<T>(), out.put_void());
  };
  HRESULT found = S_OK;
  HRESULT hr = create(&found);
  if (SUCCEEDED(hr)) return S_OK;
  com::take_error_description();
  if (!BroJestDotNet(kDotNetVersion4)) return com::set_error_info(SKR_E_NODOTNET, BroDotNetMissingText(kDotNetVersion4));
  RegisterScriptManagerAssembly(registration);
  hr = create(&found);
  return hr;
}

}  // namespace

namespace {
std::mutex g_registration;
std::vector<DWORD> g_cookies;
}  // namespace

bool RegisterScriptManagerAssembly(IUnknown*) {
  std::lock_guard lock(g_registration);
  if (!g_cookies.empty()) return true;
  g_cookies.push_back(com::register_class(CLSID_ScriptManager_Compile, std::wstring(kCompileProgId) + L".1",
                                          kCompileProgId,
                                          [](REFIID r, void** p) { return CreateCompileManager(nullptr, r, p); }));
  g_cookies.push_back(
      com::register_class(CLSID_ScriptManager_Run, std::wstring(kRunProgId) + L".1", kRunProgId,
                          [](REFIID r, void** p) { return CreateRunManager(nullptr, r, p); }));
  return true;
}

void UnregisterScriptManagerAssembly() {
  std::lock_guard lock(g_registration);
  for (DWORD c : g_cookies) com::revoke_class(c);
  g_cookies.clear();
}

HRESULT CreateScriptCompileManager(IUnknown* registration, ComPtr<IScriptManager_Compile>& out) {
  return create_by_progid(kCompileProgId, registration, out);
}

HRESULT CreateScriptRunManager(IUnknown* registration, ComPtr<IScriptManager_Run>& out) {
  return create_by_progid(kRunProgId, registration, out);
}

HRESULT LoadScriptBinariesToFile(db::Connection* c, const std::wstring& path) {
  if (!c) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(c, rs.put(), L"SELECT * FROM plb_SkryptParametr", {});
    if (FAILED(hr)) return hr;
    ComPtr<IStream> stream;
    hr = StreamFromRs(rs.get(), L"skrp_Binaria", stream.put());
    if (FAILED(hr)) return hr;
    return StreamToFile(path.c_str(), stream.get());
  });
}

HRESULT QueryScriptDefinitionsExist(db::Connection* c, bool* exist) {
  if (!exist) return E_POINTER;
  return AnyScriptDefinitionExists(c, exist);
}

HRESULT CheckScriptsRunnable(db::Connection* c, bool* exist) {
  HRESULT hr = QueryScriptDefinitionsExist(c, exist);
  if (FAILED(hr)) return hr;
  if (!*exist || BroJestDotNet(kDotNetVersion4)) return S_OK;
  // Without the run time only scripts a payout can reach stop the run: those
  // on a contract or of a component on a contract's pay set or a pay-set
  // template.
  bool used = false;
  hr = com::guard([&]() -> HRESULT {
    auto rs = c->Execute(
        L"SELECT COUNT(*) FROM plb_SkladnikDefinicja WHERE spd_Typ = 2 AND (spd_TypObiektu <> 0 OR spd_IdSkladnika IN "
        L"(SELECT ups_IdSkladnika FROM plb_UmowaSkladnik) OR spd_IdSkladnika IN (SELECT szsk_IdSkladnika FROM "
        L"plb_SzablonZPSkladnik))");
    used = rs && !rs->EndOfFile() && com::Variant(rs->Fields()->Item(LONG{0})->Value()).to_long() > 0;
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  if (used) return com::set_error_info(SKR_E_NODOTNET, BroDotNetMissingText(kDotNetVersion4));
  *exist = false;
  return S_OK;
}

HRESULT PrepareScriptRunner(IUnknown* host, ComPtr<IScriptManager_Run>& runner, std::wstring& path) {
  if (!BroJestDotNet(kDotNetVersion4)) return S_FALSE;
  HRESULT result = com::guard([&]() -> HRESULT {
    ComPtr<IPtxDataFactory> factory;
    if (!host || FAILED(host->QueryInterface(iid_of<IPtxDataFactory>(), factory.put_void()))) return E_NOINTERFACE;
    ComPtr<db::Connection> c = pavento::FactoryConnection(host);
    if (!c) return E_POINTER;
    ComPtr<IScriptManager_Run> manager;
    HRESULT hr = CreateScriptRunManager(host, manager);
    if (FAILED(hr)) return hr;
    std::wstring made;
    if (FAILED(MakeScriptDllTempPath(&made))) return E_FAIL;
    path = made;
    if (FAILED(hr = LoadScriptBinariesToFile(c.get(), path))) return hr;
    com::Bstr p(path);
    if (FAILED(manager->put_ScriptsBinariesPath(p.get()))) {
      com::take_error_description();
      ComPtr<IParametrySkrypty> settings;
      hr = CoCreateInstance(CLSID_CoParametrySkrypty, nullptr, CLSCTX_ALL, iid_of<IParametrySkrypty>(),
                            settings.put_void());
      if (FAILED(hr)) return hr;
      if (FAILED(hr = settings->KompilujSkrypty(factory.get()))) return hr;
      if (FAILED(hr = LoadScriptBinariesToFile(c.get(), path))) return hr;
      if (FAILED(manager->put_ScriptsBinariesPath(p.get()))) {
        std::wstring why = com::take_error_description();
        return com::set_error_info(SKR_E_ASSEMBLY, L"Nie można użyć biblioteki skryptów ani po jej ponownej kompilacji." +
                                                       (why.empty() ? std::wstring() : L"\n" + why));
      }
    }
    runner = std::move(manager);
    return S_OK;
  });
  if (FAILED(result)) {
    RemoveScriptDllTempPath(path);
    path.clear();
  }
  return result;
}

void FinishScriptRunner(IScriptManager_Run* runner, const std::wstring& path) {
  if (runner) runner->Clean();
  RemoveScriptDllTempPath(path);
}

}  // namespace payroll::scripts
