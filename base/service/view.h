// CPtxServiceView: the base of list windows. Made by its service's
// CreateViewObject and created in the host's window (400 x 400, id 0xE900);
// it holds the window menu and toolbar that the service built, the title
// window (59393) and the filter panel (59394) that the derived window makes,
// the keyboard shortcuts of the module definition, and the parameter-menu
// commands 13408-13423 (each first asks the host for the service's
// parameter right).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/service/moduledef.h"
#include "host/itf/itf.h"
#include "platform/com/variant.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

namespace db {
class Connection;
}

class CComPtxService;
class CPtxTitleWnd;
class CPtxFilterDlg;
class CErpGridHelper;

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT ID_PTX_TITLE_PANE = 59393;
constexpr UINT ID_PTX_FILTER_PANE = 59394;
constexpr UINT ID_PTX_TOOLBAR = 59392;

// A toolbar button of a service: flag 1 gives it the drop-down of a popup of
// a menu resource, flag 4 a separator after it.
struct PTX_TOOLBAR_BUTTON {
  UINT nCmdId;
  LONG nImage;          // picture number in the host skin: "skin://#%d"
  UINT nMenuId;         // menu resource of the drop-down
  LONG nSubMenu;        // popup of that menu
  const wchar_t* lpszText;
  LONG nFlags;
};
constexpr LONG PTX_TB_DROPDOWN = 1;
constexpr LONG PTX_TB_SEPARATOR = 4;

// An entry of the parameter menu: a text (null: a separator), the class, its
// parameter and whether the view opens it as an object (else the host's
// dictionary window opens it).
struct PTX_PARAM_MENU_ENTRY {
  const wchar_t* lpszText;
  CLSID clsid;
  com::Variant parameter;
  bool asObject;
};

constexpr UINT ID_PTX_PARAM_FIRST = 13408;  // 0x3460
constexpr UINT ID_PTX_PARAM_LAST = 13423;

// What a list window asks of the service that made it: the entries of its
// parameter menu (commands ID_PTX_PARAM_FIRST on) and the right that choosing
// one requires (0: none). The service is its window's owner.
class CPtxViewOwner {
 public:
  virtual const std::vector<PTX_PARAM_MENU_ENTRY>& ParameterEntries() const = 0;
  virtual LONG GetParameterRight() = 0;

 protected:
  ~CPtxViewOwner() = default;
};

// A host site offering this has its own title bar: the list window makes no
// title window.
inline constexpr IID IID_HostTitleBar = make_guid("{4A0A4A4F-CCEC-422C-9B0E-3DCFCA15DDDA}");

// A window object (IPtxWnd) of a window of ours, for the host and business
// objects that take an owner window; it also hands out a call-back when given one.
com::ComPtr<IUnknown> MakeWindowObject(ui::CWnd* wnd, IUnknown* callback = nullptr);

class CPtxServiceView : public ui::CWnd {
 public:
  CPtxServiceView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  ~CPtxServiceView() override;

  // Creates the window in parent (or as a top window) and its panes.
  virtual BOOL CreateView(ui::CWnd* parent);
  // The window is being closed (before it is destroyed).
  virtual void OnCloseView() {}
  // Shown and made active / no longer active.
  virtual void OnActivateView(bool /*active*/) {}

