/*
 * Builds dialogs from templates and runs them, together with message boxes, against the thread's
 * Driver instead of a message loop. A template is copied into the dialog, turned into child
 * controls when the window is made, and followed by controls made in code and then OnInitDialog.
 * Commands reach OnOK or OnCancel, whose defaults only record a result through EndDialog; DoModal
 * does the closing. The template registry and the application title are shared by all threads,
 * each behind its own mutex.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/ui/controls.h"
#include "platform/ui/driver.h"
#include "platform/ui/help.h"

namespace ui {

namespace {

struct Templates {
  std::mutex m;
  std::map<UINT, DialogTemplate> map;
};

// Built on the first call, so templates can be registered even during the static initialisation of
// other files.
Templates& templates() {
  static Templates t;
  return t;
}

struct AppTitle {
  std::mutex m;
  std::wstring title = L"Pavento";
};

AppTitle& appTitle() {
  static AppTitle t;
  return t;
}

}  // namespace

// A second registration under the same id replaces the first; dialogs that already copied the old
// template keep it.
void RegisterDialogTemplate(UINT id, DialogTemplate tmpl) {
  auto& t = templates();
  std::lock_guard lock(t.m);
  t.map[id] = std::move(tmpl);
}

// A null out only asks whether the id is known. For an unknown id out stays untouched.
bool FindDialogTemplate(UINT id, DialogTemplate* out) {
  auto& t = templates();
  std::lock_guard lock(t.m);
  auto it = t.map.find(id);
  if (it == t.map.end()) return false;
  if (out) *out = it->second;
  return true;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), owner_(parent) {
  if (templateId_) FindDialogTemplate(templateId_, &tmpl_);
}

CDialog::CDialog(DialogTemplate tmpl, CWnd* parent) : tmpl_(std::move(tmpl)), owner_(parent) {}

CDialog::~CDialog() { DestroyWindow(); }

std::wstring CDialog::Describe() const {
  std::wstring d = KindName() + L" \"" + (IsWindow() ? GetWindowText() : tmpl_.caption) + L"\"";
  if (templateId_) d += L" (template " + std::to_wstring(templateId_) + L")";
  return d;
}

void CDialog::CreateDialogWindow(CWnd* parent, bool child) {
  // Looks again when the constructor found nothing, so a template registered after the dialog
  // object was made still counts.
  if (templateId_ && tmpl_.controls.empty() && tmpl_.caption.empty()) FindDialogTemplate(templateId_, &tmpl_);
  if (child) CWnd::Create(parent, 0, tmpl_.caption, 0, tmpl_.rect);
  else CreateTopLevel(parent, tmpl_.caption, tmpl_.rect);
  for (const DialogItem& item : tmpl_.controls) {
    std::unique_ptr<CWnd> c = MakeControl(item.kind);
    c->Create(this, item.id, item.text, item.style, item.rect);
    if (!item.visible) c->ShowWindow(SW_HIDE);
    // The dialog owns the control from here on; c is empty afterwards.
    Adopt(std::move(c));
  }
  CreateControls();
}

INT_PTR CDialog::DoModal() {
  if (running_ || IsWindow()) return -1;
  CreateDialogWindow(owner_, false);
  running_ = true;
  ended_ = false;
  result_ = 0;
  // Clears the running state and destroys the window on every way out, also when OnInitDialog or
  // the Driver throws. On a normal return result_ has been read before this runs.
  struct Close {
    CDialog* dlg;
    ~Close() {
      dlg->running_ = false;
      dlg->DestroyWindow();
    }
  } close{this};
  OnInitDialog();
  // OnInitDialog may already have called EndDialog; the Driver then never sees the dialog.
  if (!ended_) CurrentDriver().RunDialog(*this);
  // A Driver that returns without ending the dialog counts as a cancel.
  if (!ended_) EndDialog(IDCANCEL);
  return result_;
}

BOOL CDialog::Create(CWnd* parent) {
  if (IsWindow()) return FALSE;
  if (parent) owner_ = parent;
  CreateDialogWindow(owner_, false);
  // Reset before OnInitDialog, so an EndDialog called from there is kept.
  ended_ = false;
  OnInitDialog();
  return TRUE;
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Only records the outcome and leaves the window standing. A second call overwrites the first
// result.
void CDialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
}

// Mapped handlers come first and can take over OK, Cancel or Help. A probe only asks whether the
// command would be handled, so it must return before anything runs. Help without a topic falls
// through as unhandled.
BOOL CDialog::OnCmdMsg(CmdMsg& msg) {
  if (CWnd::OnCmdMsg(msg)) return TRUE;
  if (msg.code == BN_CLICKED && (msg.id == ID_HELP_COMMAND || msg.id == static_cast<UINT>(IDHELP)) &&
      !FindHelpTopic(this).empty()) {
    if (!msg.probe) RequestHelp(*this);
    return TRUE;
  }
  if (msg.code == BN_CLICKED && (msg.id == static_cast<UINT>(IDOK) || msg.id == static_cast<UINT>(IDCANCEL))) {
    if (msg.probe) return TRUE;
    if (msg.id == static_cast<UINT>(IDOK)) OnOK();
    else OnCancel();
    return TRUE;
  }
  return FALSE;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    // Closing becomes a click on IDCANCEL and does not destroy the window here, so the dialog can
    // stay open.
    SendCommand(IDCANCEL, BN_CLICKED);
    return 0;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

std::vector<int> MessageBoxButtons(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {};
  }
}

const wchar_t* ButtonName(int id) {
  switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    case IDHELP: return L"Help";
    default: return L"?";
  }
}

int ShowMessageBox(CWnd* owner, std::wstring_view text, std::wstring_view caption, UINT style) {
  if (!owner) owner = AfxGetMainWnd();
  MessageBoxInfo box;
  box.owner = owner;
  box.text = std::wstring(text);
  box.caption = caption.empty() ? GetAppTitle() : std::wstring(caption);
  box.style = style;
  box.buttons = MessageBoxButtons(style);
  if (box.buttons.empty()) return 0;
  // The style holds the default button as a zero-based index in bits 8 to 11: MB_DEFBUTTON2 is
  // 0x100, giving 1, which is IDNO for MB_YESNO. An index past the last button falls back to the
  // first.
  size_t def = (style & MB_DEFMASK) >> 8;
  box.defaultButton = def < box.buttons.size() ? box.buttons[def] : box.buttons[0];
  box.icon = IconFromStyle(style);
  int answer = CurrentDriver().AnswerMessageBox(box);
  // An answer the box does not offer throws before anything is recorded, so the owner's log holds
  // only possible answers.
  if (std::find(box.buttons.begin(), box.buttons.end(), answer) == box.buttons.end()) {
    std::wstring offered;
    for (int b : box.buttons) offered += (offered.empty() ? L"" : L", ") + std::wstring(ButtonName(b));
    throw DriverError(L"the answer " + std::to_wstring(answer) + L" (" + ButtonName(answer) +
                      L") is not a button of the message box \"" + box.text + L"\" (it offers " + offered + L")");
  }
  // Still null when no owner was given and there is no main window; the answer is then returned
  // without a log entry.
  if (owner) {
    ShownEntry e;
    e.what = ShownEntry::What::MessageBox;
    e.caption = box.caption;
    e.text = box.text;
    e.icon = box.icon;
    e.style = style;
    e.answer = answer;
    owner->RecordShown(std::move(e));
  }
  return answer;
}

int AfxMessageBox(std::wstring_view text, UINT style) { return ShowMessageBox(nullptr, text, {}, style); }

void SetAppTitle(std::wstring_view title) {
  auto& t = appTitle();
  std::lock_guard lock(t.m);
  t.title = std::wstring(title);
}

std::wstring GetAppTitle() {
  auto& t = appTitle();
  std::lock_guard lock(t.m);
  return t.title;
}

}  // namespace ui
