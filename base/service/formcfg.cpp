#include "base/service/formcfg.h"

#include <cstdlib>

#include "platform/com/error.h"
#include "platform/settings/settings.h"

std::filesystem::path CommonAppDataFolder() {
  if (const char* p = std::getenv("PAVENTO_APPDATA"); p && *p) return p;
  return settings::default_folder() / "appdata";
}

std::filesystem::path FormConfigPath(std::wstring_view progId) {
  std::wstring name(progId);
  for (wchar_t& c : name)
    if (c == L'/' || c == L'\\' || c == 0) c = L'_';
  return CommonAppDataFolder() / (com::to_utf8(name) + ".xml");
}

CFormConfig::CFormConfig(std::wstring_view progId) : progId_(progId) {
  const auto path = FormConfigPath(progId);
  std::error_code ec;
  if (progId.empty() || !std::filesystem::exists(path, ec)) return;
  com::throw_if_failed(xml::CreateDocument(doc_.put()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc_->load(com::Bstr(path.wstring()), &ok);
  if (FAILED(hr) || ok != VARIANT_TRUE) {
    com::ComPtr<IXMLDOMParseError> err;
    com::Bstr reason;
    if (SUCCEEDED(doc_->get_parseError(err.put())) && err) err->get_reason(reason.put());
    doc_.reset();
    throw com::com_error(FAILED(hr) ? hr : E_FAIL, L"Plik konfiguracji formularza " + path.wstring() + L": " + reason.str());
  }
}

int CPtxAssocSvc::LoadAssocMenu(ui::CMenu* menu, std::wstring_view progId) {
  if (!menu) return 0;
  CFormConfig cfg(progId);
  if (!cfg.Exists()) return 0;
  const std::wstring xpath = L"/cfg/assoc/assoc_service[@progid=" + xml::xpath_literal(progId) + L"]/module";
  com::ComPtr<IXMLDOMNodeList> nodes;
  com::throw_if_failed(cfg.Document()->selectNodes(com::Bstr(xpath), nodes.put()));
  LONG n = 0;
  nodes->get_length(&n);
  int added = 0;
  for (LONG i = 0; i < n; ++i) {
    com::ComPtr<IXMLDOMNode> node;
    if (nodes->get_item(i, node.put()) != S_OK) continue;
    auto el = node.query<IXMLDOMElement>();
    if (!el) continue;
    com::Variant text, command;
    el->getAttribute(com::Bstr(L"text"), &text);
    el->getAttribute(com::Bstr(L"command"), &command);
    if (command.vt != VT_BSTR) continue;
    com::Variant id;
    if (FAILED(command.change_type(VT_I4, &id)) || id.lVal <= 0) continue;
    menu->AppendMenu(MF_STRING, static_cast<UINT>(id.lVal), text.vt == VT_BSTR ? text.to_wstring() : std::wstring());
    ++added;
  }
  return added;
}