  // Hooks of the derived windows.
  // 100: the panes after the base's creation; the base attaches the title window and filter panel.
  virtual void OnCreatePanes();
  // 101: layout on resize.
  virtual void OnLayout() {}
  // 82: a change notification; S_FALSE when the object's row is not shown
  // afterwards (hidden by the filter).
  virtual HRESULT OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued);
  // 93: reads the rows again with the window's filter.
  virtual HRESULT RefreshView() { return S_OK; }
  // 83, 85: the title window and the filter panel, made on first request.
  virtual std::unique_ptr<CPtxTitleWnd> CreateTitlePane() { return nullptr; }
  virtual std::unique_ptr<CPtxFilterDlg> CreateFilterPane() { return nullptr; }
  // 143: the current row changed.
  virtual void OnRowChanged() {}
  // The fixed number the service answers (IErpService slot 14).
  virtual LONG GetWindowNumber() const { return 0; }
  // The window's name.
  virtual std::wstring GetCaptionText() const { return {}; }
  // A link of the title window to a related module was clicked.
  virtual HRESULT OnOpenRelatedModule(LONG /*moduleId*/) { return E_NOTIMPL; }
  // The filter panel was made: a child window to look after.
  virtual void OnChildWindow(ui::CWnd* /*child*/) {}

  // The window's grid helper; null when it has no grids.
  virtual CErpGridHelper* GetGridHelper() { return nullptr; }
  // The grid helper's operations: 1 the grid automation object (grid 1;
  // the value is not used), 2 the grid whose 1-based index the value gives.
  // E_NOTIMPL without a grid helper, E_INVALIDARG for another operation, a
  // missing value or a grid outside the helper's count; a value that is no
  // number gives its conversion failure.
  HRESULT GetGridObject(LONG operation, const VARIANT& value, IDispatch** out);

  // Makes the panes once: filter panel, then the title window unless the host
  // site has its own title bar.
  void AttachPanes();
  CPtxTitleWnd* GetTitlePane() const { return title_.get(); }
  CPtxFilterDlg* GetFilterPane() const { return filter_.get(); }
  // The title window and the filter panel show the row information again.
  void UpdateRowInfo();

  CComPtxService* GetService() const { return service_; }
  // The owner the parameter menu asks (the service sets itself).
  void SetOwner(CPtxViewOwner* owner) { owner_ = owner; }
  IUnknown* GetSite() const { return site_.get(); }
  IUnknown* GetInstanceUnknown() const { return instance_.get(); }
  com::ComPtr<IPtxInstance> GetInstance() const;
  com::ComPtr<IPtxDataFactory> GetDataFactory() const;
  com::ComPtr<db::Connection> GetConnection() const;
  LONG GetUserId() const;
  // This window's window object (IPtxWnd).
  com::ComPtr<IUnknown> GetWindowObject();

  // A message to the user through the host instance (slot 24), else a message box.
  void ShowHostMessage(std::wstring_view text, std::wstring_view caption = {});

  // Menu and toolbar, as the service built them.
  void SetViewMenu(ui::CMenu menu);
  ui::CMenu& GetViewMenu() { return menu_; }
  void SetToolbarButtons(std::span<const PTX_TOOLBAR_BUTTON> buttons) { buttons_.assign(buttons.begin(), buttons.end()); }
  ui::CToolBar* GetToolBar() const { return toolbar_; }
  // The drop-down of a toolbar button; null when it has none.
  const ui::CMenu* GetButtonMenu(UINT command) const;
  void SetShortcuts(std::vector<svc::ModuleShortcut> shortcuts) { shortcuts_ = std::move(shortcuts); }
  const std::vector<svc::ModuleShortcut>& GetShortcuts() const { return shortcuts_; }
  // A key pressed in the window: the command of its shortcut is sent.
  bool TranslateAccelerator(LONG key, LONG modifiers);
  // The commands of the menu and toolbar that the window handles.
  void CollectCommands(std::vector<UINT>* commands);

  BOOL OnCmdMsg(ui::CmdMsg& msg) override;
  BOOL DestroyWindow() override;

 protected:
  // The parameter-menu command: opens the entry's class.
  virtual HRESULT OnParameterCommand(UINT command);

 private:
  void MakeToolBar();

  CComPtxService* service_;
  CPtxViewOwner* owner_ = nullptr;
  com::ComPtr<IUnknown> site_;
  com::ComPtr<IUnknown> instance_;
  com::ComPtr<IUnknown> windowObject_;
  std::unique_ptr<CPtxTitleWnd> title_;
  std::unique_ptr<CPtxFilterDlg> filter_;
  bool panes_ = false;
  ui::CMenu menu_;
  std::vector<PTX_TOOLBAR_BUTTON> buttons_;
  std::vector<std::pair<UINT, ui::CMenu>> buttonMenus_;
  ui::CToolBar* toolbar_ = nullptr;
  std::vector<svc::ModuleShortcut> shortcuts_;
};
