// Registration of a module's AppID, classes and type library.
#include "platform/com/module.h"

#include "platform/com/error.h"

#include "platform/settings/settings.h"

namespace com {
namespace {

using settings::Root;

constexpr Root HKCR = Root::ClassesRoot;

std::wstring text(const wchar_t* s) { return s ? s : L""; }

void write_class(settings::Store& s, const ModuleInfo& m, const ClassEntry& e, const std::wstring& path) {
  const std::wstring clsid = to_wstring(e.clsid);
  const std::wstring desc = text(e.description);
  const std::wstring progid = text(e.progid), vi = text(e.vi_progid);
  const std::wstring key = L"CLSID\\" + clsid;

  if (!progid.empty()) {
    s.set_string(HKCR, progid, L"", desc);
    s.set_string(HKCR, progid + L"\\CLSID", L"", clsid);
  }
  if (!vi.empty()) {
    s.set_string(HKCR, vi, L"", desc);
    if (e.vi_clsid) s.set_string(HKCR, vi + L"\\CLSID", L"", clsid);
    if (!progid.empty()) s.set_string(HKCR, vi + L"\\CurVer", L"", progid);
  }

  s.delete_tree(HKCR, key);  // the class key is written afresh
  s.set_string(HKCR, key, L"", desc);
  if (e.appid_value) s.set_string(HKCR, key, L"AppID", text(m.class_appid));
  if (!progid.empty()) s.set_string(HKCR, key + L"\\ProgID", L"", progid);
  if (!vi.empty()) s.set_string(HKCR, key + L"\\VersionIndependentProgID", L"", vi);
  s.set_string(HKCR, key + L"\\InprocServer32", L"", path);
  if (e.threading) s.set_string(HKCR, key + L"\\InprocServer32", L"ThreadingModel", e.threading);
  if (e.typelib)
    s.set_string(HKCR, key + L"\\TypeLib", L"", e.typelib);
  else if (m.libid)
    s.set_string(HKCR, key + L"\\TypeLib", L"", to_wstring(*m.libid));
  if (e.programmable) s.create_key(HKCR, key + L"\\Programmable");
  if (e.version) s.set_string(HKCR, key + L"\\Version", L"", e.version);
}

// Runs a change of the registration as one batch; a failure writes nothing
// and gives SELFREG_E_CLASS with the reason.
template <class F>
HRESULT in_batch(const ModuleInfo& m, F&& change) {
  try {
    auto& s = settings::store();
    settings::Batch batch(s);
    change(s);
    batch.commit();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return set_error_info(SELFREG_E_CLASS, from_utf8(e.what()), IID_NULL, text(m.name));
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

}  // namespace

HRESULT register_module(const ModuleInfo& m, const std::wstring& path) {
  if (path.empty()) return SELFREG_E_CLASS;
  return in_batch(m, [&](settings::Store& s) {
    const std::wstring appid = to_wstring(m.appid);
    if (m.name) s.set_string(HKCR, L"AppID\\" + appid, L"", m.name);
    if (m.file_key) s.set_string(HKCR, L"AppID\\" + text(m.file_key), L"AppID", appid);
    for (const ClassEntry& e : m.classes) write_class(s, m, e, path);
    if (m.libid) {
      std::wstring key = L"TypeLib\\" + to_wstring(*m.libid) + L"\\" + text(m.typelib_version);
      s.set_string(HKCR, key, L"", text(m.typelib_name));
      s.set_string(HKCR, key + L"\\HELPDIR", L"", std::filesystem::path(path).parent_path().wstring());
    }
  });
}

HRESULT unregister_module(const ModuleInfo& m) {
  return in_batch(m, [&](settings::Store& s) {
    const std::wstring appid = to_wstring(m.appid);
    if (m.name) s.delete_tree(HKCR, L"AppID\\" + appid);
    if (m.file_key) s.delete_tree(HKCR, L"AppID\\" + text(m.file_key));
    for (const ClassEntry& e : m.classes) {
      s.delete_tree(HKCR, L"CLSID\\" + to_wstring(e.clsid));
      if (e.progid && *e.progid) s.delete_tree(HKCR, e.progid);
      if (e.vi_progid && *e.vi_progid) s.delete_tree(HKCR, e.vi_progid);
    }
    if (m.libid) s.delete_tree(HKCR, L"TypeLib\\" + to_wstring(*m.libid));
  });
}

}  // namespace com
