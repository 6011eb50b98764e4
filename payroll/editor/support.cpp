/*
 * Reads payout amounts, reports failures through the host, and gives dialogs their skin and
 * template. Failures of a read or of the skin query are raised as exceptions, while ShowHostError
 * turns a code into a message for the user.
 */
#include "payroll/editor/support.h"

#include <mutex>
#include <set>

#include "host/itf/instance.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/variant.h"
#include "platform/com/error.h"
#include "varimo/dialog.h"
#include "varimo/messages.h"

namespace payroll::editor {

CY Amount(payout::CCoWyplataPQV& payout, const wchar_t* column, LONG set) {
  CY v{};
  com::throw_if_failed(payout.GetFieldCurrency(column, &v, set));
  return v;
}

std::wstring ErrorText(HRESULT hr) {
  std::wstring text = com::take_error_description();
  return text.empty() ? varimo::message_text(hr) : text;
}

void ShowHostError(payout::CCoWyplataPQV& payout, std::wstring_view caption, HRESULT hr, ::ui::CWnd* owner) {
  // Taken before the host is asked for, because fetching the text also clears the thread's
  // description.
  const std::wstring text = ErrorText(hr);
  com::ComPtr<IPtxInstance> host = payout.GetInstance();
  if (!host) return;
  host->ShowMessage(com::Bstr(caption).get(), com::Bstr(text).get(), owner ? owner->GetSafeHwnd() : nullptr);
}

void ApplySkin(CPtxDialog& dialog, IUnknown* source) {
  if (!source) return;
  com::ComPtr<IPtxSkin> skin;
  const HRESULT hr = source->QueryInterface(iid_of<IPtxSkin>(), skin.put_void());
  if (hr == E_NOINTERFACE) return;
  com::throw_if_failed(hr);
  dialog.SetSkin(skin.get());
}

UINT Registered(UINT id, ::ui::DialogTemplate (*make)()) {
  static std::mutex lock;
  static std::set<UINT> done;
  std::lock_guard<std::mutex> hold(lock);
  // insert reports true only for a new id, so make runs once per id.
  if (done.insert(id).second) ::ui::RegisterDialogTemplate(id, make());
  return id;
}

}  // namespace payroll::editor
