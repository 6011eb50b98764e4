/*
 * Runs the life of a dialog: setup, loading and saving its data, showing errors beside controls,
 * the read-only state and the modified flag. Opening restores stored settings and then calls
 * LoadData; OK goes through HandleApply, which saves and then asks BeforeUpdate, and the dialog
 * closes only if both agree. Errors from either direction collect in errors_, and marked_
 * remembers which controls carry an icon so that it can be removed later. The read-only pass
 * likewise records what it changed, so that lifting the state undoes only its own work.
 */
#include "varimo/dialog.h"

#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dlg_tips.h"
#include "varimo/messages.h"

using ui::CWnd;

CPtxDialog::CPtxDialog(UINT templateId, CWnd* parent) : ui::CDialog(templateId, parent) {}
CPtxDialog::CPtxDialog(ui::DialogTemplate tmpl, CWnd* parent) : ui::CDialog(std::move(tmpl), parent) {}
CPtxDialog::~CPtxDialog() = default;

void CPtxDialog::OnLoadData(CPtxDataExchange&) {}
void CPtxDialog::OnSaveData(CPtxDataExchange&) {}

// Clears the bookkeeping only and touches no control. disabledByPass_ holds raw window pointers,
// which must not carry over into a newly opened window.
void CPtxDialog::Reset() {
  errors_.clear();
  marked_.clear();
  disabledByPass_.clear();
  okHiddenByPass_ = false;
}

