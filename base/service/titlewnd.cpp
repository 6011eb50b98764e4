/*
 * Runs a title pane as a child dialog and turns clicks on its links into commands for the list
 * window. A clicked link sends its own id, or the id chosen from its popup if SetLinkMenu gave it
 * one. Title text goes to the title control when there is one, else to the window's own text.
 */
#include "base/service/titlewnd.h"

#include "platform/ui/controls.h"

CPtxTitleWnd::CPtxTitleWnd(UINT templateId, ui::CWnd* parent) : CPtxDialog(templateId, parent) {}
CPtxTitleWnd::CPtxTitleWnd(ui::DialogTemplate tmpl, ui::CWnd* parent) : CPtxDialog(std::move(tmpl), parent) {}

BOOL CPtxTitleWnd::CreatePane(ui::CWnd* parent, UINT id) {
  if (IsWindow()) return FALSE;
  SetParentWindow(parent);
  CreateDialogWindow(parent, true);
  SetDlgCtrlID(id);
  OnInitDialog();
  return TRUE;
}

void CPtxTitleWnd::SetTitle(std::wstring_view text) {
  if (titleId_ && GetDlgItem(titleId_)) SetDlgItemText(titleId_, text);
  else SetWindowText(text);
}

std::wstring CPtxTitleWnd::GetTitle() const {
  if (titleId_ && GetDlgItem(titleId_)) return GetDlgItemText(titleId_);
  return GetWindowText();
}

void CPtxTitleWnd::ShowGridInfo(const std::wstring& text) {
  info_ = text;
  UINT id = infoId_ ? infoId_ : 0;
  if (id && GetDlgItem(id)) SetDlgItemText(id, text);
}

BOOL CPtxTitleWnd::SetLinkMenu(UINT linkId, UINT menuId, int popup) {
  ui::CMenu menu;
  if (!menu.LoadMenu(menuId)) return FALSE;
  ui::CMenu* sub = menu.GetSubMenu(popup);
  if (!sub) return FALSE;
  // The submenu is stored as an object of its own, because the loaded menu ends with this
  // function.
  linkMenus_[linkId] = *sub;
  return TRUE;
}

void CPtxTitleWnd::SetRelatedModules(const std::vector<svc::RelatedModule>& modules) {
  related_.clear();
  UINT id = ID_PTX_RELATED_FIRST;
  for (const auto& m : modules) {
    // The range 0xE780 to 0xE79F has room for 32 links; further modules are dropped.
    if (id > ID_PTX_RELATED_LAST) break;
    related_.push_back(m);
    // Links are added only to an existing window, so CreatePane has to come first.
    if (IsWindow() && !GetDlgItem(id)) AddControl<ui::CHyperlink>(id, m.title);
    ++id;
  }
}

ui::CWnd* CPtxTitleWnd::CommandTarget() const {
  if (GetParent()) return GetParent();
  return ui::AfxGetMainWnd();
}

BOOL CPtxTitleWnd::OnCmdMsg(ui::CmdMsg& msg) {
  if (msg.code == HLN_CLICKED && !msg.probe) {
    ui::CWnd* link = GetDlgItem(msg.id);
    if (link && (link->GetKind() == ui::Kind::Hyperlink || link->GetKind() == ui::Kind::ComboHyperlink)) {
      ui::CWnd* target = CommandTarget();
      UINT command = msg.id;
      if (auto it = linkMenus_.find(msg.id); it != linkMenus_.end()) {
        command = static_cast<UINT>(it->second.TrackPopupMenu(TPM_RETURNCMD, 0, 0, target ? target : this));
        // Zero means the popup was closed without a choice; the click is used up and no command is
        // sent.
        if (!command) return TRUE;
      }
      if (target) target->SendCommand(command);
      return TRUE;
    }
  }
  return CPtxDialog::OnCmdMsg(msg);
}
