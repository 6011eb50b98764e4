#include "payroll/scripts/settings.h"

#include <filesystem>
#include <system_error>

#include "base/object/answers.h"
#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "payroll/scripts/dialog.h"
#include "payroll/scripts/host.h"
#include "payroll/scripts/tempfiles.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rs_stream.h"
#include "varimo/system.h"

namespace payroll::scripts {

using com::ComPtr;
using com::Variant;

namespace {

const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"SKR", L"plb_SkryptParametr", L"skrp_Id", nullptr, L"*", nullptr}};

constexpr wchar_t kDefinitionsSql[] =
    L"SELECT spd_Id, spd_TypObiektu, spd_DataOd, spd_DataDo, spd_Skrypt, sp_Nazwa FROM plb_SkladnikDefinicja LEFT "
    L"OUTER JOIN plb_Skladnik ON spd_IdSkladnika=sp_Id LEFT OUTER JOIN plb_UmowaSkladnik ON spd_IdSkladnika=ups_Id "
    L"LEFT OUTER JOIN plb_Umowa ON ups_IdUmowy=up_Id WHERE spd_Typ=2";

std::optional<DATE> date_of(const Variant& v) {
  if (v.is_empty_or_null()) return std::nullopt;
  Variant d;
  if (FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return std::nullopt;
  return static_cast<const VARIANT&>(d).date;
}

// The folder of the running program, ending with the separator.
std::wstring program_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::wstring folder = exe.parent_path().wstring();
  if (folder.empty() || folder.back() != L'/') folder += L'/';
  return folder;
}

}  // namespace

HRESULT ReadScriptDefinitions(db::Connection* c, std::vector<ScriptDefinition>* out) {
  if (!c || !out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenRS(c, rs.put(), kDefinitionsSql, {});
    if (FAILED(hr)) return hr;
    out->clear();
    if (rs->BOF() && rs->EndOfFile()) return S_OK;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      ScriptDefinition d;
      d.id = ReadRecordsetLong(rs.get(), L"spd_Id");
      d.object_type = ReadRecordsetLong(rs.get(), L"spd_TypObiektu");
      d.from = date_of(ReadRecordsetVariant(rs.get(), L"spd_DataOd"));
      d.to = date_of(ReadRecordsetVariant(rs.get(), L"spd_DataDo"));
      d.script = ReadRecordsetText(rs.get(), L"spd_Skrypt");
      d.name = ReadRecordsetText(rs.get(), L"sp_Nazwa");
      out->push_back(std::move(d));
    }
    return S_OK;
  });
}

CCoParametrySkrypty::CCoParametrySkrypty() {
  SetTableDescriptors(kSets, 1);
  pavento::set_type(*this, 526);
}

HRESULT CCoParametrySkrypty::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoParametrySkrypty); }

