// What the payout editor's windows share: the text of a failure, its
// message through the host (instance operation 24) and the host's skin.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"

namespace ui {
class CWnd;
struct DialogTemplate;
}
namespace payout {
class CCoWyplataPQV;
}
class CPtxDialog;

namespace payroll::editor {

// A currency column of the payout's data set; raises the payout's failure.
CY Amount(payout::CCoWyplataPQV& payout, const wchar_t* column, LONG set = 0);

// The thread's error description of the failure, else the code's shared text.
std::wstring ErrorText(HRESULT hr);
// The failure's text under the caption through the payout's host instance,
// owned by the window.
void ShowHostError(payout::CCoWyplataPQV& payout, std::wstring_view caption, HRESULT hr, ::ui::CWnd* owner);
// The skin the source offers (IPtxSkin) handed to the dialog; a source
// without one leaves the default look, any other failure raises it.
void ApplySkin(CPtxDialog& dialog, IUnknown* source);
// The template's id, its template registered with the UI model on first use
// (so that error entries and pages find it by id).
UINT Registered(UINT id, ::ui::DialogTemplate (*make)());

}  // namespace payroll::editor
