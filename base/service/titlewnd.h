// CPtxTitleWnd: the title window of a list window, a child dialog over its
// top. The derived window names its title control (the window's name and
// the row information); its hyperlinks send their command ids to the list
// window, a link with a drop-down first lets the user choose from a popup.
// The related modules of the module definition become links of their own.
#pragma once

#include <map>
#include <vector>

#include "base/service/moduledef.h"
#include "base/service/rowinfo.h"
#include "platform/ui/menu.h"
#include "varimo/dialog.h"

// Commands of the related-module links: the first plus the link's index.
constexpr UINT ID_PTX_RELATED_FIRST = 0xE780;
constexpr UINT ID_PTX_RELATED_LAST = 0xE79F;

class CPtxTitleWnd : public CPtxDialog, public CGridInfoImpl {
 public:
  CPtxTitleWnd(UINT templateId, ui::CWnd* parent);
  CPtxTitleWnd(ui::DialogTemplate tmpl, ui::CWnd* parent);

  // Makes the window as a child of the list window.
  BOOL CreatePane(ui::CWnd* parent, UINT id);

  void SetTitleControl(UINT id) { titleId_ = id; }
  UINT GetTitleControl() const { return titleId_; }
  // The control that shows the row information (the title control when 0).
  void SetInfoControl(UINT id) { infoId_ = id; }
  void SetTitle(std::wstring_view text);
  std::wstring GetTitle() const;
  const std::wstring& GetInfoText() const { return info_; }
  // The row information is also the window's information text.
  std::wstring GetInfoText() override { return info_; }

  // The link gets the drop-down of a popup of a menu resource.
  BOOL SetLinkMenu(UINT linkId, UINT menuId, int popup);
  // Links to the related modules, after the template's controls.
  void SetRelatedModules(const std::vector<svc::RelatedModule>& modules);
  const std::vector<svc::RelatedModule>& GetRelatedModules() const { return related_; }

  BOOL OnCmdMsg(ui::CmdMsg& msg) override;

 protected:
  void ShowGridInfo(const std::wstring& text) override;
  // Where link commands go: the list window (the parent), else the main window.
  ui::CWnd* CommandTarget() const;

 private:
  UINT titleId_ = 0;
  UINT infoId_ = 0;
  std::wstring info_;
  std::map<UINT, ui::CMenu> linkMenus_;
  std::vector<svc::RelatedModule> related_;
};
