// Dialogs: templates of controls, CDialog with its modal run through the
// Driver, and message boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

// One control of a dialog template.
struct DialogItem {
  DialogItem(Kind k, UINT i, std::wstring t = {}, DWORD s = 0, RECT r = {}, bool v = true)
      : kind(k), id(i), text(std::move(t)), style(s), rect(r), visible(v) {}
  Kind kind = Kind::Static;
  UINT id = IDC_STATIC;
  std::wstring text;
  DWORD style = 0;          // WS_DISABLED, WS_GROUP, BS_*, CBS_*, ES_* ...
  RECT rect{};
  bool visible = true;
};

// What a dialog resource holds: caption, size and controls in tab order.
struct DialogTemplate {
  std::wstring caption;
  RECT rect{};
  std::vector<DialogItem> controls;
};

// Registers a template under a resource id for dialogs made by id.
PAVENTO_API void RegisterDialogTemplate(UINT id, DialogTemplate tmpl);
PAVENTO_API bool FindDialogTemplate(UINT id, DialogTemplate* out);

class PAVENTO_API CDialog : public CWnd {
 public:
  // A dialog of a registered template (or none: controls made in CreateControls).
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  CDialog(DialogTemplate tmpl, CWnd* parent = nullptr);
  ~CDialog() override;

  Kind GetKind() const override { return Kind::Dialog; }
  std::wstring KindName() const override { return L"dialog"; }
  std::wstring Describe() const override;

  // Makes the window and its controls, runs OnInitDialog and hands the dialog
  // to the thread's Driver until EndDialog; returns its result (-1 when the
  // dialog is already running). The window is destroyed afterwards.
  virtual INT_PTR DoModal();
  // A modeless dialog: window, controls and OnInitDialog; no Driver.
  BOOL Create(CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();
  // IDOK / IDCANCEL pressed. The defaults end the dialog; an override that
  // does not call them keeps it open.
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  bool IsRunning() const { return running_; }
  bool IsEnded() const { return ended_; }
  int GetResult() const { return result_; }

  UINT GetTemplateId() const { return templateId_; }
  const DialogTemplate& GetTemplate() const { return tmpl_; }
  void SetDefID(UINT id) { defId_ = id; }
  UINT GetDefID() const { return defId_; }
  void SetParentWindow(CWnd* parent) { owner_ = parent; }

  BOOL OnCmdMsg(CmdMsg& msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Makes the window and the template's controls, then CreateControls.
  virtual void CreateDialogWindow(CWnd* parent, bool child);
  // Controls made in code, after the template's.
  virtual void CreateControls() {}

 private:
  UINT templateId_ = 0;
  DialogTemplate tmpl_;
  CWnd* owner_ = nullptr;
  UINT defId_ = IDOK;
  bool running_ = false;
  bool ended_ = false;
  int result_ = 0;
};

// A message box as the Driver sees it.
struct MessageBoxInfo {
  CWnd* owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT style = MB_OK;
  std::vector<int> buttons;     // the answers it offers, in order
  int defaultButton = IDOK;
  IconKind icon = IconKind::None;
};

// The buttons of a message box style; empty for a style that is none of the six.
PAVENTO_API std::vector<int> MessageBoxButtons(UINT style);
PAVENTO_API const wchar_t* ButtonName(int id);   // "OK", "Cancel", "Yes", ...

// Shows a message box for owner (may be null) and returns the Driver's answer;
// 0 for a style that offers no buttons. The box is recorded in the owner's log.
PAVENTO_API int ShowMessageBox(CWnd* owner, std::wstring_view text, std::wstring_view caption, UINT style);
// The application's message box, with the application's title as caption.
PAVENTO_API int AfxMessageBox(std::wstring_view text, UINT style = MB_OK);
PAVENTO_API void SetAppTitle(std::wstring_view title);
PAVENTO_API std::wstring GetAppTitle();

}  // namespace ui