BOOL CPtxDialog::OnInitDialog() {
  ui::CDialog::OnInitDialog();
  Reset();
  SubclassControls();
  AddFlexConstraints();
  if (cfgInstance_) {
    std::vector<uint8_t> bytes;
    if (varimo::ReadDlgCfg(cfgInstance_.get(), cfgKey_, bytes) == S_OK) {
      // With version 0 the stored bytes are all settings. Otherwise they begin with a four-byte
      // version, which is read through a copy and then cut off, and LoadDlgCfg sees the version
      // that was stored, not the current cfgVersion_.
      if (cfgVersion_ == 0) {
        CDlgCfgStream stream(std::move(bytes));
        LoadDlgCfg(stream);
      } else {
        CDlgCfgStream head(bytes);
        LONG version = 0;
        if (head.ReadLong(version)) {
          CDlgCfgStream stream(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
          stream.SetVersion(version);
          LoadDlgCfg(stream);
        }
      }
    }
  }
  LoadData();
  // Cleared last, so that nothing done during setup leaves a new dialog marked as modified.
  modified_ = FALSE;
  return TRUE;
}

void CPtxDialog::OnOK() {
  if (!HandleApply()) return;
  StoreDlgCfg();
  EndDialog(IDOK);
}

void CPtxDialog::StoreDlgCfg() {
  if (!cfgInstance_) return;
  CDlgCfgStream stream;
  // Must stay the first value written, because OnInitDialog takes the version from the first four
  // bytes.
  if (cfgVersion_ != 0) stream.WriteLong(cfgVersion_);
  SaveDlgCfg(stream);
  varimo::WriteDlgCfg(cfgInstance_.get(), cfgKey_, stream.Bytes());
}

void CPtxDialog::SetDataForCfgSave(IUnknown* instance, std::wstring_view key, LONG version) {
  cfgInstance_ = instance;
  cfgKey_ = std::wstring(key);
  cfgVersion_ = version;
}

void CPtxDialog::OnCancel() {
  if (HandleCancel()) EndDialog(IDCANCEL);
}

BOOL CPtxDialog::HandleApply() {
  // A read-only dialog can be confirmed without saving; modified_ is left as it was.
  if (readOnly_) return TRUE;
  if (!SaveData()) return FALSE;
  if (!BeforeUpdate()) return FALSE;
  modified_ = FALSE;
  return TRUE;
}

namespace {

// IDC_STATIC is -1, so ShowErrors finds no control for the error and uses a message box. The text
// falls back to the message for the HRESULT when the exception has no description.
void AddComError(CPtxDataExchange& dx, const com::com_error& e) {
  std::wstring text = e.description().empty() ? varimo::message_text(e.hr()) : e.description();
  dx.AddError(IDC_STATIC, text, e.hr());
}

}  // namespace

BOOL CPtxDialog::LoadData() {
  errors_.clear();
  CPtxDataExchange dx(this, false, &errors_);
  // While this is set, OnCmdMsg ignores the notifications that filling the controls sends, which
  // would otherwise count as edits. It is reset on every way out, also when an exception passes
  // through.
  loading_ = true;
  try {
    OnLoadData(dx);
  } catch (const com::com_error& e) {
    AddComError(dx, e);
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  strip_.text = GetInfoText();
  strip_.shown = !strip_.text.empty();
  strip_.title = strip_.shown ? GetInfoTitle() : std::wstring();
  strip_.type = strip_.shown ? GetInfoType() : 0;
  // Applied after loading, so that controls enabled by OnLoadData are disabled again.
  if (readOnly_) ApplyReadOnly();
  if (errors_.empty()) return TRUE;
  ShowErrors(errors_);
  return FALSE;
}

BOOL CPtxDialog::SaveData() {
  RemoveErrorsFromWnd();
  CPtxDataExchange dx(this, true, &errors_);
  try {
    OnSaveData(dx);
  } catch (const com::com_error& e) {
    AddComError(dx, e);
  }
  if (errors_.empty()) return TRUE;
  ShowErrors(errors_);
  return FALSE;
}

// Every marked control gets an icon, but only the first gets the balloon and, if the user can use
// it, the focus.
void CPtxDialog::MarkError(CWnd* ctrl, const PTX_OBJECT_ERROR_INFO& e, bool first) {
  const std::wstring title = e.strTitle.empty() ? L"Błąd" : e.strTitle;
  ::ShowInfoIcon(ctrl, title, e.strMessage, e.nIconId);
  marked_.insert(ctrl->GetDlgCtrlID());
  if (!first) return;
  ShowBaloonWithInfo(ctrl, title, e.strMessage, e.nIconId);
  if (ctrl->IsEnabledForUser()) ctrl->SetFocus();
}

void CPtxDialog::ShowErrors(const PtxErrorList& errors) {
  bool first = true;
  for (const PTX_OBJECT_ERROR_INFO& e : errors) {
    // The control is sought in the window named by the error, then in the whole dialog. An error
    // without a control goes to a message box and leaves first unchanged, so the balloon still
    // goes to the first control found.
    CWnd* holder = e.pWnd && e.pWnd->IsWindow() ? e.pWnd : this;
    CWnd* ctrl = e.nCtrlId > 0 ? holder->FindDescendant(static_cast<UINT>(e.nCtrlId)) : nullptr;
    if (!ctrl && e.nCtrlId > 0 && holder != this) ctrl = FindDescendant(static_cast<UINT>(e.nCtrlId));
    if (ctrl) {
      MarkError(ctrl, e, first);
      first = false;
      continue;
    }
    const UINT icon = e.nIconId == IDI_EXCLAMATION ? MB_ICONWARNING : MB_ICONERROR;
    MessageBox(e.strMessage, e.strTitle.empty() ? L"Błąd" : e.strTitle, MB_OK | icon);
  }
}

void CPtxDialog::RemoveErrorsFromWnd(CWnd* wnd) {
  std::set<UINT> ids;
  if (!wnd || wnd == this) {
    // A copy, because the loop below erases from marked_.
    ids = marked_;
  } else if (marked_.count(wnd->GetDlgCtrlID())) {
    ids.insert(wnd->GetDlgCtrlID());
  }
  for (UINT id : ids) {
    if (CWnd* c = FindDescendant(id)) {
      HideInfoIcon(c);
      HideBaloonWithInfo(c);
    }
    marked_.erase(id);
    std::erase_if(errors_, [id](const PTX_OBJECT_ERROR_INFO& e) { return e.nCtrlId == static_cast<LONG>(id); });
  }
  // Errors shown in a message box have no mark, so only a full removal drops them.
  if (!wnd || wnd == this) errors_.clear();
}

BOOL CPtxDialog::OnSetCtrlsReadOnly(CWnd* ctrl, BOOL) { return noDisable_.count(ctrl->GetDlgCtrlID()) ? FALSE : TRUE; }

BOOL CPtxDialog::SetReadOnly(BOOL readOnly) {
  BOOL was = readOnly_;
  readOnly_ = readOnly ? TRUE : FALSE;
  CWnd::SetReadOnly(readOnly_);
  if (IsWindow()) ApplyReadOnly();
  return was;
}

void CPtxDialog::ApplyReadOnly() {
  // The stack is filled in reverse so that controls are visited in child order. Children are
  // pushed before the filters below, so controls inside a skipped container are still reached,
  // whereas a nested CPtxDialog is left out with everything in it.
  std::vector<CWnd*> todo(GetChildren().rbegin(), GetChildren().rend());
  while (!todo.empty()) {
    CWnd* c = todo.back();
    todo.pop_back();
    // A page of the dialog has a read-only state of its own.
    if (dynamic_cast<CPtxDialog*>(c)) continue;
    for (auto it = c->GetChildren().rbegin(); it != c->GetChildren().rend(); ++it) todo.push_back(*it);
    const UINT id = c->GetDlgCtrlID();
    if (c->GetKind() == ui::Kind::Static || c->GetKind() == ui::Kind::Window || c->GetKind() == ui::Kind::Dialog) continue;
    if (auto* b = dynamic_cast<ui::CButton*>(c); b && b->GetButtonType() == BS_GROUPBOX) continue;
    if (id == static_cast<UINT>(IDCANCEL) || id == static_cast<UINT>(IDHELP) || id == ID_HELP) continue;
    if (id == static_cast<UINT>(IDOK)) {
      if (noDisable_.count(id)) continue;
      // OK is hidden, not disabled, and comes back only if this pass hid it.
      if (readOnly_ && c->IsShown()) {
        c->ShowWindow(SW_HIDE);
        okHiddenByPass_ = true;
      } else if (!readOnly_ && okHiddenByPass_) {
        c->ShowWindow(SW_SHOW);
        okHiddenByPass_ = false;
      }
      continue;
    }
    if (!OnSetCtrlsReadOnly(c, readOnly_)) continue;
    if (readOnly_) {
      // Controls that were already disabled are not recorded, so they stay disabled when the
      // read-only state ends.
      if (c->IsWindowEnabled()) {
        c->EnableWindow(FALSE);
        disabledByPass_.insert(c);
      }
    } else if (disabledByPass_.erase(c)) {
      c->EnableWindow(TRUE);
    }
  }
  if (!readOnly_) disabledByPass_.clear();
}

void CPtxDialog::SetModified(BOOL modified) {
  modified_ = modified ? TRUE : FALSE;
}

void CPtxDialog::SetCtrlIdsForModified(std::initializer_list<CTRL_ID_TO_CMD> pairs) {
  SetCtrlIdsForModified(pairs.begin(), pairs.size());
}

void CPtxDialog::SetCtrlIdsForModified(const CTRL_ID_TO_CMD* pairs, size_t count) {
  for (size_t i = 0; i < count; ++i) modifiedBy_.push_back(pairs[i]);
}

BOOL CPtxDialog::OnCmdMsg(ui::CmdMsg& msg) {
  // Probes and update requests are not user edits. The flag is set before the message is passed
  // on, so handlers already see it.
  if (!msg.probe && !loading_ && msg.code != CN_UPDATE_COMMAND_UI)
    for (const CTRL_ID_TO_CMD& p : modifiedBy_)
      if (p.nCtrlId == msg.id && p.nCode == msg.code) {
        SetModified(TRUE);
        break;
      }
  return ui::CDialog::OnCmdMsg(msg);
}

// Only records the choice; no control is changed here.
void CPtxDialog::SetBold(UINT id, BOOL bold) {
  if (bold) bold_.insert(id);
  else bold_.erase(id);
}
