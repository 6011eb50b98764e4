/*
 * Turns a window's request for help into a page opened by the shell. After register_help, a
 * request goes to ask_help_component, which creates the registered class through COM and calls its
 * ShowHelp. That method gets the page from help_page, which reads the folder setting on each call,
 * so a changed folder counts from the next request. An empty path, for a bad name or an unset
 * folder, ends in the same message as a missing file.
 */
#include "host/help.h"

#include "platform/com/classtable.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/shell.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// A topic is a file name of the help folder: no separators, no "..".
bool plain_help_topic(const std::wstring& topic) {
  if (topic.empty() || topic == L"." || topic == L"..") return false;
  // Separators are refused anywhere in the name, so "../Okno" fails at its slash.
  for (wchar_t c : topic)
    if (c == L'/' || c == L'\\' || c == L':' || c < 32) return false;
  return true;
}

class HelpComponent final : public com::Object<IHostHelp> {
 public:
  HRESULT ShowHelp(HWND owner, BSTR topic) override {
    const std::wstring t = topic ? std::wstring(topic, SysStringLen(topic)) : L"";
    if (t.empty()) return E_INVALIDARG;
    const fs::path page = help_page(t);
    std::error_code ec;
    // The error_code overload keeps a file system error from leaving this COM method as an
    // exception; the page then counts as missing.
    if (!page.empty() && fs::is_regular_file(page, ec)) return ui::ShellOpen(page.wstring());
    ui::ShowMessageBox(owner ? ui::CWnd::FromHandle(owner) : nullptr, L"Brak pomocy: " + t, {},
                       MB_OK | MB_ICONINFORMATION);
    return S_FALSE;
  }
};

void ask_help_component(ui::CWnd* owner, const std::wstring& topic) {
  com::ComPtr<IHostHelp> help;
  if (FAILED(CoCreateInstance(CLSID_HostHelp, nullptr, CLSCTX_ALL, iid_of<IHostHelp>(), help.put_void()))) return;
  const com::Bstr t(topic);
  help->ShowHelp(owner ? owner->GetSafeHwnd() : HWND{}, t.get());
}

}  // namespace

fs::path help_page(const std::wstring& topic) {
  if (!plain_help_topic(topic)) return {};
  const auto folder = settings::store().get_string(settings::Root::LocalMachine, kHelpFolderKey, kHelpFolderValue);
  if (!folder || folder->empty()) return {};
  return fs::path(*folder) / (topic + L".html");
}

DWORD register_help() {
  ui::SetHelpHandler(&ask_help_component);
  return com::register_class(CLSID_HostHelp, L"Pavento.HostPomoc.1", L"Pavento.HostPomoc",
                             [](REFIID r, void** p) { return com::create_instance<HelpComponent>(nullptr, r, p); });
}

}  // namespace host