HRESULT CCoParametrySkrypty::QueryExtraInterface(REFIID riid, void** ppv) {
  if (pavento::answer<IParametrySkrypty>(this, riid, ppv) == S_OK) return S_OK;
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

HRESULT CCoParametrySkrypty::ReadData() {
  LONG language = 0;
  HRESULT hr = GetFieldLong(L"skrp_Jezyk", &language);
  if (FAILED(hr)) return hr;
  loaded_language_ = language;
  return CComPtxObjectWith::ReadData();
}

LONG CCoParametrySkrypty::ShowDialog(HWND parent) {
  return static_cast<LONG>(RunSkryptyParamsDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

HRESULT CCoParametrySkrypty::Validate() {
  if (!BroJestDotNet(kDotNetVersion4)) AddError(0, 0, BroDotNetMissingText(kDotNetVersion4), SKR_E_NODOTNET);
  return CComPtxObjectWith::Validate();
}

HRESULT CCoParametrySkrypty::OnBeforeWrite() {
  HRESULT hr = CompileAllScripts();
  if (FAILED(hr)) {
    std::wstring why = com::take_error_description();
    return com::set_error_info(SKR_E_SAVE, why.empty() ? L"Kompilacja skryptów nie powiodła się."
                                                       : L"Kompilacja skryptów nie powiodła się:\n" + why);
  }
  return CComPtxObjectWith::OnBeforeWrite();
}

HRESULT CCoParametrySkrypty::BuildScriptSource(db::Connection* c, std::wstring* source, std::wstring* references,
                                               LONG* language) {
  return com::guard([&]() -> HRESULT {
    ScriptSettings s;
    BSTR text = nullptr;
    for (auto [column, to] : {std::pair{L"skrp_KodON", &s.kod_on}, std::pair{L"skrp_KodIN", &s.kod_in},
                              std::pair{L"skrp_KodIC", &s.kod_ic}, std::pair{L"skrp_Referencje", &s.references},
                              std::pair{L"skrp_Using", &s.usings}}) {
      HRESULT hr = GetFieldBSTR(column, &text);
      if (FAILED(hr)) return hr;
      to->assign(text ? text : L"", text ? SysStringLen(text) : 0);
      SysFreeString(text);
      text = nullptr;
    }
    HRESULT hr = GetFieldLong(L"skrp_Jezyk", &s.language);
    if (FAILED(hr)) return hr;
    std::vector<ScriptDefinition> definitions;
    hr = ReadScriptDefinitions(c, &definitions);
    if (FAILED(hr)) return hr;
    *source = BuildSource(s, definitions);
    *references = ExpandReferences(s.references, BroGetDotNetPath(kDotNetVersion4), program_folder());
    *language = s.language;
    return S_OK;
  });
}

HRESULT CCoParametrySkrypty::CompileScriptSource(const std::wstring& source, const std::wstring& references,
                                                 const std::wstring& dllPath, LONG language) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IScriptManager_Compile> compiler;
    HRESULT hr = CreateScriptCompileManager(nullptr, compiler);
    if (FAILED(hr)) return hr;
    com::Bstr code(source), path(dllPath), refs(references);
    if (FAILED(hr = compiler->put_ScriptsLanguage(language))) return hr;
    if (FAILED(hr = compiler->put_ScriptsCode(code.get()))) return hr;
    if (FAILED(hr = compiler->put_ScriptsBinariesPath(path.get()))) return hr;
    if (FAILED(hr = compiler->put_ScriptsReferencies(refs.get()))) return hr;
    BSTR errors = SysAllocString(L"asdsad");
    hr = compiler->Compile(&errors);
    std::wstring text(errors ? errors : L"", errors ? SysStringLen(errors) : 0);
    SysFreeString(errors);
    if (FAILED(hr)) return hr;
    if (!text.empty()) return com::set_error_info(SKR_E_COMPILE, text);
    return S_OK;
  });
}

HRESULT CCoParametrySkrypty::CompileAllScripts() {
  std::wstring path;
  HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) return E_POINTER;
    std::wstring source, references;
    LONG language = 0;
    HRESULT r = BuildScriptSource(c.get(), &source, &references, &language);
    if (FAILED(r)) return r;
    if (FAILED(MakeScriptDllTempPath(&path))) return E_FAIL;
    r = CompileScriptSource(source, references, path, language);
    if (FAILED(r)) return r;
    com::Bstr p(path);
    return WriteBinariesToField(p.get());
  });
  RemoveScriptDllTempPath(path);
  return hr;
}

HRESULT CCoParametrySkrypty::WriteBinariesToField(BSTR bstrDllPath) {
  if (!bstrDllPath) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    ComPtr<IStream> stream;
    HRESULT hr = StreamFromFile(bstrDllPath, stream.put());
    if (FAILED(hr)) return hr;
    ComPtr<db::Recordset> rs;
    hr = TryGetRecordset(0, rs);
    if (FAILED(hr)) return hr;
    return StreamToRs(rs.get(), L"skrp_Binaria", stream.get());
  });
}

HRESULT CCoParametrySkrypty::KompilujSkrypty(IUnknown* dataFactory) {
  if (!BroJestDotNet(kDotNetVersion4)) return com::set_error_info(SKR_E_NODOTNET, BroDotNetMissingText(kDotNetVersion4));
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    HRESULT hr = CoCreateInstance(CLSID_CoParametrySkrypty, nullptr, CLSCTX_ALL, iid_of<IPtxItem>(), item.put_void());
    if (FAILED(hr)) return hr;
    item->SetOwnTransaction(0);
    if (FAILED(hr = item->Load(dataFactory, Variant(int32_t{1})))) return hr;
    if (FAILED(hr = item->Edit())) return hr;
    hr = item->Save();
    if (FAILED(hr)) {
      std::wstring why = com::take_error_description();
      item->CancelEdit();
      return why.empty() ? hr : com::set_error_info(hr, why);
    }
    item->CancelEdit();
    return S_OK;
  });
}

}  // namespace payroll::scripts
